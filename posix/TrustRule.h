#pragma once
// The one rule of whom Numerka trusts on a shared machine. Every entry the
// program meets on a path it touches (the files it reads and replaces, their
// temporaries and lock files, the private folders it makes its own and every
// folder above them) is judged here, from what fstat says of the entry and of
// the folder that holds it, and from the user the caller names (the
// effective user, read once by main()). Callers ask it through a held folder
// (posix/HeldFolder.h: MayAt).
//
// Threat model: other local users, alone or in a group with the user. They
// own folders and links on the way, plant links, files and FIFOs wherever
// they may write (a sticky /tmp, a team folder of mode 3775), and swap them
// while the program looks. Root and the user's own processes are trusted;
// nobody else is, whatever folder their entry lies in. Root started with the
// user's environment (sudo -E) must leave nothing the user cannot use later.
//
// The anchors:
// - The kernel's fs.protected_symlinks and fs.protected_regular are the floor
//   (whatever the sysctls say, and for root too): in a sticky folder that
//   others may write, a link or a regular file of neither the user nor the
//   folder's owner is neither followed nor taken.
// - For a folder the program makes its own (a private folder), OpenSSH's
//   StrictModes: every folder from "/" down is owned by root or the user, and
//   none is writable by group or others unless it is sticky; the folder
//   itself is the user's and closed to group and others.
//
// The rule, for the effective user U:
//   FollowLink  a symbolic link of U's, or of root's where root could have
//               made it (not in a sticky folder others may write, unless the
//               folder is root's): never anyone else's link, wherever it lies;
//   Read        a regular file of the same owners as FollowLink; anyone
//               else's reads as absent;
//   Write       the program may put its own file at the name: the name is
//               free, or holds a regular file it may Read whose mode has a
//               write bit (a read-only file is refused, for root too); and
//               root puts files only into root's folders, so that nothing
//               root-owned is left where U writes later;
//   Remove      a regular file or socket of U's (only what the program made:
//               callers add its name);
//   Lock        a regular file of U's;
//   PassFolder  a folder of root's or U's, not writable by group or others
//               unless sticky;
//   OwnFolder   a folder of U's closed to group and others.
// Nothing is ever "repaired": an entry that fails is refused as it stands,
// never re-moded, re-owned or emptied.
// Qt-free.

#include <sys/stat.h>
#include <sys/types.h>

// What fstat says of an entry that the rule looks at: its owner, and its
// type and permission bits (st_mode). A Mode of 0 stands for no entry.
struct TEntryFacts {
    uid_t Owner = 0;
    mode_t Mode = 0;
};

TEntryFacts FactsOf(const struct stat& st);
// No entry at the name.
inline constexpr TEntryFacts kNoEntry{};

// What the program may do with an entry. Each use is one bit of a TUses set.
enum class TUse : unsigned {
    FollowLink = 1u << 0,
    Read = 1u << 1,
    Write = 1u << 2,
    Remove = 1u << 3,
    Lock = 1u << 4,
    PassFolder = 1u << 5,
    OwnFolder = 1u << 6,
};
using TUses = unsigned;

inline constexpr TUses UsesOf(TUse use) {
    return static_cast<TUses>(use);
}
inline constexpr TUses operator|(TUse a, TUse b) {
    return UsesOf(a) | UsesOf(b);
}
inline constexpr TUses operator|(TUses a, TUse b) {
    return a | UsesOf(b);
}

// Every use the rule allows for `entry` in `folder` to effective user `user`:
//   a link of user 1000 in /tmp (root's, 1777), user 1000      -> FollowLink
//   a link of user 1001 in /tmp, user 1000                     -> nothing
//   a file of user 1001 in a team folder (root's, 3775), 1000  -> nothing
//   /run/user/1000 (1000's, 0700), user 1000                   -> PassFolder | OwnFolder
//   no entry in /home/eva (1000's), user 0 (root)              -> nothing
TUses AllowedUses(const TEntryFacts& entry, const TEntryFacts& folder, uid_t user);

inline bool May(TUse use, const TEntryFacts& entry, const TEntryFacts& folder, uid_t user) {
    return (AllowedUses(entry, folder, user) & UsesOf(use)) != 0;
}
