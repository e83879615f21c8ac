#include "posix/ReadFile.h"

#include "posix/PathWalk.h"
#include "posix/TrustRule.h"

#include <cerrno>
#include <fcntl.h>

TDescriptor OpenForRead(const std::filesystem::path& file, uid_t user, uint64_t maxSize,
                        uint64_t& size) {
    const TWalkRules rules = WalkRulesFor(user);
    // Only without /proc can the entry change between the look and the open;
    // it is then looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        TWalkedEntry entry;
        if (!Walk(file, rules, entry) || !entry.Node.Valid() ||
            !entry.Folder.May(TUse::Read, entry.Stat) ||
            static_cast<uint64_t>(entry.Stat.st_size) > maxSize)
            return TDescriptor();
        struct stat opened {};
        TDescriptor fd(OpenWalked(entry, O_RDONLY, opened));
        if (fd.Valid()) {
            size = static_cast<uint64_t>(opened.st_size);
            if (size > maxSize)
                return TDescriptor();
            return fd;
        }
        if (errno != EAGAIN)
            return TDescriptor();
    }
    return TDescriptor();
}
