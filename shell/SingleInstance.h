#pragma once
// One running Numerka per user. The running instance owns a local socket
// named after the main window's mark "TfrmMain" in the user's runtime folder;
// a later start connects to it, sends the one request that the instance
// accepts ("come forward") and ends. A lock file beside the socket decides
// between two starts at the same moment: only the holder listens.
//
//   TSingleInstance instance(TSingleInstance::RuntimeFolder());
//   if (instance.Claim() != TSingleInstance::TClaim::Primary) return 0;
//   QApplication app(...);        // the claim needs no application object
//   instance.Listen();            // now answer later starts
//   connect(&instance, &TSingleInstance::ActivationRequested, ...);
//
// The claim uses plain sockets and QLockFile only, so it runs before any
// application object exists and a second start stays cheap.

#include <QObject>
#include <QString>

#include <memory>

class QLockFile;

class QSocketNotifier;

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
    // The only request the instance acts on, sent whole, then end of stream.
    static constexpr const char* Request = "RAISE\n";

    // folder: where the socket and its lock live; an empty folder makes every
    // claim Unavailable.
    explicit TSingleInstance(QString folder, QObject* parent = nullptr);
    // Stops listening, removes the socket and releases the lock.
    ~TSingleInstance() override;

    // Looks for a running instance and, when one answers, asks it to come
    // forward. Otherwise takes the lock, removes a stale socket left by a
    // crashed run and binds its own (user-only), so that later starts can
    // already connect. Retries for at most RetryTime() ms while another
    // process holds the lock without answering. Call once.
    TClaim Claim();

    // After Claim() gave Primary and once a QCoreApplication exists: starts
    // taking requests in the event loop. Each accepted request emits
    // ActivationRequested(); any other bytes, a silent client or a flood are
    // dropped without effect.
    void Listen();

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
    void ActivationRequested();

private:
    enum class TAsk { Taken, NoServer, Refused };
    TAsk AskRunningInstance() const;
    bool BindSocket();
    void AcceptClients();
    void ClientDone(bool accepted);
    void CloseServer();
    friend class TRequestReader;

    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    int FServer = -1;            // listening socket
    unsigned long FSocketId = 0; // inode of the socket file we bound
    QSocketNotifier* FNotifier = nullptr;
    int FClients = 0;
    int FRetryTime = 1000;
    int FIdleTime = 1000;
};
