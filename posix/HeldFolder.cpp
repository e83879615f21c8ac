/*
 * Looks up, judges and removes names relative to one held folder descriptor, so renaming the
 * folder redirects nothing. Verdicts pass fresh fstat facts and the stored user to the trust rule;
 * identity checks compare inodes instead.
 */
#include "posix/HeldFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

THeldFolder::THeldFolder(TDescriptor folder, uid_t user) : FUser(user) {
    // Anything but a folder leaves FFolder invalid, and the parameter's destructor closes the
    // rejected descriptor.
    if (folder.Valid() && StatOf(folder.Get(), FStat) && S_ISDIR(FStat.st_mode))
        FFolder = std::move(folder);
}

THeldFolder THeldFolder::Copy() const {
    // The constructor runs fstat again, so the copy's Stat() can differ from this one's.
    return THeldFolder(Duplicate(FFolder.Get()), FUser);
}

bool THeldFolder::May(TUse use, const struct stat& entry) const {
    // The folder as it is now: its owner may have changed its mode since.
    struct stat folder {};
    return StatOf(FFolder.Get(), folder) && ::May(use, FactsOf(entry), FactsOf(folder), FUser);
}

bool THeldFolder::MayMake() const {
    struct stat folder {};
    return StatOf(FFolder.Get(), folder) && ::May(TUse::Write, kNoEntry, FactsOf(folder), FUser);
}

TAtName THeldFolder::MayAt(TUse use, const std::string& name) const {
    TAtName at;
    if (!Valid())
        return at;
    at.Node.Reset(::openat(FFolder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!at.Node.Valid()) {
        // Only ENOENT means free; after other errors, such as EACCES, the default Refused stands.
        if (errno == ENOENT)
            at.Verdict = TVerdict::Free;
        return at;
    }
    if (StatOf(at.Node.Get(), at.Stat) && May(use, at.Stat))
        at.Verdict = TVerdict::Allowed;
    return at;
}

bool THeldFolder::StillAt(const std::string& name, const struct stat& held) const {
    struct stat now {};
    // A link now at the name is compared by its own inode, even if it points to the held file.
    return Valid() && ::fstatat(FFolder.Get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameInode(now, held);
}

bool THeldFolder::StillAt(const std::string& name, int fd) const {
    struct stat held {};
    return StatOf(fd, held) && StillAt(name, held);
}

bool THeldFolder::RemoveIfStill(const std::string& name, const struct stat& held) const {
    // With flags 0, unlinkat fails on a folder.
    return StillAt(name, held) && ::unlinkat(FFolder.Get(), name.c_str(), 0) == 0;
}
