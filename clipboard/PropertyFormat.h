#pragma once
// An X property's format: the size in bits of each item it holds. xcb leaves
// them unnamed; the clipboard reads and writes these two.

#include <cstdint>

inline constexpr uint8_t ByteFormat = 8;    // bytes: text
inline constexpr uint8_t Card32Format = 32; // 32-bit items: atoms, windows, numbers
