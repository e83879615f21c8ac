/*
 * Sorts what stands at a name in a held folder by the Remove rule, and builds the removal on that
 * same look.
 */
#include "posix/SocketFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TSocketAtName SocketAt(const THeldFolder& folder, const std::string& name, struct stat& socket) {
    const TAtName at = folder.MayAt(TUse::Remove, name);
    switch (at.Verdict) {
    case TVerdict::Free:
        return TSocketAtName::Nothing;
    case TVerdict::Refused:
        return TSocketAtName::Other;
    case TVerdict::Allowed:
        break;
    }
    // Remove is allowed for the user's regular files too, so the type decides here.
    if (!S_ISSOCK(at.Stat.st_mode))
        return TSocketAtName::Other;
    socket = at.Stat;
    return TSocketAtName::Socket;
}

bool RemoveSocket(const THeldFolder& folder, const std::string& name, const struct stat* socket) {
    struct stat found {};
    switch (SocketAt(folder, name, found)) {
    case TSocketAtName::Nothing:
        return true;
    case TSocketAtName::Other:
        return false;
    case TSocketAtName::Socket:
        break;
    }
    if (socket && !SameInode(found, *socket))
        return false;
    // When the removal fails, a second look still reports success if the name has become free
    // meanwhile.
    return folder.RemoveIfStill(name, found) ||
           folder.MayAt(TUse::Remove, name).Verdict == TVerdict::Free;
}
