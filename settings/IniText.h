#pragma once
// The INI text rules of the settings store, over text alone: how bytes split
// into lines, what a line means, where a key's value is and what one write
// changes. Nothing here opens a file: the store (IniProfile.h) hands these
// rules the bytes of the settings file, and tests hand them strings.
// Qt-free.
//
// The syntax as read:
//   [ Section ]        a section header: the name between "[" and the first
//                      "]", trimmed of blanks; text after the "]" is ignored
//   Key = value        a key line: the name before the first "=" and the value
//                      after it, both trimmed of blanks (spaces, tabs, CR);
//                      a value in matching double or single quotes loses them:
//                      Key = " 5 " reads as " 5 "
//   Key                a line without "=": the key with the empty value
//   ; comment          a comment (also when indented); never a key
// Names match without regard to ASCII letter case ("showtips" is "ShowTips"),
// and the first of repeated sections or keys counts. Keys before the first
// section belong to none. Line ends are LF or CR LF; a UTF-8 byte order mark
// before the first line is skipped. Only the first 64 KiB of a line are
// looked at, so that no text, however large or strange, is held in memory:
// text is read line by line through a fixed buffer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Only this much of one line is looked at; a longer line reads as its first
// 64 KiB (and is no key unless its "=" lies within them).
inline constexpr size_t kIniLineKeep = 64 * 1024;
// A value reads back with at most this many characters.
inline constexpr size_t kIniValueMax = 2047;

// One line: where it starts, its length without the line end, the line end's
// length (0 for an unterminated last line, 1 for LF, 2 for CR LF), the last
// byte before the line end of an unterminated line (0 otherwise), and its
// first kIniLineKeep bytes.
struct TIniLine {
    uint64_t Offset = 0;
    uint64_t Length = 0;
    unsigned Eol = 0;
    char Last = 0;
    std::string Kept;
    bool Truncated() const { return Kept.size() < Length; }
    uint64_t End() const { return Offset + Length + Eol; }
};

// Splits bytes into lines. The bytes come in chunks from `read`, which fills
// the buffer it is given and returns how many bytes it put there, 0 at the
// end, or -1 on a read error (the reader then stops, and Failed() says so).
class TIniLineReader {
public:
    using TRead = std::function<long(char* buffer, size_t size)>;
    explicit TIniLineReader(TRead read, size_t bufferSize = 64 * 1024);
    // Over a whole text in memory.
    explicit TIniLineReader(std::string_view text);

    // The next line, or false at the end of the bytes or on a read error.
    bool Next(TIniLine& line);
    bool Failed() const { return FFailed; }

private:
    bool Fill();

    TRead FRead;
    std::vector<char> FBuffer;
    uint64_t FBufferOffset = 0;
    size_t FPos = 0, FLen = 0;
    bool FEnd = false, FFailed = false;
};

enum class TIniLineKind { Blank, Comment, Section, Key, Other };

// What a line means. Name and Value point into the line's Kept text.
struct TIniParsedLine {
    TIniLineKind Kind = TIniLineKind::Other;
    std::string_view Name;
    std::string_view Value; // at most kIniValueMax characters
    // For a key line: how many bytes of the line stay when its value is
    // replaced (up to the "=" and the blanks after it), and whether it has
    // the "=".
    size_t KeepLength = 0;
    bool HasEquals = false;
};

// For the line between the single quotes:
//   '  Key =  "v" '  -> Key, Name "Key", Value "v", KeepLength 9 (up to the quote)
//   '[ S ] x'        -> Section, Name "S"
TIniParsedLine ParseIniLine(const TIniLine& line);

// Names compare without regard to ASCII letter case; other bytes exactly.
bool SameIniName(std::string_view a, std::string_view b);

// The text without blanks (space, tab, CR, VT, FF) at either end.
std::string_view TrimIni(std::string_view text);

// Whether key=value may be written into section (names trimmed first): both
// names non-empty; no line break or NUL in any of the three; no "]" in the
// section; no "=" in the key, and no key starting with "[" or ";" (each would
// read back as something else).
bool ValidIniWrite(std::string_view section, std::string_view key, std::string_view value);

// The value of key in the first section of that name, or "" when the section
// or the key is missing (names trimmed first).
std::string FindIniValue(TIniLineReader& lines, std::string_view section, std::string_view key);

// The change one write makes: at byte At, Remove bytes give way to Insert.
struct TIniEdit {
    uint64_t At = 0;
    uint64_t Remove = 0;
    std::string Insert;
};

// Plans the write of key=value into section over the old text, whose size is
// `size` (0 and no lines for a new file), for a write that ValidIniWrite
// allows. False on a read error.
//   - an existing key line keeps everything up to its "=" and the blanks after
//     it, and its own line end: "  Key =  old" becomes "  Key =  new";
//   - a missing key is added after the last non-blank line of the first section
//     of that name, a missing section ("[Section]" and the key) at the end of
//     the text; an unterminated last line gets a line end first;
//   - new lines take the line end of the text's first line (LF for a new file).
bool PlanIniWrite(TIniLineReader& lines, uint64_t size, std::string_view section,
                  std::string_view key, std::string_view value, TIniEdit& edit);

// The same rules over whole texts in memory; IniWithValue gives the text
// unchanged for a write that ValidIniWrite refuses:
//   IniValue("[S]\nA = 1\n", "s", "a")          -> "1"
//   IniWithValue("[S]\r\nA=1\r\n", "S", "B", "2") -> "[S]\r\nA=1\r\nB=2\r\n"
std::string IniValue(std::string_view text, std::string_view section, std::string_view key);
std::string IniWithValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);
