// The settings file's access: the walk to it, the lock, the temporary, the
// replacement.
//
// Whom this defends against: other local users of a shared machine. The
// settings file lies beside the program, and the program may be run from a
// shared folder, or reach its file through links and folders that pass one.
// Another user may own folders on the way, plant links, FIFOs and files in a
// sticky, world-writable folder such as /tmp, swap them while we look, and
// hold a lock on any file or folder they can open. None of that may make a
// read or a write reach a file the user did not mean (a link planted anywhere
// on the path), open anything but a regular file (opening a FIFO releases the
// program waiting on its other end), take values from another user's file,
// cut off or lose the user's settings, or make a write wait.
// Root and the user's own processes are trusted; so is whoever owns a folder
// on the way, or may write in one that has no sticky bit, since they could
// replace the settings file anyway.
//
// How:
// - The path is walked one component at a time from a held folder descriptor
//   (openat with O_PATH | O_NOFOLLOW), so that every link, a folder as well as
//   the file, is judged where it lies by the kernel's protected-links rule
//   before it is followed, its target read from the very link judged, and no
//   path text is looked up twice. Links are counted as the kernel counts them.
// - The file is judged by fstat on its O_PATH descriptor and opened only as
//   that same inode, reopened through /proc/self/fd, so that an entry swapped
//   for a FIFO after the look is never opened. (Without /proc, it is opened by
//   name relative to the held folder with O_NOFOLLOW | O_NONBLOCK and checked
//   to be the inode looked at; a swap in that moment may then open a FIFO's
//   reading end, though its bytes are never taken.)
// - Another user's regular file in a sticky, world-writable folder reads as
//   absent and is never replaced, as the kernel's protected_regular rule has
//   it.
// - The temporary is created, filled and renamed over the file relative to the
//   held folder. Writers of the same user serialise on a lock file in the
//   user's private runtime folder, which no one else can open; nothing in the
//   settings file's folder is locked, so no one else can make a write wait.
// - Each writer holds a lock on its own temporary for as long as it lives, so
//   the temporaries of killed writers, the ones whose lock can be taken, are
//   removed by the next write; only the user's own regular files of the exact
//   name pattern are touched.

#include "settings/ProfileFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// How long a write waits for another write's lock before it goes on without
// it, and how often it looks again meanwhile.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockRetry = std::chrono::milliseconds(1);

// Temporary files are named after the file they replace:
// ".numerka.ini.tmp-Ab3xYz".
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempLetterCount = sizeof kTempLetters - 1; // without the closing NUL
constexpr size_t kTempSuffix = 6;
constexpr size_t kTempNameKeep = 200; // of the file's name, so that the temporary's fits

// A file descriptor closed when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : FFd(fd) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.FFd, -1));
        return *this;
    }
    void Reset(int fd) {
        Close();
        FFd = fd;
    }
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }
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

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool StatOf(int fd, struct stat& st) {
    return ::fstatat(fd, "", &st, AT_EMPTY_PATH) == 0;
}

bool IsSharedSticky(const struct stat& folder) {
    return (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// The kernel's protected-links rule, applied whatever fs.protected_symlinks
// says: a link inside a sticky, world-writable folder such as /tmp is followed
// only when it belongs to the user or to the folder's owner. Anyone may plant
// a link there ("/tmp/numerka.ini -> /home/user/.bashrc"); root is bound too.
bool MayFollow(const struct stat& folder, const struct stat& link) {
    return link.st_uid == ::geteuid() || !IsSharedSticky(folder) || link.st_uid == folder.st_uid;
}

// The kernel's protected_regular rule: another user's regular file in a
// sticky, world-writable folder is not the user's settings file.
bool IsForeignInSharedFolder(const struct stat& folder, const struct stat& file) {
    return IsSharedSticky(folder) && file.st_uid != ::geteuid() && file.st_uid != folder.st_uid;
}

// What a path leads to: the folder that holds its last component, held open
// (O_PATH), that component's name, and what is there, held open (O_PATH,
// never followed) and looked at; Node is not valid when nothing is there.
struct TEntry {
    FileHandle Folder;
    struct stat FolderStat {};
    std::string Name;
    FileHandle Node;
    struct stat Stat {};
};

// Puts the components of `text` in front of `pending`, in order. Empty ones
// ("a//b") are dropped; a trailing "/" becomes a last "." so that the path
// must end in a folder, which no file is.
void PushComponents(std::string_view text, std::deque<std::string>& pending) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < text.size()) {
        const size_t slash = std::min(text.find('/', at), text.size());
        if (slash > at)
            parts.emplace_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    if (!parts.empty() && text.back() == '/')
        parts.emplace_back(".");
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

int OpenRoot() {
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Reads the target of the link held by `link`. False, with errno, when it
// cannot be read, is empty, or does not fit the buffer.
bool ReadLink(int link, std::string& target) {
    target.assign(kProfileLinkBuffer, '\0');
    const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
    if (n < 0)
        return false;
    if (n == 0) {
        errno = ENOENT;
        return false;
    }
    if (static_cast<size_t>(n) >= target.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.resize(static_cast<size_t>(n));
    return true;
}

// Walks `file` one component at a time from "/" or the current folder,
// following each symbolic link on the way only where MayFollow allows, and
// gives what the last component names. False, with errno, when a component
// is missing, a link is refused (EACCES) or there are more than
// kProfileMaxLinks of them (ELOOP), or the path ends in a folder (EISDIR).
bool Walk(const fs::path& file, TEntry& entry) {
    const std::string& text = file.native();
    if (text.empty()) {
        errno = ENOENT;
        return false;
    }
    FileHandle folder(text.front() == '/' ? OpenRoot()
                                          : ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        return false;
    std::deque<std::string> pending;
    PushComponents(text, pending);
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (last && (name == "." || name == ".."))
            break; // a folder: no file
        if (!last) {
            // A folder on the way, opened as one (which also mounts it, where
            // it is mounted on demand); a link or anything else is looked at below.
            FileHandle next(::openat(folder.Get(), name.c_str(),
                                     O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.Valid()) {
                folder = std::move(next);
                continue;
            }
            if (errno != ENOTDIR)
                return false;
        }
        FileHandle node(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!node.Valid()) {
            if (!last || errno != ENOENT)
                return false;
        } else if (!StatOf(node.Get(), st)) {
            return false;
        }
        if (node.Valid() && S_ISLNK(st.st_mode)) {
            struct stat folderStat {};
            if (!StatOf(folder.Get(), folderStat))
                return false;
            if (++links > kProfileMaxLinks) {
                errno = ELOOP;
                return false;
            }
            if (!MayFollow(folderStat, st)) {
                errno = EACCES;
                return false;
            }
            std::string target;
            if (!ReadLink(node.Get(), target))
                return false;
            if (target.front() == '/') {
                folder.Reset(OpenRoot());
                if (!folder.Valid())
                    return false;
            }
            PushComponents(target, pending);
            continue;
        }
        if (!last) {
            errno = ENOTDIR; // a file on the way, or a link that was replaced meanwhile
            return false;
        }
        if (!StatOf(folder.Get(), entry.FolderStat))
            return false;
        entry.Folder = std::move(folder);
        entry.Name = name;
        entry.Node = std::move(node);
        entry.Stat = st;
        return true;
    }
    errno = EISDIR;
    return false;
}

// Opens the regular file that `node` (an O_PATH descriptor of the entry
// `name` in `folder`) holds, with `flags`, and only when it is still the inode
// `expected` describes; `opened` then describes it as opened. -1 otherwise,
// errno EAGAIN when the entry was given another file.
int OpenHeld(int node, int folder, const std::string& name, const struct stat& expected, int flags,
             struct stat& opened) {
    if (!S_ISREG(expected.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    flags |= O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const std::string held = "/proc/self/fd/" + std::to_string(node);
    int fd = ::open(held.c_str(), flags);
    if (fd < 0 && errno == ENOENT) // no /proc: the name, never followed
        fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameInode(opened, expected)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

// Whether the user may write the entry `node` holds, by the effective ids.
bool MayWrite(int node, int folder, const std::string& name) {
    if (::faccessat(node, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A kernel without AT_EMPTY_PATH here: the name, never followed.
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

std::mutex LockFolderMutex;
fs::path LockFolder;

// An exclusive lock on the lock file of one settings file in the user's
// private runtime folder, held by one write from looking at the old file to
// renaming the new one over it, so that two writers at once (two copies
// closing together) each start from the other's result and no key is lost.
// The settings file's folder is not locked: a lock there could be held by
// anyone who may open the folder. Waits at most kLockWait, then lets the
// write go on without the lock, so a close never hangs; without a private
// folder the write goes on at once. The lock file exists only while a write
// holds it: the holder removes it before it lets go, so a writer that was
// waiting on it takes the lock only on the file that is still there.
class TSettingsLock {
public:
    TSettingsLock(const struct stat& folder, const std::string& name) {
        const fs::path lockFolder = ProfileLockFolder();
        if (lockFolder.empty())
            return;
        FileHandle dir(::open(lockFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat dirStat {};
        if (!dir.Valid() || ::fstat(dir.Get(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode) ||
            dirStat.st_uid != ::geteuid() || (dirStat.st_mode & 077) != 0)
            return;
        const std::string lockName = ProfileLockName(static_cast<uint64_t>(folder.st_dev),
                                                     static_cast<uint64_t>(folder.st_ino), name);
        const auto end = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            FileHandle file(
                ::openat(dir.Get(), lockName.c_str(),
                         O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
            struct stat fileStat {};
            if (!file.Valid() || ::fstat(file.Get(), &fileStat) != 0 ||
                !S_ISREG(fileStat.st_mode) || fileStat.st_uid != ::geteuid())
                return;
            while (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
                if ((errno != EWOULDBLOCK && errno != EINTR) ||
                    std::chrono::steady_clock::now() >= end)
                    return;
                std::this_thread::sleep_for(kLockRetry);
            }
            struct stat now {};
            if (::fstatat(dir.Get(), lockName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                SameInode(now, fileStat)) {
                FDir = std::move(dir);
                FFile = std::move(file);
                FName = lockName;
                return;
            }
            // Removed by the holder before us as it let go: take the new one.
            if (std::chrono::steady_clock::now() >= end)
                return;
        }
    }
    ~TSettingsLock() {
        if (FFile.Valid())
            ::unlinkat(FDir.Get(), FName.c_str(), 0); // then closing lets go
    }
    TSettingsLock(const TSettingsLock&) = delete;
    TSettingsLock& operator=(const TSettingsLock&) = delete;

private:
    FileHandle FDir;
    FileHandle FFile;
    std::string FName;
};

// A temporary beside the file: created exclusively, private to its owner
// (0600) so that no byte copied into it can be read by others before it has
// its final group and mode, and locked while this write lives. Lock holds the
// lock on its own descriptor, so that File may be closed (to learn of a
// failed write) before the rename without giving the lock up.
struct TTemporary {
    FileHandle File;
    FileHandle Lock;
    std::string Name;
};

uint64_t RandomNumber() {
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof r))
        return r;
    static std::atomic<uint64_t> counter{0};
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
}

bool CreateTemporary(int folder, const std::string& name, TTemporary& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = ProfileTemporaryName(name, RandomNumber());
        FileHandle fd(::openat(folder, candidate.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.Valid()) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A write cleaning up may have taken this file for a dead writer's
        // between its creation and the lock: it removes it (or has), so this
        // write takes another.
        struct stat st {};
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.Get(), &st) != 0 ||
            st.st_nlink == 0)
            continue;
        FileHandle lock(::dup(fd.Get()));
        if (!lock.Valid()) {
            ::unlinkat(folder, candidate.c_str(), 0);
            return false;
        }
        temp.File = std::move(fd);
        temp.Lock = std::move(lock);
        temp.Name = candidate;
        return true;
    }
    return false;
}

// Removes the temporaries of `name` in `folder` that killed writers left: the
// user's own regular files of the exact pattern whose lock can be taken (a
// live writer holds its own). Another user's file, a link or a FIFO of that
// name stays and is not opened.
void RemoveDeadTemporaries(int folder, const std::string& name) {
    std::vector<std::string> candidates;
    {
        const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listing < 0)
            return; // a folder that may be written but not listed
        DIR* dir = ::fdopendir(listing);
        if (!dir) {
            ::close(listing);
            return;
        }
        while (const dirent* e = ::readdir(dir))
            if (IsProfileTemporaryName(e->d_name, name))
                candidates.emplace_back(e->d_name);
        ::closedir(dir);
    }
    for (const std::string& candidate : candidates) {
        FileHandle node(::openat(folder, candidate.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!node.Valid() || !StatOf(node.Get(), st) || st.st_uid != ::geteuid())
            continue;
        struct stat opened {};
        FileHandle file(OpenHeld(node.Get(), folder, candidate, st, O_RDONLY, opened));
        if (!file.Valid() && errno == EACCES)
            file.Reset(OpenHeld(node.Get(), folder, candidate, st, O_WRONLY, opened));
        if (!file.Valid() || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat now {};
        if (::fstatat(folder, candidate.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameInode(now, opened))
            ::unlinkat(folder, candidate.c_str(), 0);
    }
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

// Fills the temporary: the old file up to the edit, the edit, the rest.
bool Fill(int temp, int old, const TIniEdit& edit) {
    if (old < 0)
        return WriteAll(temp, edit.Insert.data(), edit.Insert.size());
    std::vector<char> buffer(kBufferSize);
    return CopyRange(old, temp, 0, edit.At, buffer) &&
           WriteAll(temp, edit.Insert.data(), edit.Insert.size()) &&
           CopyRange(old, temp, edit.At + edit.Remove, UINT64_MAX, buffer);
}

} // namespace

void SetProfileLockFolder(fs::path folder) {
    const std::lock_guard<std::mutex> guard(LockFolderMutex);
    LockFolder = std::move(folder);
}

fs::path ProfileLockFolder() {
    const std::lock_guard<std::mutex> guard(LockFolderMutex);
    return LockFolder;
}

std::string ProfileTemporaryName(std::string_view fileName, uint64_t random) {
    std::string name = "." + std::string(fileName.substr(0, kTempNameKeep)) + ".tmp-";
    for (size_t i = 0; i < kTempSuffix; ++i) {
        name += kTempLetters[random % kTempLetterCount];
        random /= kTempLetterCount;
    }
    return name;
}

bool IsProfileTemporaryName(std::string_view entry, std::string_view fileName) {
    const std::string stem = "." + std::string(fileName.substr(0, kTempNameKeep)) + ".tmp-";
    if (entry.size() != stem.size() + kTempSuffix || entry.substr(0, stem.size()) != stem)
        return false;
    const std::string_view letters(kTempLetters, kTempLetterCount);
    return entry.find_first_not_of(letters, stem.size()) == std::string_view::npos;
}

std::string ProfileLockName(uint64_t device, uint64_t inode, std::string_view fileName) {
    uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    for (const char c : fileName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char name[80];
    std::snprintf(name, sizeof name, "settings-%llx-%llx-%016llx.lock",
                  static_cast<unsigned long long>(device), static_cast<unsigned long long>(inode),
                  static_cast<unsigned long long>(hash));
    return name;
}

int OpenProfileForRead(const fs::path& file) {
    // Only without /proc can the entry change between the look and the open;
    // it is then looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        TEntry entry;
        if (!Walk(file, entry) || !entry.Node.Valid() ||
            IsForeignInSharedFolder(entry.FolderStat, entry.Stat))
            return -1;
        struct stat opened {};
        const int fd = OpenHeld(entry.Node.Get(), entry.Folder.Get(), entry.Name, entry.Stat,
                                O_RDONLY, opened);
        if (fd >= 0 || errno != EAGAIN)
            return fd;
    }
    return -1;
}

bool ReplaceProfile(const fs::path& file, const TProfilePlan& plan) {
    TEntry entry;
    if (!Walk(file, entry))
        return false;
    const int folder = entry.Folder.Get();
    const std::string& name = entry.Name;
    TSettingsLock lock(entry.FolderStat, name);

    // The entry again, now that the lock is held (the last writer may have
    // renamed a new file into place), relative to the held folder and never
    // followed. The mode bits decide as a read-only attribute would, even for
    // root, who may write anything.
    FileHandle node(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    FileHandle old;
    if (node.Valid()) {
        if (!StatOf(node.Get(), st) || IsForeignInSharedFolder(entry.FolderStat, st) ||
            (st.st_mode & 0222) == 0 || !MayWrite(node.Get(), folder, name))
            return false;
        struct stat opened {};
        old.Reset(OpenHeld(node.Get(), folder, name, st, O_RDONLY, opened));
        if (!old.Valid())
            return false;
        st = opened;
    } else if (errno != ENOENT) {
        return false;
    }

    RemoveDeadTemporaries(folder, name);

    TIniEdit edit;
    if (!plan(old.Get(), old.Valid() ? static_cast<uint64_t>(st.st_size) : 0, edit))
        return false;

    TTemporary temp;
    if (!CreateTemporary(folder, name, temp))
        return false;
    bool ok = GiveFinalMode(temp.File.Get(), old.Valid() ? &st : nullptr) &&
              Fill(temp.File.Get(), old.Get(), edit) && ::fsync(temp.File.Get()) == 0;
    ok = temp.File.Close() && ok;
    ok = ok && ::renameat(folder, temp.Name.c_str(), folder, name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folder, temp.Name.c_str(), 0); // while its lock is still held
        return false;
    }
    // The rename itself; some file systems cannot, and that is harmless.
    const FileHandle flush(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (flush.Valid())
        ::fsync(flush.Get());
    return true;
}
