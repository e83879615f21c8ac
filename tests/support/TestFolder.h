#pragma once
// A fresh temporary folder for each test, removed afterwards, a private lock
// folder for its writes (as the program's runtime folder), small file
// helpers, and the other local users of a shared machine. Qt-free.

#include "tests/support/FreshFolder.h"
#include "tests/support/OtherUsers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

class TestFolder : public ::testing::Test {
public:
    void SetUp() override {
        FFolder.emplace("numerka-test");
        ASSERT_TRUE(FFolder->Valid());
        FLockFolder.emplace("numerka-run"); // 0700, the user's
        ASSERT_TRUE(FLockFolder->Valid());
    }
    void TearDown() override {
        FLockFolder.reset();
        FFolder.reset();
    }

    const fs::path& Folder() const { return FFolder->Path(); }
    // The writers' lock folder, private to the user.
    const fs::path& LockFolder() const { return FLockFolder->Path(); }
    fs::path Ini() const { return Folder() / "numerka.ini"; }

    static void WriteFile(const fs::path& p, const std::string& bytes) {
        std::ofstream f(p, std::ios::binary | std::ios::trunc);
        f << bytes;
        ASSERT_TRUE(f.good()) << p;
    }
    static std::string ReadFile(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The names in a folder, to show that nothing was left behind.
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }
    static unsigned Mode(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }
    static struct stat Info(const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st;
    }
    // Makes a folder (and the folders above it) with exactly this owner and
    // mode (tests/support/OtherUsers.h makes it).
    static void MakeFolder(const fs::path& p, uid_t owner, mode_t mode, gid_t group = 0) {
        if (p.has_parent_path())
            fs::create_directories(p.parent_path());
        ASSERT_TRUE(fs::is_directory(p) ||
                    ::MakeFolder(p, mode, owner, group ? group : static_cast<gid_t>(owner)))
            << p;
        ASSERT_EQ(::chown(p.c_str(), owner, group ? group : owner), 0) << p;
        ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
    }

    // Runs body in a child process as user and group `uid` (with `groups`
    // besides), after the test folder is checked to be in reach;
    // TChild::kCannotBecomeUser otherwise.
    int RunAsUser(uid_t uid, const std::function<int()>& body,
                  std::vector<gid_t> groups = {}) const {
        return RunInChild(
            [&] {
                if (::access(Folder().c_str(), X_OK) != 0)
                    return TChild::kCannotBecomeUser;
                return body();
            },
            TChildOptions::AsUser(uid, std::move(groups)));
    }

    // Opens the test folder to other users, and checks that root may give
    // files to them and a child may become kPlainUser: "" then, otherwise the
    // reason to skip.
    std::string OpenToOtherUsers() const {
        if (::geteuid() != 0)
            return "needs root to give links to other users (CI runs as root)";
        if (::chmod(Folder().c_str(), 0755) != 0)
            return "the test folder cannot be opened to other users";
        const fs::path probe = Folder() / "probe";
        fs::create_symlink("nowhere", probe);
        const bool given = ::lchown(probe.c_str(), kOtherUser, kOtherUser) == 0;
        const int error = errno;
        fs::remove(probe);
        if (!given)
            return std::string("a link cannot be given to another user: ") + std::strerror(error);
        if (RunAsUser(kPlainUser, [] { return 0; }) != 0)
            return "a child process cannot become another user and reach the test folder";
        return "";
    }

private:
    std::optional<TFreshFolder> FFolder;
    std::optional<TFreshFolder> FLockFolder;
};
