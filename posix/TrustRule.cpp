#include "posix/TrustRule.h"

namespace {

bool IsSticky(mode_t mode) {
    return (mode & S_ISVTX) != 0;
}

// A sticky folder that group or others may write, such as /tmp (1777) or a
// team folder (3775): anyone who may write there can put entries of theirs
// at free names.
bool IsStickyShared(const TEntryFacts& folder) {
    return IsSticky(folder.Mode) && (folder.Mode & (S_IWGRP | S_IWOTH)) != 0;
}

// An entry whose content the program may take: the user's, or root's where
// root could have put it. In a sticky shared folder of another user, an entry
// of root's was not put there by the folder's owner; the kernel's
// protected_symlinks and protected_regular refuse it there too.
bool IsTrustedEntry(const TEntryFacts& entry, const TEntryFacts& folder, uid_t user) {
    if (entry.Owner == user)
        return true;
    return entry.Owner == 0 && (!IsStickyShared(folder) || folder.Owner == 0);
}

// Whether the program may make an entry of its own in the folder: root only
// in root's folders, where what it leaves is root's to keep.
bool MayMakeIn(const TEntryFacts& folder, uid_t user) {
    return user != 0 || folder.Owner == 0;
}

} // namespace

TEntryFacts FactsOf(const struct stat& st) {
    return TEntryFacts{st.st_uid, st.st_mode};
}

TUses AllowedUses(const TEntryFacts& entry, const TEntryFacts& folder, uid_t user) {
    TUses uses = 0;
    const mode_t type = entry.Mode & S_IFMT;
    if (entry.Mode == 0) {
        if (MayMakeIn(folder, user))
            uses |= UsesOf(TUse::Write);
        return uses;
    }
    switch (type) {
    case S_IFLNK:
        if (IsTrustedEntry(entry, folder, user))
            uses |= UsesOf(TUse::FollowLink);
        break;
    case S_IFREG:
        if (IsTrustedEntry(entry, folder, user)) {
            uses |= UsesOf(TUse::Read);
            if ((entry.Mode & 0222) != 0 && MayMakeIn(folder, user))
                uses |= UsesOf(TUse::Write);
        }
        if (entry.Owner == user)
            uses |= TUse::Remove | TUse::Lock;
        break;
    case S_IFSOCK:
        if (entry.Owner == user)
            uses |= UsesOf(TUse::Remove);
        break;
    case S_IFDIR:
        if ((entry.Owner == user || entry.Owner == 0) &&
            ((entry.Mode & (S_IWGRP | S_IWOTH)) == 0 || IsSticky(entry.Mode)))
            uses |= UsesOf(TUse::PassFolder);
        if (entry.Owner == user && (entry.Mode & 077) == 0)
            uses |= UsesOf(TUse::OwnFolder);
        break;
    default: // FIFOs and devices: opening one has effects of its own
        break;
    }
    return uses;
}
