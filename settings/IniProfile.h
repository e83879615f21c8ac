#pragma once
// A small INI profile store for the settings file: one function reads the
// value of a key, one sets it. Section and key names match without regard to
// letter case, the first of repeated sections or keys counts, and a write
// changes only the one key's line (or appends the key to its section, or the
// section to the file), leaving every other byte of the file as it was.
// The INI text rules are in IniText.h; the way to the file (links, whose
// entries are trusted, the writers' lock, the temporary) is posix/'s
// (posix/ReadFile.h, posix/ReplaceFile.h). Qt-free.

#include "settings/SettingsLocation.h"

#include <cstdint>
#include <string>
#include <string_view>

// The settings file holds at most this many bytes. The program writes fewer
// than 200, and a person who adds comments by hand stays far below; a file
// this size is read in a few milliseconds, so a start that waits on the
// running instance's lock is never held up by a read. A larger file (a
// sparse file of terabytes, say) reads as missing, and every write to it is
// refused, so that nothing of it is cut off.
inline constexpr uint64_t kProfileMaxSize = 1024 * 1024;

// The value of key in section, or "" when the file, the section or the key is
// missing or the file cannot be read. Values longer than 2047 bytes are cut to
// 2047. Symbolic links on the path, folders as well as the file, are followed
// only when they are the user's or root's (posix/TrustRule.h); a refused link
// reads as a missing file, and so does a file of anyone else's, or one larger
// than kProfileMaxSize. Only a regular file is opened: a directory, a FIFO or
// a device at the path reads as missing, and is not opened at all, so that a
// read has no side effect (a program waiting to write into a FIFO there stays
// waiting). At most kProfileMaxSize bytes are read, also of a file that grows.
std::string GetProfileString(const TSettingsLocation& file, std::string_view section,
                             std::string_view key);

// Sets key in section to value, creating the file, the section or the key when
// missing, by the rules of PlanIniWrite (IniText.h): an existing key line keeps
// everything up to its "=", a missing key goes after the last line of its
// section, a missing section at the end of the file.
//
// The file is replaced by ReplaceFile (posix/ReplaceFile.h, which gives the
// steps): never cut off, through a temporary beside it that has the old
// file's group and mode before any byte is copied into it. Writes take turns
// on a lock file in file.LockFolder, the user's private runtime folder, so
// that two programs writing at once (two copies closing together) lose none
// of each other's keys; a write waits at most kWriterLockWaitMs for it, and
// without a lock folder goes on at once. Links on the path are followed as
// for a read (at most kWalkMaxLinks, posix/PathWalk.h), and the file the last
// one points to is replaced; the links stay.
//
// Returns false, with the file and its folder as they were, when the write is
// refused: missing folder; a directory or other non-regular file at the path;
// a refused link; a file of anyone but the user or root; a read-only file (no
// write permission bit set, so that root is refused too, or one the user may
// not write); for root, a folder that is not root's (root leaves no file of
// its own where the user writes later); a folder the user may not create the
// temporary in; a failed write (full disk); a file that is, or would become,
// larger than kProfileMaxSize; a section or key that is empty or could not be
// read back ("]" in a section, "=" in a key, a key starting with "[" or ";",
// a line break in any of the three).
bool WriteProfileString(const TSettingsLocation& file, std::string_view section,
                        std::string_view key, std::string_view value);
