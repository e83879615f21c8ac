#pragma once
// The folders that may hold the single-instance socket and its lock (and the
// settings file's writers' lock): folders that nobody but the user can
// enter, on a way that nobody else can change, judged by the trust rule
// through posix/OwnFolder.h. A place that fails is refused as it stands,
// never repaired. With no usable place there is no single instance: each
// start runs. Paths are the kernel's bytes, from the environment to every
// system call.
//
// Who could get in the way: another local user. They cannot change a folder
// that qualifies (it is the user's, closed to others, and so is the way to
// it, or the way runs through sticky folders where only the user may rename
// what is the user's), but they can keep a folder from qualifying for a
// while: they make its name first in a sticky shared folder (/tmp, or a
// cache folder made inside one), and remove it again later. So which places
// qualify may differ between two starts, and each start holds every place
// that qualifies, not only the first.
//
// Why two starts of the user (with the same places in their environment)
// never both become the instance (the claim, shell/SingleInstance.h): a
// start takes the instance lock in every folder it holds, in the fixed order
// of the places, and only then looks once more at every place it does not
// hold; if one qualifies now, it holds it too and takes its locks again from
// the first. It becomes the instance only when
// that last look found nothing new. Suppose starts A and B were both the
// instance. No folder is held by both (its lock has one holder), so some
// folder c of B's was, at A's last look, not yet qualifying, and some folder
// d of A's was not yet qualifying at B's last look. A folder that qualifies
// goes on qualifying, so A's last look came before B locked c, which came
// before B's last look, which came before A locked d: A locked d after its
// own last look, which a start never does. (Entries in a private folder are
// the user's own doing.) The same order of the locks keeps two starts from
// waiting on each other for ever. The instance listens in every folder it
// holds, so a start that meets it on any of them is answered.
// Qt-free.
//
//   TRuntimeFolders folders(RuntimeFolderPlaces(user));  // looks once
//   TSingleInstance instance(std::move(folders));

#include "posix/OwnFolder.h"

#include <memory>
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

// This process's places, for `user` (the effective user, read by main()).
TRuntimeFolderPlaces RuntimeFolderPlaces(uid_t user);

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

// A folder of one start: its path and the folder, held.
struct TRuntimeFolder {
    std::string Path;
    std::shared_ptr<const THeldFolder> Folder;
};

// The runtime folders of one start. A candidate is usable when its socket
// path fits into a socket address (looked at before anything is made), it
// passes as above, and whatever stands at the socket's name is a socket of
// the user's and at the lock's name the user's regular file, or nothing.
class TRuntimeFolders {
public:
    TRuntimeFolders() = default; // none: no single instance
    // Walks the places once: holds the first usable candidate (made with mode
    // 0700 where it may be) and every later one that is usable as it stands.
    explicit TRuntimeFolders(const TRuntimeFolderPlaces& places);
    // The same over fixed candidates (a test's folder).
    TRuntimeFolders(std::vector<TRuntimeCandidate> candidates, uid_t user);

    uid_t User() const { return FUser; }
    // The folders held, in the order of the places.
    const std::vector<TRuntimeFolder>& Held() const { return FHeld; }
    // The first folder held, where the settings writers take turns; null
    // when none is.
    std::shared_ptr<const THeldFolder> First() const;
    std::string FirstPath() const;

    // Looks again at every candidate not held, as it stands (nothing is
    // made), and holds those usable now, in their place. True when it held
    // any.
    bool LookAgain();

private:
    std::vector<TRuntimeCandidate> Candidates() const;
    void Hold(const TRuntimeCandidate& candidate, TMissing missing);

    bool FFromPlaces = false;
    TRuntimeFolderPlaces FPlaces;
    std::vector<TRuntimeCandidate> FFixed;
    uid_t FUser = 0;
    std::vector<TRuntimeFolder> FHeld;
};

// The first usable folder for these places, as a start finds it (may be
// made); empty when none is usable.
std::string ChooseRuntimeFolder(const TRuntimeFolderPlaces& places);
