#pragma once
// The decimal digits as the engine reads them.

// "0" to "9"; no other byte, whatever the locale.
inline bool IsDigit(char c) {
    return static_cast<unsigned char>(c - '0') <= 9;
}
