#pragma once
// A small INI profile store with the semantics of the classic private-profile
// functions: case-insensitive section and key names, the first of repeated
// sections or keys counts, and a write changes only the one key's line (or
// appends the key to its section, or the section to the file), leaving every
// other byte of the file as it was. Qt-free.

#include <filesystem>
#include <string>
#include <string_view>

// The value of key in section, or "" when the file, the section or the key is
// missing or the file cannot be read. Values longer than 2047 bytes are cut
// to 2047.
std::string GetProfileString(const std::filesystem::path& file, std::string_view section,
                             std::string_view key);

// Sets key in section to value, creating the file, the section or the key when
// missing. The file is replaced atomically (temporary file in the same folder,
// flushed, renamed over the old one). Returns false when the write is refused:
// missing folder, a directory at the path, a read-only file, a failed write.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);
