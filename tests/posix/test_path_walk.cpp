// How the safe-file layer walks to a file on a shared machine: links met
// anywhere on the path, counted and judged as the trust rule says, the shapes
// a path may take, another user's file or FIFO at the end, and a FIFO swapped
// in while the layer looks.

#include "posix/PathWalk.h"
#include "tests/posix/SafeFileProbes.h"
#include "tests/support/TestFolder.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The probe file of these tests, before and after a write through the path.
const std::string kBefore = "[S]\nA=1\n", kAfter = "[S]\nA=2\n";

bool ReadsTheFile(const fs::path& path) {
    return ReadThrough(path) == kBefore;
}
bool WritesTheFile(const fs::path& path) {
    return WriteThrough(path, kAfter);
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
//   shared/cfg/              the other user's, in the sticky shared folder
// then plants the row's links, reads the file through Path and writes it anew.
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
     false},
    {"folder_owners_link_in_their_sticky_folder",
     {{"theirs/x", "../home/private", Owner::Other}},
     "theirs/x/secret.ini",
     "home/private/secret.ini",
     false},
    {"foreign_link_in_their_own_folder_under_tmp",
     {{"app/numerka.ini", "../shared/cfg/numerka.ini", Owner::Follower},
      {"shared/cfg/numerka.ini", "../../home/private/secret.ini", Owner::Other}},
     "app/numerka.ini",
     "home/private/secret.ini",
     false},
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
            {"shared/cfg", kOtherUser, 0755},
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
    const std::string missing = OpenToOtherUsers();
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
            return (ReadsTheFile(path) ? 1 : 0) | (WritesTheFile(path) ? 2 : 0);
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

    EXPECT_EQ(ReadsTheFile(path), c.Followed);
    EXPECT_EQ(WritesTheFile(path), c.Followed);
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
    const int result = RunInChild([&] {
        if (c.FromCurrent && ::chdir(Folder().c_str()) != 0)
            return 9;
        const fs::path path = c.FromCurrent ? fs::path(c.Path) : Folder() / c.Path;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        const bool kernel = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
        if (fd >= 0)
            ::close(fd);
        return (kernel ? 1 : 0) | (ReadsTheFile(path) ? 2 : 0) | (WritesTheFile(path) ? 4 : 0);
    });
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
    {"file_link_one_less_than_the_longest", kLinkTargetBuffer - 2, false},
    {"longest_file_link", kLinkTargetBuffer - 1, false},
    {"longest_folder_link", kLinkTargetBuffer - 1, true},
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

    EXPECT_TRUE(ReadsTheFile(path));
    EXPECT_TRUE(WritesTheFile(path));
    EXPECT_EQ(ReadFile(Folder() / "real" / "settings.ini"), "[S]\nA=2\n");
    EXPECT_TRUE(fs::is_symlink(Folder() / "link"));
}

INSTANTIATE_TEST_SUITE_P(Lengths, LinkTargetLength, ::testing::ValuesIn(kTargetLengthCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Another user's file at the path ----

// A regular file at the settings path is the user's settings only when it is
// the user's or root's, wherever it lies: anyone else's reads as absent and
// is never written, also in their own folder or one they may write.
enum class TOwner { Runner, Root, Other };

struct ForeignFileCase {
    const char* Name;
    TOwner FolderOwner;
    mode_t FolderMode;
    TOwner FileOwner;
    bool AsPlainUser; // run by a plain user, else by root
    bool Used;
};

const ForeignFileCase kForeignFileCases[] = {
    {"other_users_file_in_sticky_shared_folder", TOwner::Root, 01777, TOwner::Other, false, false},
    {"own_file_in_sticky_shared_folder", TOwner::Root, 01777, TOwner::Runner, false, true},
    {"plain_users_own_file_in_sticky_shared_folder", TOwner::Root, 01777, TOwner::Runner, true,
     true},
    {"folder_owners_file_in_their_sticky_shared_folder", TOwner::Other, 01777, TOwner::Other, false,
     false},
    {"other_users_file_in_shared_folder_not_sticky", TOwner::Root, 0777, TOwner::Other, false,
     false},
    {"other_users_file_in_sticky_folder_not_shared", TOwner::Root, 01755, TOwner::Other, false,
     false},
    {"other_members_file_in_team_folder", TOwner::Root, 03775, TOwner::Other, true, false},
    {"roots_file_in_other_users_sticky_shared_folder", TOwner::Other, 01777, TOwner::Root, true,
     false},
};

class ForeignFile : public TestFolder, public ::testing::WithParamInterface<ForeignFileCase> {};

TEST_P(ForeignFile, ReadAndWrittenOnlyWhereItIsTheUsersOrRoots) {
    const std::string missing = OpenToOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const ForeignFileCase& c = GetParam();
    const uid_t runner = c.AsPlainUser ? kPlainUser : 0;
    auto uidOf = [&](TOwner owner) {
        switch (owner) {
        case TOwner::Runner:
            return runner;
        case TOwner::Root:
            return uid_t{0};
        case TOwner::Other:
            return kOtherUser;
        }
        ADD_FAILURE() << "unknown owner";
        return kOtherUser;
    };
    const fs::path shared = Folder() / "shared", file = shared / "numerka.ini";
    // A team folder's group holds both users.
    MakeFolder(shared, uidOf(c.FolderOwner), c.FolderMode, kTeamGroup);
    const std::string planted = "[WindowSetting]\nLeftPossitions=-30000\n";
    WriteFile(file, planted);
    ASSERT_EQ(::chown(file.c_str(), uidOf(c.FileOwner), kTeamGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);

    auto readAndWrite = [&] {
        return (ReadThrough(file) == planted ? 1 : 0) | (WriteThrough(file, kAfter) ? 2 : 0);
    };
    const int result =
        c.AsPlainUser ? RunAsUser(runner, readAndWrite, {kTeamGroup}) : readAndWrite();
    ASSERT_GE(result, 0);
    ASSERT_LE(result, 3);
    EXPECT_EQ((result & 1) != 0, c.Used) << "read";
    EXPECT_EQ((result & 2) != 0, c.Used) << "write";
    EXPECT_EQ(ReadFile(file), c.Used ? kAfter : planted);
    EXPECT_EQ(Names(shared), std::set<std::string>{"numerka.ini"});
}

INSTANTIATE_TEST_SUITE_P(Owners, ForeignFile, ::testing::ValuesIn(kForeignFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- A FIFO swapped in while the file is looked at ----

// Another user (the user themself without root) keeps swapping the entry at
// the settings path in their own folder, open to the user, with another
// entry, atomically and as fast as they can: the user's file with their FIFO,
// or with a link to it. A program of theirs waits on the FIFO to write. The
// user's reads and writes racing the swaps read the file when they find it
// and never open the FIFO: the waiting program stays waiting.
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
    if (root && !OpenToOtherUsers().empty())
        GTEST_SKIP() << OpenToOtherUsers();
    const FifoSwapCase& c = GetParam();
    const TChildOptions swapperIs = root ? TChildOptions::AsUser(kOtherUser) : TChildOptions{};
    const TChildOptions userIs = root ? TChildOptions::AsUser(kPlainUser) : TChildOptions{};
    const fs::path theirs = Folder() / "theirs";
    MakeFolder(theirs, root ? kOtherUser : ::geteuid(), 0777);
    // "pipe" is the FIFO's name that no swap moves, to release its writer.
    const fs::path fifo = theirs / "pipe", file = theirs / "numerka.ini";
    const fs::path swapped = theirs / "swapped";
    WriteFile(file, kBefore);
    if (root) {
        ASSERT_EQ(::chown(file.c_str(), kPlainUser, kPlainUser), 0);
    }

    TReadySignal fifoMade;
    TChild writer(
        [&] {
            if (::mkfifo(fifo.c_str(), 0644) != 0 || !fifoMade.Signal())
                return 2;
            return ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1;
        },
        swapperIs);
    ASSERT_TRUE(fifoMade.Wait()) << "the FIFO could not be made";

    TReadySignal swapping;
    TChild swapper(
        [&] {
            auto plant = [&](const fs::path& at) {
                return c.Link ? ::symlink("pipe", at.c_str()) : ::link(fifo.c_str(), at.c_str());
            };
            auto planted = [](const fs::path& p) {
                struct stat st {};
                return ::lstat(p.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
            };
            if (plant(swapped) != 0 || !swapping.Signal())
                return 1;
            for (unsigned n = 0;; ++n) {
                if (::renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, file.c_str(),
                                RENAME_EXCHANGE) != 0)
                    return 1;
                // A write that renamed its file over the planted entry: plant it again.
                if (n % 64 == 0 && !planted(file) && !planted(swapped)) {
                    fs::remove(swapped);
                    if (plant(swapped) != 0)
                        return 1;
                }
            }
        },
        swapperIs);
    ASSERT_TRUE(swapping.Wait()) << "the swaps did not start";

    // 1: the file was read; 2: a read was refused (the FIFO met); 4: a read
    // gave anything else.
    const int seen = RunInChild(
        [&] {
            int seen = 0;
            for (int i = 0; i < 20000; ++i) {
                const std::optional<std::string> read = ReadThrough(file);
                seen |= !read ? 2 : *read == kBefore ? 1 : 4;
                if (i % 50 == 0)
                    WriteThrough(file, kBefore); // refused when it meets the FIFO
            }
            return seen;
        },
        userIs);
    const bool released = writer.Done();
    swapper.Kill();
    ASSERT_LT(seen, 8) << "the user's reads did not run";
    EXPECT_FALSE(released) << "the FIFO was opened and its writer released";
    EXPECT_TRUE(seen & 1) << "the file was never read";
    EXPECT_TRUE(seen & 2) << "the FIFO was never met";
    EXPECT_FALSE(seen & 4) << "a read gave other bytes";
    if (!released) {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(writer.Wait(), 0);
        ::close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, FifoSwap, ::testing::ValuesIn(kFifoSwapCases),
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
    TReadySignal ready;
    TChild writer([&] {
        if (!ready.Signal())
            return 2;
        return ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1;
    });
    ASSERT_TRUE(ready.Wait());
    ASSERT_TRUE(WaitUntilBlockedInOpen(writer.Pid()));

    if (c.Write) {
        EXPECT_FALSE(WriteThrough(Ini(), kBefore));
    } else {
        EXPECT_FALSE(ReadThrough(Ini()));
    }
    // A released writer is gone at once; it is given a second.
    const bool released = writer.WaitFor(std::chrono::seconds(1)) != TChild::kStillRunning;
    EXPECT_FALSE(released) << "the FIFO was opened and its writer released";
    if (!released) {
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(writer.Wait(), 0);
        ::close(reader);
    }
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
}

INSTANTIATE_TEST_SUITE_P(Operations, FifoAtThePath, ::testing::ValuesIn(kFifoCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Symbolic links in shared folders ----

// Where a link may be followed: only when it is the follower's own (or
// root's), wherever it lies; another user's link is refused also in their own
// folder, in one they may write without a sticky bit, and in a team folder.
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
    {"folder_owners_link_in_sticky_shared_folder", 01777, true, true, false},
    {"other_users_link_in_shared_folder_not_sticky", 0777, false, true, false},
    {"other_users_link_in_sticky_folder_not_shared", 01755, false, true, false},
    {"other_members_link_in_team_folder", 03775, false, true, false},
};

class LinkRule : public TestFolder, public ::testing::WithParamInterface<LinkCase> {};

// Each row for root and for a plain user, with a link to an existing file and
// a dangling one: a refused link is neither read nor written through, and
// creates nothing.
TEST_P(LinkRule, FollowedOnlyWhenTheFollowersOwn) {
    const std::string missing = OpenToOtherUsers();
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
                return (ReadsTheFile(link) ? 1 : 0) | (WritesTheFile(link) ? 2 : 0);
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
// user's link in a shared folder is refused; once that second link is root's,
// the chain is followed.
TEST_F(LinkRule, CheckedAtEveryHop) {
    const std::string missing = OpenToOtherUsers();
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
    EXPECT_FALSE(ReadThrough(Ini()));
    EXPECT_FALSE(WritesTheFile(Ini()));
    EXPECT_EQ(ReadFile(target), "[S]\nA=1\n");

    ASSERT_EQ(::lchown(second.c_str(), 0, 0), 0);
    EXPECT_TRUE(ReadsTheFile(Ini()));
    EXPECT_TRUE(WritesTheFile(Ini()));
    EXPECT_EQ(ReadFile(target), "[S]\nA=2\n");
}

} // namespace
