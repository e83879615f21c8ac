#include "posix/PathWalk.h"

#include "posix/TrustRule.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Puts the components of `text` in front of `pending`, in order. Empty ones
// ("a//b") are dropped; a trailing "/" becomes a last "." so that the path
// must end in a folder.
void PushComponents(std::string_view text, std::deque<std::string>& pending) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < text.size()) {
        const size_t slash = std::min(text.find('/', at), text.size());
        if (slash > at)
            parts.emplace_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    if (!parts.empty() && text.back() == '/')
        parts.emplace_back(".");
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

int OpenRoot() {
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Reads the target of the link held by `link`. False, with errno, when it
// cannot be read, is empty, or does not fit the buffer.
bool ReadLink(int link, std::string& target) {
    target.assign(kLinkTargetBuffer, '\0');
    const ssize_t n = ::readlinkat(link, "", target.data(), target.size());
    if (n < 0)
        return false;
    if (n == 0) {
        errno = ENOENT;
        return false;
    }
    if (static_cast<size_t>(n) >= target.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.resize(static_cast<size_t>(n));
    return true;
}

// A folder reached on the way passes when the walk is not strict, or when the
// rule lets the program pass through it.
bool FolderPasses(int folder, const TWalkRules& rules) {
    if (!rules.StrictFolders)
        return true;
    struct stat st {};
    if (!StatOf(folder, st))
        return false;
    if (!May(TUse::PassFolder, FactsOf(st), kNoEntry, rules.User)) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Makes the folder `name` in `folder` (0700) when the rule lets the program
// make an entry there; an entry made meanwhile by someone else is looked at
// like any other.
bool MakeFolder(int folder, const std::string& name, const TWalkRules& rules) {
    struct stat folderStat {};
    if (!StatOf(folder, folderStat))
        return false;
    if (!May(TUse::Write, kNoEntry, FactsOf(folderStat), rules.User)) {
        errno = EACCES;
        return false;
    }
    return ::mkdirat(folder, name.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

bool Walk(const fs::path& path, const TWalkRules& rules, TWalkedEntry& entry) {
    const std::string& text = path.native();
    if (text.empty()) {
        errno = ENOENT;
        return false;
    }
    TDescriptor folder(text.front() == '/' ? OpenRoot()
                                           : ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid() || !FolderPasses(folder.Get(), rules))
        return false;
    std::deque<std::string> pending;
    PushComponents(text, pending);
    if (pending.empty())
        pending.emplace_back("."); // "/" itself
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (!last) {
            // A folder on the way, opened as one (which also mounts it, where
            // it is mounted on demand); a link or anything else is looked at
            // below.
            TDescriptor next(::openat(folder.Get(), name.c_str(),
                                      O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.Valid() && errno == ENOENT && rules.MakeMissingFolders &&
                rules.StrictFolders) {
                if (!MakeFolder(folder.Get(), name, rules))
                    return false;
                next.Reset(::openat(folder.Get(), name.c_str(),
                                    O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            }
            if (next.Valid()) {
                if (!FolderPasses(next.Get(), rules))
                    return false;
                folder = std::move(next);
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP)
                return false;
        }
        TDescriptor node(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!node.Valid()) {
            if (!last || errno != ENOENT)
                return false;
        } else if (!StatOf(node.Get(), st)) {
            return false;
        }
        if (node.Valid() && S_ISLNK(st.st_mode)) {
            struct stat folderStat {};
            if (!StatOf(folder.Get(), folderStat))
                return false;
            if (++links > kWalkMaxLinks) {
                errno = ELOOP;
                return false;
            }
            if (!May(TUse::FollowLink, FactsOf(st), FactsOf(folderStat), rules.User)) {
                errno = EACCES;
                return false;
            }
            std::string target;
            if (!ReadLink(node.Get(), target))
                return false;
            if (target.front() == '/') {
                folder.Reset(OpenRoot());
                if (!folder.Valid() || !FolderPasses(folder.Get(), rules))
                    return false;
            }
            PushComponents(target, pending);
            continue;
        }
        if (!last) {
            errno = ENOTDIR; // a file on the way, or a link that was replaced meanwhile
            return false;
        }
        entry.Folder = THeldFolder(std::move(folder), rules.User);
        if (!entry.Folder.Valid())
            return false;
        entry.Name = name;
        entry.Node = std::move(node);
        entry.Stat = st;
        return true;
    }
    errno = ENOENT;
    return false;
}

int OpenHeld(int node, int folder, const std::string& name, const struct stat& expected, int flags,
             struct stat& opened) {
    if (!S_ISREG(expected.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    flags |= O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const std::string held = "/proc/self/fd/" + std::to_string(node);
    int fd = ::open(held.c_str(), flags);
    if (fd < 0 && errno == ENOENT) // no /proc: the name, never followed
        fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameInode(opened, expected)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

int OpenWalked(const TWalkedEntry& entry, int flags, struct stat& opened) {
    return OpenHeld(entry.Node.Get(), entry.Folder.Get(), entry.Name, entry.Stat, flags, opened);
}
