#pragma once
// A small INI profile store for the settings file: one function reads the
// value of a key, one sets it. Section and key names match without regard to
// letter case, the first of repeated sections or keys counts, and a write
// changes only the one key's line (or appends the key to its section, or the
// section to the file), leaving every other byte of the file as it was.
// Qt-free.
//
// The syntax as read:
//   [ Section ]        a section header: the name between "[" and the first
//                      "]", trimmed of blanks; text after the "]" is ignored
//   Key = value        a key line: the name before the first "=" and the value
//                      after it, both trimmed of blanks (spaces, tabs, CR);
//                      a value in matching double or single quotes loses them:
//                      Key = " 5 " reads as " 5 "
//   Key                a line without "=": the key with the empty value
//   ; comment          a comment (also when indented); never a key
// Names match without regard to ASCII letter case ("showtips" is "ShowTips").
// Keys before the first section belong to none. Line ends are LF or CR LF; a
// UTF-8 byte order mark before the first line is skipped. Only the first
// 64 KiB of a line are looked at, so that no file, however large or strange,
// is held in memory: files are read line by line.

#include <filesystem>
#include <string>
#include <string_view>

// The value of key in section, or "" when the file, the section or the key is
// missing or the file cannot be read. Values longer than 2047 bytes are cut to
// 2047. Symbolic links at the end of the path are followed as described at
// WriteProfileString; a link refused there reads as a missing file. Only a
// regular file is opened: a directory, a FIFO or a device at the path reads as
// missing, and is not opened at all, so that a read has no side effect (a
// program waiting to write into a FIFO there stays waiting).
std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key);

// Sets key in section to value, creating the file, the section or the key when
// missing:
//   - an existing key line keeps everything up to its "=" and the blanks after
//     it, and its own line end: "  Key =  old" becomes "  Key =  new";
//   - a missing key is added after the last non-blank line of the first section
//     of that name, a missing section ("[Section]" and the key) at the end of
//     the file; an unterminated last line gets a line end first;
//   - new lines take the line end of the file's first line (LF for a new file).
// The file is replaced atomically: a temporary file ".<name>.tmp-XXXXXX" in the
// same folder is created exclusively with mode 0600, given the old file's
// group (and owner, where allowed) and then its mode (0666 less the umask for
// a new file) before any byte is copied into it, filled, flushed to disk and
// renamed over the file; the folder is then flushed. Temporaries of the same
// file older than an hour (left by a write that was killed) are removed.
//
// Writes serialise: from reading the old file to the rename, a write holds an
// exclusive flock() on the folder of the file it replaces ("/opt/numerka" for
// "/opt/numerka/numerka.ini"; for a link, the folder of the file it leads to),
// so that two programs writing at once (two instances closing together) lose
// none of each other's keys. The lock lives only inside one write, never
// between writes. A write waits at most 2 s for it and then goes on without
// it, so that a lock held by someone else never makes a write hang. No lock
// file is made.
//
// Symbolic links at the end of the path are followed one at a time, and the
// file the last one points to is replaced; the links stay. Each link is
// followed only where the kernel's protected-links rule would follow it
// (whatever fs.protected_symlinks is set to, and for root too): a link inside
// a sticky, world-writable folder such as /tmp must belong to the user or to
// the folder's owner. So "/tmp/numerka.ini -> /home/user/.bashrc" planted by
// another user is neither read nor written, and a dangling one creates no
// file. More than 40 links in a row are refused as a loop.
//
// Returns false, with the file and its folder as they were, when the write is
// refused: missing folder; a directory or other non-regular file at the path;
// a refused link; a read-only file (no write permission bit set, so that root
// is refused too, or one the user may not write); a folder the user may not
// create the temporary in; a failed write (full disk); a section or key that is
// empty or could not be read back ("]" in a section, "=" in a key, a key
// starting with "[" or ";", a line break in any of the three).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);
