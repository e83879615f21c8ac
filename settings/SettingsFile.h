#pragma once
// The settings file beside the executable and the settings object that reads
// and writes it. Every read goes to the file at that moment. Qt-free.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/Exceptions.h"
#include "settings/SettingsLocation.h"

// The executable's path with its file-name extension removed and ".ini"
// appended: "/opt/numerka/numerka" -> "/opt/numerka/numerka.ini",
// "/usr/local/bin/calc.bin" -> "/usr/local/bin/calc.ini"; only the file name's
// extension counts: "/a.b/numerka" -> "/a.b/numerka.ini".
std::filesystem::path SettingsPathFor(const std::filesystem::path& executable);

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

// The settings object: where the settings are, and the profile store's reads
// and writes on the file. Values that are no integer read as the default; a
// refused write raises EIniFileException. Writes take their turn on the
// writers' lock in location.LockFolder.
class TIniFile {
public:
    explicit TIniFile(TSettingsLocation location); // touches no file
    ~TIniFile();                                   // writes nothing

    const std::filesystem::path& FileName() const { return FLocation.Path; }

    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Raise EIniFileException("Unable to write to <path>") when the write is refused.
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

private:
    TSettingsLocation FLocation;
};

// The names of the settings.
namespace SettingKeys {
inline constexpr std::string_view Section = "WindowSetting";
inline constexpr std::string_view Left = "LeftPossitions";
inline constexpr std::string_view Top = "TopPossitions";
inline constexpr std::string_view StayOnTop = "StayOnTop";
inline constexpr std::string_view ShowTips = "ShowTips";
} // namespace SettingKeys
