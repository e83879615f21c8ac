#pragma once
// The temporary files of a safe replace (posix/ReplaceFile.h): their names,
// their creation beside the file, and the removal of those that killed
// writers left.
//
// Threat model: other local users who may write in the file's folder (a
// sticky /tmp, a team folder) and plant entries under the temporaries' names:
// links to the user's files, FIFOs, files of theirs, or hundreds of thousands
// of lookalike names to make every save slow. A temporary is created
// exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so nothing planted is ever
// followed or opened for writing. Each writer holds a lock on its own
// temporary for as long as it lives, so a temporary whose lock can be taken
// belongs to a writer that was killed. Only the user's own regular files of
// the exact name pattern, which no person writes by hand, are ever removed
// (TUse::Remove), and the look for them reads a bounded number of the
// folder's entries and examines a bounded number of the user's candidates,
// however many lookalikes the folder holds; another user's lookalikes never
// take a candidate's place.
// Qt-free.

#include "posix/HeldFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The temporary of a write to `fileName`: "." + fileName (its first 200
// bytes) + ".tmp-numerka-" + `number` as 16 lowercase hexadecimal digits:
//   TemporaryName("app.ini", 0)      -> ".app.ini.tmp-numerka-0000000000000000"
//   TemporaryName("app.ini", 0xbeef) -> ".app.ini.tmp-numerka-000000000000beef"
std::string TemporaryName(std::string_view fileName, uint64_t number);
// Whether a folder entry has exactly that pattern; only such entries are ever
// removed as temporaries of killed writers.
bool IsTemporaryName(std::string_view entry, std::string_view fileName);

// A temporary beside the file: created exclusively, private to its owner
// (0600) so that no byte copied into it can be read by others before it has
// its final group and mode, and locked while this write lives. Lock holds the
// lock on its own descriptor, so that File may be closed (to learn of a
// failed write) before the rename without giving the lock up.
struct TTemporary {
    TDescriptor File;
    TDescriptor Lock;
    std::string Name;
};

// Creates the temporary of `fileName` in the held folder, under a random name.
bool CreateTemporary(const THeldFolder& folder, const std::string& fileName, TTemporary& temporary);

// How much of the folder one cleanup looks at: at most this many entries are
// read (each of the pattern costs one look at what it is), and at most this
// many of the user's own of the pattern are examined (each costs a few system
// calls more). A killed writer's temporary in a folder that holds more is
// found by a later save only if it comes early in the listing; every save
// stays quick.
inline constexpr size_t kCleanupEntries = 4096;
inline constexpr size_t kCleanupCandidates = 16;

// What one cleanup did, to show that its work is bounded.
struct TCleanupWork {
    size_t EntriesRead = 0;
    size_t Looked = 0; // entries of the pattern looked at, whoever's they are
    size_t CandidatesExamined = 0;
    size_t Removed = 0;
};

// Removes the temporaries of `fileName` in the held folder that killed writers
// left: the user's own regular files of the exact pattern whose lock can be
// taken (a live writer holds its own). Another user's file, a link or a FIFO
// of that name stays and is not opened.
TCleanupWork RemoveDeadTemporaries(const THeldFolder& folder, const std::string& fileName);
