// The trust rule as a table: for an entry (its owner, type and mode) in a
// folder (its owner and mode), run by an effective user, every use the rule
// allows. Root and the user are trusted; another user never is, whatever
// folder their entry lies in; root leaves nothing of its own in folders that
// are not root's.

#include "posix/TrustRule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Who owns an entry or runs the program.
enum class TWho { User, Root, Other };
// What the entry is.
enum class TKind { Nothing, File, Link, Folder, Fifo, Socket };

constexpr uid_t kPlain = 1000, kOther = 1001;

struct TRuleCase {
    const char* Name;
    TWho EntryOwner;
    TKind Kind;
    mode_t EntryMode; // permission bits
    TWho FolderOwner;
    mode_t FolderMode; // permission bits
    TWho RunAs;        // User (a plain user) or Root
    TUses Expected;
};

constexpr TUses kNothing = 0;
constexpr TUses kFollow = UsesOf(TUse::FollowLink);
constexpr TUses kRead = UsesOf(TUse::Read);
constexpr TUses kOwnFile = TUse::Read | TUse::Write | TUse::Remove | TUse::Lock;
constexpr TUses kPass = UsesOf(TUse::PassFolder);
constexpr TUses kOwn = TUse::PassFolder | TUse::OwnFolder;

const TRuleCase kRuleCases[] = {
    // Links: the user's and root's are followed, nobody else's, wherever.
    {"own_link_in_tmp", TWho::User, TKind::Link, 0777, TWho::Root, 01777, TWho::User, kFollow},
    {"own_link_in_own_private_folder", TWho::User, TKind::Link, 0777, TWho::User, 0700, TWho::User,
     kFollow},
    {"other_users_link_in_tmp", TWho::Other, TKind::Link, 0777, TWho::Root, 01777, TWho::User,
     kNothing},
    {"other_users_link_in_their_own_folder", TWho::Other, TKind::Link, 0777, TWho::Other, 0755,
     TWho::User, kNothing},
    {"other_users_link_in_their_own_sticky_shared_folder", TWho::Other, TKind::Link, 0777,
     TWho::Other, 01777, TWho::User, kNothing},
    {"other_members_link_in_team_folder", TWho::Other, TKind::Link, 0777, TWho::Root, 03775,
     TWho::User, kNothing},
    {"other_users_link_in_shared_folder_not_sticky", TWho::Other, TKind::Link, 0777, TWho::Root,
     0777, TWho::User, kNothing},
    {"other_users_link_in_own_folder", TWho::Other, TKind::Link, 0777, TWho::User, 0755, TWho::User,
     kNothing},
    {"roots_link_in_tmp", TWho::Root, TKind::Link, 0777, TWho::Root, 01777, TWho::User, kFollow},
    {"roots_link_in_other_users_sticky_shared_folder", TWho::Root, TKind::Link, 0777, TWho::Other,
     01777, TWho::User, kNothing},
    {"roots_link_in_other_users_team_folder", TWho::Root, TKind::Link, 0777, TWho::Other, 03775,
     TWho::User, kNothing},
    {"roots_link_in_other_users_folder_not_sticky", TWho::Root, TKind::Link, 0777, TWho::Other,
     0755, TWho::User, kFollow},
    {"users_link_followed_by_root", TWho::Other, TKind::Link, 0777, TWho::Root, 01777, TWho::Root,
     kNothing},
    {"roots_link_in_users_folder_followed_by_root", TWho::Root, TKind::Link, 0777, TWho::Other,
     0755, TWho::Root, kFollow},

    // Regular files: read and written only when the user's or root's.
    {"own_file_in_own_folder", TWho::User, TKind::File, 0600, TWho::User, 0755, TWho::User,
     kOwnFile},
    {"own_file_in_tmp", TWho::User, TKind::File, 0644, TWho::Root, 01777, TWho::User, kOwnFile},
    {"own_file_in_other_members_team_folder", TWho::User, TKind::File, 0600, TWho::Other, 03775,
     TWho::User, kOwnFile},
    {"own_read_only_file", TWho::User, TKind::File, 0444, TWho::User, 0755, TWho::User,
     TUse::Read | TUse::Remove | TUse::Lock},
    {"other_users_file_in_tmp", TWho::Other, TKind::File, 0666, TWho::Root, 01777, TWho::User,
     kNothing},
    {"other_members_file_in_team_folder", TWho::Other, TKind::File, 0664, TWho::Root, 03775,
     TWho::User, kNothing},
    {"other_users_file_in_their_own_sticky_shared_folder", TWho::Other, TKind::File, 0666,
     TWho::Other, 01777, TWho::User, kNothing},
    {"other_users_file_in_their_own_folder", TWho::Other, TKind::File, 0666, TWho::Other, 0755,
     TWho::User, kNothing},
    {"other_users_file_in_shared_folder_not_sticky", TWho::Other, TKind::File, 0666, TWho::Root,
     0777, TWho::User, kNothing},
    {"other_users_file_in_sticky_folder_not_shared", TWho::Other, TKind::File, 0666, TWho::Root,
     01755, TWho::User, kNothing},
    {"roots_file_in_roots_folder", TWho::Root, TKind::File, 0644, TWho::Root, 0755, TWho::User,
     TUse::Read | TUse::Write},
    {"roots_read_only_file", TWho::Root, TKind::File, 0444, TWho::Root, 0755, TWho::User, kRead},
    {"roots_file_in_other_users_sticky_shared_folder", TWho::Root, TKind::File, 0666, TWho::Other,
     01777, TWho::User, kNothing},
    {"roots_file_in_other_users_folder_not_sticky", TWho::Root, TKind::File, 0644, TWho::Other,
     0755, TWho::User, TUse::Read | TUse::Write},

    // No entry: the program may make one where the rule lets it.
    {"nothing_in_own_folder", TWho::User, TKind::Nothing, 0, TWho::User, 0755, TWho::User,
     UsesOf(TUse::Write)},
    {"nothing_in_tmp", TWho::User, TKind::Nothing, 0, TWho::Root, 01777, TWho::User,
     UsesOf(TUse::Write)},
    {"nothing_in_other_users_folder", TWho::User, TKind::Nothing, 0, TWho::Other, 0777, TWho::User,
     UsesOf(TUse::Write)},

    // Root with the user's environment leaves nothing of root's where the
    // user writes later: no new file, and no save over its own old one.
    {"root_makes_nothing_in_users_folder", TWho::Root, TKind::Nothing, 0, TWho::Other, 0755,
     TWho::Root, kNothing},
    {"root_makes_in_roots_folder", TWho::Root, TKind::Nothing, 0, TWho::Root, 0755, TWho::Root,
     UsesOf(TUse::Write)},
    {"root_keeps_off_its_old_file_in_users_folder", TWho::Root, TKind::File, 0644, TWho::Other,
     0755, TWho::Root, TUse::Read | TUse::Remove | TUse::Lock},
    {"root_takes_nothing_of_users_file", TWho::Other, TKind::File, 0644, TWho::Other, 0755,
     TWho::Root, kNothing},
    {"root_own_file_in_roots_folder", TWho::Root, TKind::File, 0600, TWho::Root, 01777, TWho::Root,
     kOwnFile},

    // Folders on the way to the program's own folder, and that folder.
    {"roots_folder", TWho::Root, TKind::Folder, 0755, TWho::Root, 0755, TWho::User, kPass},
    {"roots_private_folder", TWho::Root, TKind::Folder, 0700, TWho::Root, 0755, TWho::User, kPass},
    {"tmp", TWho::Root, TKind::Folder, 01777, TWho::Root, 0755, TWho::User, kPass},
    {"roots_team_folder_sticky", TWho::Root, TKind::Folder, 03775, TWho::Root, 0755, TWho::User,
     kPass},
    {"roots_folder_open_to_all_not_sticky", TWho::Root, TKind::Folder, 0777, TWho::Root, 0755,
     TWho::User, kNothing},
    {"roots_team_folder_not_sticky", TWho::Root, TKind::Folder, 02775, TWho::Root, 0755, TWho::User,
     kNothing},
    {"own_private_folder", TWho::User, TKind::Folder, 0700, TWho::User, 0755, TWho::User, kOwn},
    {"own_folder_readable_by_others", TWho::User, TKind::Folder, 0755, TWho::User, 0755, TWho::User,
     kPass},
    {"own_folder_open_to_group", TWho::User, TKind::Folder, 0750, TWho::User, 0755, TWho::User,
     kPass},
    {"own_team_folder_at_the_cache_name", TWho::User, TKind::Folder, 02775, TWho::User, 0700,
     TWho::User, kNothing},
    {"own_sticky_team_folder", TWho::User, TKind::Folder, 03770, TWho::User, 0700, TWho::User,
     kPass},
    {"other_users_private_folder", TWho::Other, TKind::Folder, 0700, TWho::Root, 01777, TWho::User,
     kNothing},
    {"other_users_folder_made_first", TWho::Other, TKind::Folder, 0755, TWho::Root, 01777,
     TWho::User, kNothing},
    {"users_folder_for_root", TWho::Other, TKind::Folder, 0755, TWho::Root, 0755, TWho::Root,
     kNothing},
    {"roots_private_folder_for_root", TWho::Root, TKind::Folder, 0700, TWho::Root, 01777,
     TWho::Root, kOwn},

    // Entries that are never taken, and the program's socket.
    {"own_fifo", TWho::User, TKind::Fifo, 0600, TWho::User, 0700, TWho::User, kNothing},
    {"own_socket", TWho::User, TKind::Socket, 0600, TWho::User, 0700, TWho::User,
     UsesOf(TUse::Remove)},
    {"other_users_socket", TWho::Other, TKind::Socket, 0600, TWho::User, 0700, TWho::User,
     kNothing},
};

// The user a row runs as; a row naming anyone else fails.
uid_t RunningUser(TWho who) {
    switch (who) {
    case TWho::User:
        return kPlain;
    case TWho::Root:
        return 0;
    case TWho::Other:
        break;
    }
    ADD_FAILURE() << "a row runs as User or Root, not " << static_cast<int>(who);
    return kOther;
}

// The owner's uid for the user the row runs as: "User" is whoever runs.
uid_t Owner(TWho who, uid_t user) {
    switch (who) {
    case TWho::User:
        return user;
    case TWho::Root:
        return 0;
    case TWho::Other:
        return kOther;
    }
    ADD_FAILURE() << "unknown owner " << static_cast<int>(who);
    return kOther;
}

mode_t TypeBits(TKind kind) {
    switch (kind) {
    case TKind::Nothing:
        return 0;
    case TKind::File:
        return S_IFREG;
    case TKind::Link:
        return S_IFLNK;
    case TKind::Folder:
        return S_IFDIR;
    case TKind::Fifo:
        return S_IFIFO;
    case TKind::Socket:
        return S_IFSOCK;
    }
    ADD_FAILURE() << "unknown kind " << static_cast<int>(kind);
    return S_IFCHR;
}

std::string UsesText(TUses uses) {
    static const std::pair<TUse, const char*> kNames[] = {
        {TUse::FollowLink, "FollowLink"}, {TUse::Read, "Read"}, {TUse::Write, "Write"},
        {TUse::Remove, "Remove"},         {TUse::Lock, "Lock"}, {TUse::PassFolder, "PassFolder"},
        {TUse::OwnFolder, "OwnFolder"},
    };
    std::string text;
    for (const auto& [use, name] : kNames)
        if (uses & UsesOf(use))
            text += std::string(text.empty() ? "" : " | ") + name;
    return text.empty() ? "nothing" : text;
}

class TrustRule : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(TrustRule, AllowsExactlyTheRowsUses) {
    const TRuleCase& c = GetParam();
    const uid_t user = RunningUser(c.RunAs);
    const TEntryFacts entry =
        c.Kind == TKind::Nothing
            ? kNoEntry
            : TEntryFacts{Owner(c.EntryOwner, user), TypeBits(c.Kind) | c.EntryMode};
    const TEntryFacts folder{Owner(c.FolderOwner, user), S_IFDIR | c.FolderMode};
    const TUses allowed = AllowedUses(entry, folder, user);
    EXPECT_EQ(UsesText(allowed), UsesText(c.Expected));
    // May asks the same rule, one use at a time.
    for (unsigned bit = 1; bit <= UsesOf(TUse::OwnFolder); bit <<= 1)
        EXPECT_EQ(May(static_cast<TUse>(bit), entry, folder, user), (c.Expected & bit) != 0)
            << UsesText(bit);
}

INSTANTIATE_TEST_SUITE_P(Entries, TrustRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The facts come from fstat as they are: owner and the whole st_mode.
TEST(TrustRuleFacts, TakenFromStat) {
    struct stat st {};
    st.st_uid = 4321;
    st.st_mode = S_IFDIR | 01777;
    const TEntryFacts facts = FactsOf(st);
    EXPECT_EQ(facts.Owner, 4321u);
    EXPECT_EQ(facts.Mode, static_cast<mode_t>(S_IFDIR | 01777));
}

} // namespace
