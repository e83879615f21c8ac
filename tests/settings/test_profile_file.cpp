// How the store reaches the settings file on a shared machine: links met
// anywhere on the path, another user's file or FIFO, a lock held by someone
// else, temporaries left by killed writers, and the names the store makes.

#include "settings/IniProfile.h"
#include "settings/ProfileFile.h"
#include "settings/SettingsFile.h"
#include "tests/settings/TestFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The child's exit code once it has ended (-1 when it did not exit by
// itself), or kStillRunning when it has not ended within `wait`.
constexpr int kStillRunning = -2;
int ExitCodeWithin(pid_t pid, std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    do {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ::usleep(10000);
    } while (std::chrono::steady_clock::now() < end);
    return kStillRunning;
}

// Whether the child has exited by now (reaped if so).
bool HasExited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Blocks until the child writes its one byte to the pipe; false when it ends
// first.
bool WaitReady(int ready[2]) {
    ::close(ready[1]);
    char x;
    const bool got = ::read(ready[0], &x, 1) == 1;
    ::close(ready[0]);
    return got;
}

// ---- Links anywhere on the path ----

enum class Owner { Follower, Other };

struct PlantedLink {
    const char* Path;   // under the row's folder
    const char* Target; // a leading "@" stands for the row's folder + "/"
    Owner By;
};

// Each row builds, in its own folder:
//   home/private/secret.ini  the follower's file, "[S]\nA=1\n"
//   app/                     the follower's folder
//   shared/, shared/d1/, shared/d1/d2/   root's, sticky and world-writable
//   open/                    root's, world-writable, not sticky
//   theirs/                  the other user's, sticky and world-writable
// then plants the row's links, reads key A through Path and writes A=2.
struct WalkCase {
    const char* Name;
    std::vector<PlantedLink> Links;
    const char* Path;
    const char* Target; // the file a followed path leads to
    bool Followed;
};

const WalkCase kWalkCases[] = {
    {"foreign_link_as_middle_folder",
     {{"app/numerka.ini", "../shared/x/private/secret.ini", Owner::Follower},
      {"shared/x", "../home", Owner::Other}},
     "app/numerka.ini",
     "home/private/secret.ini",
     false},
    {"foreign_link_as_middle_folder_dangling",
     {{"app/numerka.ini", "../shared/x/private/new.ini", Owner::Follower},
      {"shared/x", "../home", Owner::Other}},
     "app/numerka.ini",
     "home/private/new.ini",
     false},
    {"foreign_link_as_folder_holding_the_file",
     {{"shared/x", "../home/private", Owner::Other}},
     "shared/x/secret.ini",
     "home/private/secret.ini",
     false},
    {"foreign_absolute_link_as_folder_holding_the_file",
     {{"shared/x", "@home/private", Owner::Other}},
     "shared/x/secret.ini",
     "home/private/secret.ini",
     false},
    {"own_link_as_middle_folder",
     {{"app/numerka.ini", "../shared/x/private/secret.ini", Owner::Follower},
      {"shared/x", "../home", Owner::Follower}},
     "app/numerka.ini",
     "home/private/secret.ini",
     true},
    {"own_absolute_link_as_folder_holding_the_file",
     {{"shared/x", "@home/private", Owner::Follower}},
     "shared/x/secret.ini",
     "home/private/secret.ini",
     true},
    {"own_links_at_every_position",
     {{"shared/l1", "d1", Owner::Follower},
      {"shared/d1/l2", "d2", Owner::Follower},
      {"shared/d1/d2/l3", "../../../home/private/secret.ini", Owner::Follower}},
     "shared/l1/l2/l3",
     "home/private/secret.ini",
     true},
    {"foreign_first_of_three_links",
     {{"shared/l1", "d1", Owner::Other},
      {"shared/d1/l2", "d2", Owner::Follower},
      {"shared/d1/d2/l3", "../../../home/private/secret.ini", Owner::Follower}},
     "shared/l1/l2/l3",
     "home/private/secret.ini",
     false},
    {"foreign_second_of_three_links",
     {{"shared/l1", "d1", Owner::Follower},
      {"shared/d1/l2", "d2", Owner::Other},
      {"shared/d1/d2/l3", "../../../home/private/secret.ini", Owner::Follower}},
     "shared/l1/l2/l3",
     "home/private/secret.ini",
     false},
    {"foreign_last_of_three_links",
     {{"shared/l1", "d1", Owner::Follower},
      {"shared/d1/l2", "d2", Owner::Follower},
      {"shared/d1/d2/l3", "../../../home/private/secret.ini", Owner::Other}},
     "shared/l1/l2/l3",
     "home/private/secret.ini",
     false},
    {"foreign_folder_link_in_folder_not_sticky",
     {{"open/x", "../home/private", Owner::Other}},
     "open/x/secret.ini",
     "home/private/secret.ini",
     true},
    {"folder_owners_link_in_their_sticky_folder",
     {{"theirs/x", "../home/private", Owner::Other}},
     "theirs/x/secret.ini",
     "home/private/secret.ini",
     true},
    // ".." after a link leads to the parent of where the link went, as in
    // the kernel: shared/x/.. is home.
    {"parent_of_a_followed_folder_link",
     {{"shared/x", "../home/private", Owner::Follower}},
     "shared/x/../private/secret.ini",
     "home/private/secret.ini",
     true},
};

class LinkWalk : public TestFolder, public ::testing::WithParamInterface<WalkCase> {
protected:
    // The row's layout for `follower` under `root`.
    void Build(const fs::path& root, uid_t follower) {
        const WalkCase& c = GetParam();
        struct Made {
            const char* Path;
            uid_t Owner;
            mode_t Mode;
        };
        const Made folders[] = {
            {"", 0, 0755},
            {"home", follower, 0755},
            {"home/private", follower, 0700},
            {"app", follower, 0755},
            {"shared", 0, 01777},
            {"shared/d1", 0, 01777},
            {"shared/d1/d2", 0, 01777},
            {"open", 0, 0777},
            {"theirs", kOtherUser, 01777},
        };
        for (const Made& m : folders) {
            const fs::path p = root / m.Path;
            fs::create_directories(p);
            ASSERT_EQ(::chown(p.c_str(), m.Owner, m.Owner), 0) << p;
            ASSERT_EQ(::chmod(p.c_str(), m.Mode), 0) << p;
        }
        WriteFile(root / "home/private/secret.ini", "[S]\nA=1\n");
        ASSERT_EQ(::chown((root / "home/private/secret.ini").c_str(), follower, follower), 0);
        for (const PlantedLink& link : c.Links) {
            std::string target = link.Target;
            if (target.front() == '@')
                target = (root / target.substr(1)).string();
            const fs::path at = root / link.Path;
            fs::create_symlink(target, at);
            const uid_t owner = link.By == Owner::Other ? kOtherUser : follower;
            ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
        }
    }
};

// Each row for root and for a plain user: a refused path is neither read nor
// written through, creates nothing, and its target stays as it was.
TEST_P(LinkWalk, FollowedOnlyWhereEveryLinkMayBe) {
    const std::string missing = MissingForOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const WalkCase& c = GetParam();
    for (const uid_t follower : {uid_t{0}, kPlainUser}) {
        SCOPED_TRACE(follower == 0 ? "root" : "plain user");
        const fs::path root = Folder() / (follower == 0 ? "root" : "plain");
        Build(root, follower);
        const fs::path path = root / c.Path, target = root / c.Target;
        const bool existed = fs::exists(target);

        auto readAndWrite = [&] {
            return (GetProfileString(path, "S", "A") == "1" ? 1 : 0) |
                   (WriteProfileString(path, "S", "A", "2") ? 2 : 0);
        };
        const int result = follower == 0 ? readAndWrite() : RunAsUser(follower, readAndWrite);
        ASSERT_GE(result, 0);
        ASSERT_LE(result, 3);
        EXPECT_EQ((result & 1) != 0, c.Followed && existed) << "read through the path";
        EXPECT_EQ((result & 2) != 0, c.Followed) << "write through the path";
        if (existed) {
            EXPECT_EQ(ReadFile(target), c.Followed ? "[S]\nA=2\n" : "[S]\nA=1\n");
        } else {
            EXPECT_EQ(fs::exists(target), c.Followed);
        }
        std::set<std::string> expected{"secret.ini"};
        if (!existed && c.Followed)
            expected.insert(target.filename().string());
        EXPECT_EQ(Names(root / "home/private"), expected);
        for (const PlantedLink& link : c.Links)
            EXPECT_TRUE(fs::is_symlink(root / link.Path)) << link.Path;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, LinkWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Links are counted over the whole path, folders and file alike, as the
// kernel counts them: 40 are followed, 41 are refused. The kernel's own
// open() of the same path is the reference.
struct HopCase {
    const char* Name;
    int FileLinks;   // a chain of links to the file
    bool FolderLink; // the chain is reached through a link to its folder
    bool Followed;
};

const HopCase kHopCases[] = {
    {"forty_file_links", 40, false, true},
    {"forty_one_file_links", 41, false, false},
    {"thirty_nine_file_links_and_a_folder_link", 39, true, true},
    {"forty_file_links_and_a_folder_link", 40, true, false},
};

class LinkHops : public TestFolder, public ::testing::WithParamInterface<HopCase> {};

TEST_P(LinkHops, CountedOverThePathLikeTheKernel) {
    const HopCase& c = GetParam();
    const fs::path real = Folder() / "real";
    fs::create_directory(real);
    WriteFile(real / "settings.ini", "[S]\nA=1\n");
    for (int i = 0; i < c.FileLinks; ++i) {
        const std::string next =
            i + 1 < c.FileLinks ? "l" + std::to_string(i + 1) : std::string("settings.ini");
        fs::create_symlink(next, real / ("l" + std::to_string(i)));
    }
    fs::path path = real / "l0";
    if (c.FolderLink) {
        fs::create_symlink("real", Folder() / "via");
        path = Folder() / "via" / "l0";
    }
    const int kernel = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int kernelError = errno;
    if (kernel >= 0)
        ::close(kernel);
    ASSERT_EQ(kernel >= 0, c.Followed) << "the kernel's own count: " << std::strerror(kernelError);

    EXPECT_EQ(GetProfileString(path, "S", "A"), c.Followed ? "1" : "");
    EXPECT_EQ(WriteProfileString(path, "S", "A", "2"), c.Followed);
    EXPECT_EQ(ReadFile(real / "settings.ini"), c.Followed ? "[S]\nA=2\n" : "[S]\nA=1\n");
    EXPECT_EQ(Names(real).size(), static_cast<size_t>(c.FileLinks) + 1) << "nothing left behind";
}

INSTANTIATE_TEST_SUITE_P(Chains, LinkHops, ::testing::ValuesIn(kHopCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The shapes a path may take: what the kernel opens as a regular file, the
// store reads and writes; a path that names a folder (a trailing "/", "." or
// ".." at the end) is refused and creates nothing.
struct PathShapeCase {
    const char* Name;
    const char* Path; // under the test folder, or from it as the current folder
    bool FromCurrent; // given relative to the current folder
    bool Followed;
};

const PathShapeCase kPathShapeCases[] = {
    {"plain", "real/settings.ini", false, true},
    {"doubled_slashes", "real//settings.ini", false, true},
    {"dot_and_dot_dot_on_the_way", "real/./../real/settings.ini", false, true},
    {"relative_to_the_current_folder", "real/settings.ini", true, true},
    {"relative_link_from_the_current_folder", "link-to-file", true, true},
    {"trailing_slash", "real/settings.ini/", false, false},
    {"link_with_a_trailing_slash", "link-with-slash", false, false},
    {"ends_in_dot", "real/.", false, false},
    {"ends_in_dot_dot", "real/..", false, false},
};

class PathShape : public TestFolder, public ::testing::WithParamInterface<PathShapeCase> {};

TEST_P(PathShape, OpenedAsTheKernelWould) {
    const PathShapeCase& c = GetParam();
    fs::create_directory(Folder() / "real");
    WriteFile(Folder() / "real" / "settings.ini", "[S]\nA=1\n");
    fs::create_symlink("real/settings.ini", Folder() / "link-to-file");
    fs::create_symlink("real/settings.ini/", Folder() / "link-with-slash");
    const std::set<std::string> before = Names(Folder() / "real");
    // In a child, so that the test's own current folder stays.
    const int result = Join(Spawn([&] {
        if (c.FromCurrent && ::chdir(Folder().c_str()) != 0)
            return 9;
        const fs::path path = c.FromCurrent ? fs::path(c.Path) : Folder() / c.Path;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        const bool kernel = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (fd >= 0)
            ::close(fd);
        return (kernel ? 1 : 0) | (GetProfileString(path, "S", "A") == "1" ? 2 : 0) |
               (WriteProfileString(path, "S", "A", "2") ? 4 : 0);
    }));
    ASSERT_GE(result, 0);
    ASSERT_LT(result, 8);
    ASSERT_EQ((result & 1) != 0, c.Followed) << "the kernel's own open";
    EXPECT_EQ((result & 2) != 0, c.Followed) << "read";
    EXPECT_EQ((result & 4) != 0, c.Followed) << "write";
    EXPECT_EQ(ReadFile(Folder() / "real" / "settings.ini"),
              c.Followed ? "[S]\nA=2\n" : "[S]\nA=1\n");
    EXPECT_EQ(Names(Folder() / "real"), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathShape, ::testing::ValuesIn(kPathShapeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Link targets up to the longest the kernel makes (4095 bytes, one less than
// the buffer they are read into) are followed whole, as the file and as a
// folder on the way; the target is "." and many "/" before the name.
struct TargetLengthCase {
    const char* Name;
    size_t Length;
    bool FolderLink;
};

const TargetLengthCase kTargetLengthCases[] = {
    {"short_file_link", 20, false},
    {"file_link_one_less_than_the_longest", kProfileLinkBuffer - 2, false},
    {"longest_file_link", kProfileLinkBuffer - 1, false},
    {"longest_folder_link", kProfileLinkBuffer - 1, true},
};

class LinkTargetLength : public TestFolder,
                         public ::testing::WithParamInterface<TargetLengthCase> {};

TEST_P(LinkTargetLength, FollowedWhole) {
    const TargetLengthCase& c = GetParam();
    fs::create_directory(Folder() / "real");
    WriteFile(Folder() / "real" / "settings.ini", "[S]\nA=1\n");
    const std::string end = c.FolderLink ? "real" : "real/settings.ini";
    ASSERT_GE(c.Length, end.size() + 2);
    const std::string target = "." + std::string(c.Length - end.size() - 1, '/') + end;
    ASSERT_EQ(target.size(), c.Length);
    ASSERT_EQ(::symlink(target.c_str(), (Folder() / "link").c_str()), 0) << std::strerror(errno);
    const fs::path path = c.FolderLink ? Folder() / "link" / "settings.ini" : Folder() / "link";

    EXPECT_EQ(GetProfileString(path, "S", "A"), "1");
    EXPECT_TRUE(WriteProfileString(path, "S", "A", "2"));
    EXPECT_EQ(ReadFile(Folder() / "real" / "settings.ini"), "[S]\nA=2\n");
    EXPECT_TRUE(fs::is_symlink(Folder() / "link"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LinkTargetLength, ::testing::ValuesIn(kTargetLengthCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Another user's file at the path ----

// A regular file at the settings path: in a sticky, world-writable folder,
// another user's is not the user's settings (read as absent, never written),
// the user's own and the folder owner's are.
struct ForeignFileCase {
    const char* Name;
    mode_t FolderMode;
    bool FolderIsOthers; // the folder belongs to the other user, else to root
    bool FileIsOthers;   // the file belongs to the other user, else to root
    bool Used;
};

const ForeignFileCase kForeignFileCases[] = {
    {"other_users_file_in_sticky_shared_folder", 01777, false, true, false},
    {"own_file_in_sticky_shared_folder", 01777, false, false, true},
    {"folder_owners_file_in_their_sticky_shared_folder", 01777, true, true, true},
    {"other_users_file_in_shared_folder_not_sticky", 0777, false, true, true},
    {"other_users_file_in_sticky_folder_not_shared", 01755, false, true, true},
};

class ForeignFile : public TestFolder, public ::testing::WithParamInterface<ForeignFileCase> {};

TEST_P(ForeignFile, ReadAndWrittenOnlyWhereItIsTheUsers) {
    const std::string missing = MissingForOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const ForeignFileCase& c = GetParam();
    const fs::path shared = Folder() / "shared", file = shared / "numerka.ini";
    fs::create_directory(shared);
    const uid_t folderOwner = c.FolderIsOthers ? kOtherUser : 0;
    ASSERT_EQ(::chown(shared.c_str(), folderOwner, folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.FolderMode), 0);
    const std::string planted = "[WindowSetting]\nLeftPossitions=-30000\n";
    WriteFile(file, planted);
    const uid_t fileOwner = c.FileIsOthers ? kOtherUser : 0;
    ASSERT_EQ(::chown(file.c_str(), fileOwner, fileOwner), 0);

    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200), c.Used ? -30000 : 200);
    if (c.Used) {
        ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 5);
        EXPECT_EQ(ReadFile(file), "[WindowSetting]\nLeftPossitions=5\n");
    } else {
        try {
            ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 5);
            ADD_FAILURE() << "the write was not refused";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + file.string());
        }
        EXPECT_EQ(ReadFile(file), planted);
    }
    EXPECT_EQ(Names(shared), std::set<std::string>{"numerka.ini"});
}

INSTANTIATE_TEST_SUITE_P(Owners, ForeignFile, ::testing::ValuesIn(kForeignFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- A FIFO swapped in while the file is looked at ----

// The other user (the user themself without root) keeps swapping the entry at
// the settings path in their own folder with another entry, atomically and as
// fast as they can: a file with their FIFO, or with a link to it. A program of
// theirs waits on the FIFO to write. Reads and writes racing the swaps read
// the file when they find it and never open the FIFO: the waiting program
// stays waiting.
struct FifoSwapCase {
    const char* Name;
    bool Link; // the entry swapped in is a link to the FIFO, else the FIFO itself
};

const FifoSwapCase kFifoSwapCases[] = {
    {"link_to_the_fifo", true},
    {"the_fifo_itself", false},
};

class FifoSwap : public TestFolder, public ::testing::WithParamInterface<FifoSwapCase> {};

TEST_P(FifoSwap, NeverReleasesTheFifosWriter) {
    const bool root = ::geteuid() == 0;
    if (root && !MissingForOtherUsers().empty())
        GTEST_SKIP() << MissingForOtherUsers();
    const FifoSwapCase& c = GetParam();
    const uid_t other = root ? kOtherUser : ::geteuid();
    const fs::path theirs = Folder() / "theirs";
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), other, other), 0);
    // "pipe" is the FIFO's name that no swap moves, to release its writer.
    const fs::path fifo = theirs / "pipe", file = theirs / "numerka.ini";
    const fs::path swapped = theirs / "swapped";
    auto asOther = [&](const std::function<int()>& body) {
        return Spawn([&, body] {
            if (root &&
                (::setgroups(0, nullptr) != 0 || ::setgid(other) != 0 || ::setuid(other) != 0))
                return kCannotBecomeUser;
            return body();
        });
    };

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = asOther([&] {
        if (::mkfifo(fifo.c_str(), 0644) != 0 || ::write(ready[1], "x", 1) != 1)
            return 2;
        return ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1;
    });
    ASSERT_TRUE(WaitReady(ready)) << "the FIFO could not be made";

    ASSERT_EQ(::pipe(ready), 0);
    const pid_t swapper = asOther([&] {
        auto plant = [&](const fs::path& at) {
            return c.Link ? ::symlink("pipe", at.c_str()) : ::link(fifo.c_str(), at.c_str());
        };
        auto planted = [](const fs::path& p) {
            struct stat st {};
            return ::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
        };
        WriteFile(file, "[S]\nA=1\n");
        if (plant(swapped) != 0 || ::write(ready[1], "x", 1) != 1)
            return 1;
        for (unsigned n = 0;; ++n) {
            if (::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) !=
                0)
                return 1;
            // A write that renamed its file over the planted entry: plant it again.
            if (n % 64 == 0 && !planted(file) && !planted(swapped)) {
                fs::remove(swapped);
                if (plant(swapped) != 0)
                    return 1;
            }
        }
    });
    ASSERT_TRUE(WaitReady(ready)) << "the swaps did not start";

    std::map<std::string, int> seen;
    bool released = false;
    for (int i = 0; i < 20000 && !released; ++i) {
        ++seen[GetProfileString(file, "S", "A")];
        if (i % 50 == 0)
            WriteProfileString(file, "S", "B", std::to_string(i)); // refused when it meets the FIFO
        if (i % 100 == 99)
            released = HasExited(writer);
    }
    released = released || HasExited(writer);
    ::kill(swapper, SIGKILL);
    Join(swapper);
    EXPECT_FALSE(released) << "the FIFO was opened and its writer released";
    EXPECT_GT(seen["1"], 0) << "the file was never read";
    EXPECT_GT(seen[""], 0) << "the FIFO was never met";
    if (!released) {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(Join(writer), 0);
        ::close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, FifoSwap, ::testing::ValuesIn(kFifoSwapCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using SharedMachine = TestFolder;

// A file the user may not write, in their own folder where they may create
// the temporary: refused (the rename would replace it all the same), and left
// as it was; reading it is fine.
TEST_F(SharedMachine, FileTheUserMayNotWriteIsRefused) {
    const std::string missing = MissingForOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const fs::path app = Folder() / "app", file = app / "numerka.ini";
    fs::create_directory(app);
    ASSERT_EQ(::chown(app.c_str(), kPlainUser, kPlainUser), 0);
    WriteFile(file, "[S]\nA=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0); // root's
    const int result = RunAsUser(kPlainUser, [&] {
        return (GetProfileString(file, "S", "A") == "1" ? 1 : 0) |
               (WriteProfileString(file, "S", "A", "2") ? 2 : 0);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFile(file), "[S]\nA=1\n");
    EXPECT_EQ(Names(app), std::set<std::string>{"numerka.ini"});
}

// ---- The lock ----

// Another user can open the settings file's folder and hold a lock on it for
// as long as they like: the writes of a close do not wait for it. They end
// while the lock is still held (bounded, so that a write that waits fails
// the test instead of hanging it).
TEST_F(SharedMachine, LockOnTheFolderMakesNoWriteWait) {
    const bool root = ::geteuid() == 0;
    if (root && !MissingForOtherUsers().empty())
        GTEST_SKIP() << MissingForOtherUsers();
    ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    WriteFile(Ini(), "[WindowSetting]\nLeftPossitions=1\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = Spawn([&] {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 ||
                     ::setuid(kOtherUser) != 0))
            return kCannotBecomeUser;
        const int folder = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::flock(folder, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1)
            return 1;
        ::pause();
        return 0;
    });
    ASSERT_TRUE(WaitReady(ready)) << "the folder could not be locked";

    constexpr int kCloses = 10; // four keys each: a lock waited for would take 80 s
    const pid_t writer = Spawn([&] {
        for (int i = 0; i < kCloses; ++i) {
            TIniFile ini(Ini());
            ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, i);
            ini.WriteInteger(SettingKeys::Section, SettingKeys::Top, i);
            ini.WriteBool(SettingKeys::Section, SettingKeys::StayOnTop, true);
            ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, false);
        }
        return 0;
    });
    const int ended = ExitCodeWithin(writer, std::chrono::seconds(20));
    EXPECT_EQ(ended, 0) << (ended == kStillRunning ? "the writes waited for the folder's lock"
                                                   : "the writes failed");
    EXPECT_FALSE(HasExited(holder)) << "the lock was let go before the writes ended";
    if (ended == kStillRunning) {
        ::kill(writer, SIGKILL);
        Join(writer);
    }
    ::kill(holder, SIGKILL);
    Join(holder);
    EXPECT_EQ(ReadFile(Ini()), "[WindowSetting]\nLeftPossitions=9\nTopPossitions=9\n"
                               "StayOnTop=1\nShowTips=0\n");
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
    const std::string lockName = ProfileLockName(folder.st_dev, folder.st_ino, "numerka.ini");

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
    SetSettingsLockFolder(run);
    EXPECT_TRUE(WriteProfileString(settings, "S", "A", "1"));
    EXPECT_EQ(GetProfileString(settings, "S", "A"), "1");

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
    {"own_unlocked_temporary", ".numerka.ini.tmp-Az09AZ", LeftoverCase::OwnFile, true},
    {"temporary_of_a_live_writer", ".numerka.ini.tmp-LiveWr", LeftoverCase::LockedFile, false},
    {"other_users_temporary", ".numerka.ini.tmp-Others", LeftoverCase::OtherUsersFile, false},
    {"link_named_as_a_temporary", ".numerka.ini.tmp-Linked", LeftoverCase::Link, false},
    {"fifo_named_as_a_temporary", ".numerka.ini.tmp-PipeIn", LeftoverCase::Fifo, false},
    {"five_letters", ".numerka.ini.tmp-Short", LeftoverCase::OwnFile, false},
    {"seven_letters", ".numerka.ini.tmp-Longer7", LeftoverCase::OwnFile, false},
    {"letter_outside_the_set", ".numerka.ini.tmp-Ab_123", LeftoverCase::OwnFile, false},
    {"another_files_temporary", ".other.ini.tmp-Abc123", LeftoverCase::OwnFile, false},
    {"without_the_leading_dot", "numerka.ini.tmp-Abc123", LeftoverCase::OwnFile, false},
};

class Leftovers : public TestFolder {
protected:
    // Saves of a large settings file, each stopped while its temporary fills
    // (so that the next one does not take it for a dead writer's) and then
    // all killed; the names of the temporaries they left.
    std::set<std::string> KillWriters(int count) {
        std::set<std::string> left;
        std::vector<pid_t> writers;
        for (int i = 0; i < count; ++i) {
            const std::set<std::string> before = Names(Folder());
            const pid_t writer =
                Spawn([&] { return WriteProfileString(Ini(), "S", "A", "killed") ? 0 : 1; });
            std::string temporary;
            for (int wait = 0; wait < 100000 && temporary.empty(); ++wait) {
                for (const std::string& name : Names(Folder())) {
                    std::error_code ec;
                    if (!before.count(name) && name.rfind(".numerka.ini.tmp-", 0) == 0 &&
                        fs::file_size(Folder() / name, ec) > 0 && !ec)
                        temporary = name;
                }
                if (temporary.empty())
                    ::usleep(100);
            }
            ::kill(writer, SIGSTOP);
            writers.push_back(writer);
            EXPECT_FALSE(temporary.empty()) << "no temporary was seen";
            left.insert(temporary);
        }
        for (const pid_t writer : writers) {
            ::kill(writer, SIGKILL);
            EXPECT_EQ(Join(writer), -1) << "the writer ended before it was killed";
        }
        return left;
    }
};

TEST_F(Leftovers, KilledWritersTemporariesGoWithTheNextSave) {
    const bool root = ::geteuid() == 0;
    std::string content = "[S]\nA=1\n[Bulk]\n";
    {
        std::ofstream f(Ini(), std::ios::binary);
        f << content;
        const std::string line = std::string(79, 'z') + "\n";
        for (int i = 0; i < 32 * 1024 * 1024 / 80; ++i)
            f << line;
        ASSERT_TRUE(f.good());
    }
    const uintmax_t size = fs::file_size(Ini());
    const std::set<std::string> killed = KillWriters(3);
    ASSERT_EQ(killed.size(), 3u);
    for (const std::string& name : killed)
        ASSERT_TRUE(fs::exists(Folder() / name)) << name;

    std::vector<pid_t> lockers;
    for (const LeftoverCase& c : kLeftoverCases) {
        const fs::path p = Folder() / c.Entry;
        switch (c.Kind) {
        case LeftoverCase::OwnFile:
            WriteFile(p, "[S]\nA=");
            break;
        case LeftoverCase::LockedFile: {
            WriteFile(p, "[S]\nA=");
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            lockers.push_back(Spawn([&] {
                const int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(ready[1], "x", 1) != 1)
                    return 1;
                ::pause();
                return 0;
            }));
            ASSERT_TRUE(WaitReady(ready));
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

    ASSERT_TRUE(WriteProfileString(Ini(), "S", "A", "2"));
    for (const std::string& name : killed)
        EXPECT_FALSE(fs::exists(Folder() / name)) << name << " was left";
    for (const LeftoverCase& c : kLeftoverCases) {
        if (c.Kind == LeftoverCase::OtherUsersFile && !root)
            continue; // the user's own then: no other user to own it
        EXPECT_EQ(!fs::exists(fs::symlink_status(Folder() / c.Entry)), c.Removed) << c.Name;
    }
    EXPECT_EQ(ReadFile(Folder() / "linked-to"), "keep");
    EXPECT_EQ(fs::file_size(Ini()), size);
    EXPECT_EQ(GetProfileString(Ini(), "S", "A"), "2");
    for (const pid_t locker : lockers) {
        EXPECT_FALSE(HasExited(locker));
        ::kill(locker, SIGKILL);
        Join(locker);
    }
}

// ---- The names the store makes ----

// The temporary's six letters are base-62 digits of the random number, lowest
// first, from A-Z, a-z, 0-9: rows at both ends of the table in each position.
struct TemporaryNameCase {
    const char* Name;
    uint64_t Random;
    const char* Expected;
};

constexpr uint64_t kP1 = 62, kP2 = kP1 * 62, kP3 = kP2 * 62, kP4 = kP3 * 62, kP5 = kP4 * 62;

const TemporaryNameCase kTemporaryNameCases[] = {
    {"zero", 0, ".numerka.ini.tmp-AAAAAA"},
    {"last_letter_first", 61, ".numerka.ini.tmp-9AAAAA"},
    {"carry_into_second", 62, ".numerka.ini.tmp-ABAAAA"},
    {"ends_of_each_range", 25 + 26 * kP1 + 51 * kP2 + 52 * kP3, ".numerka.ini.tmp-Zaz0AA"},
    {"last_letter_last", 61 * kP5, ".numerka.ini.tmp-AAAAA9"},
    {"every_letter_last", kP5 * 62 - 1, ".numerka.ini.tmp-999999"},
    {"beyond_six_letters", kP5 * 62, ".numerka.ini.tmp-AAAAAA"},
    {"largest_number", UINT64_MAX, nullptr}, // only its pattern is checked
};

class TemporaryName : public ::testing::TestWithParam<TemporaryNameCase> {};

TEST_P(TemporaryName, LettersFromTheTable) {
    const TemporaryNameCase& c = GetParam();
    const std::string name = ProfileTemporaryName("numerka.ini", c.Random);
    if (c.Expected) {
        EXPECT_EQ(name, c.Expected);
    }
    EXPECT_EQ(name.size(), std::string(".numerka.ini.tmp-").size() + 6);
    EXPECT_TRUE(IsProfileTemporaryName(name, "numerka.ini")) << name;
}

INSTANTIATE_TEST_SUITE_P(Numbers, TemporaryName, ::testing::ValuesIn(kTemporaryNameCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every one of the 62 letters appears in every position, and nothing else.
TEST(TemporaryNames, EveryLetterInEveryPosition) {
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const size_t stem = std::string(".numerka.ini.tmp-").size();
    const uint64_t place[] = {1, kP1, kP2, kP3, kP4, kP5};
    for (size_t position = 0; position < 6; ++position) {
        std::string seen;
        for (uint64_t digit = 0; digit < 62; ++digit) {
            const std::string name = ProfileTemporaryName("numerka.ini", digit * place[position]);
            ASSERT_EQ(name.size(), stem + 6);
            seen += name[stem + position];
        }
        EXPECT_EQ(seen, letters) << "position " << position;
    }
}

struct PatternCase {
    const char* Name;
    std::string Entry;
    bool Matches;
};

const PatternCase kPatternCases[] = {
    {"letters_at_the_ends_of_each_range", ".numerka.ini.tmp-AZaz09", true},
    {"five_letters", ".numerka.ini.tmp-AAAAA", false},
    {"seven_letters", ".numerka.ini.tmp-AAAAAAA", false},
    {"letter_before_A", ".numerka.ini.tmp-AAAAA@", false},
    {"letter_after_Z", ".numerka.ini.tmp-AAAAA[", false},
    {"letter_before_a", ".numerka.ini.tmp-AAAAA`", false},
    {"letter_after_z", ".numerka.ini.tmp-AAAAA{", false},
    {"letter_before_0", ".numerka.ini.tmp-AAAAA/", false},
    {"letter_after_9", ".numerka.ini.tmp-AAAAA:", false},
    {"nul_letter", std::string(".numerka.ini.tmp-AAAAA\0", 23), false},
    {"high_byte_letter", ".numerka.ini.tmp-AAAAA\xC3", false},
    {"other_files_temporary", ".numerka.inx.tmp-AAAAAA", false},
    {"name_in_other_case", ".NUMERKA.INI.tmp-AAAAAA", false},
    {"no_leading_dot", "numerka.ini.tmp-AAAAAAA", false},
    {"the_file_itself", "numerka.ini", false},
};

class TemporaryPattern : public ::testing::TestWithParam<PatternCase> {};

TEST_P(TemporaryPattern, OnlyTheExactPattern) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(IsProfileTemporaryName(c.Entry, "numerka.ini"), c.Matches);
}

INSTANTIATE_TEST_SUITE_P(Entries, TemporaryPattern, ::testing::ValuesIn(kPatternCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file name as long as a name may be: the temporary keeps its first 200
// bytes, so that its own name fits, and is still recognised.
TEST(TemporaryNames, LongestFileNameStillFits) {
    const std::string longest(255, 'n');
    const std::string name = ProfileTemporaryName(longest, 12345);
    EXPECT_LE(name.size(), 255u);
    EXPECT_EQ(name.substr(0, 201), "." + longest.substr(0, 200));
    EXPECT_TRUE(IsProfileTemporaryName(name, longest));
    EXPECT_FALSE(IsProfileTemporaryName(name, std::string(199, 'n') + "x"));
}

// The lock file's name: one per folder and file name, short, and a plain file
// name whatever the settings file is called.
TEST(LockNames, OnePerFolderAndName) {
    const std::string base = ProfileLockName(0x803, 0x1a2b, "numerka.ini");
    const std::string others[] = {
        ProfileLockName(0x804, 0x1a2b, "numerka.ini"),
        ProfileLockName(0x803, 0x1a2c, "numerka.ini"),
        ProfileLockName(0x803, 0x1a2b, "numerka.inj"),
        ProfileLockName(0x803, 0x1a2b, "Numerka.ini"),
    };
    EXPECT_EQ(base.rfind("settings-803-1a2b-", 0), 0u) << base;
    for (const std::string& other : others)
        EXPECT_NE(other, base);
    for (const std::string& name :
         {base, ProfileLockName(UINT64_MAX, UINT64_MAX, std::string(255, 'x')),
          ProfileLockName(1, 2, "../../etc/passwd"),
          ProfileLockName(1, 2, std::string("a\0b", 3))}) {
        EXPECT_LE(name.size(), 80u) << name;
        EXPECT_EQ(name.find_first_not_of("settings-0123456789abcdef.lock"), std::string::npos)
            << name;
        EXPECT_EQ(name.substr(name.size() - 5), ".lock");
    }
}

} // namespace
