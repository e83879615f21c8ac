#pragma once
// A fresh temporary folder for each test, removed afterwards, a private lock
// folder for its writes (as the program's runtime folder), small file helpers,
// and child processes: other writers, other users.

#include "settings/SettingsFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "numerka-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
        std::string lockPattern = (fs::temp_directory_path() / "numerka-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(lockPattern.data()), nullptr); // 0700, the user's
        FLockFolder = lockPattern;
        SetSettingsLockFolder(FLockFolder);
    }
    void TearDown() override {
        SetSettingsLockFolder({});
        std::error_code ignored;
        fs::remove_all(FLockFolder, ignored);
        // Read-only files and folders made by a test must not stop the cleanup.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(FFolder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FFolder, ec);
    }

    const fs::path& Folder() const { return FFolder; }
    // The writers' lock folder, private to the user.
    const fs::path& LockFolder() const { return FLockFolder; }
    fs::path Ini() const { return FFolder / "numerka.ini"; }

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

    // Runs body in a child process, which ends with body's result as its exit
    // code; _exit, so that nothing of the test program runs twice.
    static pid_t Spawn(const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(body());
        EXPECT_GT(pid, 0) << "fork";
        return pid;
    }
    // The child's exit code, or -1 when it did not exit by itself.
    static int Join(pid_t pid) {
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // Runs body in a child process as user and group `uid`, with no other
    // groups; kCannotBecomeUser when the switch is refused or the test folder
    // is out of that user's reach.
    static constexpr int kCannotBecomeUser = 99;
    int RunAsUser(uid_t uid, const std::function<int()>& body) const {
        return Join(Spawn([&] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0 ||
                ::access(FFolder.c_str(), X_OK) != 0)
                return kCannotBecomeUser;
            return body();
        }));
    }

    // Another user (a planter of links and files), and the user who runs the
    // program in a child process, besides root.
    static constexpr uid_t kOtherUser = 65534;
    static constexpr uid_t kPlainUser = 65533;

    // Root may give files to other users, and a child may become kPlainUser;
    // otherwise a reason to skip. Opens the test folder to other users.
    std::string MissingForOtherUsers() const {
        if (::geteuid() != 0)
            return "needs root to give links to other users";
        if (::chmod(FFolder.c_str(), 0755) != 0)
            return "the test folder cannot be opened to other users";
        const fs::path probe = FFolder / "probe";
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
    fs::path FFolder;
    fs::path FLockFolder;
};
