#pragma once
// A socket file in a held private folder: what is at its name, and its
// removal.
//
// Threat model: the folder is the user's private one (posix/OwnFolder.h), so
// only the user's own processes put anything there; still, a file, a folder
// or a link that stands at the socket's name is not the program's to
// remove, and a socket that another run bound in place of ours after ours was
// closed is that run's. Only a socket of the user's (TUse::Remove) is ever
// removed, and only the one asked for.
// Qt-free.

#include "posix/HeldFolder.h"

#include <string>
#include <sys/stat.h>

enum class TSocketAtName {
    Nothing,
    Socket, // a socket of the user's
    Other,  // anything else: not ours to remove
};

// What stands at `name` in the held folder; `socket` describes it when it is
// a socket of the folder's user.
TSocketAtName SocketAt(const THeldFolder& folder, const std::string& name, struct stat& socket);

// Removes the user's socket at `name` in the held folder, only while it is
// the inode `socket` describes (nullptr: any socket of the user's, as a
// crashed run left it). True when the name is free afterwards.
bool RemoveSocket(const THeldFolder& folder, const std::string& name,
                  const struct stat* socket = nullptr);
