#pragma once
// Where the settings are: the settings file's path, and the folder where
// writers of the same user take turns (the user's private runtime folder).
// main() makes one at start-up and hands it to both windows; every settings
// object and profile call is given it. Paths are the kernel's bytes.
// Qt-free.

#include <filesystem>
#include <utility>

struct TSettingsLocation {
    // A bare path: writes go without the writers' lock (tools, tests).
    TSettingsLocation(std::filesystem::path path = {}, std::filesystem::path lockFolder = {})
        : Path(std::move(path)), LockFolder(std::move(lockFolder)) {}

    std::filesystem::path Path;
    // Where writes of the file take their lock: used only while it is a folder
    // of the user's closed to others, on a way that no one else may change
    // (posix/OwnFolder.h); empty, or refused, means no lock.
    //   {"/home/eva/.local/bin/numerka.ini", "/run/user/1000"}
    std::filesystem::path LockFolder;
};
