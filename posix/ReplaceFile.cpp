#include "posix/ReplaceFile.h"

#include "posix/LockFile.h"
#include "posix/PathWalk.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process's umask, read without changing it: "Umask:\t0022" in
// /proc/self/status; where that line is missing, set and put back at once.
mode_t CurrentUmask() {
    TDescriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    std::string text(4096, '\0');
    ssize_t n = status.Valid() ? ::read(status.Get(), text.data(), text.size() - 1) : -1;
    if (n > 0) {
        text.resize(static_cast<size_t>(n));
        constexpr std::string_view kUmaskLine = "\nUmask:\t";
        const size_t at = text.find(kUmaskLine);
        if (at != std::string::npos)
            return static_cast<mode_t>(
                std::strtoul(text.c_str() + at + kUmaskLine.size(), nullptr, 8) & 0777);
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

// Whether the user may write the entry `node` holds, by the effective ids.
bool MayWriteByMode(int node, int folder, const std::string& name) {
    if (::faccessat(node, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A kernel without AT_EMPTY_PATH here: the name, never followed.
    return ::faccessat(folder, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

// The writers' lock of the file `name` in the folder described by `folder`,
// taken in turns.Folder when there is one. Waits at most kWriterLockWaitMs,
// then lets the write go on without it.
std::unique_ptr<TLockFile> TakeWriterLock(const TWriterTurns& turns, const struct stat& folder,
                                          const std::string& name) {
    if (!turns.Folder || !turns.Folder->Valid())
        return nullptr;
    auto lock = std::make_unique<TLockFile>(
        *turns.Folder, WriterLockName(turns.Prefix, static_cast<uint64_t>(folder.st_dev),
                                      static_cast<uint64_t>(folder.st_ino), name));
    lock->Lock(std::chrono::milliseconds(kWriterLockWaitMs));
    return lock;
}

} // namespace

std::string WriterLockName(std::string_view prefix, uint64_t device, uint64_t inode,
                           std::string_view fileName) {
    uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    for (const char c : fileName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char name[80];
    std::snprintf(name, sizeof name, "-%llx-%llx-%016llx.lock",
                  static_cast<unsigned long long>(device), static_cast<unsigned long long>(inode),
                  static_cast<unsigned long long>(hash));
    return std::string(prefix) + name;
}

bool ReplaceFile(const fs::path& file, uid_t user, const TWriterTurns& turns, uint64_t maxSize,
                 const TFill& fill, TCleanupWork* cleanup) {
    TWalkedEntry entry;
    if (!Walk(file, WalkRulesFor(user), entry))
        return false;
    const THeldFolder& folder = entry.Folder;
    const std::string& name = entry.Name;
    const std::unique_ptr<TLockFile> lock = TakeWriterLock(turns, folder.Stat(), name);

    // The entry again, now that the lock is held (the last writer may have
    // renamed a new file into place), relative to the held folder and never
    // followed.
    const TAtName at = folder.MayAt(TUse::Write, name);
    struct stat st {};
    TDescriptor old;
    switch (at.Verdict) {
    case TVerdict::Refused:
        return false;
    case TVerdict::Free:
        if (!folder.MayMake())
            return false;
        break;
    case TVerdict::Allowed: {
        if (!MayWriteByMode(at.Node.Get(), folder.Get(), name) ||
            static_cast<uint64_t>(at.Stat.st_size) > maxSize)
            return false;
        old.Reset(OpenHeld(at.Node.Get(), folder.Get(), name, at.Stat, O_RDONLY, st));
        if (!old.Valid() || static_cast<uint64_t>(st.st_size) > maxSize)
            return false;
        break;
    }
    }

    const TCleanupWork work = RemoveDeadTemporaries(folder, name);
    if (cleanup)
        *cleanup = work;

    TTemporary temp;
    if (!CreateTemporary(folder, name, temp))
        return false;
    struct stat written {};
    bool ok =
        GiveFinalMode(temp.File.Get(), old.Valid() ? &st : nullptr) &&
        fill(old.Get(), old.Valid() ? static_cast<uint64_t>(st.st_size) : 0, temp.File.Get()) &&
        ::fstat(temp.File.Get(), &written) == 0 &&
        static_cast<uint64_t>(written.st_size) <= maxSize && ::fsync(temp.File.Get()) == 0;
    ok = temp.File.Close() && ok;
    ok = ok && ::renameat(folder.Get(), temp.Name.c_str(), folder.Get(), name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folder.Get(), temp.Name.c_str(), 0); // while its lock is still held
        return false;
    }
    // The rename itself; some file systems cannot, and that is harmless.
    const TDescriptor flush(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (flush.Valid())
        ::fsync(flush.Get());
    return true;
}
