// The INI text rules over strings, without files: the same syntax rows as the
// store's, how bytes split into lines whatever chunks they come in, the edge
// of the part of a line that is looked at, and a read error half way.

#include "settings/IniText.h"
#include "tests/settings/IniCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class TextRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TextRead, FindsTheFirstMatchInBothLineEndStyles) {
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        const ReadCase& c = GetParam();
        EXPECT_EQ(IniValue(SyntaxSample(eol), c.Section, c.Key), c.Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Syntax, TextRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class TextWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TextWrite, ChangesOnlyItsKey) {
    const WriteCase& c = GetParam();
    const std::string after = IniWithValue(c.Before ? c.Before : "", c.Section, c.Key, c.Value);
    EXPECT_EQ(after, c.After);
    EXPECT_EQ(IniValue(after, c.Section, c.Key), c.Value);
}

INSTANTIATE_TEST_SUITE_P(Lines, TextWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Lines ----

// Bytes handed over `chunk` at a time, as a file read with a small buffer.
TIniLineReader::TRead InChunks(const std::string& text, size_t chunk) {
    return [text, chunk, at = size_t{0}](char* buffer, size_t size) mutable {
        const size_t n = std::min({chunk, size, text.size() - at});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
}

struct ExpectedLine {
    uint64_t Offset;
    uint64_t Length;
    unsigned Eol;
    char Last;
    std::string Kept;
};

struct SplitCase {
    const char* Name;
    std::string Text;
    std::vector<ExpectedLine> Lines;
};

const SplitCase kSplitCases[] = {
    {"empty", "", {}},
    {"lone_line_end", "\n", {{0, 0, 1, 0, ""}}},
    {"mixed_line_ends", "a\r\nb\nc", {{0, 1, 2, 0, "a"}, {3, 1, 1, 0, "b"}, {5, 1, 0, 'c', "c"}}},
    {"blank_crlf_lines", "\r\n\r\n", {{0, 0, 2, 0, ""}, {2, 0, 2, 0, ""}}},
    {"cut_off_crlf", "x\r", {{0, 2, 0, '\r', "x\r"}}},
    {"lone_cr_before_crlf", "\r\r\n", {{0, 1, 2, 0, "\r"}}},
    {"nul_bytes_kept",
     std::string("a\0=b\n\0", 6),
     {{0, 4, 1, 0, std::string("a\0=b", 4)}, {5, 1, 0, '\0', std::string("\0", 1)}}},
};

class LineSplit : public ::testing::TestWithParam<SplitCase> {};

// Every chunk size gives the same lines: a CR LF split between two chunks is
// still one line end.
TEST_P(LineSplit, SameLinesInAnyChunks) {
    const SplitCase& c = GetParam();
    for (const size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64 * 1024}}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        TIniLineReader reader(InChunks(c.Text, chunk), chunk);
        TIniLine line;
        size_t n = 0;
        while (reader.Next(line)) {
            ASSERT_LT(n, c.Lines.size()) << "one line too many";
            const ExpectedLine& e = c.Lines[n++];
            EXPECT_EQ(line.Offset, e.Offset);
            EXPECT_EQ(line.Length, e.Length);
            EXPECT_EQ(line.Eol, e.Eol);
            EXPECT_EQ(line.Last, e.Last);
            EXPECT_EQ(line.Kept, e.Kept);
        }
        EXPECT_EQ(n, c.Lines.size());
        EXPECT_FALSE(reader.Failed());
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LineSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Only the first kIniLineKeep bytes of a line count: a key whose "=" lies
// within them is updated in place, one whose "=" lies beyond is no key and
// the write adds the key anew.
struct KeptEdgeCase {
    const char* Name;
    size_t NameLength; // the key name's, before its "="
    bool Found;
};

const KeptEdgeCase kKeptEdgeCases[] = {
    {"equals_one_before_the_last_kept_byte", kIniLineKeep - 2, true},
    {"equals_as_the_last_kept_byte", kIniLineKeep - 1, true},
    {"equals_just_past_the_kept_bytes", kIniLineKeep, false},
};

class KeptEdge : public ::testing::TestWithParam<KeptEdgeCase> {};

TEST_P(KeptEdge, KeyFoundOnlyWithinTheKeptBytes) {
    const KeptEdgeCase& c = GetParam();
    const std::string key(c.NameLength, 'k');
    const std::string before = "[S]\n" + key + "=old\n";
    const std::string after = IniWithValue(before, "S", key, "new");
    EXPECT_EQ(after, c.Found ? "[S]\n" + key + "=new\n" : before + key + "=new\n");
}

INSTANTIATE_TEST_SUITE_P(Lengths, KeptEdge, ::testing::ValuesIn(kKeptEdgeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A read that fails half way plans no write: a section appended to the bytes
// read so far would cut the file there.
TEST(TextReadError, StopsTheReadAndRefusesThePlan) {
    const std::string head = "[S]\nA=1\n";
    auto failing = [&] {
        return [head, done = false](char* buffer, size_t size) mutable -> long {
            if (done)
                return -1;
            done = true;
            const size_t n = std::min(size, head.size());
            std::memcpy(buffer, head.data(), n);
            return static_cast<long>(n);
        };
    };
    TIniLineReader forWrite(failing());
    TIniEdit edit;
    EXPECT_FALSE(PlanIniWrite(forWrite, 1000, "T", "B", "2", edit));
    EXPECT_TRUE(forWrite.Failed());

    TIniLineReader forRead(failing());
    EXPECT_EQ(FindIniValue(forRead, "S", "B"), "");
    EXPECT_TRUE(forRead.Failed());
}

// ---- Names a write may use ----

struct ValidCase {
    const char* Name;
    std::string Section, Key, Value;
    bool Valid;
};

const ValidCase kValidCases[] = {
    {"plain", "WindowSetting", "ShowTips", "1", true},
    {"blanks_around_names", " S ", "\tK ", " v ", true},
    {"empty_value", "S", "K", "", true},
    {"bracket_and_equals_in_value", "S", "K", "[x]=y", true},
    {"empty_section", "", "K", "1", false},
    {"blank_section", " \t", "K", "1", false},
    {"empty_key", "S", "", "1", false},
    {"bracket_in_section", "S]", "K", "1", false},
    {"equals_in_key", "S", "K=1", "1", false},
    {"key_starting_with_bracket", "S", "[K", "1", false},
    {"key_starting_with_semicolon", "S", " ;K", "1", false},
    {"line_feed_in_value", "S", "K", "1\n[T]", false},
    {"carriage_return_in_key", "S", "K\rL", "1", false},
    {"nul_in_section", std::string("S\0T", 3), "K", "1", false},
};

class ValidWrite : public ::testing::TestWithParam<ValidCase> {};

TEST_P(ValidWrite, OnlyWhatReadsBackTheSame) {
    const ValidCase& c = GetParam();
    EXPECT_EQ(ValidIniWrite(c.Section, c.Key, c.Value), c.Valid);
    const std::string before = "[S]\nK=0\n";
    const std::string after = IniWithValue(before, c.Section, c.Key, c.Value);
    if (c.Valid) {
        EXPECT_EQ(IniValue(after, c.Section, c.Key), TrimIni(c.Value));
    } else {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ValidWrite, ::testing::ValuesIn(kValidCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
