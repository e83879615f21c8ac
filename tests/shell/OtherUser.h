#pragma once
// Another local user for the tests: what they leave where they may write.

#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The user that owns the entries "another user" leaves in the tests.
constexpr uid_t Nobody = 65534;

// The reason to give when a test needs another user and cannot have one.
constexpr const char* NeedsRoot = "planting another user's entries needs root (CI runs as root)";

// Runs body as another user (Nobody, in its group) in a child process; true
// when body gave true. Needs root.
inline bool AsOtherUser(const std::function<bool()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgroups(0, nullptr) == 0 &&
                             ::setresgid(Nobody, Nobody, Nobody) == 0 &&
                             ::setresuid(Nobody, Nobody, Nobody) == 0;
        ::_exit(dropped && body() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}
