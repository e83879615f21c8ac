#include "shell/SingleInstance.h"

#include "posix/LockFile.h"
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
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace InstanceProtocol;

namespace {

// True when the peer of a connected local socket runs as `user`.
bool PeerIs(int fd, uid_t user) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == user;
}

} // namespace

// One client of the running instance, from its acceptance to its end. It
// takes at most one byte more than the longest request, so a flood costs
// nothing, and it ends after the instance's idle time whatever the client
// does, or earlier when a newer client takes its place.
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

    // Reads what the client has sent so far: a start has sent its whole
    // request before it is accepted, so it is served at once.
    void ReadNow() { Read(); }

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

// A start's request to a running instance in one folder, from the
// connection to the answer.
class TAsk {
public:
    // Connects without waiting (a full queue of a hanging instance refuses at
    // once), checks that the peer is `user`, and sends the request and the
    // end of stream.
    TAsk(const sockaddr_un& address, const QByteArray& request, uid_t user) {
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (FSocket < 0)
            return;
        if (::connect(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            FState = ConnectFailure(errno);
        } else if (!PeerIs(FSocket, user)) {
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
    int Socket() const { return FSocket; }

    // Takes what has come. A connection closed without the answer, or
    // anything else received, ends the ask as Refused.
    void Receive() {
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

// Waits at most ms for an answer to any of the asks that wait for one; true
// once one has it.
bool WaitForAnyAnswer(const std::vector<std::unique_ptr<TAsk>>& asks, int ms) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        std::vector<pollfd> ready;
        std::vector<TAsk*> pending;
        for (const auto& ask : asks)
            if (ask && ask->State() == TAskState::Pending) {
                ready.push_back({ask->Socket(), POLLIN, 0});
                pending.push_back(ask.get());
            }
        if (ready.empty())
            return false;
        const int left = int(std::max<qint64>(0, ms - waited.elapsed()));
        const int polled = ::poll(ready.data(), ready.size(), left);
        if (polled == 0 || (polled < 0 && errno != EINTR))
            return false;
        for (size_t i = 0; polled > 0 && i < ready.size(); ++i) {
            if (ready[i].revents == 0)
                continue;
            pending[i]->Receive();
            if (pending[i]->State() == TAskState::Answered)
                return true;
        }
    }
}

std::string Join(const std::string& folder, const char* name) {
    return folder + '/' + name;
}

} // namespace

TSingleInstance::TSingleInstance(TRuntimeFolders folders, QObject* parent)
    : QObject(parent), FFolders(std::move(folders)) {}

TSingleInstance::TSingleInstance(const std::string& folder, uid_t user, QObject* parent)
    : TSingleInstance(TRuntimeFolders({{folder, TMissing::Refuse}}, user), parent) {}

TSingleInstance::~TSingleInstance() {
    StopAccepting();
    FLocks.clear();
}

std::string TSingleInstance::SocketPath() const {
    const std::string folder = FFolders.FirstPath();
    return folder.empty() ? std::string() : Join(folder, SocketName);
}

std::string TSingleInstance::LockPath() const {
    const std::string folder = FFolders.FirstPath();
    return folder.empty() ? std::string() : Join(folder, LockName);
}

std::shared_ptr<const THeldFolder> TSingleInstance::HeldFolder() const {
    return FFolders.First();
}

TSingleInstance::TClaim TSingleInstance::Claim(const QByteArray& startupId,
                                               const QByteArray& activationToken) {
    if (FClaimed)
        return TClaim::Unavailable;
    FClaimed = true;
    const QByteArray request = RequestFor(startupId, activationToken);
    // How long the claim sleeps between looks at the locks when no request waits.
    constexpr int Glance = 10; // ms
    QElapsedTimer waited;
    waited.start();
    // One round for the folders held; a folder that qualifies since makes
    // a new round, with every lock taken again in order
    // (shell/RuntimeFolder.h says why).
    for (;;) {
        const std::vector<TRuntimeFolder>& held = FFolders.Held();
        if (held.empty())
            return TClaim::Unavailable;
        std::vector<sockaddr_un> addresses(held.size());
        FLocks.clear();
        for (size_t i = 0; i < held.size(); ++i) {
            if (!SocketAddress(Join(held[i].Path, SocketName), addresses[i]))
                return TClaim::Unavailable;
            // The lock ends with its holder's process: a lock left by a run
            // that has ended is free, and a running instance's lock is never
            // taken, however old.
            FLocks.push_back(std::make_unique<TLockFile>(*held[i].Folder, LockName));
        }
        std::vector<std::unique_ptr<TAsk>> asks(held.size());
        std::vector<qint64> askedAt(held.size(), 0);
        size_t locked = 0; // the locks taken, from the first
        for (;;) {
            // A running instance answers at once; asking first keeps a second
            // start down to one connection a folder.
            qint64 answerDue = -1;
            for (size_t i = 0; i < held.size(); ++i) {
                if (!asks[i] || AskAgain(asks[i]->State(), waited.elapsed() - askedAt[i])) {
                    asks[i] = std::make_unique<TAsk>(addresses[i], request, FFolders.User());
                    askedAt[i] = waited.elapsed();
                }
                if (asks[i]->State() == TAskState::Pending)
                    answerDue = std::max(answerDue, askedAt[i] + AnswerTime);
            }
            // The whole AnswerTime at first; later a glance between lock tries.
            if (answerDue >= 0 &&
                WaitForAnyAnswer(asks, int(std::max<qint64>(Glance, answerDue - waited.elapsed()))))
                return TClaim::AlreadyRunning;
            bool blocked = false;
            while (locked < FLocks.size() && !blocked) {
                switch (FLocks[locked]->TryLock()) {
                case TLockFile::TResult::Locked:
                    ++locked;
                    break;
                case TLockFile::TResult::Unusable:
                    FLocks.clear();
                    return TClaim::Unavailable;
                case TLockFile::TResult::Held:
                    // The holder is starting (it binds right after locking,
                    // and answers once it listens) or ending (it keeps the
                    // lock until it has gone): wait for it, however long it
                    // takes.
                    blocked = true;
                    break;
                }
            }
            if (!blocked) {
                // Every lock held: one more look at the places not held.
                if (FFolders.LookAgain())
                    break;
                if (BindSockets())
                    return TClaim::Primary;
                FLocks.clear();
                return TClaim::Unavailable;
            }
            if (answerDue < 0)
                QThread::msleep(Glance);
        }
    }
}

bool TSingleInstance::BindSockets() {
    for (const TRuntimeFolder& folder : FFolders.Held())
        if (!BindSocket(folder)) {
            CloseServers();
            return false;
        }
    return true;
}

bool TSingleInstance::BindSocket(const TRuntimeFolder& folder) {
    sockaddr_un address;
    if (!SocketAddress(Join(folder.Path, SocketName), address))
        return false;

    // The lock is ours, so a socket of the user's left here belongs to a run
    // that ended without cleaning up. Anything else at that name is not ours
    // to remove.
    if (!RemoveSocket(*folder.Folder, SocketName))
        return false;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The socket file is made for the user alone (the folder is private too).
    const mode_t oldMask = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    struct stat socket {};
    if (!bound || ::listen(fd, SOMAXCONN) != 0 ||
        SocketAt(*folder.Folder, SocketName, socket) != TSocketAtName::Socket) {
        ::close(fd);
        if (bound)
            RemoveSocket(*folder.Folder, SocketName);
        return false;
    }
    FServers.push_back({fd, socket, nullptr, folder.Folder});
    return true;
}

void TSingleInstance::Listen() {
    for (size_t i = 0; i < FServers.size(); ++i) {
        TServer& server = FServers[i];
        if (server.Fd < 0 || server.Notifier)
            continue;
        server.Notifier = new QSocketNotifier(server.Fd, QSocketNotifier::Read, this);
        connect(server.Notifier, &QSocketNotifier::activated, this,
                [this, i] { AcceptClients(i); });
    }
}

void TSingleInstance::AcceptClients(size_t at) {
    for (int taken = 0; taken < AcceptBatch && at < FServers.size() && FServers[at].Fd >= 0;
         ++taken) {
        const int fd = ::accept4(FServers[at].Fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting(); // the client stays queued, and would wake us at once again
            return;               // else the queue is empty
        }
        if (!PeerIs(fd, FFolders.User())) {
            ::close(fd);
            continue;
        }
        // Full: the client that has kept its place longest without a whole
        // request gives it up, so that silent clients never keep a start
        // waiting in the queue.
        if (int(FReaders.size()) >= MaxClients) {
            TRequestReader* oldest = FReaders.front();
            FReaders.erase(FReaders.begin());
            oldest->Drop();
        }
        auto* reader = new TRequestReader(fd, this);
        FReaders.push_back(reader);
        reader->ReadNow();
    }
}

void TSingleInstance::PauseAccepting() {
    constexpr int Pause = 100; // ms
    if (FPaused)
        return;
    for (TServer& server : FServers)
        if (server.Notifier)
            server.Notifier->setEnabled(false);
    FPaused = true;
    QTimer::singleShot(Pause, this, [this] {
        FPaused = false;
        for (TServer& server : FServers)
            if (server.Notifier)
                server.Notifier->setEnabled(true);
    });
}

void TSingleInstance::ClientDone(TRequestReader* reader, int fd, bool accepted,
                                 const QByteArray& startupId, const QByteArray& activationToken) {
    FReaders.erase(std::remove(FReaders.begin(), FReaders.end(), reader), FReaders.end());
    if (accepted && !FServers.empty()) {
        emit ActivationRequested(startupId, activationToken);
        // The answer tells the start that its request has been acted on; one
        // that gets none waits for this instance to end and runs itself.
        if (!FServers.empty())
            ::send(fd, Answer, std::strlen(Answer), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(fd);
}

void TSingleInstance::StopAccepting() {
    CloseServers();
    // Their requests will not be acted on; they learn it from the closed
    // connection. (Each reader deletes itself later.)
    for (TRequestReader* reader : FReaders)
        reader->Drop();
    FReaders.clear();
}

void TSingleInstance::CloseServers() {
    for (TServer& server : FServers) {
        delete server.Notifier;
        ::close(server.Fd);
        // Remove the socket only while it is still the one this process bound.
        RemoveSocket(*server.Folder, SocketName, &server.Socket);
    }
    FServers.clear();
}
