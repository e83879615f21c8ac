/*
 * Thin wrappers over close, fcntl and fstatat that report failure through their results.
 */
#include "posix/Descriptor.h"

#include <fcntl.h>
#include <unistd.h>

bool TDescriptor::Close() {
    if (FFd < 0)
        return true;
    // Forgotten even when close() fails: the number may already be reused.
    const int r = ::close(std::exchange(FFd, -1));
    return r == 0;
}

TDescriptor Duplicate(int fd) {
    return TDescriptor(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

bool StatOf(int fd, struct stat& st) {
    return ::fstatat(fd, "", &st, AT_EMPTY_PATH) == 0;
}
