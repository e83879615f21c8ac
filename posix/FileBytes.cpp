/*
 * Loops around write, pread and read that repeat a call interrupted by a signal. Both copies read
 * at explicit offsets, so the source's file position stays put, and hand each chunk to WriteAll,
 * which writes at the target's current position. After a failure the target may keep part of the
 * data.
 */
#include "posix/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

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

bool CopyRange(int from, int to, uint64_t begin, uint64_t end, std::vector<char>& buffer) {
    uint64_t at = begin;
    while (at < end) {
        // The last chunk is cut to fit: with 10 bytes to copy and a buffer of 8, it asks for 8,
        // then 2.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - at));
        const ssize_t r = ::pread(from, buffer.data(), want, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(r)))
            return false;
        at += static_cast<uint64_t>(r);
    }
    return true;
}

bool CopyRest(int from, int to, uint64_t begin, uint64_t limit, std::vector<char>& buffer) {
    uint64_t at = begin;
    for (;;) {
        // The buffer must not be empty, or the zero-byte read would pass for the end of the file.
        const ssize_t r = ::pread(from, buffer.data(), buffer.size(), static_cast<off_t>(at));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            return true;
        // Checked before writing: with limit 10 and 8 bytes copied, a read of 3 fails and none of
        // those 3 are written.
        if (at + static_cast<uint64_t>(r) > limit)
            return false;
        if (!WriteAll(to, buffer.data(), static_cast<size_t>(r)))
            return false;
        at += static_cast<uint64_t>(r);
    }
}

long ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t r = ::read(fd, buffer, size);
        if (r < 0 && errno == EINTR)
            continue;
        return static_cast<long>(r);
    }
}
