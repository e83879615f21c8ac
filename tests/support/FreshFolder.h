#pragma once
// A fresh folder for one test: made private (0700) in the temporary folder,
// and removed with everything in it when the object goes, read-only files
// and folders that the test made included. The one fresh-folder maker of the
// tests (TestFolder holds two). Qt-free.

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

class TFreshFolder {
public:
    explicit TFreshFolder(const std::string& stem = "numerka-test") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            FPath = pattern;
    }
    ~TFreshFolder() {
        if (FPath.empty())
            return;
        namespace fs = std::filesystem;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(FPath, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (!it->is_symlink())
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(FPath, ec);
    }
    TFreshFolder(const TFreshFolder&) = delete;
    TFreshFolder& operator=(const TFreshFolder&) = delete;

    bool Valid() const { return !FPath.empty(); }
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};
