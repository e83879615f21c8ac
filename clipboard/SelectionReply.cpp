/*
 * Builds the answer to one request for the clipboard's text. SelectionReply chooses by the
 * target's name between a list of names, a number, the bytes as given, and the text passed through
 * Latin1Text, which walks it with DecodeAt one character at a time. Atoms appear only as names, so
 * nothing here needs a connection to the server.
 */
#include "clipboard/SelectionReply.h"

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point of the well-formed UTF-8 character at text[at] and its length
// in bytes, or a length of 0 when none starts there (a stray continuation
// byte, a cut-off sequence, an overlong form, a surrogate, beyond U+10FFFF).
struct TDecoded {
    uint32_t CodePoint = 0;
    std::size_t Length = 0;
};
// at must be less than text.size(), since the lead byte is read unchecked.
TDecoded DecodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length;
    uint32_t codePoint;
    uint32_t smallest; // below it the form is overlong
    if (lead < 0x80) {
        return {lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        // A lead of 0x80 to 0xBF or 0xF8 to 0xFF.
        return {};
    }
    if (text.size() - at < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) {
            return {};
        }
        // Each further byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        codePoint = codePoint << 6 | (byte & 0x3F);
    }
    // C0 AF decodes to 0x2F, below 0x80, so it is overlong; ED A0 80 gives the surrogate 0xD800.
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return {};
    }
    return {codePoint, length};
}

TSelectionReply TextReply(std::string type, std::string bytes) {
    TSelectionReply reply;
    reply.Type = std::move(type);
    reply.Format = ByteFormat;
    reply.Bytes = std::move(bytes);
    return reply;
}

} // namespace

// A name added here needs its own branch in SelectionReply, or the holder would offer a target
// that it then refuses.
const std::vector<std::string>& HeldTargets() {
    // In the order the window listed them.
    static const std::vector<std::string> targets{"text/plain", "UTF8_STRING", "STRING",   "TEXT",
                                                  "TARGETS",    "MULTIPLE",    "TIMESTAMP"};
    return targets;
}

std::string Latin1Text(std::string_view utf8) {
    std::string latin1;
    // Enough for any result: each step uses at least one byte and appends exactly one.
    latin1.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const TDecoded decoded = DecodeAt(utf8, at);
        if (decoded.Length == 0) {
            latin1 += '?'; // this byte, and each that follows it, judged alone
            ++at;
            continue;
        }
        // Code points up to 0xFF have the same numbers as Latin-1 bytes, so the cast is the whole
        // conversion.
        latin1 += decoded.CodePoint <= 0xFF ? static_cast<char>(decoded.CodePoint) : '?';
        at += decoded.Length;
    }
    return latin1;
}

std::optional<TSelectionReply> SelectionReply(std::string_view target, std::string_view text,
                                              uint32_t ownedSince, std::size_t maxBytes) {
    if (target == "TARGETS") {
        TSelectionReply reply;
        reply.Type = "ATOM";
        reply.Format = Card32Format;
        reply.Atoms = HeldTargets();
        return reply;
    }
    if (target == "TIMESTAMP") {
        TSelectionReply reply;
        reply.Type = "INTEGER";
        reply.Format = Card32Format;
        reply.Numbers = {ownedSince};
        return reply;
    }
    // Stays empty for a target that matches no branch, which is the refusal.
    std::optional<TSelectionReply> reply;
    if (target == "UTF8_STRING" || target == "text/plain") {
        reply = TextReply(std::string(target), std::string(text));
    } else if (target == "STRING" || target == "TEXT") {
        reply = TextReply("STRING", Latin1Text(text));
    }
    // Measured after conversion: "žluť" is 6 bytes in UTF-8 but 4 in Latin-1, so with maxBytes 5
    // UTF8_STRING is refused and STRING answered.
    if (reply && reply->Bytes.size() > maxBytes) {
        return std::nullopt;
    }
    return reply;
}
