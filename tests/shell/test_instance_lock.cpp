// The instance lock: what may stand at its path, that it ends with its
// process, that a waiter never holds a file its holder has removed, and that
// a lock of an earlier build (QLockFile) is respected.

#include "shell/InstanceLock.h"
#include "tests/shell/OtherUser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using TResult = TInstanceLock::TResult;

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    QByteArray Path(const char* name = "TfrmMain.lock") const {
        return QFile::encodeName(FDir.path()) + '/' + name;
    }
    static struct stat Info(const QByteArray& path) {
        struct stat info {};
        ::lstat(path.constData(), &info);
        return info;
    }
    static bool Exists(const QByteArray& path) {
        struct stat info;
        return ::lstat(path.constData(), &info) == 0;
    }
    static void WriteFile(const QByteArray& path, const char* text) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, text, std::strlen(text)), ssize_t(std::strlen(text)));
        ::close(fd);
    }

    QTemporaryDir FDir;
};

// ---- What stands at the path ----------------------------------------------

enum class TAtPath {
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

struct TAtPathCase {
    const char* Name;
    TAtPath At;
    TResult Expected;
};

class LockPath : public InstanceLockTest, public ::testing::WithParamInterface<TAtPathCase> {};

TEST_P(LockPath, IsLockedOnlyWhenItIsTheUsersRegularFile) {
    const TAtPathCase& c = GetParam();
    const QByteArray path = Path();
    const QByteArray target = Path("target");
    switch (c.At) {
    case TAtPath::Nothing:
        break;
    case TAtPath::OwnFile:
        WriteFile(path, "");
        break;
    case TAtPath::OwnFileReadable:
        WriteFile(path, "");
        ASSERT_EQ(::chmod(path.constData(), 0644), 0);
        break;
    case TAtPath::EmptyFolder:
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        break;
    case TAtPath::FolderWithFile:
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        WriteFile(path + "/inside", "x");
        break;
    case TAtPath::LinkToOwnFile:
        WriteFile(target, "target");
        ASSERT_EQ(::symlink(target.constData(), path.constData()), 0);
        break;
    case TAtPath::DanglingLink:
        ASSERT_EQ(::symlink(target.constData(), path.constData()), 0);
        break;
    case TAtPath::Fifo:
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        break;
    case TAtPath::OtherUsersFile:
    case TAtPath::OtherUsersLink:
        if (::geteuid() != 0)
            GTEST_SKIP() << NeedsRoot;
        // Left while the folder was open to everyone.
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0777), 0);
        WriteFile(target, "target");
        ASSERT_TRUE(AsOtherUser([&] {
            if (c.At == TAtPath::OtherUsersLink)
                return ::symlink(target.constData(), path.constData()) == 0;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            return fd >= 0 && ::close(fd) == 0;
        }));
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.path()).constData(), 0700), 0);
        break;
    }
    const struct stat before = Info(path);

    // A writer waiting on the FIFO would be released by anyone who opens it.
    pid_t writer = -1;
    if (c.At == TAtPath::Fifo) {
        writer = ::fork();
        if (writer == 0) {
            const int fd = ::open(path.constData(), O_WRONLY);
            ::_exit(fd >= 0 ? 0 : 1);
        }
        ASSERT_GT(writer, 0);
    }

    TResult result;
    {
        TInstanceLock lock(path);
        result = lock.TryLock();
        EXPECT_EQ(result, c.Expected);
        if (result == TResult::Locked) {
            // The user's regular file, made for the user alone when it was absent.
            EXPECT_TRUE(S_ISREG(Info(path).st_mode));
            EXPECT_EQ(Info(path).st_uid, ::geteuid());
            if (c.At == TAtPath::Nothing) {
                EXPECT_EQ(Info(path).st_mode & 0777, mode_t(0600));
            }
        }
    }

    if (c.Expected == TResult::Unusable) {
        // What was there stays as it was, and nothing was made through it.
        const struct stat after = Info(path);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (c.At == TAtPath::DanglingLink) {
            EXPECT_FALSE(Exists(target)) << "a file was made through the link";
        }
    }
    if (writer > 0) {
        // Still blocked: nobody opened the FIFO. (Given half a second to show.)
        int status = 0;
        for (int i = 0; i < 50 && ::waitpid(writer, &status, WNOHANG) == 0; ++i)
            ::usleep(10000);
        EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the FIFO was opened";
        ::kill(writer, SIGKILL);
        ::waitpid(writer, &status, 0);
    }
}

const TAtPathCase AtPathCases[] = {
    {"nothing", TAtPath::Nothing, TResult::Locked},
    {"own_file", TAtPath::OwnFile, TResult::Locked},
    {"own_file_readable_by_others", TAtPath::OwnFileReadable, TResult::Locked},
    {"empty_folder", TAtPath::EmptyFolder, TResult::Unusable},
    {"folder_with_a_file", TAtPath::FolderWithFile, TResult::Unusable},
    {"link_to_own_file", TAtPath::LinkToOwnFile, TResult::Unusable},
    {"dangling_link", TAtPath::DanglingLink, TResult::Unusable},
    {"fifo", TAtPath::Fifo, TResult::Unusable},
    {"other_users_file", TAtPath::OtherUsersFile, TResult::Unusable},
    {"other_users_link", TAtPath::OtherUsersLink, TResult::Unusable},
};
INSTANTIATE_TEST_SUITE_P(Rows, LockPath, ::testing::ValuesIn(AtPathCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Holders ----------------------------------------------------------------

TEST_F(InstanceLockTest, IsHeldWhileAnotherHoldsItAndFreeOnceReleased) {
    TInstanceLock holder(Path());
    ASSERT_EQ(holder.TryLock(), TResult::Locked);
    TInstanceLock waiter(Path());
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

TEST_F(InstanceLockTest, WaiterNeverHoldsAFileItsHolderHasRemoved) {
    // State: a waiter has the file open while its holder runs.
    TInstanceLock holder(Path());
    ASSERT_EQ(holder.TryLock(), TResult::Locked);
    TInstanceLock waiter(Path());
    ASSERT_EQ(waiter.TryLock(), TResult::Held);
    // Action: the holder ends (removing the file), and a third start takes
    // the lock on a new file before the waiter tries again.
    holder.Unlock();
    TInstanceLock third(Path());
    ASSERT_EQ(third.TryLock(), TResult::Locked);
    // Expected: the waiter's old file no longer counts; the third holds.
    EXPECT_EQ(waiter.TryLock(), TResult::Held);
    EXPECT_EQ(waiter.TryLock(), TResult::Held);
    EXPECT_FALSE(waiter.IsLocked());
}

TEST_F(InstanceLockTest, UnlockLeavesAFileThatReplacedItsOwn) {
    TInstanceLock holder(Path());
    ASSERT_EQ(holder.TryLock(), TResult::Locked);
    WriteFile(Path("other"), "other");
    ASSERT_EQ(::rename(Path("other").constData(), Path().constData()), 0);
    const ino_t other = Info(Path()).st_ino;
    holder.Unlock();
    ASSERT_TRUE(Exists(Path()));
    EXPECT_EQ(Info(Path()).st_ino, other);
}

// A process that takes the lock, says so through ready, and then ends as
// ending says: at once without unlocking, or when it is killed.
pid_t HolderProcess(const QByteArray& path, bool waitToBeKilled, int ready) {
    const pid_t child = ::fork();
    if (child == 0) {
        TInstanceLock lock(path);
        const char locked = lock.TryLock() == TResult::Locked ? 1 : 0;
        [[maybe_unused]] const ssize_t written = ::write(ready, &locked, 1);
        if (waitToBeKilled)
            for (;;)
                ::pause();
        ::_exit(0); // without unlocking: the file stays
    }
    return child;
}

TEST_F(InstanceLockTest, EndsWithItsProcess) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed while holding" : "ended without unlocking");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = HolderProcess(Path(), killed, ready[1]);
        ASSERT_GT(child, 0);
        char locked = 0;
        ASSERT_EQ(::read(ready[0], &locked, 1), 1);
        ASSERT_EQ(locked, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (killed) {
            TInstanceLock waiter(Path());
            EXPECT_EQ(waiter.TryLock(), TResult::Held);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(Exists(Path())); // left behind

        TInstanceLock next(Path());
        EXPECT_EQ(next.TryLock(), TResult::Locked);
    }
}

TEST_F(InstanceLockTest, LockOfAnEarlierBuildIsRespected) {
    // Earlier builds held the same file with QLockFile, which keeps it
    // flock()ed while it holds it; an instance of one may still run.
    QLockFile earlier(QFile::decodeName(Path()));
    ASSERT_TRUE(earlier.tryLock(0));
    TInstanceLock start(Path());
    EXPECT_EQ(start.TryLock(), TResult::Held);
    earlier.unlock();
    TResult result = TResult::Held;
    for (int i = 0; i < 3 && result == TResult::Held; ++i)
        result = start.TryLock();
    EXPECT_EQ(result, TResult::Locked);
}

} // namespace
