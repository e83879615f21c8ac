// The held folder's one question, MayAt(use, name): an entry, its folder and
// the user go in, the verdict comes out. The user is a value, so every row
// is a plain row: the files are given to their owners, and no process plays
// anyone. "Is this still the file I hold" is asked the same way.

#include "posix/HeldFolder.h"
#include "tests/support/TestFolder.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Who owns an entry or the folder, as seen from the user the folder is
// held for.
enum class TOwner { User, Other, Root };

// What stands at the name.
enum class TEntry { Nothing, File, Link, Fifo, Folder };

struct HeldFolderCase {
    const char* Name;
    TOwner FolderOwner;
    mode_t FolderMode;
    TEntry Entry;
    TOwner EntryOwner;
    mode_t EntryMode;
    bool UserIsRoot; // the folder held for root instead of the plain user
    TUse Use;
    TVerdict Expected;
};

constexpr mode_t kShared = 01777; // as /tmp

const HeldFolderCase kHeldFolderCases[] = {
    // The runtime folder's lock and socket names.
    {"own_file_locked", TOwner::User, 0700, TEntry::File, TOwner::User, 0600, false, TUse::Lock,
     TVerdict::Allowed},
    {"nothing_at_the_lock_name", TOwner::User, 0700, TEntry::Nothing, TOwner::User, 0, false,
     TUse::Lock, TVerdict::Free},
    {"other_users_file_not_locked", TOwner::User, 0777, TEntry::File, TOwner::Other, 0600, false,
     TUse::Lock, TVerdict::Refused},
    {"own_link_not_locked", TOwner::User, 0700, TEntry::Link, TOwner::User, 0777, false, TUse::Lock,
     TVerdict::Refused},
    {"own_fifo_not_locked", TOwner::User, 0700, TEntry::Fifo, TOwner::User, 0600, false, TUse::Lock,
     TVerdict::Refused},
    {"own_folder_not_locked", TOwner::User, 0700, TEntry::Folder, TOwner::User, 0700, false,
     TUse::Lock, TVerdict::Refused},
    // Temporaries beside the settings file.
    {"own_file_removed", TOwner::Root, kShared, TEntry::File, TOwner::User, 0600, false,
     TUse::Remove, TVerdict::Allowed},
    {"other_users_lookalike_not_removed", TOwner::Root, kShared, TEntry::File, TOwner::Other, 0644,
     false, TUse::Remove, TVerdict::Refused},
    {"roots_file_not_removed", TOwner::Root, 0755, TEntry::File, TOwner::Root, 0644, false,
     TUse::Remove, TVerdict::Refused},
    // The settings file.
    {"own_file_read", TOwner::User, 0755, TEntry::File, TOwner::User, 0644, false, TUse::Read,
     TVerdict::Allowed},
    {"roots_file_read_in_roots_folder", TOwner::Root, 0755, TEntry::File, TOwner::Root, 0644, false,
     TUse::Read, TVerdict::Allowed},
    {"roots_file_in_another_users_shared_folder", TOwner::Other, kShared, TEntry::File,
     TOwner::Root, 0644, false, TUse::Read, TVerdict::Refused},
    {"other_users_file_in_shared_folder", TOwner::Root, kShared, TEntry::File, TOwner::Other, 0666,
     false, TUse::Read, TVerdict::Refused},
    {"fifo_not_read", TOwner::User, 0755, TEntry::Fifo, TOwner::User, 0644, false, TUse::Read,
     TVerdict::Refused},
    {"own_file_written", TOwner::User, 0755, TEntry::File, TOwner::User, 0644, false, TUse::Write,
     TVerdict::Allowed},
    {"read_only_file_not_written", TOwner::User, 0755, TEntry::File, TOwner::User, 0444, false,
     TUse::Write, TVerdict::Refused},
    {"root_writes_not_into_another_users_folder", TOwner::Other, 0755, TEntry::File, TOwner::User,
     0644, true, TUse::Write, TVerdict::Refused},
    {"root_writes_its_own_folder", TOwner::Root, 0755, TEntry::File, TOwner::Root, 0644, true,
     TUse::Write, TVerdict::Allowed},
    // Links and folders on a way.
    {"own_link_followed", TOwner::Root, kShared, TEntry::Link, TOwner::User, 0777, false,
     TUse::FollowLink, TVerdict::Allowed},
    {"other_users_link_not_followed", TOwner::Root, kShared, TEntry::Link, TOwner::Other, 0777,
     false, TUse::FollowLink, TVerdict::Refused},
    {"roots_folder_passed", TOwner::Root, 0755, TEntry::Folder, TOwner::Root, 0755, false,
     TUse::PassFolder, TVerdict::Allowed},
    {"group_writable_folder_not_passed", TOwner::Root, 0755, TEntry::Folder, TOwner::Root, 0775,
     false, TUse::PassFolder, TVerdict::Refused},
    {"other_users_folder_not_own", TOwner::Root, kShared, TEntry::Folder, TOwner::Other, 0700,
     false, TUse::OwnFolder, TVerdict::Refused},
};

class HeldFolderRow : public TestFolder, public ::testing::WithParamInterface<HeldFolderCase> {
protected:
    static uid_t Uid(TOwner owner, uid_t user) {
        switch (owner) {
        case TOwner::User:
            return user;
        case TOwner::Other:
            return kOtherUser;
        case TOwner::Root:
            return 0;
        }
        return 0;
    }
};

TEST_P(HeldFolderRow, VerdictFromTheTable) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give entries to their owners";
    const HeldFolderCase& c = GetParam();
    const uid_t user = c.UserIsRoot ? 0 : kPlainUser;
    const fs::path folder = Folder() / "held", entry = folder / "entry";
    MakeFolder(folder, Uid(c.FolderOwner, user), c.FolderMode);
    const uid_t owner = Uid(c.EntryOwner, user);
    switch (c.Entry) {
    case TEntry::Nothing:
        break;
    case TEntry::File:
        WriteFile(entry, "x");
        ASSERT_EQ(::chmod(entry.c_str(), c.EntryMode), 0);
        break;
    case TEntry::Link:
        fs::create_symlink("elsewhere", entry);
        break;
    case TEntry::Fifo:
        ASSERT_EQ(::mkfifo(entry.c_str(), c.EntryMode), 0);
        break;
    case TEntry::Folder:
        MakeFolder(entry, owner, c.EntryMode);
        break;
    }
    if (c.Entry != TEntry::Nothing) {
        ASSERT_EQ(::lchown(entry.c_str(), owner, owner), 0);
    }

    const THeldFolder held(TDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
                           user);
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(held.User(), user);
    const TAtName at = held.MayAt(c.Use, "entry");
    EXPECT_EQ(int(at.Verdict), int(c.Expected));
    EXPECT_EQ(at.Node.Valid(), c.Entry != TEntry::Nothing);
}

INSTANTIATE_TEST_SUITE_P(Entries, HeldFolderRow, ::testing::ValuesIn(kHeldFolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A free name: the program may make its own entry there, except root in a
// folder that is not root's.
TEST_F(TestFolder, FreeNameMadeOnlyWhereTheRuleLetsIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder to another user";
    const fs::path users = Folder() / "users";
    MakeFolder(users, kPlainUser, 0755);
    auto hold = [](const fs::path& p, uid_t user) {
        return THeldFolder(TDescriptor(::open(p.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)), user);
    };
    EXPECT_TRUE(hold(users, kPlainUser).MayMake());
    EXPECT_FALSE(hold(users, 0).MayMake()) << "root in the user's folder";
    EXPECT_TRUE(hold(Folder(), 0).MayMake()) << "root in its own folder";
}

// The file held is still at its name until another one takes the name.
TEST_F(TestFolder, StillAtUntilTheNameHoldsAnotherFile) {
    const THeldFolder held(TDescriptor(::open(Folder().c_str(), O_PATH | O_DIRECTORY)),
                           ::geteuid());
    WriteFile(Folder() / "lock", "");
    const int fd = ::open((Folder() / "lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(held.StillAt("lock", fd));
    WriteFile(Folder() / "other", "");
    fs::rename(Folder() / "other", Folder() / "lock");
    EXPECT_FALSE(held.StillAt("lock", fd));
    struct stat now {};
    ASSERT_EQ(::fstatat(held.Get(), "lock", &now, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(held.RemoveIfStill("lock", now));
    EXPECT_FALSE(held.StillAt("lock", now)) << "removed";
    ::close(fd);
}

// A descriptor that is no folder is held as none.
TEST_F(TestFolder, OnlyAFolderIsHeld) {
    WriteFile(Folder() / "file", "");
    EXPECT_FALSE(THeldFolder(TDescriptor(::open((Folder() / "file").c_str(), O_PATH)), 0).Valid());
    EXPECT_FALSE(THeldFolder(TDescriptor(), 0).Valid());
    EXPECT_EQ(int(THeldFolder().MayAt(TUse::Read, "x").Verdict), int(TVerdict::Refused));
}

} // namespace
