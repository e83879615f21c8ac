// The engine against the C library and against input length:
// ResultText vs snprintf("%.15Lg") and ReadNumber vs strtold on the same
// values and texts; Calculate on 1 KB, 64 KB and 1 MB inputs in bytes/second.

#include "engine/NumberText.h"
#include "engine/uCalc.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// 1024 values over many magnitudes, both signs, as a calculation produces
// them (quotients, products, plain integers). Fixed seed: every run measures
// the same values.
const std::vector<Extended>& Values() {
    static const std::vector<Extended> values = [] {
        std::vector<Extended> v;
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        for (int i = 0; i < 1024; ++i) {
            const Extended mantissa = static_cast<Extended>(next() % 1000000007ULL + 1) / 7;
            const int exponent = static_cast<int>(next() % 61) - 30;
            Extended x = ScalePow10(mantissa, exponent);
            if (i % 4 == 1)
                x = static_cast<Extended>(next() % 100000); // whole numbers
            if (i % 2 == 1)
                x = -x;
            v.push_back(static_cast<Extended>(static_cast<double>(x))); // as displayed
        }
        return v;
    }();
    return values;
}

// The ResultText of every value, with "." as mark so that strtold (C locale)
// reads the very same texts.
const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        DecimalMark = '.';
        std::vector<std::string> t;
        for (Extended v : Values())
            t.push_back(ResultText(v));
        return t;
    }();
    return texts;
}

void BM_ResultText(benchmark::State& state) {
    DecimalMark = '.';
    const auto& values = Values();
    char buffer[ResultTextCapacity];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ResultTextTo(values[i], buffer));
        benchmark::ClobberMemory();
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResultText);

// The std::string form, as the window and numerka-calc call it.
void BM_ResultTextString(benchmark::State& state) {
    DecimalMark = '.';
    const auto& values = Values();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ResultText(values[i]));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResultTextString);

void BM_SnprintfLg(benchmark::State& state) {
    const auto& values = Values();
    char buffer[64];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.15Lg", values[i]));
        benchmark::ClobberMemory();
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfLg);

void BM_ReadNumber(benchmark::State& state) {
    DecimalMark = '.';
    const auto& texts = Texts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadNumber(texts[i]));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadNumber);

void BM_Strtold(benchmark::State& state) {
    const auto& texts = Texts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtold(texts[i].c_str(), nullptr));
        i = (i + 1) & 1023;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Strtold);

// Repeats piece until the text is at least size bytes long.
std::string Fill(const std::string& start, const std::string& piece, std::size_t size) {
    std::string text = start;
    while (text.size() < size)
        text += piece;
    return text;
}

void RunCalculate(benchmark::State& state, const std::string& expr) {
    for (auto _ : state) {
        bool isError = false;
        std::string message;
        benchmark::DoNotOptimize(TCalc::Calculate(expr, isError, message));
        if (isError)
            state.SkipWithError(message.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(expr.size()));
}

// 1+1+1+...: the common case, one number per two bytes.
void BM_CalculateFlatSum(benchmark::State& state) {
    RunCalculate(state, Fill("1", "+1", static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_CalculateFlatSum)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// 1(1(1(...1)...)): an implied "*" and a group per three bytes, every group
// value passing through its text.
void BM_CalculateImpliedNesting(benchmark::State& state) {
    const std::size_t depth = static_cast<std::size_t>(state.range(0)) / 3;
    std::string expr = Fill("", "1(", 2 * depth) + "1" + std::string(depth, ')');
    RunCalculate(state, expr);
}
BENCHMARK(BM_CalculateImpliedNesting)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

} // namespace

BENCHMARK_MAIN();
