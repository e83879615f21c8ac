#include "shell/RuntimeFolder.h"

#include "posix/HeldFolder.h"
#include "shell/InstanceProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// path without the slashes it ends with ("/" stays "/").
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// path + "/" + name, without a doubled slash after "/".
std::string Join(const std::string& path, const std::string& name) {
    return path.back() == '/' ? path + name : path + '/' + name;
}

// The environment variable's bytes, or empty.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The user's home as the password database has it; empty when unknown.
std::string HomeOfUser(uid_t user) {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return std::string();
    return std::string(found->pw_dir);
}

// The socket's path in a folder fits into a socket address.
bool SocketPathFits(const std::string& folder) {
    sockaddr_un address;
    return InstanceProtocol::SocketAddress(Join(folder, InstanceProtocol::SocketName), address);
}

// The held folder can hold the socket and its lock: the socket's name is free
// or a socket of the user's, and the lock's name is free or the user's
// regular file. Checked at every start: something that appeared there since
// the last one makes the folder unusable as well.
bool HoldsSocketAndLock(const THeldFolder& folder) {
    auto freeOr = [&](const char* name, TUse use, mode_t type) {
        const TAtName at = folder.MayAt(use, name);
        return at.Verdict == TVerdict::Free ||
               (at.Verdict == TVerdict::Allowed && (at.Stat.st_mode & S_IFMT) == type);
    };
    return freeOr(InstanceProtocol::SocketName, TUse::Remove, S_IFSOCK) &&
           freeOr(InstanceProtocol::LockName, TUse::Lock, S_IFREG);
}

// The candidate, held, when it is usable; made first where `missing` says so.
THeldFolder HoldUsable(const std::string& path, TMissing missing, uid_t user) {
    if (!SocketPathFits(path))
        return THeldFolder(); // before anything is made for it
    THeldFolder folder = OpenOwnFolder(path, missing, user);
    return folder.Valid() && HoldsSocketAndLock(folder) ? std::move(folder) : THeldFolder();
}

} // namespace

TRuntimeFolderPlaces RuntimeFolderPlaces(uid_t user) {
    TRuntimeFolderPlaces places;
    places.User = user;
    places.XdgRuntimeDir = Environment("XDG_RUNTIME_DIR");
    places.XdgCacheHome = Environment("XDG_CACHE_HOME");
    places.Home = Environment("HOME");
    if (!IsAbsolute(places.Home))
        places.Home = HomeOfUser(places.User);
    places.TempDir = Environment("TMPDIR");
    if (!IsAbsolute(places.TempDir))
        places.TempDir = "/tmp";
    return places;
}

std::vector<TRuntimeCandidate> RuntimeFolderCandidates(const TRuntimeFolderPlaces& places) {
    std::vector<TRuntimeCandidate> candidates;
    if (IsAbsolute(places.XdgRuntimeDir))
        candidates.push_back({WithoutTrailingSlashes(places.XdgRuntimeDir), TMissing::Refuse});
    // The user's cache: made when missing, also where that is inside a
    // sticky shared folder (XDG_CACHE_HOME there, or ~/.cache a link into
    // /tmp), where another user may take the name first.
    if (IsAbsolute(places.XdgCacheHome)) {
        candidates.push_back(
            {Join(WithoutTrailingSlashes(places.XdgCacheHome), "numerka"), TMissing::Make});
    } else if (IsAbsolute(places.Home)) {
        const std::string home = WithoutTrailingSlashes(places.Home);
        if (IsUsersFolder(home, places.User))
            candidates.push_back({Join(home, ".cache/numerka"), TMissing::Make});
    }
    // A folder of the user's own in the shared temporary folder, never one
    // that someone else made or that is another user's link.
    if (IsAbsolute(places.TempDir))
        candidates.push_back(
            {Join(WithoutTrailingSlashes(places.TempDir), "numerka-" + std::to_string(places.User)),
             TMissing::Make});
    return candidates;
}

TRuntimeFolders::TRuntimeFolders(const TRuntimeFolderPlaces& places)
    : FFromPlaces(true), FPlaces(places), FUser(places.User) {
    for (const TRuntimeCandidate& candidate : Candidates())
        Hold(candidate, FHeld.empty() ? candidate.Missing : TMissing::Refuse);
}

TRuntimeFolders::TRuntimeFolders(std::vector<TRuntimeCandidate> candidates, uid_t user)
    : FFixed(std::move(candidates)), FUser(user) {
    for (const TRuntimeCandidate& candidate : Candidates())
        Hold(candidate, FHeld.empty() ? candidate.Missing : TMissing::Refuse);
}

std::vector<TRuntimeCandidate> TRuntimeFolders::Candidates() const {
    return FFromPlaces ? RuntimeFolderCandidates(FPlaces) : FFixed;
}

void TRuntimeFolders::Hold(const TRuntimeCandidate& candidate, TMissing missing) {
    THeldFolder folder = HoldUsable(candidate.Path, missing, FUser);
    if (folder.Valid())
        FHeld.push_back({candidate.Path, std::make_shared<const THeldFolder>(std::move(folder))});
}

std::shared_ptr<const THeldFolder> TRuntimeFolders::First() const {
    return FHeld.empty() ? nullptr : FHeld.front().Folder;
}

std::string TRuntimeFolders::FirstPath() const {
    return FHeld.empty() ? std::string() : FHeld.front().Path;
}

bool TRuntimeFolders::LookAgain() {
    const std::vector<TRuntimeCandidate> candidates = Candidates();
    auto rank = [&](const std::string& path) {
        size_t at = 0;
        while (at < candidates.size() && candidates[at].Path != path)
            ++at;
        return at;
    };
    const size_t before = FHeld.size();
    for (const TRuntimeCandidate& candidate : candidates) {
        const bool held = std::any_of(FHeld.begin(), FHeld.end(), [&](const TRuntimeFolder& f) {
            return f.Path == candidate.Path;
        });
        if (!held)
            Hold(candidate, TMissing::Refuse);
    }
    std::stable_sort(FHeld.begin(), FHeld.end(),
                     [&](const TRuntimeFolder& a, const TRuntimeFolder& b) {
                         return rank(a.Path) < rank(b.Path);
                     });
    return FHeld.size() > before;
}

std::string ChooseRuntimeFolder(const TRuntimeFolderPlaces& places) {
    return TRuntimeFolders(places).FirstPath();
}
