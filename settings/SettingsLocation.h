#pragma once
// Where the settings are: the settings file's path, the user the program
// runs as (its files are judged for that user, posix/TrustRule.h), and the
// held folder where writers of the same user take turns (the user's private
// runtime folder, shell/RuntimeFolder.h). main() makes one at start-up and
// hands it to both windows; every settings object and profile call is given
// it. Paths are the kernel's bytes.
// Qt-free.

#include "posix/HeldFolder.h"

#include <filesystem>
#include <memory>
#include <sys/types.h>
#include <utility>

struct TSettingsLocation {
    // Without a lock folder, writes go without the writers' lock (tools, tests).
    TSettingsLocation(std::filesystem::path path, uid_t user,
                      std::shared_ptr<const THeldFolder> lockFolder = nullptr)
        : Path(std::move(path)), User(user), LockFolder(std::move(lockFolder)) {}

    std::filesystem::path Path;
    uid_t User;
    // Where writes of the file take their lock; none means no lock.
    //   {"/home/eva/.local/bin/numerka.ini", 1000, /run/user/1000 held}
    std::shared_ptr<const THeldFolder> LockFolder;
};
