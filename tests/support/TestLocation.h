#pragma once
// The settings location of a test: the file, and the user who runs the test
// (the one place the tests read it for the settings), without a lock folder
// unless one is given.

#include "settings/SettingsLocation.h"

#include <filesystem>
#include <memory>
#include <unistd.h>

inline TSettingsLocation TestLocation(const std::filesystem::path& path,
                                      std::shared_ptr<const THeldFolder> lockFolder = nullptr) {
    return TSettingsLocation(path, ::geteuid(), std::move(lockFolder));
}
