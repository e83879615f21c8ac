#pragma once
// Reaching an entry by its path one component at a time, from "/" (or the
// current folder), through held folder descriptors, with the trust rule
// (posix/TrustRule.h) applied to every entry on the way.
//
// Threat model: other local users who own folders on the way, plant links in
// folders they may write and swap entries while the walk looks. Each
// component is opened with O_PATH | O_NOFOLLOW relative to the folder held
// before it, so no path text is looked up twice; each link is judged by the
// rule from fstat of the link itself and of its folder before it is
// followed, and its target read from the very link judged. Links are
// counted over the whole path as the kernel counts them (kWalkMaxLinks). For a
// folder the program makes its own, every folder met on the way, "/" and
// the targets of links included, must pass the rule too.
// Qt-free.

#include "posix/HeldFolder.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>

// Links followed on one path before it is refused as a loop, as the kernel does.
inline constexpr int kWalkMaxLinks = 40;
// A link's target is read into a buffer this large, so targets of up to 4095
// bytes (the longest the kernel makes) are followed; a longer one is refused.
inline constexpr size_t kLinkTargetBuffer = 4096;

// What a path leads to: the folder that holds its last component, held
// (O_PATH) for the walk's user, that component's name, and what is there,
// held open (O_PATH, never followed) and looked at. Node is not valid when
// nothing is there.
struct TWalkedEntry {
    THeldFolder Folder;
    std::string Name;
    TDescriptor Node;
    struct stat Stat {};
};

struct TWalkRules {
    uid_t User = 0; // whose rule: the effective user, as main() read it
    // Every folder on the way, "/" or the current folder first, must pass as
    // a folder on the way to one the program makes its own (TUse::PassFolder).
    bool StrictFolders = false;
    // Folders missing on the way are made, mode 0700, where the rule lets the
    // program make an entry (only with StrictFolders).
    bool MakeMissingFolders = false;
};

// The rules of a plain walk (to a file the program was given) for `user`.
inline TWalkRules WalkRulesFor(uid_t user) {
    TWalkRules rules;
    rules.User = user;
    return rules;
}

// Walks `path`, following each symbolic link on the way (the last component
// too) only where the rule allows, and gives what the last component names.
// A last component "." or ".." names a folder, which is given as it is. False,
// with errno, when a folder on the way is missing (ENOENT) or refused
// (EACCES), a link is refused (EACCES), there are more than kWalkMaxLinks of
// them (ELOOP), or something on the way is not a folder (ENOTDIR).
//   Walk("/home/eva/.local/bin/app.ini", rules, entry)
//     -> entry.Folder holds /home/eva/.local/bin, entry.Name "app.ini"
bool Walk(const std::filesystem::path& path, const TWalkRules& rules, TWalkedEntry& entry);

// Opens the regular file that `entry` holds, with `flags` (O_RDONLY or
// O_WRONLY), as the very inode looked at: through /proc/self/fd, or where
// there is no /proc by its name relative to the held folder, never followed,
// and then checked to be that inode. `opened` then describes it as opened.
// -1 otherwise, errno EAGAIN when the entry was given another file meanwhile.
// O_NONBLOCK: a FIFO swapped in where /proc is missing does not block.
int OpenWalked(const TWalkedEntry& entry, int flags, struct stat& opened);

// Opens the entry `name` of the held folder `folder` the same way, when it is
// the regular file `expected` describes.
int OpenHeld(int node, int folder, const std::string& name, const struct stat& expected, int flags,
             struct stat& opened);
