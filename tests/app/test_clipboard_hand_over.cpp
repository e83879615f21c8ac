// The hand-over of the clipboard at the end of the program: the holder is
// started at most once, whether the close found one needed or not; a later
// start (after the event loop) neither asks again nor starts a second one.

#include "app/KeepClipboard.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

struct HandOverRow {
    const char* Name;
    bool Needed; // the first look finds a holder needed (and starts one)
};

class ClipboardHandOverTest : public ::testing::TestWithParam<HandOverRow> {};

TEST_P(ClipboardHandOverTest, StartsAtMostOnce) {
    const HandOverRow& row = GetParam();
    int asked = 0;
    std::unique_ptr<TChild> started; // a holder's process, reaped with the test
    TClipboardHandOver handOver([&]() -> std::unique_ptr<THolderStart> {
        ++asked;
        if (!row.Needed) {
            return nullptr;
        }
        // A process in the holder's place that ends without holding anything.
        std::unique_ptr<THolderStart> holder = THolderStart::Start("/bin/true", "true", "51", 1);
        if (holder) {
            started = std::make_unique<TChild>(holder->Pid());
        }
        return holder;
    });

    handOver.Start(); // the close
    ASSERT_EQ(asked, 1);
    ASSERT_EQ(started != nullptr, row.Needed);
    handOver.Start(); // the end of the program
    handOver.Start();
    EXPECT_EQ(asked, 1) << "the close's decision stands";
    EXPECT_FALSE(handOver.WaitHolding(5s)) << "nothing holds the clipboard";
}

INSTANTIATE_TEST_SUITE_P(FirstLook, ClipboardHandOverTest,
                         ::testing::Values(HandOverRow{"none_needed", false},
                                           HandOverRow{"holder_started", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ClipboardHandOverNeverStartedTest, WaitsForNothing) {
    int asked = 0;
    TClipboardHandOver handOver([&] {
        ++asked;
        return std::unique_ptr<THolderStart>();
    });
    EXPECT_FALSE(handOver.WaitHolding(5s));
    EXPECT_EQ(asked, 0) << "a wait starts nothing";
}

} // namespace
