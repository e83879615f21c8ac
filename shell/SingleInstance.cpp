#include "shell/SingleInstance.h"

#include "posix/LockFile.h"
#include "posix/OwnFolder.h"
#include "posix/SocketFile.h"
#include "shell/InstanceProtocol.h"
#include "shell/RuntimeFolder.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace InstanceProtocol;

namespace {

// True when the peer of a connected local socket runs as this user.
bool PeerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::geteuid();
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
                QByteArray startupId, activationToken;
                const bool accepted = ReadRequest(FReceived, startupId, activationToken);
                Finish(accepted, startupId, activationToken);
                return;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            } else if (errno != EINTR) {
                Finish(false);
                return;
            }
        }
    }

    void Finish(bool accepted, const QByteArray& startupId = QByteArray(),
                const QByteArray& activationToken = QByteArray()) {
        if (FSocket < 0)
            return;
        FNotifier.setEnabled(false);
        FDeadline.stop();
        const int fd = FSocket;
        FSocket = -1;
        deleteLater();
        FOwner->ClientDone(this, fd, accepted, startupId, activationToken);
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
    // Connects without waiting (a full queue of a hanging instance refuses at
    // once), checks that the peer is this user, and sends the request and the
    // end of stream.
    TAsk(const sockaddr_un& address, const QByteArray& request) {
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (FSocket < 0)
            return;
        if (::connect(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            FState = ConnectFailure(errno);
        } else if (!PeerIsThisUser(FSocket)) {
            FState = TAskState::NoServer;
        } else if (::send(FSocket, request.constData(), request.size(),
                          MSG_NOSIGNAL | MSG_DONTWAIT) == request.size() &&
                   ::shutdown(FSocket, SHUT_WR) == 0) {
            FState = TAskState::Pending;
            return;
        }
        Close();
    }
    ~TAsk() { Close(); }
    TAsk(const TAsk&) = delete;
    TAsk& operator=(const TAsk&) = delete;

    TAskState State() const { return FState; }

    // Waits at most ms for the answer. A connection closed without the
    // answer, or anything else received, ends the ask as Refused.
    void WaitForAnswer(int ms) {
        QElapsedTimer waited;
        waited.start();
        while (FState == TAskState::Pending) {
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
            char buffer[sizeof Answer];
            const ssize_t n = ::recv(FSocket, buffer, sizeof Answer - 1 - FReceived.size(), 0);
            if (n > 0) {
                FReceived.append(buffer, n);
                const TAnswer answer = ReadAnswer(FReceived);
                if (answer == TAnswer::Answered)
                    FState = TAskState::Answered;
                else if (answer == TAnswer::Wrong)
                    Close();
            } else if (TalkEnded(n, errno)) {
                Close();
            }
        }
    }

private:
    void Close() {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
        if (FState == TAskState::Pending)
            FState = TAskState::Refused;
    }

    int FSocket = -1;
    TAskState FState = TAskState::Refused;
    QByteArray FReceived;
};

} // namespace

TSingleInstance::TSingleInstance(std::string folder, QObject* parent)
    : QObject(parent), FFolder(std::move(folder)) {}

TSingleInstance::~TSingleInstance() {
    StopAccepting();
    FLock.reset();
}

std::string TSingleInstance::SocketPath() const {
    return FFolder.empty() ? std::string() : FFolder + '/' + SocketName;
}

std::string TSingleInstance::LockPath() const {
    return FFolder.empty() ? std::string() : FFolder + '/' + LockName;
}

TSingleInstance::TClaim TSingleInstance::Claim(const QByteArray& startupId,
                                               const QByteArray& activationToken) {
    sockaddr_un address;
    if (FClaimed || !SocketAddress(SocketPath(), address))
        return TClaim::Unavailable;
    FClaimed = true;
    // Judged again at each start: the socket is bound and connected at its
    // path, which is safe only in the user's own folder on a way that no one
    // else may change.
    FHeldFolder = OpenOwnFolder(FFolder, TMissing::Refuse, ::geteuid());
    if (!FHeldFolder.Valid())
        return TClaim::Unavailable;
    const QByteArray request = RequestFor(startupId, activationToken);
    // How long the claim sleeps between looks at the lock when no request waits.
    constexpr int Glance = 10; // ms

    // The lock ends with its holder's process: a lock left by a run that has
    // ended is free, and a running instance's lock is never taken, however old.
    FLock = std::make_unique<TLockFile>(FHeldFolder.Get(), LockName);
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<TAsk> ask;
    qint64 askedAt = 0;
    for (;;) {
        // A running instance answers at once; asking first keeps a second
        // start down to one connection.
        if (!ask || AskAgain(ask->State(), waited.elapsed() - askedAt)) {
            ask = std::make_unique<TAsk>(address, request);
            askedAt = waited.elapsed();
        }
        if (ask->State() == TAskState::Pending) {
            // The whole AnswerTime at first; later a glance between lock tries.
            ask->WaitForAnswer(
                int(std::max<qint64>(Glance, askedAt + AnswerTime - waited.elapsed())));
            if (ask->State() == TAskState::Answered)
                return TClaim::AlreadyRunning;
        }
        switch (FLock->TryLock()) {
        case TLockFile::TResult::Locked:
            if (BindSocket())
                return TClaim::Primary;
            FLock.reset();
            return TClaim::Unavailable;
        case TLockFile::TResult::Unusable:
            FLock.reset();
            return TClaim::Unavailable;
        case TLockFile::TResult::Held:
            // The holder is starting (it binds right after locking, and
            // answers once it listens) or ending (it keeps the lock until it
            // has gone): wait for it, however long it takes.
            break;
        }
        if (ask->State() != TAskState::Pending)
            QThread::msleep(Glance);
    }
}

bool TSingleInstance::BindSocket() {
    sockaddr_un address;
    if (!SocketAddress(SocketPath(), address))
        return false;

    // The lock is ours, so a socket of the user's left here belongs to a run
    // that ended without cleaning up. Anything else at that name is not ours
    // to remove.
    if (!RemoveSocket(FHeldFolder.Get(), SocketName))
        return false;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The socket file is made for the user alone (the folder is private too).
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    ino_t boundInode = 0;
    if (!bound || ::listen(fd, SOMAXCONN) != 0 ||
        SocketAt(FHeldFolder.Get(), SocketName, boundInode) != TSocketAtName::Socket) {
        ::close(fd);
        if (bound)
            RemoveSocket(FHeldFolder.Get(), SocketName, boundInode);
        return false;
    }
    FServer = fd;
    FSocketId = boundInode;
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
                                 const QByteArray& startupId, const QByteArray& activationToken) {
    FReaders.erase(std::remove(FReaders.begin(), FReaders.end(), reader), FReaders.end());
    if (FNotifier && !FNotifier->isEnabled() && !FPaused)
        FNotifier->setEnabled(true);
    if (accepted && FServer >= 0) {
        emit ActivationRequested(startupId, activationToken);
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
    RemoveSocket(FHeldFolder.Get(), SocketName, FSocketId);
}

std::string TSingleInstance::RuntimeFolder() {
    return ChooseRuntimeFolder(RuntimeFolderPlaces());
}
