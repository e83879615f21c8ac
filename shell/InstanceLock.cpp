#include "shell/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TInstanceLock::TInstanceLock(QByteArray path) : FPath(std::move(path)) {}

TInstanceLock::~TInstanceLock() {
    Unlock();
}

bool TInstanceLock::IsLockFile(const struct stat& info, uid_t user) {
    return S_ISREG(info.st_mode) && info.st_uid == user;
}

TInstanceLock::TResult TInstanceLock::TryLock() {
    if (FLocked)
        return TResult::Locked;
    if (FFd < 0) {
        // Whatever else is at the path is neither opened nor followed (opening
        // a FIFO would release a writer waiting on it); the check after the
        // open covers a swap in between.
        struct stat atPath;
        if (::lstat(FPath.constData(), &atPath) == 0 ? !IsLockFile(atPath, ::geteuid())
                                                     : errno != ENOENT)
            return TResult::Unusable;
        // O_NONBLOCK: a FIFO swapped in meanwhile does not stop the start.
        FFd = ::open(FPath.constData(),
                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
        if (FFd < 0)
            return TResult::Unusable;
        struct stat info;
        if (::fstat(FFd, &info) != 0 || !IsLockFile(info, ::geteuid())) {
            Close();
            return TResult::Unusable;
        }
    }
    if (::flock(FFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK || errno == EINTR)
            return TResult::Held;
        Close();
        return TResult::Unusable;
    }
    // The previous holder removes the file before it lets go: the lock of a
    // file no longer at the path is worth nothing, since the next start
    // creates a new one. Start over with whatever is at the path now.
    struct stat locked, atPath;
    if (::fstat(FFd, &locked) != 0 || ::lstat(FPath.constData(), &atPath) != 0 ||
        !SameFile(locked, atPath)) {
        Close();
        return TResult::Held;
    }
    FLocked = true;
    return TResult::Locked;
}

void TInstanceLock::Unlock() {
    if (FLocked) {
        // Only while the file at the path is still the one locked here.
        struct stat locked, atPath;
        if (::fstat(FFd, &locked) == 0 && ::lstat(FPath.constData(), &atPath) == 0 &&
            SameFile(locked, atPath))
            ::unlink(FPath.constData());
    }
    Close();
}

void TInstanceLock::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FLocked = false;
}
