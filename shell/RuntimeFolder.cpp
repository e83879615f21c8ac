#include "shell/RuntimeFolder.h"

#include "posix/TrustRule.h"
#include "shell/InstanceProtocol.h"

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
bool HoldsSocketAndLock(int folder, uid_t user) {
    struct stat folderStat {};
    if (!StatOf(folder, folderStat))
        return false;
    auto freeOr = [&](const char* name, TUse use, mode_t type) {
        struct stat st {};
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        return (st.st_mode & S_IFMT) == type && May(use, FactsOf(st), FactsOf(folderStat), user);
    };
    return freeOr(InstanceProtocol::SocketName, TUse::Remove, S_IFSOCK) &&
           freeOr(InstanceProtocol::LockName, TUse::Lock, S_IFREG);
}

} // namespace

TRuntimeFolderPlaces RuntimeFolderPlaces() {
    TRuntimeFolderPlaces places;
    places.User = ::geteuid();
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
    // The user's cache: nobody else can make anything in it.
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

std::string ChooseRuntimeFolder(const TRuntimeFolderPlaces& places) {
    for (const TRuntimeCandidate& candidate : RuntimeFolderCandidates(places)) {
        if (!SocketPathFits(candidate.Path))
            continue; // before anything is made for it
        const TDescriptor folder = OpenOwnFolder(candidate.Path, candidate.Missing, places.User);
        if (folder.Valid() && HoldsSocketAndLock(folder.Get(), places.User))
            return candidate.Path;
    }
    return std::string();
}
