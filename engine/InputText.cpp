#include "engine/InputText.h"

namespace {

// The byte that starts each grouping space in UTF-8, and the length of its
// encoding: U+00A0 is C2 A0; U+202F and U+2009 are E2 80 AF and E2 80 89.
constexpr char TwoByteLead = '\xC2';
constexpr char ThreeByteLead = '\xE2';

// The length of the grouping space that starts at text[i], or 0.
std::size_t GroupingSpaceAt(std::string_view text, std::size_t i) {
    const std::size_t rest = text.size() - i;
    if (text[i] == TwoByteLead)
        return rest >= 2 && text[i + 1] == '\xA0' ? 2 : 0;
    if (text[i] == ThreeByteLead && rest >= 3 && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xAF' || text[i + 2] == '\x89'))
        return 3;
    return 0;
}

// The length of the line break, LF or CR LF, that text ends in, or 0.
std::size_t LineBreakAtEnd(std::string_view text) {
    if (text.empty() || text.back() != '\n')
        return 0;
    return text.size() >= 2 && text[text.size() - 2] == '\r' ? 2 : 1;
}

// text without the one line break it ends in; a text that ends in none, or in
// two, as it is.
std::string_view WithoutFinalLineBreak(std::string_view text) {
    const std::string_view line = text.substr(0, text.size() - LineBreakAtEnd(text));
    return LineBreakAtEnd(line) == 0 ? line : text;
}

} // namespace

std::string InputText(std::string_view text) {
    text = WithoutFinalLineBreak(text);
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = GroupingSpaceAt(text, i);
        if (length != 0) {
            plain += ' ';
            i += length;
        } else {
            plain += text[i];
            ++i;
        }
    }
    return plain;
}
