#pragma once
// Opening a file the program was given by path to read it.
//
// Threat model: other local users who plant links or files of theirs on the
// path or at its end, swap a file for a FIFO while the program looks, or
// leave a file so large (a sparse file of terabytes) that reading it would
// hold up the program, and with it every later start that waits for it. The
// path is walked by the rule (posix/PathWalk.h); the file is judged from
// fstat of it and of its folder (TUse::Read) and opened only as the very
// inode looked at, so nothing but a regular file is ever opened and a read
// has no side effect (a program waiting to write into a FIFO there stays
// waiting). A file larger than the caller's bound is not opened at all.
// Qt-free.

#include "posix/Descriptor.h"

#include <cstdint>
#include <filesystem>
#include <sys/types.h>

// The file `file` leads to, judged for `user`, opened for reading, and its size when it was
// opened; invalid when there is no regular file there, the walk or the rule
// refuses it, or it holds more than maxSize bytes (nothing is read then).
// A caller that reads must stop after maxSize bytes all the same: the file
// may grow.
TDescriptor OpenForRead(const std::filesystem::path& file, uid_t user, uint64_t maxSize,
                        uint64_t& size);
