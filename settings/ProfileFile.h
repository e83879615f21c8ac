#pragma once
// How the settings store reaches its file: the path walked through folder
// descriptors, the file opened only as the regular file that was looked at,
// each write made in a temporary file beside it and renamed over it, writers
// serialised by a lock in the user's private runtime folder. The INI text
// rules are elsewhere (IniText.h); GetProfileString and WriteProfileString
// (IniProfile.h) join the two. Qt-free.
//
// Where the path meets symbolic links, a folder as well as the file, each is
// followed only where the kernel's protected-links rule would follow it
// (whatever fs.protected_symlinks is set to, and for root too): a link inside
// a sticky, world-writable folder such as /tmp must belong to the user or to
// the folder's owner. More than 40 links on one path are refused as a loop.
// A regular file of another user (neither the user nor the folder's owner) in
// a sticky, world-writable folder is treated as absent by a read and refuses
// a write.

#include "settings/IniText.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Links followed on one path before it is refused as a loop, as the kernel does.
inline constexpr int kProfileMaxLinks = 40;
// A link's target is read into a buffer this large, so targets of up to 4095
// bytes (the longest the kernel makes) are followed; a longer one is refused.
inline constexpr size_t kProfileLinkBuffer = 4096;

// The folder that holds the writers' lock files: the user's private runtime
// folder. It is looked at on every write and used only when it is a folder
// owned by the user with no access for group or others; otherwise, and while
// it is empty (the default), writes go on without the lock. Set once at
// start-up, before the first write.
void SetProfileLockFolder(std::filesystem::path folder);
std::filesystem::path ProfileLockFolder();

// Opens the settings file for reading: a descriptor the caller closes, or -1
// when there is no regular file there, a link on the way is refused, or the
// file is another user's in a sticky shared folder. Nothing but a regular file
// is ever opened, so that a read has no side effect (a program waiting to
// write into a FIFO there stays waiting, also when the entry is swapped
// between a file and a FIFO while it is looked at).
int OpenProfileForRead(const std::filesystem::path& file);

// The new content of a write: given the old file (a descriptor to read from,
// -1 when there is none) and its size, sets the edit that turns it into the
// new one. False refuses the write.
using TProfilePlan = std::function<bool(int oldFile, uint64_t oldSize, TIniEdit& edit)>;

// Replaces the file that `file` leads to with the old content edited as `plan`
// says; links on the way stay. The steps:
//   1. the path is walked once; the folder that holds the file stays open;
//   2. the lock: an exclusive flock() on "<lock folder>/ProfileLockName(...)",
//      waited for at most 2 s, then the write goes on without it (only another
//      copy of Numerka of the same user can hold it); the lock file is removed
//      as the write ends, so none is left behind;
//   3. the file is looked at again relative to the held folder, and must be
//      absent or a regular file that may be written: its mode has a write bit
//      (a read-only file is refused even for root) and the user may write it;
//   4. temporaries of the same file left by killed writers are removed;
//   5. a temporary ProfileTemporaryName(...) is created exclusively with mode
//      0600, locked for as long as this write lives, given the old file's
//      group (and owner, where allowed) and then its mode (0666 less the
//      umask for a new file) before any byte is written, filled, flushed to
//      disk and renamed over the file; the folder is then flushed.
// Returns false with the file and its folder as they were when a step is
// refused or fails (missing folder, a directory or FIFO at the path, a refused
// link, a read-only file, a folder the user may not create in, a full disk).
bool ReplaceProfile(const std::filesystem::path& file, const TProfilePlan& plan);

// The temporary of a write to `fileName`: "." + fileName (its first 200
// bytes) + ".tmp-" + six letters from A-Z, a-z and 0-9 taken from `random`,
// one base-62 digit each, lowest first:
//   ProfileTemporaryName("numerka.ini", 0)  -> ".numerka.ini.tmp-AAAAAA"
//   ProfileTemporaryName("numerka.ini", 63) -> ".numerka.ini.tmp-BBAAAA"
std::string ProfileTemporaryName(std::string_view fileName, uint64_t random);
// Whether a folder entry has exactly that pattern; only such entries are ever
// removed as temporaries of killed writers.
bool IsProfileTemporaryName(std::string_view entry, std::string_view fileName);

// The lock file of writes to `fileName` in the folder with that device and
// inode: "settings-<device>-<inode>-<hash of the name>.lock", in hexadecimal.
std::string ProfileLockName(uint64_t device, uint64_t inode, std::string_view fileName);
