#include "posix/OwnFolder.h"

#include "posix/PathWalk.h"
#include "posix/TrustRule.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Walks to the folder at path with every folder on the way judged; a missing
// last folder is made when `make` says so.
bool WalkToFolder(const std::string& path, uid_t user, bool make, TWalkedEntry& entry) {
    if (path.empty() || path.front() != '/')
        return false;
    TWalkRules rules;
    rules.User = user;
    rules.StrictFolders = true;
    rules.MakeMissingFolders = make;
    if (!Walk(path, rules, entry))
        return false;
    if (entry.Node.Valid() || !make)
        return entry.Node.Valid() && S_ISDIR(entry.Stat.st_mode);
    if (!entry.Folder.MayMake() ||
        (::mkdirat(entry.Folder.Get(), entry.Name.c_str(), 0700) != 0 && errno != EEXIST))
        return false;
    // Looked at again from the top: what is there now, whoever made it.
    return Walk(path, rules, entry) && entry.Node.Valid() && S_ISDIR(entry.Stat.st_mode);
}

} // namespace

THeldFolder OpenOwnFolder(const std::string& path, TMissing missing, uid_t user) {
    TWalkedEntry entry;
    if (!WalkToFolder(path, user, missing == TMissing::Make, entry) ||
        !entry.Folder.May(TUse::OwnFolder, entry.Stat))
        return THeldFolder();
    return THeldFolder(std::move(entry.Node), user);
}

bool IsUsersFolder(const std::string& path, uid_t user) {
    TWalkedEntry entry;
    return WalkToFolder(path, user, false, entry) && entry.Stat.st_uid == user &&
           entry.Folder.May(TUse::PassFolder, entry.Stat);
}
