/*
 * Splits INI bytes into lines, gives each line a meaning, and on that basis looks up one value or
 * plans one edit. A reader pulls chunks through its callback and joins them into lines;
 * FindIniValue and PlanIniWrite loop over those lines and pass each to ParseIniLine. The plan is
 * only a byte position, a count and new text, and the caller does the copying. A reader runs
 * forward once, so each lookup or plan needs a fresh one. PlanIniWrite does not check its
 * arguments, so ValidIniWrite has to come first.
 */
#include "settings/IniText.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// CR counts as blank, so the CR of a cut-off CR LF is trimmed from a name or value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Works without the locale: bytes above ASCII stay as they are, so UTF-8 names must match byte for
// byte outside A to Z.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// What must follow a line so that a new line can start after it: nothing after
// a line end; after an unterminated last line, a line end ("\n" alone when the
// line ends in the CR of a cut-off CR LF).
std::string Terminator(const TIniLine& line, const std::string& eol) {
    if (line.Eol > 0)
        return "";
    return line.Last == '\r' ? "\n" : eol;
}

} // namespace

TIniLineReader::TIniLineReader(TRead read, size_t bufferSize)
    : FRead(std::move(read)), FBuffer(std::max<size_t>(bufferSize, 1)) {}

// The callback holds a view, not a copy, so the text must outlive the reader.
TIniLineReader::TIniLineReader(std::string_view text)
    : TIniLineReader(
          [text, at = size_t{0}](char* buffer, size_t size) mutable {
              const size_t n = std::min(size, text.size() - at);
              if (n > 0) // an empty text may have no data at all
                  std::memcpy(buffer, text.data() + at, n);
              at += n;
              return static_cast<long>(n);
          },
          std::min<size_t>(std::max<size_t>(text.size(), 1), 64 * 1024)) {}

// A line may span several chunks: Length counts all its bytes, while Kept stops growing at
// kIniLineKeep. When the bytes end or a read fails in mid-line, what was gathered is still
// returned as an unterminated line, and the next call gives false.
bool TIniLineReader::Next(TIniLine& line) {
    line.Offset = FBufferOffset + FPos;
    line.Length = 0;
    line.Eol = 0;
    line.Kept.clear();
    line.Last = 0;
    for (;;) {
        if (FPos == FLen && !Fill())
            return line.Length > 0;
        const char* start = FBuffer.data() + FPos;
        const size_t avail = FLen - FPos;
        const char* nl = static_cast<const char*>(std::memchr(start, '\n', avail));
        const size_t n = nl ? static_cast<size_t>(nl - start) : avail;
        if (line.Kept.size() < kIniLineKeep)
            line.Kept.append(start, std::min(n, kIniLineKeep - line.Kept.size()));
        if (n > 0)
            line.Last = start[n - 1];
        line.Length += n;
        FPos += n;
        if (nl) {
            ++FPos;
            line.Eol = 1;
            // The CR may have come with the previous chunk or lie beyond Kept, so Last is tested
            // instead of the buffer. For "A=1\r\n" Length goes from 4 to 3, and Kept drops its CR
            // only because it holds one byte more than that.
            if (line.Length > 0 && line.Last == '\r') {
                line.Eol = 2;
                --line.Length;
                if (line.Kept.size() > line.Length)
                    line.Kept.pop_back();
            }
            line.Last = 0; // only an unterminated line needs it
            return true;
        }
    }
}

// Called only once the buffer is used up, so adding FLen moves FBufferOffset to the first byte of
// the next chunk. After an end or an error FEnd keeps the callback from being called again.
bool TIniLineReader::Fill() {
    if (FEnd)
        return false;
    FBufferOffset += FLen;
    FPos = FLen = 0;
    const long r = FRead(FBuffer.data(), FBuffer.size());
    if (r > 0) {
        FLen = std::min(static_cast<size_t>(r), FBuffer.size());
        return true;
    }
    FFailed = r < 0;
    FEnd = true;
    return false;
}

std::string_view TrimIni(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool SameIniName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

// The views in the result are good only until the same TIniLine is filled again. A line starting
// with "[" but lacking "]" falls through to the key rules.
TIniParsedLine ParseIniLine(const TIniLine& line) {
    TIniParsedLine p;
    std::string_view text = line.Kept;
    size_t i = 0;
    if (line.Offset == 0 && text.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3; // a UTF-8 byte order mark
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i == text.size()) {
        // Blanks as far as Kept reaches say nothing about the rest of a truncated line, so it
        // counts as content and PlanIniWrite adds new keys after it.
        p.Kind = line.Truncated() ? TIniLineKind::Other : TIniLineKind::Blank;
        return p;
    }
    if (text[i] == ';') {
        p.Kind = TIniLineKind::Comment;
        return p;
    }
    if (text[i] == '[') {
        const size_t close = text.find(']', i + 1);
        if (close != std::string_view::npos) {
            p.Kind = TIniLineKind::Section;
            p.Name = TrimIni(text.substr(i + 1, close - i - 1));
            return p;
        }
    }
    const size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) {
        if (line.Truncated())
            return p; // a name longer than what is kept: matches nothing
        p.Kind = TIniLineKind::Key;
        p.Name = TrimIni(text.substr(i));
        // Measured from the line's start, so indentation and a byte order mark are kept: "  Key  "
        // gives 5, and writing v makes it "  Key=v".
        p.KeepLength = static_cast<size_t>(p.Name.data() + p.Name.size() - text.data());
        return p;
    }
    p.Kind = TIniLineKind::Key;
    p.HasEquals = true;
    p.Name = TrimIni(text.substr(i, eq - i));
    size_t v = eq + 1;
    // CR is not skipped here: in an unterminated "Key=\r" it must stay outside KeepLength, so that
    // the new value goes before it.
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t'))
        ++v;
    p.KeepLength = v;
    std::string_view value = TrimIni(text.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    p.Value = value.substr(0, kIniValueMax);
    return p;
}

bool ValidIniWrite(std::string_view section, std::string_view key, std::string_view value) {
    section = TrimIni(section);
    key = TrimIni(key);
    auto hasAny = [](std::string_view s, std::string_view chars) {
        return s.find_first_of(chars) != std::string_view::npos;
    };
    // The length is given because the NUL would otherwise end the literal early.
    const std::string_view lineBreaks("\r\n\0", 3);
    return !section.empty() && !key.empty() && !hasAny(section, lineBreaks) &&
           !hasAny(section, "]") && !hasAny(key, lineBreaks) && !hasAny(key, "=") &&
           key.front() != '[' && key.front() != ';' && !hasAny(value, lineBreaks);
}

std::string FindIniValue(TIniLineReader& lines, std::string_view section, std::string_view key) {
    section = TrimIni(section);
    key = TrimIni(key);
    if (section.empty() || key.empty())
        return {};
    TIniLine line;
    bool inSection = false;
    while (lines.Next(line)) {
        const TIniParsedLine p = ParseIniLine(line);
        if (p.Kind == TIniLineKind::Section) {
            // Even a second header of the same name ends the search: in "[S]\n[S]\nA=1" the key A
            // is not found.
            if (inSection)
                return {}; // the first section of that name has ended
            inSection = SameIniName(p.Name, section);
        } else if (inSection && p.Kind == TIniLineKind::Key && SameIniName(p.Name, key)) {
            return std::string(p.Value);
        }
    }
    return {};
}

// A matching key line returns at once; otherwise the loop remembers where an insertion would go.
// Adding B=2 to S in "[S]\nA=1\n\n[T]\n" gives At 8, right after "A=1\n", so the blank line still
// separates the sections.
bool PlanIniWrite(TIniLineReader& lines, uint64_t size, std::string_view section,
                  std::string_view key, std::string_view value, TIniEdit& edit) {
    section = TrimIni(section);
    key = TrimIni(key);
    std::string eol = "\n";
    bool eolKnown = false;
    bool sectionFound = false;
    uint64_t sectionEnd = 0;    // end of the section's last non-blank line
    std::string sectionEndTerm; // what that line lacks of a line end
    std::string lastLineTerm;   // what the text's last line lacks of a line end
    TIniLine line;
    while (lines.Next(line)) {
        if (!eolKnown && line.Eol > 0) {
            eol = line.Eol == 2 ? "\r\n" : "\n";
            eolKnown = true;
        }
        // Used only when the section is missing; the loop then has no early exit, so this ends up
        // describing the text's true last line.
        lastLineTerm = Terminator(line, eol);
        const TIniParsedLine p = ParseIniLine(line);
        if (p.Kind == TIniLineKind::Section) {
            if (sectionFound)
                break; // the first section of that name has ended
            if (SameIniName(p.Name, section)) {
                sectionFound = true;
                sectionEnd = line.End();
                sectionEndTerm = Terminator(line, eol);
            }
            continue;
        }
        if (!sectionFound || p.Kind == TIniLineKind::Blank)
            continue;
        if (p.Kind == TIniLineKind::Key && SameIniName(p.Name, key)) {
            edit.At = line.Offset + p.KeepLength;
            // Taken from Length, not Kept, so a value running past the kept bytes is removed
            // whole. The line end is not part of Length and stays.
            edit.Remove = line.Length - p.KeepLength;
            if (line.Eol == 0 && line.Last == '\r' && edit.Remove > 0)
                --edit.Remove; // keep the first half of a cut-off CR LF
            edit.Insert = (p.HasEquals ? "" : "=") + std::string(value);
            return true;
        }
        sectionEnd = line.End();
        sectionEndTerm = Terminator(line, eol);
    }
    // After a read error the end of the section or text is unknown, so there is no sure place to
    // insert.
    if (lines.Failed())
        return false;
    const std::string keyLine = std::string(key) + "=" + std::string(value) + eol;
    if (sectionFound) {
        edit.At = sectionEnd;
        edit.Remove = 0;
        edit.Insert = sectionEndTerm + keyLine;
    } else {
        edit.At = size;
        edit.Remove = 0;
        // With "A=1" as the whole text, adding B=2 to S inserts "\n[S]\nB=2\n" at 3.
        edit.Insert = lastLineTerm + ("[" + std::string(section) + "]") + eol + keyLine;
    }
    return true;
}

std::string IniValue(std::string_view text, std::string_view section, std::string_view key) {
    TIniLineReader lines(text);
    return FindIniValue(lines, section, key);
}

// Setting A to 2 in "[S]\nA = 1\n" gives At 8 and Remove 1, so the result is "[S]\nA = ", "2" and
// "\n" joined.
std::string IniWithValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
    TIniEdit edit;
    TIniLineReader lines(text);
    if (!ValidIniWrite(section, key, value) ||
        !PlanIniWrite(lines, text.size(), section, key, value, edit))
        return std::string(text);
    std::string result(text.substr(0, edit.At));
    result += edit.Insert;
    result += text.substr(edit.At + edit.Remove);
    return result;
}
