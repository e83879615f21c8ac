#include "shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int RequestLength = 6; // strlen(TSingleInstance::Request)
// "RAISE ", the startup id and the line end.
constexpr int MaxRequestLength = RequestLength + TSingleInstance::MaxStartupIdLength + 1;

bool IsStartupIdCharacter(char c) {
    return c > ' ' && c < 127 && c != '"' && c != '\'' && c != '\\';
}

// True while bytes may still grow into a whole request.
bool IsRequestStart(const QByteArray& bytes) {
    if (QByteArray(TSingleInstance::Request).startsWith(bytes))
        return true;
    if (!bytes.startsWith("RAISE "))
        return QByteArray("RAISE ").startsWith(bytes);
    QByteArray id = bytes.mid(RequestLength);
    if (id.endsWith('\n')) {
        id.chop(1);
        return TSingleInstance::IsStartupId(id);
    }
    return id.size() <= TSingleInstance::MaxStartupIdLength &&
           std::all_of(id.begin(), id.end(), IsStartupIdCharacter);
}

// A whole request's startup id (empty for "RAISE\n"); false when bytes are
// no whole request.
bool ReadRequest(const QByteArray& bytes, QByteArray& startupId) {
    startupId.clear();
    if (bytes == TSingleInstance::Request)
        return true;
    if (!bytes.startsWith("RAISE ") || !bytes.endsWith('\n'))
        return false;
    const QByteArray id = bytes.mid(RequestLength, bytes.size() - RequestLength - 1);
    if (!TSingleInstance::IsStartupId(id))
        return false;
    startupId = id;
    return true;
}

// What a start sends: the request, with the startup id when it is one.
QByteArray RequestFor(const QByteArray& startupId) {
    if (!TSingleInstance::IsStartupId(startupId))
        return TSingleInstance::Request;
    return "RAISE " + startupId + '\n';
}

// The socket address of path; false when the path does not fit into one.
bool SocketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    if (native.isEmpty() || native.size() >= int(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), native.size());
    return true;
}

// True when the peer of a connected local socket runs as this user.
bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
}

// A folder (after following links when follow is true) of this user that
// nobody else may read, enter or change.
bool IsPrivateFolder(const QByteArray& path, bool follow) {
    struct stat info;
    const int result = follow ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    return result == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// Removes every entry of folder that belongs to another user; false when one
// of them stays (a folder of theirs that is not empty, say) or the folder
// cannot be read.
bool RemoveForeignEntries(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool removed = true;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info;
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                removed = false;
            continue;
        }
        if (info.st_uid == ::geteuid())
            continue;
        if (::unlinkat(dirFd, entry->d_name, S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 &&
            errno != ENOENT)
            removed = false;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

// One client of the running instance, from its acceptance to its end. It
// takes at most one byte more than the longest request, so a flood costs
// nothing, and it ends after the instance's idle time whatever the client
// does.
class TRequestReader : public QObject {
public:
    TRequestReader(int fd, TSingleInstance* owner)
        : QObject(owner), FSocket(fd), FOwner(owner), FNotifier(fd, QSocketNotifier::Read) {
        connect(&FNotifier, &QSocketNotifier::activated, this, &TRequestReader::Read);
        FDeadline.setSingleShot(true);
        connect(&FDeadline, &QTimer::timeout, this, [this] { Finish(false); });
        FDeadline.start(owner->IdleTime());
    }
    ~TRequestReader() override {
        if (FSocket >= 0)
            ::close(FSocket);
    }

    // Ends the talk without an answer; the owner forgets the reader itself.
    void Drop() {
        if (FSocket < 0)
            return;
        FNotifier.setEnabled(false);
        FDeadline.stop();
        ::close(FSocket);
        FSocket = -1;
        deleteLater();
    }

private:
    void Read() {
        for (;;) {
            char buffer[MaxRequestLength + 1];
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer - FReceived.size(), 0);
            if (n > 0) {
                // Anything that is not the start of a request ends the talk,
                // so at most one byte past the longest is ever read.
                FReceived.append(buffer, n);
                if (!IsRequestStart(FReceived)) {
                    Finish(false);
                    return;
                }
            } else if (n == 0) {
                // A request counts only as a whole, closed by the end of stream.
                QByteArray startupId;
                const bool accepted = ReadRequest(FReceived, startupId);
                Finish(accepted, startupId);
                return;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            } else if (errno != EINTR) {
                Finish(false);
                return;
            }
        }
    }

    void Finish(bool accepted, const QByteArray& startupId = QByteArray()) {
        if (FSocket < 0)
            return;
        FNotifier.setEnabled(false);
        FDeadline.stop();
        const int fd = FSocket;
        FSocket = -1;
        deleteLater();
        FOwner->ClientDone(this, fd, accepted, startupId);
    }

    int FSocket;
    TSingleInstance* FOwner;
    QSocketNotifier FNotifier;
    QTimer FDeadline;
    QByteArray FReceived;
};

namespace {

// A start's request to a running instance, from the connection to the answer.
class TAsk {
public:
    enum class TState { Pending, Answered, NoServer, Refused };

    // Connects without waiting (a full queue of a hanging instance refuses at
    // once), checks that the peer is this user, and sends the request and the
    // end of stream.
    TAsk(const sockaddr_un& address, const QByteArray& request) {
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (FSocket < 0)
            return;
        if (::connect(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            FState = errno == ENOENT || errno == ECONNREFUSED ? TState::NoServer : TState::Refused;
        } else if (!PeerIsThisUser(FSocket)) {
            FState = TState::NoServer;
        } else if (::send(FSocket, request.constData(), request.size(),
                          MSG_NOSIGNAL | MSG_DONTWAIT) == request.size() &&
                   ::shutdown(FSocket, SHUT_WR) == 0) {
            FState = TState::Pending;
            return;
        }
        Close();
    }
    ~TAsk() { Close(); }
    TAsk(const TAsk&) = delete;
    TAsk& operator=(const TAsk&) = delete;

    TState State() const { return FState; }

    // Waits at most ms for the answer. A connection closed without the
    // answer, or anything else received, ends the ask as Refused.
    void WaitForAnswer(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (FState == TState::Pending) {
            pollfd ready{FSocket, POLLIN, 0};
            const int left = int(std::max<qint64>(0, ms - waited.elapsed()));
            const int polled = ::poll(&ready, 1, left);
            if (polled == 0)
                return;
            if (polled < 0) {
                if (errno != EINTR)
                    Close();
                continue;
            }
            char buffer[AnswerLength];
            const ssize_t n = ::recv(FSocket, buffer, AnswerLength - FReceived.size(), 0);
            if (n > 0) {
                FReceived.append(buffer, n);
                if (FReceived == TSingleInstance::Answer)
                    FState = TState::Answered;
                else if (!QByteArray(TSingleInstance::Answer).startsWith(FReceived))
                    Close();
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                Close();
            }
        }
    }

private:
    static constexpr int AnswerLength = 3; // strlen(TSingleInstance::Answer)

    void Close() {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
        if (FState == TState::Pending)
            FState = TState::Refused;
    }

    int FSocket = -1;
    TState FState = TState::Refused;
    QByteArray FReceived;
};

} // namespace

TSingleInstance::TSingleInstance(QString folder, QObject* parent)
    : QObject(parent), FFolder(std::move(folder)) {}

TSingleInstance::~TSingleInstance() {
    StopAccepting();
    if (FLock)
        FLock->unlock();
}

QString TSingleInstance::SocketPath() const {
    return FFolder.isEmpty() ? QString() : FFolder + QLatin1Char('/') + QLatin1String(Mark);
}

QString TSingleInstance::LockPath() const {
    return FFolder.isEmpty() ? QString() : SocketPath() + QLatin1String(".lock");
}

bool TSingleInstance::IsStartupId(const QByteArray& id) {
    return !id.isEmpty() && id.size() <= MaxStartupIdLength &&
           std::all_of(id.begin(), id.end(), IsStartupIdCharacter);
}

TSingleInstance::TClaim TSingleInstance::Claim(const QByteArray& startupId) {
    sockaddr_un address;
    if (FLock || !SocketAddress(SocketPath(), address))
        return TClaim::Unavailable;
    const QByteArray request = RequestFor(startupId);

    // A lock left by a run that has ended is taken over (its process is gone);
    // a running instance's lock never is, however old, since QLockFile keeps
    // the file flock()ed while it holds it.
    FLock = std::make_unique<QLockFile>(LockPath());
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<TAsk> ask;
    qint64 askedAt = 0;
    for (;;) {
        // A running instance answers at once; asking first keeps a second
        // start down to one connection. A request that was taken but not
        // answered is not sent again before AnswerTime has passed.
        if (!ask ||
            (ask->State() != TAsk::TState::Pending &&
             (ask->State() != TAsk::TState::Refused || waited.elapsed() >= askedAt + AnswerTime))) {
            ask = std::make_unique<TAsk>(address, request);
            askedAt = waited.elapsed();
        }
        if (ask->State() == TAsk::TState::Pending) {
            // The whole AnswerTime at first; later a glance between lock tries.
            ask->WaitForAnswer(int(std::max<qint64>(10, askedAt + AnswerTime - waited.elapsed())));
            if (ask->State() == TAsk::TState::Answered)
                return TClaim::AlreadyRunning;
        }
        if (FLock->tryLock(0)) {
            if (BindSocket())
                return TClaim::Primary;
            FLock->unlock();
            return TClaim::Unavailable;
        }
        if (FLock->error() != QLockFile::LockFailedError)
            return TClaim::Unavailable;
        // The holder is starting (it binds right after locking, and answers
        // once it listens) or ending (it keeps the lock until it has gone).
        if (waited.elapsed() >= FRetryTime)
            return TClaim::Busy;
        if (ask->State() != TAsk::TState::Pending)
            QThread::msleep(10);
    }
}

bool TSingleInstance::BindSocket() {
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address))
        return false;
    const QByteArray path = QFile::encodeName(SocketPath());

    // The lock is ours, so a socket left here belongs to a run that ended
    // without cleaning up. Anything else at that name is not ours to remove.
    struct stat info;
    if (::lstat(path.constData(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || ::unlink(path.constData()) != 0)
            return false;
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The socket file is made for the user alone (the folder is private too).
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, SOMAXCONN) != 0 || ::lstat(path.constData(), &info) != 0) {
        ::close(fd);
        if (bound)
            ::unlink(path.constData());
        return false;
    }
    FServer = fd;
    FSocketId = info.st_ino;
    return true;
}

void TSingleInstance::Listen() {
    if (FServer < 0 || FNotifier)
        return;
    FNotifier = new QSocketNotifier(FServer, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TSingleInstance::AcceptClients);
}

void TSingleInstance::AcceptClients() {
    while (FServer >= 0 && int(FReaders.size()) < MaxClients) {
        const int fd = ::accept4(FServer, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting(); // the client stays queued, and would wake us at once again
            return;               // else the queue is empty
        }
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        FReaders.push_back(new TRequestReader(fd, this));
    }
    // All readers busy: leave further clients queued until one is done.
    if (FNotifier)
        FNotifier->setEnabled(false);
}

void TSingleInstance::PauseAccepting() {
    constexpr int Pause = 100; // ms
    if (!FNotifier || FPaused)
        return;
    FNotifier->setEnabled(false);
    FPaused = true;
    QTimer::singleShot(Pause, this, [this] {
        FPaused = false;
        if (FNotifier && int(FReaders.size()) < MaxClients)
            FNotifier->setEnabled(true);
    });
}

void TSingleInstance::ClientDone(TRequestReader* reader, int fd, bool accepted,
                                 const QByteArray& startupId) {
    FReaders.erase(std::remove(FReaders.begin(), FReaders.end(), reader), FReaders.end());
    if (FNotifier && !FNotifier->isEnabled() && !FPaused)
        FNotifier->setEnabled(true);
    if (accepted && FServer >= 0) {
        emit ActivationRequested(startupId);
        // The answer tells the start that its request has been acted on; one
        // that gets none waits for this instance to end and runs itself.
        if (FServer >= 0)
            ::send(fd, Answer, std::strlen(Answer), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(fd);
}

void TSingleInstance::StopAccepting() {
    CloseServer();
    // Their requests will not be acted on; they learn it from the closed
    // connection. (Each reader deletes itself later.)
    for (TRequestReader* reader : FReaders)
        reader->Drop();
    FReaders.clear();
}

void TSingleInstance::CloseServer() {
    if (FServer < 0)
        return;
    delete FNotifier;
    FNotifier = nullptr;
    ::close(FServer);
    FServer = -1;
    // Remove the socket only while it is still the one this process bound.
    const QByteArray path = QFile::encodeName(SocketPath());
    struct stat info;
    if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == FSocketId)
        ::unlink(path.constData());
}

QString TSingleInstance::RuntimeFolder() {
    return RuntimeFolder(qgetenv("XDG_RUNTIME_DIR"), QDir::tempPath());
}

QString TSingleInstance::RuntimeFolder(const QByteArray& xdgRuntimeDir, const QString& tempDir) {
    if (xdgRuntimeDir.startsWith('/') && IsPrivateFolder(xdgRuntimeDir, true))
        return QFile::decodeName(xdgRuntimeDir);

    if (!tempDir.startsWith(QLatin1Char('/')))
        return QString();
    // The temporary folder is shared: use a private folder of our own in it,
    // never one that someone else made or that is a link to elsewhere.
    const QString folder = tempDir + QLatin1String("/numerka-") + QString::number(::geteuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return QString();
    if ((info.st_mode & 077) != 0) {
        // While the folder was open, others could put anything into it: a
        // lock that looks held would stop every start. Once it is closed
        // again nobody else can add an entry, so what they left goes now.
        if (::chmod(native.constData(), 0700) != 0 || !RemoveForeignEntries(native))
            return QString();
    }
    return folder;
}
