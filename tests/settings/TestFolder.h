#pragma once
// A fresh temporary folder for each test, removed afterwards, and small file
// helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "numerka-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override {
        // Read-only files and folders made by a test must not stop the cleanup.
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(FFolder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FFolder, ec);
    }

    const fs::path& Folder() const { return FFolder; }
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

private:
    fs::path FFolder;
};
