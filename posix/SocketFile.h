#pragma once
// The socket file of the single instance in the held runtime folder: what
// is at its name, and its removal.
//
// Threat model: the folder is the user's private one (posix/OwnFolder.h), so
// only the user's own processes put anything there; still, a file, a folder
// or a link that stands at the socket's name is not the program's to
// remove, and a socket that another run bound in place of ours after ours was
// closed is that run's. Only a socket of the user's (TUse::Remove) is ever
// removed, and only the one asked for.
// Qt-free.

#include <string>
#include <sys/types.h>

enum class TSocketAtName {
    Nothing,
    Socket, // a socket of the user's
    Other,  // anything else: not ours to remove
};

// What stands at `name` in the held folder; `inode` is set for a socket.
TSocketAtName SocketAt(int folder, const std::string& name, ino_t& inode);

// Removes the user's socket at `name` in the held folder, only while it is
// the inode `inode` (0: any socket of the user's, as a crashed run left it).
// True when the name is free afterwards.
bool RemoveSocket(int folder, const std::string& name, ino_t inode = 0);
