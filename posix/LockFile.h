#pragma once
// The one lock-file protocol of the program: an flock() on a regular file of
// the user's in a folder the caller holds (a private folder of the user's),
// removed by its holder before it lets go.
//
// Threat model: other starts and writers of the same user at the same moment,
// a holder that crashed or was killed, and whatever stands at the lock's name.
// Other users cannot open the file: the caller holds a folder judged
// private to the user (posix/OwnFolder.h). flock() ends with the holder's last
// descriptor, so a dead holder never leaves a lock that looks held: no process
// ids, no guesses of staleness. The file is opened without following a link
// and locked only when the rule (posix/TrustRule.h) calls it a file of the
// user's; a folder, a link, a FIFO or another user's file at its name is never
// opened or locked. The holder removes the file while it still holds it, and
// one that has locked a file since removed tries again, so two processes
// never hold two different files.
//
//   TLockFile lock(folder, "app.lock");
//   while (lock.TryLock() == TLockFile::TResult::Held)
//       ...;                                   // another process holds it
//   lock.Lock(std::chrono::seconds(2));        // or: wait at most 2 s
// Qt-free.

#include "posix/HeldFolder.h"

#include <chrono>
#include <string>

class TLockFile {
public:
    enum class TResult {
        Locked,   // this process holds the lock
        Held,     // another process holds it; try again later
        Unusable, // something else than the user's regular file is at the name
    };

    // folder: a held folder, held once more here for the lock's lifetime.
    TLockFile(const THeldFolder& folder, std::string name);
    // Unlocks.
    ~TLockFile();
    TLockFile(const TLockFile&) = delete;
    TLockFile& operator=(const TLockFile&) = delete;

    // Takes the lock when it is free, without waiting; creates the file
    // (0600) when it is absent.
    TResult TryLock();
    // Tries until the lock is taken or unusable, or `wait` has passed (Held).
    TResult Lock(std::chrono::milliseconds wait);
    bool IsLocked() const { return FLocked; }
    // Removes the file (while it is still this lock's) and releases the lock.
    void Unlock();

private:
    void Close();

    THeldFolder FFolder;
    std::string FName;
    TDescriptor FFile;
    bool FLocked = false;
};
