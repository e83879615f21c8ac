#pragma once
// Another local user for the tests: what they leave where they may write.

#include "tests/support/ChildProcess.h"

#include <functional>
#include <sys/types.h>

// The user that owns the entries "another user" leaves in the tests.
constexpr uid_t Nobody = 65534;

// The reason to give when a test needs another user and cannot have one.
constexpr const char* NeedsRoot = "planting another user's entries needs root (CI runs as root)";

// Runs body as another user (Nobody, in its group) in a child process; true
// when body gave true. Needs root.
inline bool AsOtherUser(const std::function<bool()>& body) {
    return RunInChild([&] { return body() ? 0 : 1; }, TChildOptions::AsUser(Nobody)) == 0;
}
