// The lock-file protocol: what may stand at the lock's name, that a lock ends
// with its process, that a waiter never holds a file its holder has removed,
// and that a wait for it is bounded.

#include "posix/LockFile.h"
#include "tests/support/TestFolder.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TResult = TLockFile::TResult;

class LockFileTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        FHeld = THeldFolder(TDescriptor(::open(Folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
                            ::geteuid());
        ASSERT_TRUE(FHeld.Valid());
    }
    void TearDown() override {
        FHeld = THeldFolder();
        TestFolder::TearDown();
    }
    // The held folder, as the program holds its runtime folder.
    const THeldFolder& Held() const { return FHeld; }
    fs::path Path(const char* name = "TfrmMain.lock") const { return Folder() / name; }
    static bool Exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

private:
    THeldFolder FHeld;
};

// ---- What stands at the name ------------------------------------------------

enum class TAtLockName {
    Nothing,
    OwnFile,
    OwnFileReadable, // the user's file, open to others for reading
    EmptyFolder,
    FolderWithFile,
    LinkToOwnFile,
    DanglingLink,
    Fifo,
    OtherUsersFile, // needs root
    OtherUsersLink, // needs root
};

struct TAtNameCase {
    const char* Name;
    TAtLockName At;
    TResult Expected;
};

class LockName : public LockFileTest, public ::testing::WithParamInterface<TAtNameCase> {};

TEST_P(LockName, IsLockedOnlyWhenItIsTheUsersRegularFile) {
    const TAtNameCase& c = GetParam();
    const fs::path path = Path();
    const fs::path target = Path("target");
    switch (c.At) {
    case TAtLockName::Nothing:
        break;
    case TAtLockName::OwnFile:
        WriteFile(path, "");
        break;
    case TAtLockName::OwnFileReadable:
        WriteFile(path, "");
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        break;
    case TAtLockName::EmptyFolder:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        break;
    case TAtLockName::FolderWithFile:
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        WriteFile(path / "inside", "x");
        break;
    case TAtLockName::LinkToOwnFile:
        WriteFile(target, "target");
        fs::create_symlink(target, path);
        break;
    case TAtLockName::DanglingLink:
        fs::create_symlink(target, path);
        break;
    case TAtLockName::Fifo:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case TAtLockName::OtherUsersFile:
    case TAtLockName::OtherUsersLink:
        if (::geteuid() != 0)
            GTEST_SKIP() << kNeedsRoot;
        // Left while the folder was open to everyone: made here and given
        // to them, with no process playing them.
        WriteFile(target, "target");
        if (c.At == TAtLockName::OtherUsersLink)
            fs::create_symlink(target, path);
        else
            WriteFile(path, "");
        ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0);
        break;
    }
    const struct stat before = Info(path);

    // A writer waiting on the FIFO would be released by anyone who opens it.
    std::unique_ptr<TChild> writer;
    if (c.At == TAtLockName::Fifo)
        writer =
            std::make_unique<TChild>([&] { return ::open(path.c_str(), O_WRONLY) >= 0 ? 0 : 1; });

    {
        TLockFile lock(Held(), "TfrmMain.lock");
        const TResult result = lock.TryLock();
        EXPECT_EQ(result, c.Expected);
        if (result == TResult::Locked) {
            // The user's regular file, made for the user alone when it was absent.
            EXPECT_TRUE(S_ISREG(Info(path).st_mode));
            EXPECT_EQ(Info(path).st_uid, ::geteuid());
            if (c.At == TAtLockName::Nothing) {
                EXPECT_EQ(Info(path).st_mode & 0777, mode_t(0600));
            }
        }
    }

    if (c.Expected == TResult::Unusable) {
        // What was there stays as it was, and nothing was made through it.
        const struct stat after = Info(path);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (c.At == TAtLockName::DanglingLink) {
            EXPECT_FALSE(Exists(target)) << "a file was made through the link";
        }
    }
    if (writer) {
        // Still blocked: nobody opened the FIFO. (Given half a second to show.)
        EXPECT_EQ(writer->WaitFor(std::chrono::milliseconds(500)), TChild::kStillRunning)
            << "the FIFO was opened";
    }
}

const TAtNameCase AtNameCases[] = {
    {"nothing", TAtLockName::Nothing, TResult::Locked},
    {"own_file", TAtLockName::OwnFile, TResult::Locked},
    {"own_file_readable_by_others", TAtLockName::OwnFileReadable, TResult::Locked},
    {"empty_folder", TAtLockName::EmptyFolder, TResult::Unusable},
    {"folder_with_a_file", TAtLockName::FolderWithFile, TResult::Unusable},
    {"link_to_own_file", TAtLockName::LinkToOwnFile, TResult::Unusable},
    {"dangling_link", TAtLockName::DanglingLink, TResult::Unusable},
    {"fifo", TAtLockName::Fifo, TResult::Unusable},
    {"other_users_file", TAtLockName::OtherUsersFile, TResult::Unusable},
    {"other_users_link", TAtLockName::OtherUsersLink, TResult::Unusable},
};
INSTANTIATE_TEST_SUITE_P(Rows, LockName, ::testing::ValuesIn(AtNameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Holders ----------------------------------------------------------------

TEST_F(LockFileTest, IsHeldWhileAnotherHoldsItAndFreeOnceReleased) {
    TLockFile holder(Held(), "TfrmMain.lock");
    ASSERT_EQ(holder.TryLock(), TResult::Locked);
    TLockFile waiter(Held(), "TfrmMain.lock");
    EXPECT_EQ(waiter.TryLock(), TResult::Held);
    EXPECT_EQ(waiter.TryLock(), TResult::Held);

    // Released: the holder removes the file, and the next try takes a new one.
    holder.Unlock();
    EXPECT_FALSE(Exists(Path()));
    TResult result = TResult::Held;
    for (int i = 0; i < 3 && result == TResult::Held; ++i)
        result = waiter.TryLock();
    EXPECT_EQ(result, TResult::Locked);
    EXPECT_TRUE(waiter.IsLocked());
    EXPECT_TRUE(S_ISREG(Info(Path()).st_mode));
}

TEST_F(LockFileTest, WaiterNeverHoldsAFileItsHolderHasRemoved) {
    // State: a waiter has the file open while its holder runs.
    TLockFile holder(Held(), "TfrmMain.lock");
    ASSERT_EQ(holder.TryLock(), TResult::Locked);
    TLockFile waiter(Held(), "TfrmMain.lock");
    ASSERT_EQ(waiter.TryLock(), TResult::Held);
    // Action: the holder ends (removing the file), and a third one takes the
    // lock on a new file before the waiter tries again.
    holder.Unlock();
    TLockFile third(Held(), "TfrmMain.lock");
    ASSERT_EQ(third.TryLock(), TResult::Locked);
    // Expected: the waiter's old file no longer counts; the third holds.
    EXPECT_EQ(waiter.TryLock(), TResult::Held);
    EXPECT_EQ(waiter.TryLock(), TResult::Held);
    EXPECT_FALSE(waiter.IsLocked());
}

TEST_F(LockFileTest, UnlockLeavesAFileThatReplacedItsOwn) {
    TLockFile holder(Held(), "TfrmMain.lock");
    ASSERT_EQ(holder.TryLock(), TResult::Locked);
    WriteFile(Path("other"), "other");
    fs::rename(Path("other"), Path());
    const ino_t other = Info(Path()).st_ino;
    holder.Unlock();
    ASSERT_TRUE(Exists(Path()));
    EXPECT_EQ(Info(Path()).st_ino, other);
}

TEST_F(LockFileTest, EndsWithItsProcess) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while holding" : "ended without unlocking");
        TReadySignal locked;
        TChild holder([&] {
            TLockFile lock(Held(), "TfrmMain.lock");
            if (lock.TryLock() != TResult::Locked || !locked.Signal())
                return 1;
            if (killed)
                for (;;)
                    ::pause();
            ::_exit(0); // without unlocking: the file stays
        });
        ASSERT_TRUE(locked.Wait());
        if (killed) {
            TLockFile waiter(Held(), "TfrmMain.lock");
            EXPECT_EQ(waiter.TryLock(), TResult::Held);
            holder.Kill();
        } else {
            ASSERT_EQ(holder.Wait(), 0);
        }
        ASSERT_TRUE(Exists(Path())); // left behind

        TLockFile next(Held(), "TfrmMain.lock");
        EXPECT_EQ(next.TryLock(), TResult::Locked);
    }
}

// A wait for a lock that stays held ends when its time is up; a lock let go
// meanwhile is taken.
TEST_F(LockFileTest, LockWaitsAtMostItsTime) {
    TReadySignal locked;
    TChild holder([&] {
        TLockFile lock(Held(), "TfrmMain.lock");
        if (lock.TryLock() != TResult::Locked || !locked.Signal())
            return 1;
        ::usleep(300 * 1000);
        return 0; // the lock goes with the process
    });
    ASSERT_TRUE(locked.Wait());
    TLockFile first(Held(), "TfrmMain.lock");
    EXPECT_EQ(first.Lock(std::chrono::milliseconds(10)), TResult::Held);
    EXPECT_EQ(first.Lock(std::chrono::seconds(20)), TResult::Locked);
    EXPECT_EQ(holder.Wait(), 0);
}

} // namespace
