/*
 * Derives the settings path from the executable's and gives typed access to values stored there as
 * text. Reads pass the text from GetProfileString through TryReadInteger; writes hand decimal text
 * to WriteProfileString, and booleans take the same route as 0 and 1. The object keeps its
 * location but no values.
 */
#include "settings/SettingsFile.h"

#include "settings/IniProfile.h"

#include <cstdint>
#include <utility>

namespace fs = std::filesystem;

fs::path SettingsPathFor(const fs::path& executable) {
    fs::path settings = executable;
    settings.replace_extension(".ini"); // "numerka" gains ".ini", "calc.bin" becomes "calc.ini"
    return settings;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool TryReadInteger(const std::string& text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A leading zero alone is no prefix, so "010" is decimal 10, not octal.
    size_t prefix = 0;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X'))
        prefix = 1;
    else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        prefix = 2;
    // Catches empty text, a lone sign and a bare "0x", which would otherwise pass the loops below
    // as 0.
    if (i + prefix >= text.size())
        return false; // no digits
    if (prefix > 0) {
        // Up to eight significant hexadecimal digits; the 32-bit pattern is
        // the value: "$FFFFFFFF" -> -1, "-$10" -> -16.
        uint32_t bits = 0;
        for (i += prefix; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            // Tested before the shift, which would push the top digit out of 32 bits; leading
            // zeros cost nothing.
            if (d < 0 || bits > 0x0FFFFFFFu)
                return false;
            bits = bits * 16 + static_cast<uint32_t>(d);
        }
        // Unsigned negation wraps, so "-$80000000" stays INT32_MIN without signed overflow.
        if (negative)
            bits = 0u - bits;
        value = static_cast<int32_t>(bits);
        return true;
    }
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // Checking after each digit keeps the 64-bit sum from overflowing. The limit admits
        // 2147483648 for "-2147483648"; the unsigned form is refused below.
        if (magnitude > 2147483648LL)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX)
        return false;
    value = static_cast<int32_t>(signedValue);
    return true;
}

TIniFile::TIniFile(TSettingsLocation location) : FLocation(std::move(location)) {}

TIniFile::~TIniFile() = default;

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
    int32_t value = 0;
    return TryReadInteger(GetProfileString(FLocation, section, key), value) ? value : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer is true, "-1" included; the word "true" is no integer and yields def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    if (!WriteProfileString(FLocation, section, key, std::to_string(value)))
        throw EIniFileException("Unable to write to " + FLocation.Path.string());
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteInteger(section, key, value ? 1 : 0);
}
