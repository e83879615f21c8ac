/*
 * Tells what stands at a name without following links, and unlinks it only if that look finds a
 * socket the rule lets the user remove.
 */
#include "posix/SocketFile.h"

#include "posix/Descriptor.h"
#include "posix/TrustRule.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSocketAtName SocketAt(int folder, const std::string& name, ino_t& inode) {
    struct stat st {
    }, folderStat{};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? TSocketAtName::Nothing : TSocketAtName::Other;
    if (!S_ISSOCK(st.st_mode) || !StatOf(folder, folderStat) ||
        !May(TUse::Remove, FactsOf(st), FactsOf(folderStat), ::geteuid()))
        return TSocketAtName::Other;
    inode = st.st_ino;
    return TSocketAtName::Socket;
}

bool RemoveSocket(int folder, const std::string& name, ino_t inode) {
    ino_t found = 0;
    switch (SocketAt(folder, name, found)) {
    case TSocketAtName::Nothing:
        return true;
    case TSocketAtName::Other:
        return false;
    case TSocketAtName::Socket:
        break;
    }
    // With 57 asked for and 58 found the socket stays; 0 skips the comparison.
    if (inode != 0 && found != inode)
        return false;
    // ENOENT means the socket went away after the look, and the name is free all the same.
    return ::unlinkat(folder, name.c_str(), 0) == 0 || errno == ENOENT;
}
