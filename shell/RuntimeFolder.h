#pragma once
// The folder that holds the single-instance socket and its lock (and the
// settings file's write locks): one that nobody but the user can enter.
//
// Who could get in the way: another local user. In a shared folder such as
// /tmp they can make the folder's name first (their own folder, or a link to
// one), or put their own entries into a folder of the user's that was left
// open, for example a folder where the lock belongs: then a start would find
// a lock it cannot take or a socket of theirs, and single instance would
// break or every start would wait. So the folder is the user's runtime
// folder when it is private, else a folder in the user's own cache (where no
// other user can make anything), and only for a user without a home one in
// the shared temporary folder. Each is used only when it is a real folder of
// the user closed to others, when the socket's path fits into a socket
// address, and when whatever stands at the lock's name is the user's regular
// file; this is checked at every start, not only after a repair. A folder of
// the user's found open is closed, and one that keeps other users' entries is
// not used.
// With no usable folder there is no single instance: each start runs.
//
//   TRuntimeFolderPlaces places = RuntimeFolderPlaces();   // this process's
//   QString folder = ChooseRuntimeFolder(places);           // may be empty

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Where a runtime folder may be, as the environment names the places.
struct TRuntimeFolderPlaces {
    QByteArray XdgRuntimeDir; // $XDG_RUNTIME_DIR
    QByteArray XdgCacheHome;  // $XDG_CACHE_HOME
    QByteArray Home;          // $HOME, else the user's home in the password database
    QByteArray TempDir;       // $TMPDIR, else the system's temporary folder
    uid_t User = 0;           // the user the folder must belong to
};

// This process's places, for its effective user.
TRuntimeFolderPlaces RuntimeFolderPlaces();

// The first usable folder of, in this order:
//   1. XdgRuntimeDir, when it is a folder of the user (links followed)
//      closed to others;
//   2. XdgCacheHome + "/numerka", or else Home + "/.cache/numerka" when Home
//      is a folder of the user's; made with mode 0700 (missing parents too);
//   3. only when 2 has no place (no home): TempDir + "/numerka-<uid>", made
//      with mode 0700.
// 2 and 3 must be the user's own folder itself, not a link; when open to
// others they are closed, and other users' entries are removed (refused
// while one of them stays). A folder is usable when its socket path fits into
// a socket address and the lock's name is free or the user's regular file.
// Every start checks all of this anew, so each start takes the same folder.
// Places that are not absolute paths are ignored. Empty when none is usable.
//   XDG_RUNTIME_DIR=/run/user/1000 (0700, the user's)    -> "/run/user/1000"
//   no XDG_RUNTIME_DIR, HOME=/home/eva                   -> "/home/eva/.cache/numerka"
//   neither, TMPDIR unset, uid 1000                      -> "/tmp/numerka-1000"
QString ChooseRuntimeFolder(const TRuntimeFolderPlaces& places);
