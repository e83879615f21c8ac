#pragma once
// One running Numerka per user. The running instance owns a local socket
// named after the main window's mark "TfrmMain" in each of the user's
// runtime folders that the start holds (shell/RuntimeFolder.h); a later start
// connects to it, sends the one request that the instance accepts ("come
// forward", shell/InstanceProtocol.h), waits for the answer that it has been
// acted on and ends. The instance locks beside the sockets (the lock-file
// protocol, posix/LockFile.h) decide between two starts at the same moment:
// only the holder of all of them listens, and it keeps them until it has
// ended, so a start that gets no answer waits for the locks, for as long as
// their holder lives, and then runs itself. Why two starts that hold
// different folders still meet is said in shell/RuntimeFolder.h. The locks
// and the socket files are reached through the held folders, and each socket
// is bound and connected at its path, which no one else can change.
//
// Threat model of the socket: only the user's own processes reach it, but a
// stuck or flooding one must not keep a later start waiting. A start sends
// its whole request before the instance accepts it and is read at once when
// it is; the instance reads at most MaxClients clients at a time, and a new
// client takes the place of the one that has waited longest, so a start
// waits only for the accepts of the connections queued before it, never for
// a silent client's idle time.
//
//   TSingleInstance instance(TRuntimeFolders(RuntimeFolderPlaces(user)));
//   if (instance.Claim() == TSingleInstance::TClaim::AlreadyRunning) return 0;
//   QApplication app(...);        // the claim needs no application object
//   instance.Listen();            // now answer later starts
//   connect(&instance, &TSingleInstance::ActivationRequested, ...);
//   ...                           // when the program begins to end:
//   instance.StopAccepting();     // later starts no longer count on it
//
// The claim uses plain sockets and the lock file only, so it runs before any
// application object exists and a second start stays cheap.

#include "shell/RuntimeFolder.h"

#include <QObject>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;
class TLockFile;
class TRequestReader;

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class TClaim {
        Primary,        // this process is the instance: it holds the lock and listens
        AlreadyRunning, // a running instance took the request to come forward
        Unavailable,    // no usable folder, lock or socket: run without single instance
    };

    // folders: where the sockets and their locks live, held by the start;
    // with none, every claim is Unavailable.
    explicit TSingleInstance(TRuntimeFolders folders, QObject* parent = nullptr);
    // One folder, as the kernel's bytes, used when it is usable for `user`.
    TSingleInstance(const std::string& folder, uid_t user, QObject* parent = nullptr);
    // Stops listening, removes the socket, and removes and releases the lock.
    ~TSingleInstance() override;

    // Asks a running instance to come forward and gives AlreadyRunning once
    // it has answered. The startup id and the activation token each go with
    // the request when they may travel (InstanceProtocol::IsStartupId,
    // IsActivationToken); one that may not is left out. Without an
    // answer within InstanceProtocol::AnswerTime (nobody listens, or an
    // instance that has begun to end, hangs, or is not ours), takes the lock
    // as soon as it is free, removes a stale socket left by a crashed run and
    // binds its own (user-only), so that later starts can already connect.
    // While another process holds the lock, the claim waits for as long as
    // that process lives, and keeps asking: an answer that comes meanwhile
    // still counts (an instance that is still starting answers once it
    // listens). Asks and locks in every folder held, and holds a folder that
    // has become usable meanwhile too (shell/RuntimeFolder.h). Gives
    // Unavailable when no folder is held, or something else than the user's
    // regular file has come to a lock's path. Call once.
    TClaim Claim(const QByteArray& startupId = QByteArray(),
                 const QByteArray& activationToken = QByteArray());

    // After Claim() gave Primary and once a QCoreApplication exists: starts
    // taking requests in the event loop. Each accepted request emits
    // ActivationRequested() with its startup id and activation token (each
    // empty when it had none) and,
    // once the receivers have returned, is answered; any other bytes, a
    // silent client or a flood are dropped without effect or answer.
    void Listen();
    // For the start of the end: closes and removes the socket and drops the
    // clients not yet answered, without answering them; the lock stays until
    // the destructor. A start from now on gets no answer and so waits for
    // the lock instead of counting on an instance that is going away.
    void StopAccepting();

    // The paths of the socket and of its lock in the first folder held, as
    // the kernel's bytes; empty without a folder.
    std::string SocketPath() const;
    std::string LockPath() const;
    // The first folder held, after the claim: where the settings writers
    // take turns. Null without one.
    std::shared_ptr<const THeldFolder> HeldFolder() const;

    // Tuning, for tests: how long the instance keeps a client that has not
    // finished its request.
    int IdleTime() const { return FIdleTime; }
    void SetIdleTime(int ms) { FIdleTime = ms; }

    // At most this many clients are read at the same time; a new one takes
    // the place of the one that has waited longest.
    static constexpr int MaxClients = 8;
    // Clients accepted at one wake-up, before the event loop runs again.
    static constexpr int AcceptBatch = 64;

signals:
    void ActivationRequested(const QByteArray& startupId, const QByteArray& activationToken);

private:
    struct TServer {
        int Fd = -1;           // listening socket
        struct stat Socket {}; // the socket file bound
        QSocketNotifier* Notifier = nullptr;
        std::shared_ptr<const THeldFolder> Folder;
    };

    bool BindSockets();
    bool BindSocket(const TRuntimeFolder& folder);
    void AcceptClients(size_t server);
    // Out of descriptors: stops taking clients for a moment instead of
    // waking again and again for the one that cannot be taken.
    void PauseAccepting();
    // A reader is done with its client: answers it when the request was
    // accepted and the instance still accepts, then closes fd.
    void ClientDone(TRequestReader* reader, int fd, bool accepted, const QByteArray& startupId,
                    const QByteArray& activationToken);
    void CloseServers();
    friend class TRequestReader;

    TRuntimeFolders FFolders;
    bool FClaimed = false;
    std::vector<std::unique_ptr<TLockFile>> FLocks; // one a folder, in order
    std::vector<TServer> FServers;                  // one a folder, once Primary
    std::vector<TRequestReader*> FReaders;          // clients being read, oldest first
    bool FPaused = false;                           // taking no clients for a moment
    int FIdleTime = 1000;
};
