// The history list: recording with its cap of four and its full-list rule,
// and the cursor's steps back and forward.

#include "engine/History.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Records the texts oldest first and takes no step, so a test that starts from the result has its
// cursor at the newest end and is not browsing yet.
THistory Recorded(const Texts& texts) {
    THistory history;
    for (const std::string& text : texts) {
        history.RecordHistory(text);
    }
    return history;
}

struct RecordRow {
    const char* name;
    Texts recorded;
    // Oldest first, the order in which History() returns the entries.
    Texts expected;
};

class RecordHistoryTest : public ::testing::TestWithParam<RecordRow> {};

TEST_P(RecordHistoryTest, LeavesTheList) {
    EXPECT_EQ(Recorded(GetParam().recorded).History(), GetParam().expected);
}

// Only a text equal to the newest entry counts as a repeat: a, b, a keeps all three. On a full
// list the oldest entry goes even when the new text is such a repeat, so a, b, c, d and then d
// leaves b, c, d, while d again on b, c, d drops nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordHistoryTest,
    ::testing::Values(
        RecordRow{"first_entry", {"1+1"}, {"1+1"}},
        RecordRow{"same_text_twice_recorded_once", {"1+1", "1+1"}, {"1+1"}},
        RecordRow{"same_text_after_another_recorded_again", {"a", "b", "a"}, {"a", "b", "a"}},
        RecordRow{"comparison_is_case_sensitive", {"a", "A"}, {"a", "A"}},
        RecordRow{"four_fit", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        RecordRow{"five_leave_the_last_four",
                  {"1+1", "2+2", "3+3", "4+4", "5+5"},
                  {"2+2", "3+3", "4+4", "5+5"}},
        RecordRow{
            "newest_again_on_a_full_list_leaves_three", {"a", "b", "c", "d", "d"}, {"b", "c", "d"}},
        RecordRow{"newest_again_on_three_keeps_three", {"b", "c", "d", "d"}, {"b", "c", "d"}},
        RecordRow{"empty_text_is_an_entry", {"5", ""}, {"5", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryTest, StartsEmptyAtTheNewestEndNotBrowsing) {
    const THistory history;
    EXPECT_TRUE(history.History().empty());
    // The position counts from 1 at the newest end, and an empty list reports 1 as well.
    EXPECT_EQ(history.HistoryPos(), 1);
    EXPECT_FALSE(history.HistoryBrowsing());
}

TEST(HistoryTest, StepsDoNothingOnAnEmptyList) {
    THistory history;
    EXPECT_EQ(history.StepBack(), std::nullopt);
    EXPECT_EQ(history.StepForward(), std::nullopt);
    EXPECT_EQ(history.HistoryPos(), 1);
    EXPECT_FALSE(history.HistoryBrowsing());
}

// Position 1 is already the oldest entry here, and a step that finds nothing must not switch
// browsing on.
TEST(HistoryTest, StepBackDoesNothingOnOneEntry) {
    THistory history = Recorded({"a"});
    EXPECT_EQ(history.StepBack(), std::nullopt);
    EXPECT_EQ(history.HistoryPos(), 1);
    EXPECT_FALSE(history.HistoryBrowsing());
}

TEST(HistoryTest, StepForwardDoesNothingAtTheNewestEntry) {
    THistory history = Recorded({"a", "b"});
    EXPECT_EQ(history.StepForward(), std::nullopt);
    EXPECT_FALSE(history.HistoryBrowsing());
}

// State: a, b, c recorded. Action: back three times, then forward three times.
// Expected: b, a, nothing; then b, c, nothing; browsing from the first step.
TEST(HistoryTest, StepsBackToTheOldestAndForwardToTheNewest) {
    THistory history = Recorded({"a", "b", "c"});
    // The first step gives b, not c: position 1 stands for the newest entry, and the step moves to
    // position 2 before it reads.
    EXPECT_EQ(history.StepBack(), "b");
    EXPECT_TRUE(history.HistoryBrowsing());
    EXPECT_EQ(history.HistoryPos(), 2);
    EXPECT_EQ(history.StepBack(), "a");
    EXPECT_EQ(history.HistoryPos(), 3);
    EXPECT_EQ(history.StepBack(), std::nullopt);
    EXPECT_EQ(history.HistoryPos(), 3);
    EXPECT_EQ(history.StepForward(), "b");
    EXPECT_EQ(history.HistoryPos(), 2);
    EXPECT_EQ(history.StepForward(), "c");
    EXPECT_EQ(history.HistoryPos(), 1);
    EXPECT_EQ(history.StepForward(), std::nullopt);
    // Being back at position 1 does not end browsing, nor does a step that finds nothing.
    EXPECT_TRUE(history.HistoryBrowsing());
    EXPECT_EQ(history.History(), (Texts{"a", "b", "c"}));
}

TEST(HistoryTest, ResetEndsBrowsingAndReturnsToTheNewestEnd) {
    THistory history = Recorded({"a", "b", "c"});
    history.StepBack();
    history.StepBack();
    history.Reset();
    EXPECT_FALSE(history.HistoryBrowsing());
    EXPECT_EQ(history.HistoryPos(), 1);
    // From position 3 a further step back would find nothing; getting b shows that the reset moved
    // the cursor as well as the browsing flag.
    EXPECT_EQ(history.StepBack(), "b");
}

TEST(HistoryTest, FullListStepsOverTheLastFour) {
    // The cap has dropped "1", so position 4 holds "2" and the fourth step back finds nothing.
    THistory history = Recorded({"1", "2", "3", "4", "5"});
    EXPECT_EQ(history.StepBack(), "4");
    EXPECT_EQ(history.StepBack(), "3");
    EXPECT_EQ(history.StepBack(), "2");
    EXPECT_EQ(history.StepBack(), std::nullopt);
}

} // namespace
