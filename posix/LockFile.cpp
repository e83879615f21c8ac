#include "posix/LockFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// How often Lock() looks again while another process holds the lock.
constexpr auto kRetry = std::chrono::milliseconds(1);

} // namespace

TLockFile::TLockFile(const THeldFolder& folder, std::string name)
    : FFolder(folder.Copy()), FName(std::move(name)) {}

TLockFile::~TLockFile() {
    Unlock();
}

TLockFile::TResult TLockFile::TryLock() {
    if (FLocked)
        return TResult::Locked;
    if (!FFolder.Valid())
        return TResult::Unusable;
    if (!FFile.Valid()) {
        // Whatever else is at the name is neither opened nor followed (opening
        // a FIFO would release a writer waiting on it); the check after the
        // open covers a swap in between.
        if (FFolder.MayAt(TUse::Lock, FName).Verdict == TVerdict::Refused)
            return TResult::Unusable;
        // O_NONBLOCK: a FIFO swapped in meanwhile does not stop the caller.
        FFile.Reset(::openat(FFolder.Get(), FName.c_str(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                             0600));
        struct stat opened {};
        if (!FFile.Valid() || !StatOf(FFile.Get(), opened) || !FFolder.May(TUse::Lock, opened)) {
            Close();
            return TResult::Unusable;
        }
    }
    if (::flock(FFile.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || errno == EINTR)
            return TResult::Held;
        Close();
        return TResult::Unusable;
    }
    // The previous holder removes the file before it lets go: the lock of a
    // file no longer at the name is worth nothing, since the next one creates
    // a new file. Start over with whatever is at the name now.
    if (!FFolder.StillAt(FName, FFile.Get())) {
        Close();
        return TResult::Held;
    }
    FLocked = true;
    return TResult::Locked;
}

TLockFile::TResult TLockFile::Lock(std::chrono::milliseconds wait) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const TResult result = TryLock();
        if (result != TResult::Held || std::chrono::steady_clock::now() >= end)
            return result;
        std::this_thread::sleep_for(kRetry);
    }
}

void TLockFile::Unlock() {
    // Only while the file at the name is still the one locked here.
    struct stat locked {};
    if (FLocked && StatOf(FFile.Get(), locked))
        FFolder.RemoveIfStill(FName, locked);
    Close();
}

void TLockFile::Close() {
    FFile.Reset();
    FLocked = false;
}
