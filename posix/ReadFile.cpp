#include "posix/ReadFile.h"

#include "posix/PathWalk.h"
#include "posix/TrustRule.h"

#include <cerrno>
#include <fcntl.h>

namespace {

// Looks at the file before a read gives up: only where there is no /proc can
// the entry change between the look and the open, and a file swapped again
// and again is not worth a longer wait.
constexpr int kReadAttempts = 3;

} // namespace

TDescriptor OpenForRead(const std::filesystem::path& file, uid_t user, uint64_t maxSize,
                        uint64_t& size) {
    const TWalkRules rules = WalkRulesFor(user);
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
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
