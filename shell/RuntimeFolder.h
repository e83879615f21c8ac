#pragma once
// The folder that holds the single-instance socket and its lock (and the
// settings file's writers' lock): one that nobody but the user can enter, on
// a way that nobody else can change.
//
// Who could get in the way: another local user. In a shared folder such as
// /tmp they can make the folder's name first (their own folder, or a link to
// one), own or write a folder above it, link the user's ~/.cache or home into
// a folder of theirs, or leave entries in a folder of the user's that is open
// to a group: a start would then find a lock it cannot take or a socket of
// theirs, single instance would split or every start would wait, or a start
// would remove their files. So the places are tried in a fixed order, and
// each is judged by the trust rule (posix/OwnFolder.h): the folder and every
// folder above it root's or the user's and writable by no one else unless
// sticky, the folder itself the user's and closed to others. A place that
// fails is refused as it stands, never repaired, and the next one is taken.
// With no usable place there is no single instance: each start runs.
// Paths are the kernel's bytes, from the environment to every system call.
// Qt-free.
//
//   TRuntimeFolderPlaces places = RuntimeFolderPlaces();    // this process's
//   std::string folder = ChooseRuntimeFolder(places);       // may be empty

#include "posix/OwnFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

// Where a runtime folder may be, as the environment names the places.
struct TRuntimeFolderPlaces {
    std::string XdgRuntimeDir; // $XDG_RUNTIME_DIR
    std::string XdgCacheHome;  // $XDG_CACHE_HOME
    std::string Home;          // $HOME, else the user's home in the password database
    std::string TempDir;       // $TMPDIR, else /tmp
    uid_t User = 0;            // the user the folder must belong to
};

// This process's places, for its effective user.
TRuntimeFolderPlaces RuntimeFolderPlaces();

// A place to try, and whether it is made when missing.
struct TRuntimeCandidate {
    std::string Path;
    TMissing Missing = TMissing::Refuse;
};

// The places to try, in order (places that are not absolute paths are left
// out):
//   1. XdgRuntimeDir, as it is (never made);
//   2. XdgCacheHome + "/numerka", or else Home + "/.cache/numerka" when Home
//      is a folder of the user's whose way passes the rule (a home that is
//      missing, not the user's as "/" in many containers, or reached through
//      another user's link, counts as none); made when missing;
//   3. TempDir + "/numerka-<uid>", made when missing.
//   XDG_RUNTIME_DIR=/run/user/1000, HOME=/home/eva, uid 1000 ->
//     "/run/user/1000", "/home/eva/.cache/numerka", "/tmp/numerka-1000"
std::vector<TRuntimeCandidate> RuntimeFolderCandidates(const TRuntimeFolderPlaces& places);

// The first usable candidate: one whose socket path fits into a socket
// address (looked at before anything is made), that passes as above (made
// with mode 0700 where it may be), and where whatever stands at the socket's
// name is a socket of the user's and at the lock's name the user's regular
// file, or nothing.
// Every start checks all of this anew, so each start takes the same folder.
// Empty when none is usable.
std::string ChooseRuntimeFolder(const TRuntimeFolderPlaces& places);
