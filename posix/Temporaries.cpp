#include "posix/Temporaries.h"

#include "posix/PathWalk.h"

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

// Temporary files are named after the file they replace, with a marker and
// a random number: ".app.ini.tmp-numerka-00c0ffee12345678".
constexpr char kTempMarker[] = ".tmp-numerka-";
constexpr size_t kTempDigits = 16; // hexadecimal, lowercase: 64 random bits
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kTempNameKeep = 200; // of the file's name, so that the temporary's fits
// Names tried before a create gives up: a clash of 64 random bits is never
// met twice by chance, so only a folder that refuses every create gets there.
constexpr int kCreateAttempts = 100;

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

std::string TemporaryStem(std::string_view fileName) {
    return "." + std::string(fileName.substr(0, kTempNameKeep)) + kTempMarker;
}

// A temporary that a killed writer may have left: its name, and the entry as
// the one look at it found it.
struct TCandidate {
    std::string Name;
    TAtName At;
};

// Up to kCleanupCandidates entries of the pattern that the rule lets the
// program remove, among the first kCleanupEntries entries of the folder.
// Every entry of the pattern costs one look; only the user's own count.
std::vector<TCandidate> Candidates(const THeldFolder& folder, const std::string& fileName,
                                   TCleanupWork& work) {
    std::vector<TCandidate> candidates;
    const int listing = ::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        if (!IsTemporaryName(e->d_name, fileName))
            continue;
        ++work.Looked;
        TAtName at = folder.MayAt(TUse::Remove, e->d_name);
        if (at.Verdict == TVerdict::Allowed && S_ISREG(at.Stat.st_mode))
            candidates.push_back({e->d_name, std::move(at)});
    }
    ::closedir(dir);
    return candidates;
}

} // namespace

std::string TemporaryName(std::string_view fileName, uint64_t number) {
    std::string name = TemporaryStem(fileName);
    for (size_t i = 0; i < kTempDigits; ++i)
        name += kHexDigits[(number >> (4 * (kTempDigits - 1 - i))) & 0xf];
    return name;
}

bool IsTemporaryName(std::string_view entry, std::string_view fileName) {
    const std::string stem = TemporaryStem(fileName);
    if (entry.size() != stem.size() + kTempDigits || entry.substr(0, stem.size()) != stem)
        return false;
    return entry.find_first_not_of(kHexDigits, stem.size()) == std::string_view::npos;
}

bool CreateTemporary(const THeldFolder& folder, const std::string& fileName,
                     TTemporary& temporary) {
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string candidate = TemporaryName(fileName, RandomNumber());
        TDescriptor fd(::openat(folder.Get(), candidate.c_str(),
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
        TDescriptor lock = Duplicate(fd.Get());
        if (!lock.Valid()) {
            ::unlinkat(folder.Get(), candidate.c_str(), 0);
            return false;
        }
        temporary.File = std::move(fd);
        temporary.Lock = std::move(lock);
        temporary.Name = candidate;
        return true;
    }
    return false;
}

TCleanupWork RemoveDeadTemporaries(const THeldFolder& folder, const std::string& fileName) {
    TCleanupWork work;
    for (const TCandidate& candidate : Candidates(folder, fileName, work)) {
        ++work.CandidatesExamined;
        const TAtName& at = candidate.At;
        struct stat opened {};
        TDescriptor file(
            OpenHeld(at.Node.Get(), folder.Get(), candidate.Name, at.Stat, O_RDONLY, opened));
        if (!file.Valid() && errno == EACCES)
            file.Reset(
                OpenHeld(at.Node.Get(), folder.Get(), candidate.Name, at.Stat, O_WRONLY, opened));
        if (!file.Valid() || ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (folder.RemoveIfStill(candidate.Name, opened))
            ++work.Removed;
    }
    return work;
}
