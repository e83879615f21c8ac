#pragma once
// A small INI profile store with the semantics of the classic private-profile
// functions: case-insensitive section and key names, the first of repeated
// sections or keys counts, and a write changes only the one key's line (or
// appends the key to its section, or the section to the file), leaving every
// other byte of the file as it was. Qt-free.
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
// missing or the file cannot be read (a directory or a FIFO at the path reads
// as missing). Values longer than 2047 bytes are cut to 2047.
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
// same folder is created exclusively, filled, flushed to disk, given the old
// file's permissions and renamed over it; the folder is then flushed. A
// symbolic link is followed and the file it points to is replaced; the link
// stays. Temporaries of the same file older than an hour (left by a write that
// was killed) are removed.
// Returns false, with the file and its folder as they were, when the write is
// refused: missing folder; a directory or other non-regular file at the path;
// a read-only file (no write permission bit set, as for a read-only attribute,
// so that root is refused too, or one the user may not write); a folder the
// user may not create the temporary in; a failed write (full disk); a section
// or key that is empty or could not be read back ("]" in a section, "=" in a
// key, a key starting with "[" or ";", a line break in any of the three).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);
