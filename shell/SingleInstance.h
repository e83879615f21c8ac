#pragma once
// One running Numerka per user. The running instance owns a local socket
// named after the main window's mark "TfrmMain" in the user's runtime folder
// (shell/RuntimeFolder.h); a later start connects to it, sends the one
// request that the instance accepts ("come forward", shell/InstanceProtocol.h),
// waits for the answer that it has been acted on and ends. The instance lock
// beside the socket (the lock-file protocol, posix/LockFile.h) decides between
// two starts at the same moment: only the holder listens, and it keeps the
// lock until it has ended, so a start that gets no answer waits for the lock,
// for as long as its holder lives, and then runs itself. The folder is held
// once it has been judged private to the user (posix/OwnFolder.h); the lock
// and the socket file are reached through it, and the socket is bound and
// connected at its path, which no one else can change.
//
//   TSingleInstance instance(TSingleInstance::RuntimeFolder());
//   if (instance.Claim() == TSingleInstance::TClaim::AlreadyRunning) return 0;
//   QApplication app(...);        // the claim needs no application object
//   instance.Listen();            // now answer later starts
//   connect(&instance, &TSingleInstance::ActivationRequested, ...);
//   ...                           // when the program begins to end:
//   instance.StopAccepting();     // later starts no longer count on it
//
// The claim uses plain sockets and the lock file only, so it runs before any
// application object exists and a second start stays cheap.

#include "posix/Descriptor.h"

#include <QObject>

#include <memory>
#include <string>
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

    // folder: where the socket and its lock live, as the kernel's bytes; an
    // empty folder makes every claim Unavailable.
    explicit TSingleInstance(std::string folder, QObject* parent = nullptr);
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
    // listens). Gives Unavailable when the folder is empty or not the user's
    // private folder on a way no one else may change, its socket path does
    // not fit into a socket address, or something else than the user's
    // regular file is at the lock's path. Call once.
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

    // The paths of the socket and of its lock, as the kernel's bytes; empty
    // without a folder.
    std::string SocketPath() const;
    std::string LockPath() const;

    // The folder for the socket and its lock, as ChooseRuntimeFolder()
    // finds it for this process (shell/RuntimeFolder.h); empty when there is
    // no usable one.
    static std::string RuntimeFolder();

    // Tuning, for tests: how long the instance keeps a client that has not
    // finished its request.
    int IdleTime() const { return FIdleTime; }
    void SetIdleTime(int ms) { FIdleTime = ms; }

    // At most this many clients are read at the same time; later ones wait
    // in the socket's queue until one of them is done.
    static constexpr int MaxClients = 8;

signals:
    void ActivationRequested(const QByteArray& startupId, const QByteArray& activationToken);

private:
    bool BindSocket();
    void AcceptClients();
    // Out of descriptors: stops taking clients for a moment instead of
    // waking again and again for the one that cannot be taken.
    void PauseAccepting();
    // A reader is done with its client: answers it when the request was
    // accepted and the instance still accepts, then closes fd.
    void ClientDone(TRequestReader* reader, int fd, bool accepted, const QByteArray& startupId,
                    const QByteArray& activationToken);
    void CloseServer();
    friend class TRequestReader;

    std::string FFolder;
    TDescriptor FHeldFolder; // the folder, once judged
    bool FClaimed = false;
    std::unique_ptr<TLockFile> FLock;
    int FServer = -1;    // listening socket
    ino_t FSocketId = 0; // inode of the socket file we bound
    QSocketNotifier* FNotifier = nullptr;
    std::vector<TRequestReader*> FReaders; // clients being read
    bool FPaused = false;                  // taking no clients for a moment
    int FIdleTime = 1000;
};
