#pragma once
// One running Numerka per user. The running instance owns a local socket
// named after the main window's mark "TfrmMain" in the user's runtime folder;
// a later start connects to it, sends the one request that the instance
// accepts ("come forward"), waits for the answer that it has been acted on
// and ends. A lock file beside the socket decides between two starts at the
// same moment: only the holder listens, and it keeps the lock until it has
// ended, so a start that gets no answer waits for the lock and runs itself.
//
//   TSingleInstance instance(TSingleInstance::RuntimeFolder());
//   if (instance.Claim() != TSingleInstance::TClaim::Primary) return 0;
//   QApplication app(...);        // the claim needs no application object
//   instance.Listen();            // now answer later starts
//   connect(&instance, &TSingleInstance::ActivationRequested, ...);
//   ...                           // when the program begins to end:
//   instance.StopAccepting();     // later starts no longer count on it
//
// The claim uses plain sockets and QLockFile only, so it runs before any
// application object exists and a second start stays cheap.

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;
class QSocketNotifier;
class TRequestReader;

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    enum class TClaim {
        Primary,        // this process is the instance: it holds the lock and listens
        AlreadyRunning, // a running instance took the request to come forward
        Busy,           // another start holds the lock and did not answer in time
        Unavailable,    // no private folder or socket: run without single instance
    };

    // The mark: the socket's file name; the lock file is "<mark>.lock".
    static constexpr const char* Mark = "TfrmMain";
    // The only request the instance acts on, sent whole, then end of stream:
    // "RAISE\n", or "RAISE <startup id>\n" from a start that its launcher
    // gave a startup id, so that the instance can come forward with the
    // launch's time and end the launch's busy cursor.
    static constexpr const char* Request = "RAISE\n";
    static constexpr int MaxStartupIdLength = 256;
    // A startup id that may travel with the request: 1 to MaxStartupIdLength
    // printable ASCII characters, none of them a space, a quote or a backslash.
    static bool IsStartupId(const QByteArray& id);
    // The instance's answer once it has acted on the request.
    static constexpr const char* Answer = "OK\n";
    // How long a start waits for the answer before it looks at the lock.
    static constexpr int AnswerTime = 300; // ms

    // folder: where the socket and its lock live; an empty folder makes every
    // claim Unavailable.
    explicit TSingleInstance(QString folder, QObject* parent = nullptr);
    // Stops listening, removes the socket and releases the lock.
    ~TSingleInstance() override;

    // Asks a running instance to come forward and gives AlreadyRunning once
    // it has answered. The startup id goes with the request when it is one
    // (IsStartupId); any other is left out. Without an answer within
    // AnswerTime (nobody listens, or an instance that has begun to end,
    // hangs, or is not ours), takes the lock as soon as it is free, removes
    // a stale socket left by a crashed run and binds its own (user-only), so
    // that later starts can already connect. An answer that comes while the lock is held still
    // counts (an instance that is still starting answers once it listens).
    // Gives Busy when the lock stays held without an answer for RetryTime()
    // ms. Call once.
    TClaim Claim(const QByteArray& startupId = QByteArray());

    // After Claim() gave Primary and once a QCoreApplication exists: starts
    // taking requests in the event loop. Each accepted request emits
    // ActivationRequested() with its startup id (empty when it had none) and,
    // once the receivers have returned, is answered; any other bytes, a
    // silent client or a flood are dropped without effect or answer.
    void Listen();
    // For the start of the end: closes and removes the socket and drops the
    // clients not yet answered, without answering them; the lock stays until
    // the destructor. A start from now on gets no answer and so waits for
    // the lock instead of counting on an instance that is going away.
    void StopAccepting();

    QString SocketPath() const;
    QString LockPath() const;

    // The folder for the socket: $XDG_RUNTIME_DIR when it is a folder owned
    // by the user and closed to others; otherwise "numerka-<uid>" in the
    // temporary folder ($TMPDIR, else the system's), created with mode 0700
    // and refused when it is not a folder of the user. A folder of the user's
    // that others could enter is closed to them again, and whatever another
    // user left in it is removed; when something of theirs cannot be
    // removed, the folder is refused. Empty when neither is usable.
    static QString RuntimeFolder();
    static QString RuntimeFolder(const QByteArray& xdgRuntimeDir, const QString& tempDir);

    // Tuning, for tests: how long a start waits for a lock holder that does
    // not answer, and how long the instance keeps a client that has not
    // finished its request.
    int RetryTime() const { return FRetryTime; }
    void SetRetryTime(int ms) { FRetryTime = ms; }
    int IdleTime() const { return FIdleTime; }
    void SetIdleTime(int ms) { FIdleTime = ms; }

    // At most this many clients are read at the same time; later ones wait
    // in the socket's queue until one of them is done.
    static constexpr int MaxClients = 8;

signals:
    void ActivationRequested(const QByteArray& startupId);

private:
    bool BindSocket();
    void AcceptClients();
    // Out of descriptors: stops taking clients for a moment instead of
    // waking again and again for the one that cannot be taken.
    void PauseAccepting();
    // A reader is done with its client: answers it when the request was
    // accepted and the instance still accepts, then closes fd.
    void ClientDone(TRequestReader* reader, int fd, bool accepted, const QByteArray& startupId);
    void CloseServer();
    friend class TRequestReader;

    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    int FServer = -1;            // listening socket
    unsigned long FSocketId = 0; // inode of the socket file we bound
    QSocketNotifier* FNotifier = nullptr;
    std::vector<TRequestReader*> FReaders; // clients being read
    bool FPaused = false;                  // taking no clients for a moment
    int FRetryTime = 10000;
    int FIdleTime = 1000;
};
