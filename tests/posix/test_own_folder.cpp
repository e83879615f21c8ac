// Folders the program makes its own: the folder itself must be the user's
// and closed to others, every folder above it root's or the user's and
// writable by no one else unless sticky, and every link on the way one the
// rule follows. A folder that fails is refused as it stands: nothing in it or
// above it is removed, made or re-moded.

#include "posix/OwnFolder.h"
#include "tests/support/TestFolder.h"

#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

constexpr uid_t kUser = kPlainUser;
constexpr uid_t kOther = kOtherUser;

// What every entry under a folder is: owner, type and mode, by path.
using TLayout = std::map<std::string, std::tuple<uid_t, mode_t>>;

TLayout LayoutOf(const fs::path& root) {
    TLayout layout;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        layout[e.path().lexically_relative(root).string()] = {st.st_uid, st.st_mode};
    }
    return layout;
}

void Link(const fs::path& target, const fs::path& at, uid_t owner) {
    fs::create_symlink(target, at);
    ASSERT_EQ(::lchown(at.c_str(), owner, owner), 0) << at;
}

void File(const fs::path& p, uid_t owner) {
    { std::ofstream(p) << "theirs"; }
    ASSERT_EQ(::chown(p.c_str(), owner, owner), 0) << p;
}

// Each row's layout under the row's folder r (root's, 0755), for the user u
// who runs the program; the row then asks for r / Want.
struct OwnFolderCase {
    const char* Name;
    void (*Setup)(const fs::path& r, uid_t u);
    const char* Want;
    TMissing Missing;
    bool AsRoot; // run by root with the user's environment, else by the user
    bool Used;
};

const OwnFolderCase kOwnFolderCases[] = {
    {"private_folder",
     [](const fs::path& r, uid_t u) { TestFolder::MakeFolder(r / "want", u, 0700); }, "want",
     TMissing::Refuse, false, true},
    {"missing_folder_made",
     [](const fs::path& r, uid_t u) { TestFolder::MakeFolder(r / "home", u, 0755); },
     "home/.cache/want", TMissing::Make, false, true},
    {"missing_folder_refused",
     [](const fs::path& r, uid_t u) { TestFolder::MakeFolder(r / "home", u, 0755); },
     "home/.cache/want", TMissing::Refuse, false, false},
    {"own_folder_open_to_others",
     [](const fs::path& r, uid_t u) { TestFolder::MakeFolder(r / "want", u, 0755); }, "want",
     TMissing::Make, false, false},
    {"own_team_folder_with_others_files",
     [](const fs::path& r, uid_t u) {
         TestFolder::MakeFolder(r / "want", u, 02775);
         File(r / "want" / "their-file", kOther);
         TestFolder::MakeFolder(r / "want" / "their-folder", kOther, 0755);
         File(r / "want" / "their-folder" / "inside", kOther);
     },
     "want", TMissing::Make, false, false},
    {"other_users_folder_made_first",
     [](const fs::path& r, uid_t) { TestFolder::MakeFolder(r / "want", kOther, 0700); }, "want",
     TMissing::Make, false, false},
    {"own_link_to_own_private_folder",
     [](const fs::path& r, uid_t u) {
         TestFolder::MakeFolder(r / "real", u, 0700);
         Link(r / "real", r / "want", u);
     },
     "want", TMissing::Refuse, false, true},
    {"other_users_link_to_own_private_folder",
     [](const fs::path& r, uid_t u) {
         TestFolder::MakeFolder(r / "tmp", 0, 01777);
         TestFolder::MakeFolder(r / "real", u, 0700);
         Link(r / "real", r / "tmp" / "want", kOther);
     },
     "tmp/want", TMissing::Refuse, false, false},
    {"parent_linked_into_other_users_folder",
     [](const fs::path& r, uid_t u) {
         TestFolder::MakeFolder(r / "theirs", kOther, 0777);
         TestFolder::MakeFolder(r / "theirs" / "want", u, 0700);
         Link(r / "theirs", r / "cache", u);
     },
     "cache/want", TMissing::Make, false, false},
    {"parent_of_another_user",
     [](const fs::path& r, uid_t u) {
         TestFolder::MakeFolder(r / "theirs", kOther, 0755);
         TestFolder::MakeFolder(r / "theirs" / "want", u, 0700);
     },
     "theirs/want", TMissing::Make, false, false},
    {"parent_open_to_group_not_sticky",
     [](const fs::path& r, uid_t u) {
         TestFolder::MakeFolder(r / "team", 0, 02775);
         TestFolder::MakeFolder(r / "team" / "want", u, 0700);
     },
     "team/want", TMissing::Make, false, false},
    {"parent_sticky_and_open_to_all",
     [](const fs::path& r, uid_t u) {
         TestFolder::MakeFolder(r / "tmp", 0, 01777);
         TestFolder::MakeFolder(r / "tmp" / "want", u, 0700);
     },
     "tmp/want", TMissing::Refuse, false, true},
    {"folder_made_in_sticky_team_folder",
     [](const fs::path& r, uid_t) { TestFolder::MakeFolder(r / "team", 0, 03777); }, "team/want",
     TMissing::Make, false, true},
    {"root_makes_nothing_in_users_home",
     [](const fs::path& r, uid_t) { TestFolder::MakeFolder(r / "home", kUser, 0755); }, "home/want",
     TMissing::Make, true, false},
    {"root_takes_no_folder_of_the_users",
     [](const fs::path& r, uid_t) { TestFolder::MakeFolder(r / "home" / "want", kUser, 0700); },
     "home/want", TMissing::Make, true, false},
    {"root_makes_its_own_in_tmp",
     [](const fs::path& r, uid_t) { TestFolder::MakeFolder(r / "tmp", 0, 01777); }, "tmp/want",
     TMissing::Make, true, true},
};

class OwnFolder : public TestFolder, public ::testing::WithParamInterface<OwnFolderCase> {};

TEST_P(OwnFolder, UsedOnlyWhenItAndTheWayToItPass) {
    const std::string missing = OpenToOtherUsers();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const OwnFolderCase& c = GetParam();
    const uid_t user = c.AsRoot ? 0 : kUser;
    const fs::path r = Folder() / "r";
    TestFolder::MakeFolder(r, 0, 0755);
    c.Setup(r, user);
    const fs::path want = r / c.Want;
    const TLayout before = LayoutOf(r);

    auto open = [&](uid_t as) {
        const THeldFolder held = OpenOwnFolder(want.string(), c.Missing, as);
        struct stat st {};
        return held.Valid() && StatOf(held.Get(), st) && S_ISDIR(st.st_mode) ? 1 : 0;
    };
    // The user is a value: a look that makes nothing is asked for the user
    // from here; one that may make folders runs as the user, who must own
    // what is made.
    const int used = c.AsRoot || c.Missing == TMissing::Refuse
                         ? open(user)
                         : RunAsUser(kUser, [&] { return open(::geteuid()); });
    ASSERT_TRUE(used == 0 || used == 1) << used;
    EXPECT_EQ(used == 1, c.Used);
    if (c.Used) {
        const struct stat st = Info(fs::canonical(want));
        EXPECT_EQ(st.st_uid, user);
        EXPECT_EQ(st.st_mode & 077, 0u);
    } else {
        EXPECT_EQ(LayoutOf(r), before) << "something was made, removed or re-moded";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OwnFolder, ::testing::ValuesIn(kOwnFolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A folder that is no absolute path, or no folder, is refused.
TEST(OwnFolderPaths, RelativeOrNoFolderIsRefused) {
    EXPECT_FALSE(OpenOwnFolder("relative/run", TMissing::Make, ::geteuid()).Valid());
    EXPECT_FALSE(OpenOwnFolder("", TMissing::Make, ::geteuid()).Valid());
    EXPECT_FALSE(OpenOwnFolder("/dev/null", TMissing::Refuse, ::geteuid()).Valid());
}

} // namespace
