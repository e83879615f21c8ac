// How the safe-file layer replaces a file on a shared machine: a file the
// user may not write, locks others hold, the writers' lock folder, the
// temporary while it is filled, temporaries left by killed writers and
// lookalikes of them, the size bound, and the names the layer makes.

#include "posix/ReplaceFile.h"
#include "tests/posix/SafeFileProbes.h"
#include "tests/support/TestFolder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using SharedMachine = TestFolder;

// A file the user may not write, in their own folder where they may create
// the temporary: refused (the rename would replace it all the same), and left
// as it was; reading it is fine.
TEST_F(SharedMachine, FileTheUserMayNotWriteIsRefused) {
    const std::string missing = OpenToOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const fs::path app = Folder() / "app", file = app / "numerka.ini";
    MakeFolder(app, kPlainUser, 0755);
    WriteFile(file, "[S]\nA=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0); // root's
    const int result = RunAsUser(kPlainUser, [&] {
        return (ReadThrough(file) == "[S]\nA=1\n" ? 1 : 0) |
               (WriteThrough(file, "[S]\nA=2\n") ? 2 : 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFile(file), "[S]\nA=1\n");
    EXPECT_EQ(Names(app), std::set<std::string>{"numerka.ini"});
}

// ---- The lock ----

// Another user can open the file's folder and hold a lock on it for as long
// as they like: the writes of a close do not wait for it. They end while the
// lock is still held (bounded, so that a write that waits fails the test
// instead of hanging it).
TEST_F(SharedMachine, LockOnTheFolderMakesNoWriteWait) {
    const bool root = ::geteuid() == 0;
    if (root && !OpenToOtherUsers().empty())
        GTEST_SKIP() << OpenToOtherUsers();
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    WriteFile(Ini(), "first");
    TReadySignal ready;
    TChild holder(
        [&] {
            const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0 || ::flock(folder, LOCK_EX) != 0 || !ready.Signal())
                return 1;
            ::pause();
            return 0;
        },
        root ? TChildOptions::AsUser(kOtherUser) : TChildOptions{});
    ASSERT_TRUE(ready.Wait()) << "the folder could not be locked";

    constexpr int kWrites = 40; // a lock waited for would take 80 s
    TChild writer([&] {
        for (int i = 0; i < kWrites; ++i)
            if (!WriteThrough(Ini(), "write " + std::to_string(i), LockFolder()))
                return 1;
        return 0;
    });
    const int ended = writer.WaitFor(std::chrono::seconds(20));
    EXPECT_EQ(ended, 0) << (ended == TChild::kStillRunning
                                ? "the writes waited for the folder's lock"
                                : "the writes failed");
    EXPECT_FALSE(holder.Done()) << "the lock was let go before the writes ended";
    EXPECT_EQ(ReadFile(Ini()), "write " + std::to_string(kWrites - 1));
}

// Another copy of the program holds the writers' lock and does not let go:
// the write waits a while, then goes on without it; a close never hangs on it.
TEST_F(SharedMachine, WriteGoesOnWhenTheLockStaysHeld) {
    WriteFile(Ini(), "old");
    const struct stat folder = Info(Folder());
    const fs::path lockFile = LockFolder() / WriterLockName(kProbeLockPrefix, folder.st_dev,
                                                            folder.st_ino, "numerka.ini");
    TReadySignal ready;
    TChild holder([&] {
        const int lock = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || !ready.Signal())
            return 1;
        ::pause();
        return 0;
    });
    ASSERT_TRUE(ready.Wait()) << "the lock could not be taken";
    const auto start = std::chrono::steady_clock::now();
    const bool ok = WriteThrough(Ini(), "new", LockFolder());
    const auto waited = std::chrono::steady_clock::now() - start;
    holder.Kill();
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadFile(Ini()), "new");
    EXPECT_LT(waited, std::chrono::seconds(30)) << "the write waited for the lock's holder";
    EXPECT_TRUE(fs::exists(lockFile)) << "the holder's lock file was removed";
}

// The lock folder is used only while it is a folder of the user's closed to
// group and others; otherwise the write goes on without a lock and touches
// nothing there. Each folder holds the lock file a killed writer left: a write
// that takes the lock takes it over and removes it as it ends.
struct LockFolderCase {
    const char* Name;
    enum { Private, Missing, GroupOpen, OthersOpen, File, LinkToPrivate, OtherUsers } Kind;
    mode_t Mode; // of the folder, where there is one
    bool Used;
};

const LockFolderCase kLockFolderCases[] = {
    {"private_folder", LockFolderCase::Private, 0700, true},
    {"link_to_a_private_folder", LockFolderCase::LinkToPrivate, 0700, true},
    {"missing_folder", LockFolderCase::Missing, 0, false},
    {"folder_open_to_group", LockFolderCase::GroupOpen, 0710, false},
    {"folder_open_to_others", LockFolderCase::OthersOpen, 0701, false},
    {"regular_file", LockFolderCase::File, 0, false},
    {"other_users_private_folder", LockFolderCase::OtherUsers, 0700, false},
};

class LockFolderRule : public TestFolder, public ::testing::WithParamInterface<LockFolderCase> {};

TEST_P(LockFolderRule, UsedOnlyWhenPrivateToTheUser) {
    const LockFolderCase& c = GetParam();
    const fs::path settings = Folder() / "app" / "numerka.ini";
    fs::create_directory(settings.parent_path());
    struct stat folder {};
    ASSERT_EQ(::stat(settings.parent_path().c_str(), &folder), 0);
    const std::string lockName =
        WriterLockName(kProbeLockPrefix, folder.st_dev, folder.st_ino, "numerka.ini");

    const fs::path run = Folder() / "run", real = Folder() / "real";
    const fs::path holder = c.Kind == LockFolderCase::LinkToPrivate ? real : run;
    switch (c.Kind) {
    case LockFolderCase::Private:
    case LockFolderCase::GroupOpen:
    case LockFolderCase::OthersOpen:
    case LockFolderCase::OtherUsers:
        fs::create_directory(run);
        break;
    case LockFolderCase::LinkToPrivate:
        fs::create_directory(real);
        fs::create_symlink("real", run);
        break;
    case LockFolderCase::Missing:
        break;
    case LockFolderCase::File:
        WriteFile(run, "");
        break;
    }
    if (fs::is_directory(holder))
        WriteFile(holder / lockName, ""); // left by a killed writer
    if (fs::is_directory(holder)) {
        ASSERT_EQ(::chmod(holder.c_str(), c.Mode), 0);
    }
    if (c.Kind == LockFolderCase::OtherUsers) {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to give a folder to another user";
        ASSERT_EQ(::chown(run.c_str(), kOtherUser, kOtherUser), 0);
    }
    EXPECT_TRUE(WriteThrough(settings, "[S]\nA=1\n", run));
    EXPECT_EQ(ReadThrough(settings), "[S]\nA=1\n");

    if (fs::is_directory(holder)) {
        EXPECT_EQ(Names(holder),
                  c.Used ? std::set<std::string>{} : std::set<std::string>{lockName});
    }
    EXPECT_EQ(fs::exists(run), c.Kind != LockFolderCase::Missing) << "the folder was made";
    if (c.Kind == LockFolderCase::File) {
        EXPECT_TRUE(fs::is_regular_file(run));
        EXPECT_EQ(ReadFile(run), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, LockFolderRule, ::testing::ValuesIn(kLockFolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The size bound ----

// A file larger than the caller's bound is neither read nor replaced, and a
// new content larger than it is refused: nothing is cut, nothing left behind.
// A sparse file of terabytes is refused from its size alone, without a read.
constexpr uint64_t kSmallBound = 4096;
constexpr uint64_t kTiB = uint64_t{1} << 40;

struct SizeCase {
    const char* Name;
    uint64_t OldSize;
    uint64_t NewSize;
    bool Read;
    bool Written;
};

const SizeCase kSizeCases[] = {
    {"old_and_new_at_the_bound", kSmallBound, kSmallBound, true, true},
    {"old_one_byte_over", kSmallBound + 1, 10, false, false},
    {"new_one_byte_over", 10, kSmallBound + 1, true, false},
    {"sparse_fifteen_tebibytes", 15 * kTiB, 10, false, false},
};

class SizeBound : public TestFolder, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeBound, LargerIsRefusedWhole) {
    const SizeCase& c = GetParam();
    {
        const int fd = ::open(Ini().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.OldSize)), 0) << std::strerror(errno);
        ::close(fd);
    }
    const std::optional<std::string> read = ReadThrough(Ini(), kSmallBound);
    EXPECT_EQ(read.has_value(), c.Read);
    if (read) {
        EXPECT_EQ(read->size(), c.OldSize);
    }
    const std::string content(c.NewSize, 'n');
    EXPECT_EQ(WriteThrough(Ini(), content, LockFolder(), kSmallBound), c.Written);
    EXPECT_EQ(fs::file_size(Ini()), c.Written ? c.NewSize : c.OldSize);
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeBound, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The temporary file while it is filled ----

struct TemporaryCase {
    const char* Name;
    mode_t Mode;     // the old file's
    bool OtherGroup; // the old file's group is one the writer is not in (as root)
};

const TemporaryCase kTemporaryCases[] = {
    {"private_file", 0600, false},
    {"group_readable_file", 0640, true},
};

class TemporaryFile : public TestFolder, public ::testing::WithParamInterface<TemporaryCase> {};

// Watched while a large content is written, the temporary never grants more
// than the old file does: no mode bit beyond the old mode, and group bits only
// with the old file's group.
TEST_P(TemporaryFile, NeverMoreOpenThanTheOldFile) {
    const TemporaryCase& c = GetParam();
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    WriteFile(Ini(), "old");
    const gid_t group = c.OtherGroup && ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(Ini().c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(Ini().c_str(), c.Mode), 0);

    constexpr uint64_t kLarge = 64 * 1024 * 1024;
    const mode_t oldUmask = ::umask(022);
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread write([&] {
        ok = WriteThrough(Ini(), std::string(kLarge, 'z'), {}, kLarge);
        done = true;
    });
    std::set<std::pair<unsigned, gid_t>> seen; // (mode, group)
    while (!done) {
        std::error_code ec;
        for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) {
            struct stat st {};
            if (IsTemporaryName(it->path().filename().string(), "numerka.ini") &&
                ::lstat(it->path().c_str(), &st) == 0)
                seen.insert({st.st_mode & 07777, st.st_gid});
        }
    }
    write.join();
    ::umask(oldUmask);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(seen.empty()) << "the write ended before the temporary was seen";
    for (const auto& [mode, gid] : seen) {
        EXPECT_EQ(mode & ~c.Mode, 0u) << "temporary mode " << std::oct << mode;
        if (mode & 0070) {
            EXPECT_EQ(gid, group) << "group bits for group " << gid;
        }
    }
    EXPECT_EQ(Mode(Ini()), c.Mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, TemporaryFile, ::testing::ValuesIn(kTemporaryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Temporaries left by killed writers ----

// What lies in the folder besides the settings file before a save, and
// whether the save removes it: only the user's own regular files of the exact
// pattern whose lock is free.
struct LeftoverCase {
    const char* Name;
    const char* Entry;
    enum { OwnFile, LockedFile, OtherUsersFile, Link, Fifo } Kind;
    bool Removed;
};

const LeftoverCase kLeftoverCases[] = {
    {"own_unlocked_temporary", ".numerka.ini.tmp-numerka-00000000000000a1", LeftoverCase::OwnFile,
     true},
    {"temporary_of_a_live_writer", ".numerka.ini.tmp-numerka-00000000000000a2",
     LeftoverCase::LockedFile, false},
    {"other_users_temporary", ".numerka.ini.tmp-numerka-00000000000000a3",
     LeftoverCase::OtherUsersFile, false},
    {"link_named_as_a_temporary", ".numerka.ini.tmp-numerka-00000000000000a4", LeftoverCase::Link,
     false},
    {"fifo_named_as_a_temporary", ".numerka.ini.tmp-numerka-00000000000000a5", LeftoverCase::Fifo,
     false},
    {"fifteen_digits", ".numerka.ini.tmp-numerka-00000000000000a", LeftoverCase::OwnFile, false},
    {"upper_case_digits", ".numerka.ini.tmp-numerka-00000000000000A6", LeftoverCase::OwnFile,
     false},
    {"another_files_temporary", ".other.ini.tmp-numerka-00000000000000a7", LeftoverCase::OwnFile,
     false},
    {"without_the_leading_dot", "numerka.ini.tmp-numerka-00000000000000a8", LeftoverCase::OwnFile,
     false},
    // The user's own copies beside the file, named by hand.
    {"users_backup", ".numerka.ini.tmp-backup", LeftoverCase::OwnFile, false},
    {"users_saved_copy", ".numerka.ini.tmp-SAVED1", LeftoverCase::OwnFile, false},
    {"users_before", ".numerka.ini.tmp-before", LeftoverCase::OwnFile, false},
};

class Leftovers : public TestFolder {
protected:
    // Writers, each stopped while it fills its temporary (so that the next
    // one does not take it for a dead writer's) and then all killed; the
    // names of the temporaries they left.
    std::set<std::string> KillWriters(int count) {
        std::set<std::string> left;
        std::vector<std::unique_ptr<TChild>> writers;
        for (int i = 0; i < count; ++i) {
            const std::set<std::string> before = Names(Folder());
            TReadySignal filling;
            writers.push_back(std::make_unique<TChild>([&] {
                return ReplaceFile(Ini(), ::geteuid(), {}, kProbeMaxSize,
                                   [&](int, uint64_t, int temp) {
                                       if (!WriteAll(temp, "[S]\nA=", 6) || !filling.Signal())
                                           return false;
                                       for (;;)
                                           ::pause();
                                   })
                           ? 0
                           : 1;
            }));
            EXPECT_TRUE(filling.Wait()) << "the writer ended before it filled its temporary";
            std::set<std::string> made;
            for (const std::string& name : Names(Folder()))
                if (!before.count(name))
                    made.insert(name);
            EXPECT_EQ(made.size(), 1u);
            if (!made.empty())
                left.insert(*made.begin());
        }
        for (const auto& writer : writers)
            EXPECT_EQ(writer->Kill(), TChild::kNoExit) << "the writer ended before it was killed";
        return left;
    }
};

TEST_F(Leftovers, KilledWritersTemporariesGoWithTheNextSave) {
    const bool root = ::geteuid() == 0;
    WriteFile(Ini(), "[S]\nA=1\n");
    const std::set<std::string> killed = KillWriters(3);
    ASSERT_EQ(killed.size(), 3u);
    for (const std::string& name : killed) {
        ASSERT_TRUE(IsTemporaryName(name, "numerka.ini")) << name;
        ASSERT_TRUE(fs::exists(Folder() / name)) << name;
    }

    std::vector<std::unique_ptr<TChild>> lockers;
    for (const LeftoverCase& c : kLeftoverCases) {
        const fs::path p = Folder() / c.Entry;
        switch (c.Kind) {
        case LeftoverCase::OwnFile:
            WriteFile(p, "[S]\nA=");
            break;
        case LeftoverCase::LockedFile: {
            WriteFile(p, "[S]\nA=");
            TReadySignal ready;
            lockers.push_back(std::make_unique<TChild>([&] {
                const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || !ready.Signal())
                    return 1;
                ::pause();
                return 0;
            }));
            ASSERT_TRUE(ready.Wait());
            break;
        }
        case LeftoverCase::OtherUsersFile:
            WriteFile(p, "[S]\nA=");
            if (root) {
                ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
            }
            break;
        case LeftoverCase::Link:
            WriteFile(Folder() / "linked-to", "keep");
            fs::create_symlink("linked-to", p);
            break;
        case LeftoverCase::Fifo:
            ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
            break;
        }
    }

    TCleanupWork work;
    ASSERT_TRUE(ReplaceFile(
        Ini(), ::geteuid(), {}, kProbeMaxSize,
        [](int, uint64_t, int temp) { return WriteAll(temp, "[S]\nA=2\n", 8); }, &work));
    for (const std::string& name : killed)
        EXPECT_FALSE(fs::exists(Folder() / name)) << name << " was left";
    for (const LeftoverCase& c : kLeftoverCases) {
        if (c.Kind == LeftoverCase::OtherUsersFile && !root)
            continue; // the user's own then: no other user to own it
        EXPECT_EQ(!fs::exists(fs::symlink_status(Folder() / c.Entry)), c.Removed) << c.Name;
    }
    EXPECT_EQ(work.Removed, killed.size() + 1) << "the killed writers' and the row's own one";
    EXPECT_EQ(ReadFile(Folder() / "linked-to"), "keep");
    EXPECT_EQ(ReadFile(Ini()), "[S]\nA=2\n");
    for (const auto& locker : lockers)
        EXPECT_FALSE(locker->Done()) << "a lock holder ended";
}

// However many lookalike names of another user's the folder holds, a save
// reads a bounded number of its entries and examines a bounded number of
// candidates; the lookalikes stay.
TEST_F(Leftovers, LookalikesCostASaveABoundedLook) {
    const bool root = ::geteuid() == 0;
    if (root && !OpenToOtherUsers().empty())
        GTEST_SKIP() << OpenToOtherUsers();
    const fs::path shared = Folder() / "shared", file = shared / "numerka.ini";
    MakeFolder(shared, 0, 01777);
    constexpr int kLookalikes = 200000;
    const int made = RunInChild(
        [&] {
            for (int i = 0; i < kLookalikes; ++i) {
                const std::string name = TemporaryName("numerka.ini", static_cast<uint64_t>(i));
                const int fd = ::openat(AT_FDCWD, (shared / name).c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0 || ::close(fd) != 0)
                    return 1;
            }
            return 0;
        },
        root ? TChildOptions::AsUser(kOtherUser) : TChildOptions{});
    ASSERT_EQ(made, 0) << "the lookalikes could not be made";

    TCleanupWork work;
    ASSERT_TRUE(WriteThrough(file, "saved", LockFolder(), kProbeMaxSize, &work));
    EXPECT_EQ(ReadFile(file), "saved");
    if (root) {
        // Another user's lookalikes: each costs one look, none is a
        // candidate, so the look goes on to the bound on entries read.
        EXPECT_EQ(work.EntriesRead, kCleanupEntries);
        EXPECT_GE(work.Looked + 2, work.EntriesRead) << "all but \".\" and \"..\" looked at";
        EXPECT_EQ(work.CandidatesExamined, 0u) << "another user's file was a candidate";
        EXPECT_EQ(work.Removed, 0u) << "another user's file was removed";
        EXPECT_EQ(Names(shared).size(), static_cast<size_t>(kLookalikes) + 1);
    } else {
        // The user's own: the bound on candidates ends the look.
        EXPECT_EQ(work.CandidatesExamined, kCleanupCandidates);
        EXPECT_LT(work.EntriesRead, kCleanupEntries);
    }
}

// A folder of more entries than the bound, none of them a temporary: the
// look reads exactly the bound's worth.
TEST_F(Leftovers, LookReadsNoMoreEntriesThanTheBound) {
    for (size_t i = 0; i < kCleanupEntries + 1000; ++i)
        WriteFile(Folder() / ("entry-" + std::to_string(i)), "");
    const THeldFolder folder(TDescriptor(::open(Folder().c_str(), O_PATH | O_DIRECTORY)),
                             ::geteuid());
    const TCleanupWork work = RemoveDeadTemporaries(folder, "numerka.ini");
    EXPECT_EQ(work.EntriesRead, kCleanupEntries);
    EXPECT_EQ(work.Looked, 0u);
}

// Four killed writers' temporaries in a sticky shared folder amid 1,000
// lookalikes of another user's: the first save removes all four, whatever
// the order of the listing (among 1,004 names, the first 16 that look right
// would hold all four only by a rare chance), and the lookalikes stay. The
// user is a value: the files are given to the two users, and no process
// plays either.
TEST_F(Leftovers, DeadTemporariesGoDespiteOtherUsersLookalikes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to two other users";
    const fs::path shared = Folder() / "shared";
    MakeFolder(shared, 0, 01777);
    constexpr int kLookalikes = 1000;
    std::vector<fs::path> dead;
    for (int i = 0; i < kLookalikes; ++i) {
        if (i % 250 == 125) {
            dead.push_back(shared / TemporaryName("numerka.ini", (0xdeadull << 40) + i));
            WriteFile(dead.back(), "[S]\nA=");
            ASSERT_EQ(::chown(dead.back().c_str(), kPlainUser, kPlainUser), 0);
        }
        const fs::path p = shared / TemporaryName("numerka.ini", static_cast<uint64_t>(i));
        WriteFile(p, "");
        ASSERT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
    }

    const THeldFolder folder(TDescriptor(::open(shared.c_str(), O_PATH | O_DIRECTORY)), kPlainUser);
    const TCleanupWork work = RemoveDeadTemporaries(folder, "numerka.ini");
    for (const fs::path& p : dead)
        EXPECT_FALSE(fs::exists(p)) << p << " was left";
    EXPECT_EQ(work.Removed, dead.size());
    EXPECT_EQ(work.CandidatesExamined, dead.size()) << "only the user's own are candidates";
    EXPECT_EQ(work.Looked, kLookalikes + dead.size());
    EXPECT_EQ(Names(shared).size(), static_cast<size_t>(kLookalikes));
}

// ---- The names the store makes ----

// The temporary's number is written as 16 lowercase hexadecimal digits,
// highest first, after the file's name and the marker.
struct TemporaryNameCase {
    const char* Name;
    uint64_t Random;
    const char* Expected;
};

const TemporaryNameCase kTemporaryNameCases[] = {
    {"zero", 0, ".numerka.ini.tmp-numerka-0000000000000000"},
    {"lowest_digit", 0xf, ".numerka.ini.tmp-numerka-000000000000000f"},
    {"carry_into_second", 0x10, ".numerka.ini.tmp-numerka-0000000000000010"},
    {"every_digit", 0x0123456789abcdefull, ".numerka.ini.tmp-numerka-0123456789abcdef"},
    {"highest_digit", 0xfull << 60, ".numerka.ini.tmp-numerka-f000000000000000"},
    {"largest_number", UINT64_MAX, ".numerka.ini.tmp-numerka-ffffffffffffffff"},
};

class TemporaryNameRow : public ::testing::TestWithParam<TemporaryNameCase> {};

TEST_P(TemporaryNameRow, DigitsFromTheTable) {
    const TemporaryNameCase& c = GetParam();
    const std::string name = TemporaryName("numerka.ini", c.Random);
    EXPECT_EQ(name, c.Expected);
    EXPECT_TRUE(IsTemporaryName(name, "numerka.ini")) << name;
}

INSTANTIATE_TEST_SUITE_P(Numbers, TemporaryNameRow, ::testing::ValuesIn(kTemporaryNameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct PatternCase {
    const char* Name;
    std::string Entry;
    bool Matches;
};

const PatternCase kPatternCases[] = {
    {"sixteen_digits", ".numerka.ini.tmp-numerka-0123456789abcdef", true},
    {"fifteen_digits", ".numerka.ini.tmp-numerka-0123456789abcde", false},
    {"seventeen_digits", ".numerka.ini.tmp-numerka-0123456789abcdef0", false},
    {"upper_case_digit", ".numerka.ini.tmp-numerka-0123456789abcdeF", false},
    {"letter_after_f", ".numerka.ini.tmp-numerka-0123456789abcdeg", false},
    {"digit_before_0", ".numerka.ini.tmp-numerka-0123456789abcde/", false},
    {"digit_after_9", ".numerka.ini.tmp-numerka-0123456789abcde:", false},
    {"nul_digit", std::string(".numerka.ini.tmp-numerka-0123456789abcde\0", 41), false},
    {"high_byte_digit", ".numerka.ini.tmp-numerka-0123456789abcde\xC3", false},
    {"without_the_marker", ".numerka.ini.tmp-0123456789abcdef", false},
    // What a person names a copy by hand beside the file.
    {"users_backup", ".numerka.ini.tmp-backup", false},
    {"users_saved_copy", ".numerka.ini.tmp-SAVED1", false},
    {"users_before", ".numerka.ini.tmp-before", false},
    {"other_files_temporary", ".numerka.inx.tmp-numerka-0123456789abcdef", false},
    {"name_in_other_case", ".NUMERKA.INI.tmp-numerka-0123456789abcdef", false},
    {"no_leading_dot", "numerka.ini.tmp-numerka-0123456789abcdef", false},
    {"the_file_itself", "numerka.ini", false},
};

class TemporaryPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(TemporaryPattern, OnlyTheExactPattern) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(IsTemporaryName(c.Entry, "numerka.ini"), c.Matches);
}

INSTANTIATE_TEST_SUITE_P(Entries, TemporaryPattern, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file name as long as a name may be: the temporary keeps its first 200
// bytes, so that its own name fits, and is still recognised.
TEST(TemporaryNames, LongestFileNameStillFits) {
    const std::string longest(255, 'n');
    const std::string name = TemporaryName(longest, 12345);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(0, 201), "." + longest.substr(0, 200));
    EXPECT_TRUE(IsTemporaryName(name, longest));
    EXPECT_FALSE(IsTemporaryName(name, std::string(199, 'n') + "x"));
}

// The lock file's name: one per folder and file name, short, and a plain file
// name whatever the settings file is called.
TEST(LockNames, OnePerFolderAndName) {
    const std::string base = WriterLockName("w", 0x803, 0x1a2b, "numerka.ini");
    const std::string others[] = {
        WriterLockName("w", 0x804, 0x1a2b, "numerka.ini"),
        WriterLockName("w", 0x803, 0x1a2c, "numerka.ini"),
        WriterLockName("w", 0x803, 0x1a2b, "numerka.inj"),
        WriterLockName("w", 0x803, 0x1a2b, "Numerka.ini"),
        WriterLockName("v", 0x803, 0x1a2b, "numerka.ini"),
    };
    EXPECT_EQ(base.rfind("w-803-1a2b-", 0), 0u) << base;
    for (const std::string& other : others)
        EXPECT_NE(other, base);
    for (const std::string& name :
         {base, WriterLockName("w", UINT64_MAX, UINT64_MAX, std::string(255, 'x')),
          WriterLockName("w", 1, 2, "../../etc/passwd"),
          WriterLockName("w", 1, 2, std::string("a\0b", 3))}) {
        EXPECT_LE(name.size(), 80u) << name;
        EXPECT_EQ(name.find_first_not_of("w-0123456789abcdef.lock"), std::string::npos) << name;
        EXPECT_EQ(name.substr(name.size() - 5), ".lock");
    }
}

} // namespace
