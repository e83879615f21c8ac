/*
 * Makes the locked temporaries that a safe replace writes into, and clears away those whose writer
 * is gone. The two sides meet in the name pattern and in a flock on the file: creation takes the
 * lock and hands it to the caller, cleanup tries the same lock and passes over a file where it
 * fails. Cleanup first gathers names within its limits, then judges them one by one, so a
 * candidate that fails does not stop the rest.
 */
#include "posix/Temporaries.h"

#include "posix/PathWalk.h"
#include "posix/TrustRule.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

// Temporary files are named after the file they replace:
// ".numerka.ini.tmp-Ab3xYz".
constexpr char kTempLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTempLetterCount = sizeof kTempLetters - 1; // without the closing NUL
constexpr size_t kTempSuffix = 6;
constexpr size_t kTempNameKeep = 200; // of the file's name, so that the temporary's fits

// The numbers need not be unique, since the exclusive create refuses a taken name. GRND_NONBLOCK
// makes the call fail rather than wait while the kernel's random pool is not ready; clock, process
// id and counter then stand in.
uint64_t RandomNumber() {
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof r))
        return r;
    static std::atomic<uint64_t> counter{0};
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
}

// Up to kCleanupCandidates names of the pattern among the first
// kCleanupEntries entries of the folder.
std::vector<std::string> Candidates(int folder, const std::string& fileName, TCleanupWork& work) {
    std::vector<std::string> candidates;
    // A fresh open gives the listing its own read position and a descriptor that closedir may
    // close, while the caller's `folder` stays open.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return candidates; // a folder that may be written but not listed
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return candidates;
    }
    while (work.EntriesRead < kCleanupEntries && candidates.size() < kCleanupCandidates) {
        const dirent* e = ::readdir(dir);
        if (!e)
            break;
        ++work.EntriesRead;
        if (IsTemporaryName(e->d_name, fileName))
            candidates.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return candidates;
}

} // namespace

std::string TemporaryName(std::string_view fileName, uint64_t number) {
    std::string name = "." + std::string(fileName.substr(0, kTempNameKeep)) + ".tmp-";
    // For 3844, which is 62 * 62, the digits from the lowest are 0, 0, 1, 0, 0, 0 and the letters
    // AABAAA; what lies beyond six digits is dropped.
    for (size_t i = 0; i < kTempSuffix; ++i) {
        name += kTempLetters[number % kTempLetterCount];
        number /= kTempLetterCount;
    }
    return name;
}

bool IsTemporaryName(std::string_view entry, std::string_view fileName) {
    // Files whose names share their first 200 bytes share this pattern too.
    const std::string stem = "." + std::string(fileName.substr(0, kTempNameKeep)) + ".tmp-";
    if (entry.size() != stem.size() + kTempSuffix || entry.substr(0, stem.size()) != stem)
        return false;
    const std::string_view letters(kTempLetters, kTempLetterCount);
    return entry.find_first_not_of(letters, stem.size()) == std::string_view::npos;
}

bool CreateTemporary(int folder, const std::string& fileName, TTemporary& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = TemporaryName(fileName, RandomNumber());
        TDescriptor fd(::openat(folder, candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.Valid()) {
            // A taken name gets a new number; another error, such as a folder without write
            // permission, ends the creation at once.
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
        // A flock lock belongs to the open file description, which duplicates share, so it lasts
        // until the last of them is closed.
        TDescriptor lock = Duplicate(fd.Get());
        if (!lock.Valid()) {
            ::unlinkat(folder, candidate.c_str(), 0);
            return false;
        }
        temporary.File = std::move(fd);
        temporary.Lock = std::move(lock);
        temporary.Name = candidate;
        return true;
    }
    return false;
}

TCleanupWork RemoveDeadTemporaries(int folder, const std::string& fileName) {
    TCleanupWork work;
    struct stat folderStat {};
    if (!StatOf(folder, folderStat))
        return work;
    const uid_t user = ::geteuid();
    for (const std::string& candidate : Candidates(folder, fileName, work)) {
        ++work.CandidatesExamined;
        TDescriptor node(::openat(folder, candidate.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!node.Valid() || !StatOf(node.Get(), st) ||
            !May(TUse::Remove, FactsOf(st), FactsOf(folderStat), user) || !S_ISREG(st.st_mode))
            continue;
        struct stat opened {};
        TDescriptor file(OpenHeld(node.Get(), folder, candidate, st, O_RDONLY, opened));
        // A file of mode 0200 refuses reading to its owner, and flock works on a descriptor opened
        // either way.
        if (!file.Valid() && errno == EACCES)
            file.Reset(OpenHeld(node.Get(), folder, candidate, st, O_WRONLY, opened));
        if (!file.Valid() || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat now {};
        // The name may have come to hold another file since the open, so it is looked up again
        // under the lock and compared with the locked inode.
        if (::fstatat(folder, candidate.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameInode(now, opened) && ::unlinkat(folder, candidate.c_str(), 0) == 0)
            ++work.Removed;
    }
    return work;
}
