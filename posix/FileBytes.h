#pragma once
// Moving bytes between descriptors that are already open: whole writes, and
// copies of a range of one file into another. Nothing here opens a path.
//
// Threat model: a file that another program of the user's makes larger
// while it is copied. A copy never reads past the end it was given, so the
// work stays as bounded as the caller's limit.
// Qt-free.

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes all of data; false on an error (a full disk) or a write that
// takes nothing.
bool WriteAll(int fd, const char* data, size_t size);

// Copies the bytes of `from` from offset `begin` up to `end`, through
// `buffer`. False on a read or write error, or when the file ends before
// `end`.
bool CopyRange(int from, int to, uint64_t begin, uint64_t end, std::vector<char>& buffer);

// Copies the bytes of `from` from offset `begin` to its end, which must lie
// at or before `limit`: false on a read or write error, or as soon as a byte
// past `limit` is found (the file grew beyond it), having read at most one
// buffer more than `limit`.
bool CopyRest(int from, int to, uint64_t begin, uint64_t limit, std::vector<char>& buffer);

// read() that goes on after a signal: the bytes read, 0 at the end, -1 on an
// error.
long ReadSome(int fd, char* buffer, size_t size);
