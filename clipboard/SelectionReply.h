#pragma once
// What the clipboard holder answers when a program asks for its text in a
// given form (an X selection target): a pure function of the target's name
// and the text, so that every answer can be tested without an X server.
//
// The answers are those the window gave while it ran:
//   TARGETS      ATOM/32     the targets below
//   TIMESTAMP    INTEGER/32  the server time at which the holder took the clipboard
//   UTF8_STRING  UTF8_STRING/8  the text as it is (UTF-8)
//   text/plain   text/plain/8   the same bytes
//   STRING       STRING/8    the text in Latin-1: each character outside it
//                            becomes one "?" ("žluť" -> "?lu?"), as does each
//                            byte that is not UTF-8
//   TEXT         STRING/8    the same Latin-1 bytes, typed STRING: a reply to
//                            TEXT names the encoding it chose
// MULTIPLE is listed among the targets but answered by the holder itself,
// pair by pair through this function; asked for here (MULTIPLE inside
// MULTIPLE) it is refused, as is every other target. A text reply longer
// than maxBytes (the most the X server takes in one request) is refused too:
// the holder sends no text in pieces.

#include "clipboard/PropertyFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TSelectionReply {
    std::string Type;               // the name of the reply's type atom
    int Format = ByteFormat;        // ByteFormat: Bytes; Card32Format: Atoms or Numbers
    std::string Bytes;              // ByteFormat
    std::vector<std::string> Atoms; // Card32Format, type ATOM: atom names
    std::vector<uint32_t> Numbers;  // Card32Format, type INTEGER

    bool operator==(const TSelectionReply& other) const {
        return Type == other.Type && Format == other.Format && Bytes == other.Bytes &&
               Atoms == other.Atoms && Numbers == other.Numbers;
    }
};

// The targets the holder answers, as TARGETS lists them.
const std::vector<std::string>& HeldTargets();

// The answer to target for text, or nothing when the target is refused.
// ownedSince is the server time at which the holder took the clipboard.
std::optional<TSelectionReply> SelectionReply(std::string_view target, std::string_view text,
                                              uint32_t ownedSince, std::size_t maxBytes);

// UTF-8 text in Latin-1 (ISO 8859-1): a character above U+00FF, and each
// byte that does not belong to a well-formed UTF-8 character, becomes "?".
//   Latin1Text("3,5 €") == "3,5 ?"    Latin1Text("\xC3\xA9") == "\xE9"
std::string Latin1Text(std::string_view utf8);
