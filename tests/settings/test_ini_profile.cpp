// The INI profile store: what a read finds, what a write changes (only its
// key's line, or one added key or section), and how a refused write leaves
// the file and its folder.

#include "settings/IniProfile.h"
#include "settings/ProfileFile.h"
#include "tests/settings/IniCases.h"
#include "tests/settings/TestFolder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- Reading ----

class ProfileRead : public TestFolder, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileRead, FindsTheFirstMatchInBothLineEndStyles) {
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        WriteFile(Ini(), SyntaxSample(eol));
        const ReadCase& c = GetParam();
        EXPECT_EQ(GetProfileString(Ini(), c.Section, c.Key), c.Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Syntax, ProfileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using ProfileReadFile = TestFolder;

TEST_F(ProfileReadFile, MissingFileOrFolderReadsEmpty) {
    EXPECT_EQ(GetProfileString(Ini(), "WindowSetting", "LeftPossitions"), "");
    EXPECT_EQ(GetProfileString(Folder() / "no" / "numerka.ini", "WindowSetting", "ShowTips"), "");
}

TEST_F(ProfileReadFile, DirectoryAndFifoReadEmptyWithoutBlocking) {
    fs::create_directory(Ini());
    EXPECT_EQ(GetProfileString(Ini(), "WindowSetting", "LeftPossitions"), "");
    const fs::path fifo = Folder() / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(GetProfileString(fifo, "WindowSetting", "LeftPossitions"), "");
}

TEST_F(ProfileReadFile, ByteOrderMarkBeforeFirstSection) {
    WriteFile(Ini(), "\xEF\xBB\xBF[WindowSetting]\nLeftPossitions=4\n");
    EXPECT_EQ(GetProfileString(Ini(), "WindowSetting", "LeftPossitions"), "4");
}

TEST_F(ProfileReadFile, UnterminatedLastLineAndLoneCarriageReturns) {
    WriteFile(Ini(), "[WindowSetting]\r\nA=1\r\r\nB=2");
    EXPECT_EQ(GetProfileString(Ini(), "WindowSetting", "A"), "1");
    EXPECT_EQ(GetProfileString(Ini(), "WindowSetting", "B"), "2");
}

TEST_F(ProfileReadFile, ValuesUpTo2047CharactersReadWhole) {
    const std::string longest(2047, 'v'), longer = std::string(2047, 'w') + "xyz";
    WriteFile(Ini(), "[S]\nA=" + longest + "\nB=" + longer + "\n");
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), longest);
    EXPECT_EQ(GetProfileString(Ini(), "S", "B"), std::string(2047, 'w'));
}

TEST_F(ProfileReadFile, EveryReadSeesTheFileAsItIsNow) {
    WriteFile(Ini(), "[S]\nA=1\n");
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "1");
    WriteFile(Ini(), "[S]\nA=2\n");
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "2");
}

// ---- Writing ----

class ProfileWrite : public TestFolder, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyItsKey) {
    const WriteCase& c = GetParam();
    if (c.Before)
        WriteFile(Ini(), c.Before);
    ASSERT_TRUE(WriteProfileString(Ini(), c.Section, c.Key, c.Value));
    EXPECT_EQ(ReadFile(Ini()), c.After);
    EXPECT_EQ(GetProfileString(Ini(), c.Section, c.Key), c.Value);
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

INSTANTIATE_TEST_SUITE_P(Lines, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using ProfileWriteFile = TestFolder;

// A hand-edited file: comments, other sections, odd spacing, CRLF line ends,
// unknown keys. The program's four writes leave every other byte.
TEST_F(ProfileWriteFile, HandEditedFileKeepsEveryOtherByte) {
    const std::string before = "; Numerka settings\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "LeftPossitions=1\r\n"
                               "\r\n"
                               "[ windowSETTING ]\r\n"
                               "   leftpossitions   =   17   \r\n"
                               "Unknown = keep me\r\n"
                               ";StayOnTop=1\r\n"
                               "ShowTips=\r\n"
                               "\r\n"
                               "[Last]\r\n"
                               "x=y";
    const std::string after = "; Numerka settings\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "LeftPossitions=1\r\n"
                              "\r\n"
                              "[ windowSETTING ]\r\n"
                              "   leftpossitions   =   -40\r\n"
                              "Unknown = keep me\r\n"
                              ";StayOnTop=1\r\n"
                              "ShowTips=0\r\n"
                              "TopPossitions=1080\r\n"
                              "StayOnTop=1\r\n"
                              "\r\n"
                              "[Last]\r\n"
                              "x=y";
    WriteFile(Ini(), before);
    ASSERT_TRUE(WriteProfileString(Ini(), "WindowSetting", "LeftPossitions", "-40"));
    ASSERT_TRUE(WriteProfileString(Ini(), "WindowSetting", "TopPossitions", "1080"));
    ASSERT_TRUE(WriteProfileString(Ini(), "WindowSetting", "StayOnTop", "1"));
    ASSERT_TRUE(WriteProfileString(Ini(), "WindowSetting", "ShowTips", "0"));
    EXPECT_EQ(ReadFile(Ini()), after);
}

TEST_F(ProfileWriteFile, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    WriteFile(Ini(), "[S]\nA=1\n");
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "A", "1\n[T]"));
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "A", "1\r"));
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "A=B", "1"));
    EXPECT_FALSE(WriteProfileString(Ini(), "S", ";A", "1"));
    EXPECT_FALSE(WriteProfileString(Ini(), "S]", "A", "1"));
    EXPECT_FALSE(WriteProfileString(Ini(), "", "A", "1"));
    EXPECT_FALSE(WriteProfileString(Ini(), "S", " ", "1"));
    EXPECT_EQ(ReadFile(Ini()), "[S]\nA=1\n");
}

TEST_F(ProfileWriteFile, NewFileGetsDefaultPermissions) {
    const mode_t old = ::umask(022);
    const bool ok = WriteProfileString(Ini(), "S", "A", "1");
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Mode(Ini()), 0644u);
}

TEST_F(ProfileWriteFile, ExistingFileKeepsItsPermissions) {
    WriteFile(Ini(), "[S]\nA=1\n");
    fs::permissions(Ini(), fs::perms(0640));
    ASSERT_TRUE(WriteProfileString(Ini(), "S", "A", "2"));
    EXPECT_EQ(Mode(Ini()), 0640u);
}

// A symbolic link stays a link; the file it points to is updated.
TEST_F(ProfileWriteFile, WritesThroughSymbolicLink) {
    fs::create_directory(Folder() / "real");
    const fs::path target = Folder() / "real" / "settings.ini";
    WriteFile(target, "[S]\nA=1\n");
    fs::create_symlink("real/settings.ini", Ini());
    ASSERT_TRUE(WriteProfileString(Ini(), "S", "A", "2"));
    EXPECT_TRUE(fs::is_symlink(Ini()));
    EXPECT_EQ(ReadFile(target), "[S]\nA=2\n");
    EXPECT_EQ(Names(Folder() / "real"), std::set<std::string>{"settings.ini"});
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"numerka.ini", "real"}));
}

TEST_F(ProfileWriteFile, DanglingSymbolicLinkCreatesItsTarget) {
    fs::create_symlink("target.ini", Ini());
    ASSERT_TRUE(WriteProfileString(Ini(), "S", "A", "2"));
    EXPECT_TRUE(fs::is_symlink(Ini()));
    EXPECT_EQ(ReadFile(Folder() / "target.ini"), "[S]\nA=2\n");
}

// Temporaries left by writes that were killed (nobody holds their lock) do
// not disturb the next write, and it removes them, however young; a temporary
// of another file stays.
TEST_F(ProfileWriteFile, StrayTemporaryFromKilledWrite) {
    WriteFile(Ini(), "[S]\nA=1\n");
    const fs::path fresh = Folder() / ".numerka.ini.tmp-AbC123";
    const fs::path old = Folder() / ".numerka.ini.tmp-XyZ789";
    const fs::path foreign = Folder() / ".other.ini.tmp-XyZ789";
    WriteFile(fresh, "[S]\nA=");
    WriteFile(old, "[S]\nA=");
    WriteFile(foreign, "x");
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(old, dayAgo);
    fs::last_write_time(foreign, dayAgo);
    ASSERT_TRUE(WriteProfileString(Ini(), "S", "A", "2"));
    EXPECT_EQ(ReadFile(Ini()), "[S]\nA=2\n");
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"numerka.ini", ".other.ini.tmp-XyZ789"}));
}

// ---- Refused writes: the old file and the folder stay exactly as they were ----

TEST_F(ProfileWriteFile, MissingFolderIsRefused) {
    const fs::path file = Folder() / "missing" / "numerka.ini";
    EXPECT_FALSE(WriteProfileString(file, "S", "A", "1"));
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(ProfileWriteFile, DirectoryAtThePathIsRefused) {
    fs::create_directory(Ini());
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "A", "1"));
    EXPECT_TRUE(fs::is_directory(Ini()));
    EXPECT_TRUE(fs::is_empty(Ini()));
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

TEST_F(ProfileWriteFile, FifoAtThePathIsRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo(Ini().c_str(), 0644), 0);
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "A", "1"));
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

// Decided by the mode bits, like a read-only attribute, so that it holds for
// root too, who may write any file.
TEST_F(ProfileWriteFile, ReadOnlyFileIsRefusedAndUnchanged) {
    const std::string before = "[S]\nA=1\n";
    WriteFile(Ini(), before);
    fs::permissions(Ini(), fs::perms(0444));
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "A", "2"));
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "B", "2"));
    EXPECT_EQ(ReadFile(Ini()), before);
    EXPECT_EQ(Mode(Ini()), 0444u);
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "1");
}

TEST_F(ProfileWriteFile, SymbolicLinkLoopIsRefused) {
    fs::create_symlink("b.ini", Folder() / "a.ini");
    fs::create_symlink("a.ini", Folder() / "b.ini");
    EXPECT_FALSE(WriteProfileString(Folder() / "a.ini", "S", "A", "1"));
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"a.ini", "b.ini"}));
}

// A write that fails half way (here: the file-size limit stands in for a full
// disk) leaves the old file whole and no temporary behind.
TEST_F(ProfileWriteFile, FailedWriteLeavesOldFileWhole) {
    std::string before = "[S]\nA=1\n";
    before += std::string(1 << 20, 'z') + "\n";
    WriteFile(Ini(), before);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = WriteProfileString(Ini(), "S", "A", "2");
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(Ini()), before);
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

// ---- Two writers at once ----

// Two instances closing together: each write reads the file the other has
// just renamed into place, so no key is lost; and no lock outlives a write.
TEST_F(ProfileWriteFile, TwoWritersAtOnceKeepEveryKey) {
    constexpr int kKeys = 300;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    auto writer = [&](char who) {
        return Spawn([&, who] {
            ::close(start[1]);
            char go;
            if (::read(start[0], &go, 1) != 0) // both start when the pipe closes
                return 2;
            for (int i = 0; i < kKeys; ++i)
                if (!WriteProfileString(Ini(), "S", who + std::to_string(i), std::to_string(i)))
                    return 1;
            return 0;
        });
    };
    const pid_t a = writer('A'), b = writer('B');
    ::close(start[0]);
    ::close(start[1]);
    EXPECT_EQ(Join(a), 0);
    EXPECT_EQ(Join(b), 0);

    std::string lost;
    int kept = 0;
    for (const char who : {'A', 'B'})
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = who + std::to_string(i);
            if (GetProfileString(Ini(), "S", key) == std::to_string(i))
                ++kept;
            else if (lost.size() < 200)
                lost += key + " ";
        }
    EXPECT_EQ(kept, 2 * kKeys) << "lost: " << lost;
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
    EXPECT_TRUE(Names(LockFolder()).empty()) << "a lock file was left behind";
}

// Another copy of the program holds the writers' lock and does not let go:
// the write waits a while, then goes on without it; a close never hangs on it.
TEST_F(ProfileWriteFile, WriteGoesOnWhenTheLockStaysHeld) {
    WriteFile(Ini(), "[S]\nA=1\n");
    struct stat folder {};
    ASSERT_EQ(::stat(Folder().c_str(), &folder), 0);
    const fs::path lockFile =
        LockFolder() / ProfileLockName(folder.st_dev, folder.st_ino, "numerka.ini");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = Spawn([&] {
        const int lock = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            return 1;
        if (::write(ready[1], "x", 1) != 1)
            return 1;
        ::sleep(60);
        return 0;
    });
    ::close(ready[1]); // so that a child that ends without a word ends the read
    char x;
    const ssize_t got = ::read(ready[0], &x, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1) << "the lock could not be taken";
    const auto start = std::chrono::steady_clock::now();
    const bool ok = WriteProfileString(Ini(), "S", "A", "2");
    const auto waited = std::chrono::steady_clock::now() - start;
    ::kill(holder, SIGKILL);
    Join(holder);
    EXPECT_TRUE(ok);
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "2");
    EXPECT_LT(waited, std::chrono::seconds(30)) << "the write waited for the lock's holder";
    EXPECT_TRUE(fs::exists(lockFile)) << "the holder's lock file was removed";
}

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

// Watched during the copy of a large file, the temporary never grants more
// than the old file does: no mode bit beyond the old mode, and group bits only
// with the old file's group.
TEST_P(TemporaryFile, NeverMoreOpenThanTheOldFile) {
    const TemporaryCase& c = GetParam();
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    {
        std::ofstream f(Ini(), std::ios::binary);
        f << "[S]\nA=1\n";
        const std::string line = std::string(79, 'z') + "\n";
        for (int i = 0; i < 64 * 1024 * 1024 / 80; ++i)
            f << line;
        ASSERT_TRUE(f.good());
    }
    const gid_t group = c.OtherGroup && ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(Ini().c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(Ini().c_str(), c.Mode), 0);

    const mode_t oldUmask = ::umask(022);
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread write([&] {
        ok = WriteProfileString(Ini(), "S", "A", "2");
        done = true;
    });
    std::set<std::pair<unsigned, gid_t>> seen; // (mode, group)
    while (!done) {
        std::error_code ec;
        for (fs::directory_iterator it(Folder(), ec), end; !ec && it != end; it.increment(ec)) {
            struct stat st {};
            if (it->path().filename().string().rfind(".numerka.ini.tmp-", 0) == 0 &&
                ::lstat(it->path().c_str(), &st) == 0)
                seen.insert({st.st_mode & 07777, st.st_gid});
        }
    }
    write.join();
    ::umask(oldUmask);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(seen.empty()) << "the copy ended before the temporary was seen";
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

// ---- A FIFO at the path ----

// True once the process sleeps in open() (or, where the kernel does not tell
// the system call, sleeps at all); false after 10 s.
bool WaitUntilBlockedInOpen(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 1000; ++i) {
        std::ifstream stat(proc + "/stat");
        std::string pidField, name, state;
        stat >> pidField >> name >> state;
        std::ifstream syscallFile(proc + "/syscall");
        long number = -1;
        const bool known = static_cast<bool>(syscallFile >> number);
        if (state == "S" && (!known || number == SYS_openat))
            return true;
        ::usleep(10000);
    }
    return false;
}

// True when the child exits within `wait` (and is then reaped).
bool ExitsWithin(pid_t pid, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    do {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return true;
        ::usleep(10000);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

struct FifoCase {
    const char* Name;
    bool ThroughLink; // the path is a link to the FIFO
    bool Write;       // a write, else a read
};

const FifoCase kFifoCases[] = {
    {"read", false, false},
    {"read_through_link", true, false},
    {"write", false, true},
    {"write_through_link", true, true},
};

class FifoAtThePath : public TestFolder, public ::testing::WithParamInterface<FifoCase> {};

// A program opening a FIFO for writing waits until someone opens it for
// reading. Looking at the settings path must not be that someone.
TEST_P(FifoAtThePath, WriterWaitingOnItStaysWaiting) {
    const FifoCase& c = GetParam();
    const fs::path fifo = c.ThroughLink ? Folder() / "pipe" : Ini();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    if (c.ThroughLink)
        fs::create_symlink("pipe", Ini());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = Spawn([&] {
        if (::write(ready[1], "x", 1) != 1)
            return 2;
        return ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1;
    });
    ::close(ready[1]); // so that a child that ends without a word ends the read
    char x;
    const ssize_t got = ::read(ready[0], &x, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1);
    ASSERT_TRUE(WaitUntilBlockedInOpen(writer));

    if (c.Write) {
        EXPECT_FALSE(WriteProfileString(Ini(), "S", "A", "1"));
    } else {
        EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "");
    }
    // A released writer is gone at once; it is given a second.
    const bool released = ExitsWithin(writer, std::chrono::seconds(1));
    EXPECT_FALSE(released) << "the FIFO was opened and its writer released";
    if (!released) {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(Join(writer), 0);
        ::close(reader);
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(Operations, FifoAtThePath, ::testing::ValuesIn(kFifoCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Symbolic links in shared folders ----

// Where a link may be followed: not inside a sticky, world-writable folder
// ("/tmp"), unless the link is the follower's own or the folder owner's.
struct LinkCase {
    const char* Name;
    mode_t FolderMode;   // of the folder holding the link
    bool FolderIsOthers; // the folder belongs to the other user, else to root
    bool LinkIsOthers;   // the link belongs to the other user, else to the follower
    bool Followed;
};

const LinkCase kLinkCases[] = {
    {"other_users_link_in_sticky_shared_folder", 01777, false, true, false},
    {"own_link_in_sticky_shared_folder", 01777, false, false, true},
    {"folder_owners_link_in_sticky_shared_folder", 01777, true, true, true},
    {"other_users_link_in_shared_folder_not_sticky", 0777, false, true, true},
    {"other_users_link_in_sticky_folder_not_shared", 01755, false, true, true},
};

class LinkRule : public TestFolder, public ::testing::WithParamInterface<LinkCase> {};

// Each row for root and for a plain user, with a link to an existing file and
// a dangling one: a refused link is neither read nor written through, and
// creates nothing.
TEST_P(LinkRule, FollowedOnlyWhereTheKernelsRuleAllows) {
    const std::string missing = MissingForOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const LinkCase& c = GetParam();
    const fs::path home = Folder() / "home", shared = Folder() / "shared";
    const fs::path link = shared / "numerka.ini";
    fs::create_directory(home);
    fs::create_directory(shared);
    const uid_t folderOwner = c.FolderIsOthers ? kOtherUser : 0;
    ASSERT_EQ(::chown(shared.c_str(), folderOwner, folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.FolderMode), 0);
    for (const uid_t follower : {uid_t{0}, kPlainUser}) {
        for (const bool dangling : {false, true}) {
            SCOPED_TRACE((follower == 0 ? "root, " : "plain user, ") +
                         std::string(dangling ? "dangling link" : "link to a file"));
            const fs::path target = home / (dangling ? "planted.ini" : "settings.ini");
            fs::remove(link);
            fs::remove(home / "settings.ini");
            fs::remove(home / "planted.ini");
            ASSERT_EQ(::chown(home.c_str(), follower, follower), 0);
            if (!dangling) {
                WriteFile(target, "[S]\nA=1\n");
                ASSERT_EQ(::chown(target.c_str(), follower, follower), 0);
            }
            fs::create_symlink(target, link);
            const uid_t linkOwner = c.LinkIsOthers ? kOtherUser : follower;
            ASSERT_EQ(::lchown(link.c_str(), linkOwner, linkOwner), 0);

            auto readAndWrite = [&] {
                return (GetProfileString(link, "S", "A") == "1" ? 1 : 0) |
                       (WriteProfileString(link, "S", "A", "2") ? 2 : 0);
            };
            const int result = follower == 0 ? readAndWrite() : RunAsUser(follower, readAndWrite);
            ASSERT_GE(result, 0);
            ASSERT_LE(result, 3);
            EXPECT_EQ((result & 1) != 0, c.Followed && !dangling) << "read through the link";
            EXPECT_EQ((result & 2) != 0, c.Followed) << "write through the link";
            EXPECT_TRUE(fs::is_symlink(link));
            if (dangling) {
                EXPECT_EQ(fs::exists(target), c.Followed);
            } else {
                EXPECT_EQ(ReadFile(target), c.Followed ? "[S]\nA=2\n" : "[S]\nA=1\n");
            }
            EXPECT_EQ(Names(home).size(), dangling && !c.Followed ? 0u : 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Owners, LinkRule, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The rule holds at every hop: the user's own link that leads to another
// user's link in a shared folder is refused; once that second link is the
// user's too, the chain is followed.
TEST_F(LinkRule, CheckedAtEveryHop) {
    const std::string missing = MissingForOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const fs::path home = Folder() / "home", shared = Folder() / "shared";
    fs::create_directory(home);
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path target = home / "settings.ini", second = shared / "second.ini";
    WriteFile(target, "[S]\nA=1\n");
    fs::create_symlink(target, second);
    fs::create_symlink("shared/second.ini", Ini());
    ASSERT_EQ(::lchown(second.c_str(), kOtherUser, kOtherUser), 0);
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "");
    EXPECT_FALSE(WriteProfileString(Ini(), "S", "A", "2"));
    EXPECT_EQ(ReadFile(target), "[S]\nA=1\n");

    ASSERT_EQ(::lchown(second.c_str(), 0, 0), 0);
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "1");
    EXPECT_TRUE(WriteProfileString(Ini(), "S", "A", "2"));
    EXPECT_EQ(ReadFile(target), "[S]\nA=2\n");
}

} // namespace
