#include "shell/RuntimeFolder.h"

#include "shell/InstanceLock.h"
#include "shell/InstanceProtocol.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsAbsolute(const QByteArray& path) {
    return path.startsWith('/');
}

// path without the slashes it ends with ("/" stays "/").
QByteArray WithoutTrailingSlashes(QByteArray path) {
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// path + "/" + name, without a doubled slash after "/".
QByteArray Join(const QByteArray& path, const char* name) {
    return path.endsWith('/') ? path + name : path + '/' + name;
}

// An open folder descriptor, closed at the end of its scope.
class TFolder {
public:
    explicit TFolder(int fd) : FFd(fd) {}
    ~TFolder() {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Removes every entry of the open folder that belongs to another user than
// user; false when one of them stays (a folder of theirs that is not empty,
// say) or the folder cannot be read.
bool RemoveForeignEntries(int folderFd, uid_t user) {
    const int readFd = ::dup(folderFd);
    if (readFd < 0)
        return false;
    DIR* dir = ::fdopendir(readFd);
    if (!dir) {
        ::close(readFd);
        return false;
    }
    bool removed = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                removed = false;
            continue;
        }
        if (info.st_uid == user)
            continue;
        if (::unlinkat(folderFd, entry->d_name, S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 &&
            errno != ENOENT)
            removed = false;
    }
    ::closedir(dir);
    return removed;
}

// The socket's path in folder fits into a socket address.
bool SocketPathFits(const QByteArray& folder) {
    sockaddr_un address;
    return InstanceProtocol::SocketAddress(Join(folder, InstanceProtocol::SocketName), address);
}

// The open folder can hold the socket and its lock: the socket's path fits,
// and the lock's name is free or the user's regular file. Checked at every
// start: something that appeared at the lock's name since the last one makes
// the folder unusable as well.
bool HoldsSocketAndLock(const QByteArray& path, int folderFd, uid_t user) {
    if (!SocketPathFits(path))
        return false;
    struct stat info;
    if (::fstatat(folderFd, InstanceProtocol::LockName, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return TInstanceLock::IsLockFile(info, user);
}

// The runtime folder the session gave: a folder of the user's (links
// followed) that nobody else may read, enter or change.
bool IsUsableRuntimeDir(const QByteArray& path, uid_t user) {
    TFolder folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    return folder.Fd() >= 0 && ::fstat(folder.Fd(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == user && (info.st_mode & 077) == 0 &&
           HoldsSocketAndLock(path, folder.Fd(), user);
}

// Makes the folders of path that are missing, each with mode 0700; stops at
// the first that cannot be made (the check of the last one then fails).
void MakeParents(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
}

// A folder of our own at path: made with mode 0700 when absent, and refused
// unless it is a folder of the user's itself (not a link to one). One that
// others could enter is closed to them again. While it was open they could
// put anything into it; once it is closed nobody else can add an entry, so
// what they left goes now, and a folder that keeps something of theirs (a
// folder of theirs that is not empty, say) is refused, at this start and at
// every later one alike.
bool MakeOwnFolder(const QByteArray& path, uid_t user) {
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    TFolder folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (folder.Fd() < 0 || ::fstat(folder.Fd(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != user)
        return false;
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.Fd(), 0700) != 0)
        return false;
    return RemoveForeignEntries(folder.Fd(), user) && HoldsSocketAndLock(path, folder.Fd(), user);
}

// The folder for the user's cache, or empty when there is none: the one
// the user named, else ~/.cache when the home is a folder of the user's (a
// home that is missing, or is not the user's, as "/" in many containers,
// counts as none).
QByteArray CacheBase(const TRuntimeFolderPlaces& places) {
    if (IsAbsolute(places.XdgCacheHome))
        return WithoutTrailingSlashes(places.XdgCacheHome);
    struct stat info;
    if (IsAbsolute(places.Home) && ::stat(places.Home.constData(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == places.User)
        return Join(WithoutTrailingSlashes(places.Home), ".cache");
    return QByteArray();
}

// The user's home as the password database has it; empty when unknown.
QByteArray HomeOfUser(uid_t user) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return QByteArray();
    return QByteArray(found->pw_dir);
}

} // namespace

TRuntimeFolderPlaces RuntimeFolderPlaces() {
    TRuntimeFolderPlaces places;
    places.User = ::geteuid();
    places.XdgRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
    places.XdgCacheHome = qgetenv("XDG_CACHE_HOME");
    places.Home = qgetenv("HOME");
    if (!IsAbsolute(places.Home))
        places.Home = HomeOfUser(places.User);
    places.TempDir = QFile::encodeName(QDir::tempPath());
    return places;
}

QString ChooseRuntimeFolder(const TRuntimeFolderPlaces& places) {
    const QByteArray runtimeDir = WithoutTrailingSlashes(places.XdgRuntimeDir);
    if (IsAbsolute(runtimeDir) && IsUsableRuntimeDir(runtimeDir, places.User))
        return QFile::decodeName(runtimeDir);

    // The user's cache: nobody else can make anything in it.
    const QByteArray cacheBase = CacheBase(places);
    if (!cacheBase.isEmpty()) {
        const QByteArray folder = Join(cacheBase, "numerka");
        MakeParents(folder);
        return MakeOwnFolder(folder, places.User) ? QFile::decodeName(folder) : QString();
    }

    // No home: a folder of our own in the shared temporary folder, never one
    // that someone else made or that is a link to elsewhere.
    const QByteArray tempDir = WithoutTrailingSlashes(places.TempDir);
    if (!IsAbsolute(tempDir))
        return QString();
    const QByteArray folder = Join(tempDir, "numerka-") + QByteArray::number(places.User);
    return MakeOwnFolder(folder, places.User) ? QFile::decodeName(folder) : QString();
}
