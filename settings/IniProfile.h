#pragma once
// A small INI profile store for the settings file: one function reads the
// value of a key, one sets it. Section and key names match without regard to
// letter case, the first of repeated sections or keys counts, and a write
// changes only the one key's line (or appends the key to its section, or the
// section to the file), leaving every other byte of the file as it was.
// The INI text rules are in IniText.h, the way to the file (links, the lock,
// the temporary) in ProfileFile.h. Qt-free.

#include <filesystem>
#include <string>
#include <string_view>

// The value of key in section, or "" when the file, the section or the key is
// missing or the file cannot be read. Values longer than 2047 bytes are cut to
// 2047. Symbolic links on the path, folders as well as the file, are followed
// only where the kernel's protected-links rule would (ProfileFile.h); a link
// refused there reads as a missing file, and so does another user's file in a
// sticky, world-writable folder. Only a regular file is opened: a directory, a
// FIFO or a device at the path reads as missing, and is not opened at all, so
// that a read has no side effect (a program waiting to write into a FIFO there
// stays waiting).
std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key);

// Sets key in section to value, creating the file, the section or the key when
// missing, by the rules of PlanIniWrite (IniText.h): an existing key line keeps
// everything up to its "=", a missing key goes after the last line of its
// section, a missing section at the end of the file.
//
// The file is replaced atomically (ReplaceProfile in ProfileFile.h): a
// temporary file ".<name>.tmp-XXXXXX" in the same folder is created
// exclusively with mode 0600, given the old file's group (and owner, where
// allowed) and then its mode (0666 less the umask for a new file) before any
// byte is copied into it, filled, flushed to disk and renamed over the file;
// the folder is then flushed. Each write holds a lock on its temporary while it
// lives; temporaries of the same file whose lock is free (left by writes that
// were killed) are removed by the next write.
//
// Writes serialise on a lock file in the user's private runtime folder
// (SetSettingsLockFolder in SettingsFile.h), named after the file's folder and
// name, so that two programs writing at once (two copies closing together)
// lose none of each other's keys. The lock, and its file, live only inside one
// write, never between writes. A write waits at most 2 s for it and then goes on without
// it; without a private folder it goes on at once. The settings file's folder
// is not locked, so nobody else can make a write wait.
//
// Symbolic links on the path are followed as for a read, and the file the
// last one points to is replaced; the links stay. So "/tmp/numerka.ini ->
// /home/user/.bashrc" planted by another user is neither read nor written, a
// dangling one creates no file, and a link planted in place of a folder on the
// way is refused as well. More than 40 links on one path are refused as a loop.
//
// Returns false, with the file and its folder as they were, when the write is
// refused: missing folder; a directory or other non-regular file at the path;
// a refused link; another user's file in a sticky, world-writable folder; a
// read-only file (no write permission bit set, so that root is refused too, or
// one the user may not write); a folder the user may not create the temporary
// in; a failed write (full disk); a section or key that is empty or could not
// be read back ("]" in a section, "=" in a key, a key starting with "[" or
// ";", a line break in any of the three).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);
