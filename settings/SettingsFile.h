#pragma once
// The settings file beside the executable and the settings object that reads
// and writes it. Every read goes to the file at that moment. Qt-free.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Exceptions.h"

// The executable's path with its file-name extension removed and ".ini"
// appended: "/opt/numerka/numerka" -> "/opt/numerka/numerka.ini",
// "/usr/local/bin/calc.bin" -> "/usr/local/bin/calc.ini"; only the file name's
// extension counts: "/a.b/numerka" -> "/a.b/numerka.ini".
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

// Where writes of the settings file take their lock: the user's private
// runtime folder (the one that holds the single instance's socket), which no
// other user can open. Call once at start-up, before the first write. Each
// write checks it again and uses it only while it is a folder owned by the
// user with no access for group or others; with an empty folder (the default)
// or a refused one, writes go on without the lock. Reads take no lock.
//   SetSettingsLockFolder("/run/user/1000");
void SetSettingsLockFolder(std::filesystem::path folder);

// Reads a profile value as a 32-bit signed integer: leading spaces, a sign,
// "$", "x", "X", "0x", "0X" hexadecimal (at most 0FFFFFFF before each digit)
// or decimal in range; nothing after the digits. False when it is no integer.
//   TryReadInteger("0x1F") -> 31, TryReadInteger("$FFFFFFFF") -> -1
bool TryReadInteger(const std::string& text, int32_t& value);

// Raised when a write is refused: "Unable to write to <settings path>", the
// path as the settings object was given it.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// The settings object: a path and the profile store's reads and writes on it.
// Values that are no integer read as the default; a refused write raises
// EIniFileException.
class TIniFile {
public:
    explicit TIniFile(std::filesystem::path fileName); // touches no file
    ~TIniFile();                                       // writes nothing

    const std::filesystem::path& FileName() const { return FFileName; }

    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Raise EIniFileException("Unable to write to <path>") when the write is refused.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

private:
    std::filesystem::path FFileName;
};

// The names of the settings.
namespace SettingKeys {
inline constexpr std::string_view Section = "WindowSetting";
inline constexpr std::string_view Left = "LeftPossitions";
inline constexpr std::string_view Top = "TopPossitions";
inline constexpr std::string_view StayOnTop = "StayOnTop";
inline constexpr std::string_view ShowTips = "ShowTips";
} // namespace SettingKeys
