#pragma once
// Folders the program makes its own (private folders of the user's, for its
// sockets and lock files), and a folder of the user's above one (a home).
//
// Threat model: another local user who made a folder of that name first (a
// folder of theirs, or a link to one), who owns or may write a folder above
// it and so could swap it, who links the user's ~/.cache or home into a
// folder of theirs, or who left entries in a folder of the user's that was
// once open. A folder is used only when it and the way to it pass the trust
// rule (posix/TrustRule.h: OwnFolder for the folder, PassFolder for every
// folder from "/" down, FollowLink for each link); otherwise it is refused
// as it stands.
// Qt-free.

#include "posix/HeldFolder.h"

#include <string>
#include <sys/types.h>

enum class TMissing {
    Refuse, // a missing folder is refused
    Make,   // missing folders, the last and those above it, are made with mode 0700
};

// The folder at `path` (absolute), held (O_PATH) for `user`, when it and the
// way to it pass as above for `user`; invalid otherwise. Made first
// where `missing` says so and the rule lets the program make it (root makes
// folders only inside root's).
//   OpenOwnFolder("/run/user/1000", TMissing::Refuse, 1000)     -> valid (0700, 1000's)
//   OpenOwnFolder("/home/eva/.cache/numerka", TMissing::Make, 0) -> invalid (eva's home)
THeldFolder OpenOwnFolder(const std::string& path, TMissing missing, uid_t user);

// Whether `path` (absolute) is a folder of `user`'s whose way passes as above
// (the folder itself may be open to others): the home above a cache.
bool IsUsersFolder(const std::string& path, uid_t user);
