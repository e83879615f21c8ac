#pragma once
// The other local users of a shared machine, for every test that needs one,
// and the makers of the entries a test lays out (theirs or the user's).
// Qt-free.

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Another user (a planter of links and files), and a user who runs the
// program, besides root; and a group they share, as in a team folder.
inline constexpr uid_t kOtherUser = 65534;
inline constexpr uid_t kPlainUser = 65533;
inline constexpr gid_t kTeamGroup = 65531;

// The reason to give when a test needs another user and cannot have one.
inline constexpr const char* kNeedsRoot =
    "planting another user's entries needs root (CI runs as root)";

// Runs body as kOtherUser (in its group) in a child process; true when body
// gave true. Needs root.
inline bool AsOtherUser(const std::function<bool()>& body) {
    return RunInChild([&] { return body() ? 0 : 1; }, TChildOptions::AsUser(kOtherUser)) == 0;
}

// A folder made at `path` (the folder above must exist) with exactly this
// mode, and this owner and group where given; false when a step fails.
inline bool MakeFolder(const std::filesystem::path& path, mode_t mode,
                       uid_t owner = static_cast<uid_t>(-1), gid_t group = static_cast<gid_t>(-1)) {
    return ::mkdir(path.c_str(), mode) == 0 && ::chown(path.c_str(), owner, group) == 0 &&
           ::chmod(path.c_str(), mode) == 0;
}

// An empty file made at `path` (never one that was there).
inline bool MakeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

// A symbolic link at `path` to `target`, of this owner where given.
inline bool MakeLink(const std::filesystem::path& target, const std::filesystem::path& path,
                     uid_t owner = static_cast<uid_t>(-1)) {
    return ::symlink(target.c_str(), path.c_str()) == 0 &&
           ::lchown(path.c_str(), owner, owner == static_cast<uid_t>(-1) ? -1 : owner) == 0;
}
