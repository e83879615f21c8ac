#pragma once
// A file descriptor that one object owns and closes, and the two questions
// every look at a file asks of one: what is it (fstat), and is it still the
// inode looked at before.
//
// Threat model: none of its own. Everything above it holds what it looked
// at by descriptor, so that another local user who renames, swaps or
// replaces an entry between a look and a use changes nothing: the use goes
// to the very inode that was looked at, or SameInode says that it is gone.
// Qt-free.

#include <sys/stat.h>
#include <utility>

class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : FFd(fd) {}
    ~TDescriptor() { Close(); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    TDescriptor(TDescriptor&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.FFd, -1));
        return *this;
    }

    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    int Release() { return std::exchange(FFd, -1); }
    void Reset(int fd = -1) {
        Close();
        FFd = fd;
    }
    // False when close() reports an error (a write that did not reach the disk).
    bool Close();

private:
    int FFd;
};

// A second descriptor of the same open file as fd (close-on-exec), owned by
// the result; invalid on failure or for an invalid fd.
TDescriptor Duplicate(int fd);

// What fstat says of the descriptor, also of an O_PATH one.
bool StatOf(int fd, struct stat& st);

// Both looks saw the same inode.
inline bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
