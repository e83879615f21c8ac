#pragma once
// The lock that makes one process the running instance: flock() on a file in
// the user's private runtime folder.
//
// Who could get in the way: another start of the same user at the same
// moment, a run that crashed or was killed while holding the lock, and
// whatever else sits at the lock's name. Other users cannot open the file
// (its folder is the user's and closed to them), so only the user's own
// processes can hold the lock. flock() ends with the holder's last
// descriptor, so a dead holder never leaves a lock that looks held: no
// process ids, no guesses of staleness, and a start may wait for as long as
// the holder lives. The file is opened without following a link and used
// only when it is a regular file of the user; a folder, a link, a FIFO or
// another user's file at its name is never locked. The holder removes the
// file while it still holds it, and a start that has locked a file since
// removed tries again, so two processes never hold two different files.
//
//   TInstanceLock lock(folder + "/TfrmMain.lock");
//   while (lock.TryLock() == TInstanceLock::TResult::Held)
//       ...;                 // another process is the instance
//   ...                      // Locked: ours until Unlock() or the end

#include <QByteArray>

#include <sys/stat.h>

class TInstanceLock {
public:
    enum class TResult {
        Locked,   // this process holds the lock
        Held,     // another process holds it; try again later
        Unusable, // something else than the user's regular file is at the path
    };

    explicit TInstanceLock(QByteArray path);
    // Unlocks.
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock when it is free, without waiting; creates the file (0600)
    // when it is absent.
    TResult TryLock();
    bool IsLocked() const { return FLocked; }
    // Removes the file (while it is still this lock's) and releases the lock.
    void Unlock();

    // The rule for what may stand at the lock's path: a regular file owned
    // by user.
    static bool IsLockFile(const struct stat& info, uid_t user);

private:
    void Close();

    QByteArray FPath;
    int FFd = -1;
    bool FLocked = false;
};
