#pragma once
// Replacing a file the program was given by path with a new content, safely: never cut off, never
// through a link or into a file the rule refuses, never two writers of the user's at once.
//
// Threat model: a crash or a full disk in the middle of a write; two copies
// of the program closing together; other local users who own folders on the
// path, plant links, files and FIFOs in folders they may write, swap them
// while the program looks, lock files and folders they can open, or fill the
// folder with lookalike temporaries. The path is walked by the rule
// (posix/PathWalk.h) and the folder that holds the file stays held; the file
// is judged again under the writers' lock (TUse::Write), and the new content
// goes into a temporary beside it (posix/Temporaries.h) that is renamed over
// it relative to the held folder. Writers of the same user take turns on a
// lock file (posix/LockFile.h) in a private folder of the user's that the
// caller holds, which no one else can open; nothing in the file's own folder
// is locked, so no one else can make a write wait.
// Qt-free.

#include "posix/Temporaries.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

// How long a write waits for another writer's lock before it goes on without
// it: a close never hangs on a copy of the program that does not let go.
inline constexpr int kWriterLockWaitMs = 2000;

// Where writers of a file take turns: a folder of the user's closed to others
// (posix/OwnFolder.h), held by the caller, and the first part of the lock
// file's name there (WriterLockName). Without a folder a write goes on at
// once without a lock.
struct TWriterTurns {
    const THeldFolder* Folder = nullptr;
    std::string_view Prefix;
};

// Writes the new content into `temp`: given the old file (a descriptor to
// read from, -1 when there is none) and its size when it was opened. False
// refuses the write.
using TFill = std::function<bool(int oldFile, uint64_t oldSize, int temp)>;

// Replaces the file that `file` leads to with what `fill` writes; links on the
// way stay. The steps:
//   1. the path is walked once, by the rule for `user`; the folder that holds
//      the file stays held;
//   2. the writers' lock: TLockFile WriterLockName(turns.Prefix, ...) in
//      turns.Folder, waited for at most kWriterLockWaitMs, then the write goes
//      on without it; without a folder at once without it. The lock file
//      exists only while a write holds it;
//   3. the file is looked at again relative to the held folder, and must be
//      absent or a regular file that the rule lets the program write (its
//      mode has a write bit, and for root the folder is root's) and that the
//      user may write; an old file larger than maxSize is refused;
//   4. temporaries of the same file left by killed writers are removed (a
//      bounded look, posix/Temporaries.h); `cleanup`, when given, says how
//      much it looked at;
//   5. a temporary is created exclusively with mode 0600, locked for as long
//      as this write lives, given the old file's group (and owner, where
//      allowed) and then its mode (0666 less the umask for a new file) before
//      any byte is written, filled, refused when it came out larger than
//      maxSize, flushed to disk and renamed over the file; the folder is then
//      flushed.
// Returns false with the file and its folder as they were when a step is
// refused or fails (missing folder, a directory or FIFO at the path, a refused
// link or file, a read-only file, a folder the user may not create in, a full
// disk, a file too large).
bool ReplaceFile(const std::filesystem::path& file, uid_t user, const TWriterTurns& turns,
                 uint64_t maxSize, const TFill& fill, TCleanupWork* cleanup = nullptr);

// The writers' lock file of `fileName` in the folder with that device and
// inode: "<prefix>-<device>-<inode>-<hash of the name>.lock", in hexadecimal.
std::string WriterLockName(std::string_view prefix, uint64_t device, uint64_t inode,
                           std::string_view fileName);
