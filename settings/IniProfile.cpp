#include "settings/IniProfile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only this much of one line is looked at; a longer line reads as its first
// 64 KiB. Keeps memory bounded on a file that is one huge line.
constexpr size_t kLineKeep = 64 * 1024;
// A value reads back with at most this many characters.
constexpr size_t kValueMax = 2047;
constexpr size_t kBufferSize = 64 * 1024;
// Symbolic links followed in a row before a read or write gives up (a loop).
constexpr int kMaxLinks = 40;
// How long a write waits for another write's lock on the folder before it
// goes on without it, and how often it looks again meanwhile.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetry = std::chrono::milliseconds(1);

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names compare without regard to ASCII letter case; other bytes exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

// A file descriptor closed when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : FFd(fd) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    void Reset(int fd) {
        Close();
        FFd = fd;
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // False when close reports an error (a write that did not reach the disk).
    bool Close() {
        if (FFd < 0)
            return true;
        const int r = ::close(FFd);
        FFd = -1;
        return r == 0;
    }

private:
    int FFd;
};

// An exclusive lock on the settings file's folder, held by one write from
// reading the old file to renaming the new one over it, so that two writers at
// once (two instances closing together) each start from the other's result
// and no key is lost. The folder is locked rather than the file: a writer
// waiting on the file would be given the old file once the new one is renamed
// into place. Waits at most kLockWait, then lets the write go on without the
// lock: a close never hangs on a lock someone else holds. Where the folder
// cannot be opened or locked (a folder that may be written but not listed),
// the write goes on without it.
class FolderLock {
public:
    explicit FolderLock(int folder) {
        if (folder < 0)
            return;
        const auto end = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
                FFolder = folder;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            if (std::chrono::steady_clock::now() >= end)
                return;
            std::this_thread::sleep_for(kLockRetry);
        }
    }
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    void Release() {
        if (FFolder >= 0)
            ::flock(FFolder, LOCK_UN);
        FFolder = -1;
    }

private:
    int FFolder = -1;
};

// One line of the file: where it starts, its length without the line end, the
// line end's length (0 for an unterminated last line, 1 for LF, 2 for CR LF)
// and its first kLineKeep bytes.
struct FileLine {
    uint64_t Offset = 0;
    uint64_t Length = 0;
    unsigned Eol = 0;
    char Last = 0; // the last byte before the line end
    std::string Kept;
    bool Truncated() const { return Kept.size() < Length; }
    uint64_t End() const { return Offset + Length + Eol; }
};

// Reads a file line by line through a fixed buffer.
class LineReader {
public:
    explicit LineReader(int fd) : FFd(fd), FBuffer(kBufferSize) {}

    // The next line, or false at the end of the file or on a read error.
    bool Next(FileLine& line) {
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
            if (line.Kept.size() < kLineKeep)
                line.Kept.append(start, std::min(n, kLineKeep - line.Kept.size()));
            if (n > 0)
                line.Last = start[n - 1];
            line.Length += n;
            FPos += n;
            if (nl) {
                ++FPos;
                line.Eol = 1;
                if (line.Length > 0 && line.Last == '\r') {
                    line.Eol = 2;
                    --line.Length;
                    if (line.Kept.size() > line.Length)
                        line.Kept.pop_back();
                    line.Last = 0; // not known, and not needed for a terminated line
                }
                return true;
            }
        }
    }

    bool Failed() const { return FFailed; }

private:
    bool Fill() {
        if (FEnd)
            return false;
        FBufferOffset += FLen;
        FPos = FLen = 0;
        for (;;) {
            const ssize_t r = ::read(FFd, FBuffer.data(), FBuffer.size());
            if (r > 0) {
                FLen = static_cast<size_t>(r);
                return true;
            }
            if (r < 0 && errno == EINTR)
                continue;
            FFailed = r < 0;
            FEnd = true;
            return false;
        }
    }

    int FFd;
    std::vector<char> FBuffer;
    uint64_t FBufferOffset = 0;
    size_t FPos = 0, FLen = 0;
    bool FEnd = false, FFailed = false;
};

enum class LineKind { Blank, Comment, Section, Key, Other };

// What a line means: a section header "[name]", a comment ";...", a key line
// "name=value" (a line without "=" is a key with the empty value), a blank line.
// Names and values are trimmed of blanks; a value in matching double or single
// quotes loses them.
struct ParsedLine {
    LineKind Kind = LineKind::Other;
    std::string_view Name;
    std::string_view Value;
    // For a key line: how many bytes of the line stay when its value is
    // replaced (the key, the "=" and the blanks after it), and whether it has
    // the "=".
    size_t KeepLength = 0;
    bool HasEquals = false;
};

ParsedLine Parse(const FileLine& line) {
    ParsedLine p;
    std::string_view text = line.Kept;
    size_t i = 0;
    if (line.Offset == 0 && text.substr(0, 3) == "\xEF\xBB\xBF")
        i = 3; // a UTF-8 byte order mark
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i == text.size()) {
        p.Kind = line.Truncated() ? LineKind::Other : LineKind::Blank;
        return p;
    }
    if (text[i] == ';') {
        p.Kind = LineKind::Comment;
        return p;
    }
    if (text[i] == '[') {
        const size_t close = text.find(']', i + 1);
        if (close != std::string_view::npos) {
            p.Kind = LineKind::Section;
            p.Name = Trim(text.substr(i + 1, close - i - 1));
            return p;
        }
    }
    const size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) {
        if (line.Truncated())
            return p; // a name longer than what is kept: matches nothing
        p.Kind = LineKind::Key;
        p.Name = Trim(text.substr(i));
        p.KeepLength = static_cast<size_t>(p.Name.data() + p.Name.size() - text.data());
        return p;
    }
    p.Kind = LineKind::Key;
    p.HasEquals = true;
    p.Name = Trim(text.substr(i, eq - i));
    size_t v = eq + 1;
    while (v < text.size() && (text[v] == ' ' || text[v] == '\t'))
        ++v;
    p.KeepLength = v;
    std::string_view value = Trim(text.substr(eq + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    p.Value = value.substr(0, kValueMax);
    return p;
}

// Opens for reading the file that `st`, from lstat, describes, and only when
// it is a regular file, so that opening has no side effect: opening a FIFO
// for reading releases a writer waiting on it, opening a terminal may make it
// the controlling one. The file opened must be the one looked at; `st` then
// describes it as opened. -1 otherwise, with errno EAGAIN when the path was
// given another file in between.
int OpenRegular(const fs::path& file, struct stat& st) {
    if (!S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    st = opened;
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t r = ::write(fd, data, size);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        data += r;
        size -= static_cast<size_t>(r);
    }
    return true;
}

// Copies the bytes of `from` from offset `begin` up to `end` (or to the end of
// the file when end is UINT64_MAX). False on a read or write error, or when
// the file ends before `end`.
bool CopyRange(int from, int to, uint64_t begin, uint64_t end, std::vector<char>& buffer) {
    uint64_t at = begin;
    while (at < end) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
        const ssize_t r = ::pread(from, buffer.data(), want, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            return end == UINT64_MAX;
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(r)))
            return false;
        at += static_cast<uint64_t>(r);
    }
    return true;
}

// The kernel's protected-links rule, applied whatever fs.protected_symlinks
// says: a link inside a sticky, world-writable folder such as /tmp is followed
// only when it belongs to the user or to the folder's owner. Anyone may plant
// a link there ("/tmp/numerka.ini -> /home/user/.bashrc"); root is bound too.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    return link.st_uid == ::geteuid() ||
           (folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) ||
           link.st_uid == folder.st_uid;
}

// Where a path leads once the symbolic links at its end are followed: a path
// that was no link when it was looked at, and what was there.
struct Resolved {
    fs::path Path;
    bool Exists = false; // false: nothing there (a new file, a dangling link's target)
    struct stat Stat {}; // lstat's answer when it exists
};

// Follows the symbolic links at the end of `file` one hop at a time, each
// under MayFollow, looking at the link through its folder held open so that
// the link and the folder judged are the same. The link stays: a write
// replaces the file it finally points to. False, with errno, when a hop is
// refused (EACCES), the links loop (ELOOP) or a folder cannot be looked at.
bool ResolveLinks(fs::path file, Resolved& resolved) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        const fs::path name = file.filename();
        FileHandle dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat folderStat {};
        struct stat st {};
        if (!dir.Valid() || ::fstat(dir.Get(), &folderStat) != 0)
            return false;
        if (::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return false;
            resolved = Resolved{file, false, {}};
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = Resolved{file, true, st};
            return true;
        }
        if (!MayFollow(folderStat, st)) {
            errno = EACCES;
            return false;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(dir.Get(), name.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return false;
        target.resize(static_cast<size_t>(n));
        const fs::path next(target);
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    errno = ELOOP;
    return false;
}

// Opens the regular file that `file` leads to for reading: -1 when there is
// none, it is no regular file, or a link on the way is refused. A file that a
// write renames into place between the look and the open is looked at again.
int OpenForRead(const fs::path& file) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Resolved resolved;
        if (!ResolveLinks(file, resolved) || !resolved.Exists)
            return -1;
        const int fd = OpenRegular(resolved.Path, resolved.Stat);
        if (fd >= 0 || errno != EAGAIN)
            return fd;
    }
    return -1;
}

// The change a write makes: at byte `At`, `Remove` bytes give way to `Insert`.
struct Splice {
    uint64_t At = 0;
    uint64_t Remove = 0;
    std::string Insert;
};

// What must follow a line so that a new line can start after it: nothing after
// a line end; after an unterminated last line, a line end ("\n" alone when the
// line ends in the CR of a cut-off CR LF).
std::string Terminator(const FileLine& line, const std::string& eol) {
    if (line.Eol > 0)
        return "";
    return line.Last == '\r' ? "\n" : eol;
}

// Plans the write of key=value in section over the old file (fd < 0 when the
// file does not exist yet). False on a read error.
bool PlanWrite(int fd, uint64_t fileSize, std::string_view section, std::string_view key,
               std::string_view value, Splice& splice) {
    std::string eol = "\n";
    bool eolKnown = false;
    bool sectionFound = false;
    uint64_t sectionEnd = 0;    // end of the section's last non-blank line
    std::string sectionEndTerm; // what that line lacks of a line end
    std::string lastLineTerm;   // what the file's last line lacks of a line end
    if (fd >= 0) {
        LineReader reader(fd);
        FileLine line;
        while (reader.Next(line)) {
            if (!eolKnown && line.Eol > 0) {
                eol = line.Eol == 2 ? "\r\n" : "\n";
                eolKnown = true;
            }
            lastLineTerm = Terminator(line, eol);
            const ParsedLine p = Parse(line);
            if (p.Kind == LineKind::Section) {
                if (sectionFound)
                    break; // the first section of that name has ended
                if (SameName(p.Name, section)) {
                    sectionFound = true;
                    sectionEnd = line.End();
                    sectionEndTerm = Terminator(line, eol);
                }
                continue;
            }
            if (!sectionFound || p.Kind == LineKind::Blank)
                continue;
            if (p.Kind == LineKind::Key && SameName(p.Name, key)) {
                splice.At = line.Offset + p.KeepLength;
                splice.Remove = line.Length - p.KeepLength;
                if (line.Eol == 0 && line.Last == '\r' && splice.Remove > 0)
                    --splice.Remove; // keep the first half of a cut-off CR LF
                splice.Insert = (p.HasEquals ? "" : "=") + std::string(value);
                return true;
            }
            sectionEnd = line.End();
            sectionEndTerm = Terminator(line, eol);
        }
        if (reader.Failed())
            return false;
    }
    const std::string keyLine = std::string(key) + "=" + std::string(value) + eol;
    if (sectionFound) {
        splice.At = sectionEnd;
        splice.Insert = sectionEndTerm + keyLine;
    } else {
        splice.At = fileSize;
        splice.Insert = lastLineTerm + ("[" + std::string(section) + "]") + eol + keyLine;
    }
    return true;
}

// Temporary files are named after the file they replace:
// ".numerka.ini.tmp-Ab3xYz".
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kTempSuffix = 6;
// A temporary this old was left by a write that never finished (a write takes
// well under a second), and the next write removes it.
constexpr auto kStaleAge = std::chrono::hours(1);

std::string TemporaryStem(const std::string& name) {
    return "." + name.substr(0, 200) + ".tmp-";
}

// A new file in `folder`, created exclusively and private to its owner
// (0600), so that no byte copied into it can be read by others before it is
// given its final group and mode.
int CreateTemporary(const fs::path& folder, const std::string& name, fs::path& created) {
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<uint64_t>(::getpid())};
    const std::string stem = TemporaryStem(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem;
        for (int i = 0; i < kTempSuffix; ++i)
            candidate += kTempLetters[generator() % (sizeof kTempLetters - 1)];
        const fs::path p = folder / candidate;
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            created = p;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// The process's umask, read without changing it: "Umask:\t0022" in
// /proc/self/status; where that line is missing, set and put back at once.
mode_t CurrentUmask() {
    FileHandle status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    std::string text(4096, '\0');
    ssize_t n = status.Valid() ? ::read(status.Get(), text.data(), text.size() - 1) : -1;
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        const size_t at = text.find("\nUmask:\t");
        if (at != std::string::npos)
            return static_cast<mode_t>(std::strtoul(text.c_str() + at + 8, nullptr, 8) & 0777);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Gives the temporary the group (and, where allowed, the owner) of the old
// file, then its mode; for a new file the mode a new file gets, 0666 less the
// umask. The group comes first: the old mode's group bits are meant for the
// old group, and changing the owner clears set-user-ID and set-group-ID bits.
bool GiveFinalMode(int temp, const struct stat* old) {
    if (!old)
        return ::fchmod(temp, 0666 & ~CurrentUmask()) == 0;
    if (::fchown(temp, old->st_uid, old->st_gid) != 0 &&
        ::fchown(temp, static_cast<uid_t>(-1), old->st_gid) != 0) {
        // The user is not in the old file's group either: the file becomes theirs.
    }
    return ::fchmod(temp, old->st_mode & 07777) == 0;
}

// Removes temporaries of `name` that writes killed long ago left in `folder`.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
    const std::string stem = TemporaryStem(name);
    const auto now = std::chrono::system_clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.size() != stem.size() + kTempSuffix || entry.compare(0, stem.size(), stem) != 0 ||
            entry.find_first_not_of(kTempLetters, stem.size()) != std::string::npos)
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - std::chrono::system_clock::from_time_t(st.st_mtime) > kStaleAge)
            ::unlink(it->path().c_str());
    }
}

bool ValidNames(std::string_view section, std::string_view key, std::string_view value) {
    auto hasAny = [](std::string_view s, std::string_view chars) {
        return s.find_first_of(chars) != std::string_view::npos;
    };
    const std::string_view lineBreaks("\r\n\0", 3);
    return !section.empty() && !key.empty() && !hasAny(section, lineBreaks) &&
           !hasAny(section, "]") && !hasAny(key, lineBreaks) && !hasAny(key, "=") &&
           key.front() != '[' && key.front() != ';' && !hasAny(value, lineBreaks);
}

} // namespace

std::string GetProfileString(const fs::path& file, std::string_view section, std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty())
        return {};
    FileHandle fd(OpenForRead(file));
    if (!fd.Valid())
        return {};
    LineReader reader(fd.Get());
    FileLine line;
    bool inSection = false;
    while (reader.Next(line)) {
        const ParsedLine p = Parse(line);
        if (p.Kind == LineKind::Section) {
            if (inSection)
                return {}; // the first section of that name has ended
            inSection = SameName(p.Name, section);
        } else if (inSection && p.Kind == LineKind::Key && SameName(p.Name, key)) {
            return std::string(p.Value);
        }
    }
    return {};
}

bool WriteProfileString(const fs::path& file, std::string_view section, std::string_view key,
                        std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (!ValidNames(section, key, value))
        return false;

    Resolved resolved;
    if (!ResolveLinks(file, resolved) || !resolved.Path.has_filename())
        return false;
    const fs::path& target = resolved.Path;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The folder must exist; it is opened to flush the rename, which a folder
    // that may be written but not listed does not allow (then it is not flushed).
    FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat folderStat {};
    if (!dir.Valid() && (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)))
        return false;
    FolderLock lock(dir.Get());

    // The old file, looked at again now that the lock is held: it must be a
    // regular file that may be written. The mode bits decide as a read-only
    // attribute would, even for root, who may write anything.
    struct stat st {};
    FileHandle old;
    if (::lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
            ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
        old.Reset(OpenRegular(target, st));
        if (!old.Valid())
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    Splice splice;
    if (!PlanWrite(old.Get(), old.Valid() ? static_cast<uint64_t>(st.st_size) : 0, section, key,
                   value, splice))
        return false;

    fs::path tempPath;
    FileHandle temp(CreateTemporary(folder, target.filename().string(), tempPath));
    if (!temp.Valid())
        return false;
    std::vector<char> buffer(kBufferSize);
    bool ok = GiveFinalMode(temp.Get(), old.Valid() ? &st : nullptr);
    if (old.Valid()) {
        ok = ok && CopyRange(old.Get(), temp.Get(), 0, splice.At, buffer) &&
             WriteAll(temp.Get(), splice.Insert.data(), splice.Insert.size()) &&
             CopyRange(old.Get(), temp.Get(), splice.At + splice.Remove, UINT64_MAX, buffer);
    } else {
        ok = ok && WriteAll(temp.Get(), splice.Insert.data(), splice.Insert.size());
    }
    ok = ok && ::fsync(temp.Get()) == 0;
    ok = temp.Close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    lock.Release();
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    if (dir.Valid())
        ::fsync(dir.Get()); // the rename itself; some file systems cannot, and that is harmless
    RemoveStaleTemporaries(folder, target.filename().string());
    return true;
}
