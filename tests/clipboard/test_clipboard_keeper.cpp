// Who keeps the clipboard after the close, by what the display shows; and the
// holder's private call, which must never be mistaken for a normal start nor
// accept numbers it cannot use.

#include "clipboard/ClipboardKeeper.h"
#include "clipboard/HolderProcess.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// One desktop as the closing program finds it: whether a clipboard manager runs, the window
// manager's name (empty when there is none), and who should then keep the text.
struct KeeperRow {
    const char* Name;
    bool ManagerRuns;
    const char* WindowManager;
    TClipboardKeeper Expected;
};

class ClipboardKeeperTest : public ::testing::TestWithParam<KeeperRow> {};

TEST_P(ClipboardKeeperTest, NamesWhoKeepsIt) {
    const KeeperRow& row = GetParam();
    EXPECT_EQ(ClipboardKeeper(row.ManagerRuns, row.WindowManager), row.Expected);
}

// A running manager comes first, even under GNOME Shell. Without one, the exact names "Mutter" and
// "GNOME Shell" leave the text to the desktop, and other names, or none, need the holder. The
// comparison takes the whole name and minds the case, so "Mutter (Muffin)" and "mutter" both give
// Holder.
INSTANTIATE_TEST_SUITE_P(
    Desktops, ClipboardKeeperTest,
    ::testing::Values(
        KeeperRow{"openbox_alone", false, "Openbox", TClipboardKeeper::Holder},
        KeeperRow{"i3_alone", false, "i3", TClipboardKeeper::Holder},
        KeeperRow{"no_window_manager", false, "", TClipboardKeeper::Holder},
        KeeperRow{"manager_under_openbox", true, "Openbox", TClipboardKeeper::Manager},
        KeeperRow{"mutter", false, "Mutter", TClipboardKeeper::Desktop},
        KeeperRow{"gnome_shell", false, "GNOME Shell", TClipboardKeeper::Desktop},
        KeeperRow{"manager_under_gnome_is_a_manager", true, "GNOME Shell",
                  TClipboardKeeper::Manager},
        KeeperRow{"a_mutter_fork", false, "Mutter (Muffin)", TClipboardKeeper::Holder},
        KeeperRow{"names_compared_whole", false, "mutter", TClipboardKeeper::Holder}),
    [](const auto& info) { return std::string(info.param.Name); });

struct CallRow {
    const char* Name;
    std::vector<const char*> Args; // argv without argv[0]
    bool IsHolder;
    std::optional<uint32_t> From; // nothing: the call is malformed
    // Compared for well-formed calls alone; in the other rows the 0 is a filler.
    std::size_t Length;
};

class HolderCallTest : public ::testing::TestWithParam<CallRow> {};

TEST_P(HolderCallTest, ReadsOnlyWellFormedCalls) {
    const CallRow& row = GetParam();
    std::vector<const char*> argv{"numerka"};
    argv.insert(argv.end(), row.Args.begin(), row.Args.end());
    // Counted before the closing null pointer is added, as main() receives it: three arguments
    // give an argc of 4 and a vector of 5.
    const int argc = int(argv.size());
    argv.push_back(nullptr);

    // Checked apart from the reading below, because a malformed call is still a holder call: it
    // must fail as one and not go on to a normal start.
    EXPECT_EQ(IsHolderCall(argc, argv.data()), row.IsHolder);
    const std::optional<THolderCall> call = ReadHolderCall(argc, argv.data());
    // ASSERT, since the lines below dereference both optionals and rely on their being set
    // together.
    ASSERT_EQ(call.has_value(), row.From.has_value());
    if (call) {
        EXPECT_EQ(call->From, *row.From);
        EXPECT_EQ(call->Length, row.Length);
    }
}

// Kept at namespace scope because CallRow stores bare pointers: the characters behind c_str() must
// live until the tests have run.
const std::string LimitText = std::to_string(MaxHeldTextBytes);
const std::string OverLimitText = std::to_string(MaxHeldTextBytes + 1);

// The holder's argument counts as the first one after the program's name, nowhere later. Windows
// run from 1 to 4294967295; 4294967296 is one past 32 bits and would become 0 if it were cut down.
// Numbers are plain decimal digits: 0x400003 is the same window as the accepted 4194307, yet it is
// refused, as are a sign, a space and an empty string. A length of 0 is valid, and
// MaxHeldTextBytes itself still passes.
INSTANTIATE_TEST_SUITE_P(
    Calls, HolderCallTest,
    ::testing::Values(
        CallRow{"normal_start", {}, false, std::nullopt, 0},
        CallRow{"qt_arguments", {"-display", ":1"}, false, std::nullopt, 0},
        CallRow{
            "argument_later_is_no_call", {"x", HolderArgument, "1", "2"}, false, std::nullopt, 0},
        CallRow{"well_formed", {HolderArgument, "4194307", "2"}, true, 4194307u, 2},
        CallRow{"largest_window", {HolderArgument, "4294967295", "2"}, true, 4294967295u, 2},
        CallRow{"empty_text", {HolderArgument, "7", "0"}, true, 7u, 0},
        CallRow{
            "longest_text", {HolderArgument, "7", LimitText.c_str()}, true, 7u, MaxHeldTextBytes},
        CallRow{
            "text_too_long", {HolderArgument, "7", OverLimitText.c_str()}, true, std::nullopt, 0},
        CallRow{"window_zero", {HolderArgument, "0", "2"}, true, std::nullopt, 0},
        CallRow{"window_too_large", {HolderArgument, "4294967296", "2"}, true, std::nullopt, 0},
        CallRow{"window_in_hex", {HolderArgument, "0x400003", "2"}, true, std::nullopt, 0},
        CallRow{"negative_length", {HolderArgument, "7", "-2"}, true, std::nullopt, 0},
        CallRow{"signed_window", {HolderArgument, "+7", "2"}, true, std::nullopt, 0},
        CallRow{"trailing_space", {HolderArgument, "7 ", "2"}, true, std::nullopt, 0},
        CallRow{"empty_number", {HolderArgument, "", "2"}, true, std::nullopt, 0},
        CallRow{"length_missing", {HolderArgument, "7"}, true, std::nullopt, 0},
        CallRow{"argument_alone", {HolderArgument}, true, std::nullopt, 0},
        CallRow{"one_too_many", {HolderArgument, "7", "2", "3"}, true, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
