#pragma once
// A folder that has been judged by the trust rule (posix/TrustRule.h), held
// open together with the user it was judged for, and the one way to ask
// about and use the entries in it: by name, relative to the held folder,
// never followed.
//
// Threat model: whoever may put entries into the folder (in a shared one,
// other local users) and swaps them while the program looks. What is at a
// name is held open (O_PATH, never followed) and judged from fstat of that
// very entry and of the held folder, so a later use goes to the inode judged;
// "is this still the file I hold" compares inodes, never paths. The user is
// a value the caller gives: nothing here asks the kernel who runs.
// Qt-free.
//
//   THeldFolder folder(std::move(descriptor), user);
//   TAtName lock = folder.MayAt(TUse::Lock, "app.lock");
//   if (lock.Verdict == TVerdict::Refused) ...;      // not the user's file

#include "posix/Descriptor.h"
#include "posix/TrustRule.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// The rule's verdict on one use of a name in a held folder.
enum class TVerdict {
    Free,    // nothing at the name (the rule on the free name: THeldFolder::MayMake)
    Allowed, // an entry the rule allows the use of
    Refused, // an entry the rule refuses, or a name that cannot be looked at
};

// What one look at a name found: the verdict, and for an entry the entry
// itself, held (O_PATH, never followed), and what fstat says of it.
struct TAtName {
    TVerdict Verdict = TVerdict::Refused;
    TDescriptor Node;
    struct stat Stat {};
};

class THeldFolder {
public:
    THeldFolder() = default;
    // Holds `folder` (a descriptor of a folder, O_PATH will do) for `user`;
    // invalid when the descriptor is invalid or cannot be looked at.
    THeldFolder(TDescriptor folder, uid_t user);

    bool Valid() const { return FFolder.Valid(); }
    int Get() const { return FFolder.Get(); }
    uid_t User() const { return FUser; }
    // What fstat said of the folder when it was held.
    const struct stat& Stat() const { return FStat; }
    // A second hold of the same folder (a duplicated descriptor).
    THeldFolder Copy() const;

    // Whether the rule allows `use` of the entry `entry` describes in this
    // folder, for this folder's user.
    bool May(TUse use, const struct stat& entry) const;
    // Whether the program may put an entry of its own at a free name here
    // (root only in root's folders).
    bool MayMake() const;
    // What is at `name` and whether the rule allows `use` of it. One look:
    // the entry opened O_PATH without following, then fstat of it and of the
    // folder.
    //   a regular file of 1000's, Lock, folder 1000's 0700, user 1000 -> Allowed
    //   a regular file of 1001's, Lock, the same folder, user 1000    -> Refused
    //   nothing at the name                                          -> Free
    TAtName MayAt(TUse use, const std::string& name) const;

    // Whether `name` still holds the inode `held` describes (never followed).
    bool StillAt(const std::string& name, const struct stat& held) const;
    // The same for the file open as `fd`.
    bool StillAt(const std::string& name, int fd) const;
    // Removes `name` while it still holds that inode; true when removed.
    bool RemoveIfStill(const std::string& name, const struct stat& held) const;

private:
    TDescriptor FFolder;
    struct stat FStat {};
    uid_t FUser = 0;
};
