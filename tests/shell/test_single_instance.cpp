// The single-instance mark: claiming it, handing the request to come forward
// to the running instance, cleaning up after crashed runs, and keeping the
// running instance safe from clients that send anything else.

#include "shell/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using TClaim = TSingleInstance::TClaim;

// A client socket connected to path, non-blocking; -1 when no one listens.
int ConnectTo(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the other end has closed the connection (end of stream or reset);
// what it sent before is appended to received.
bool ClosedByPeer(int fd, QByteArray* received = nullptr) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return false;
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 && received)
            received->append(buffer, n);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            return true;
        if (n < 0)
            return false;
    }
}

// A start in a thread of its own, so that this thread's event loop can serve
// the running instance meanwhile (or, on purpose, not serve it).
class TOtherStart {
public:
    explicit TOtherStart(const QString& folder, int retryTime = 10000,
                         const QByteArray& startupId = QByteArray()) {
        FStarted.start();
        FThread = std::thread([this, folder, retryTime, startupId] {
            TSingleInstance start(folder);
            start.SetRetryTime(retryTime);
            FResult = start.Claim(startupId);
            FElapsed = FStarted.elapsed();
            FDone = true;
        });
    }
    ~TOtherStart() { FThread.join(); }

    bool Done() const { return FDone; }
    TClaim Result() const { return FResult; }
    qint64 Elapsed() const { return FElapsed; } // ms from the start to its claim's result

private:
    QElapsedTimer FStarted;
    std::thread FThread;
    std::atomic<bool> FDone{false};
    TClaim FResult = TClaim::Unavailable;
    qint64 FElapsed = 0;
};

// The claim of a start in another thread, with this thread's events served
// until it is done (a claim ends by itself, at the latest after its retry time).
TClaim OtherStart(const QString& folder, const QByteArray& startupId = QByteArray()) {
    TOtherStart start(folder, 10000, startupId);
    while (!start.Done())
        QTest::qWait(5);
    return start.Result();
}

// Sends bytes, letting the instance (same thread) run while the socket is
// full; stops when the instance has closed the connection.
void SendAll(int fd, const QByteArray& bytes) {
    QElapsedTimer timer;
    timer.start();
    qsizetype sent = 0;
    while (sent < bytes.size() && timer.elapsed() < 5000) {
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            return;
    }
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot);
}

// A socket file at path that nobody listens on, as a crashed run leaves it.
void LeaveStaleSocket(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// The user that owns the entries "another user" leaves in the tests.
constexpr uid_t Nobody = 65534;

// A lock file at path whose contents name this process on this host, as a
// lock of a live holder does.
bool LeaveLiveLook(const QString& path) {
    QTemporaryDir elsewhere;
    QLockFile model(elsewhere.path() + "/model.lock");
    if (!model.tryLock(0))
        return false;
    QFile source(elsewhere.path() + "/model.lock");
    QFile target(path);
    const bool copied = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly) &&
                        target.write(source.readAll()) > 0;
    model.unlock();
    return copied;
}

mode_t Mode(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartClaimsTheMark();
    void secondStartAsksTheFirstToComeForward();
    void closingLeavesNoSocketOrLock();
    void staleSocketOfCrashedRunIsReplaced();
    void staleLockOfEndedProcessIsTakenOver();
    void lockHolderThatDoesNotAnswerGivesBusy();
    void oldLockOfLiveHolderIsKept();
    void otherFileAtTheSocketNameIsKept();
    void noFolderMeansNoMark();
    void startupIdGoesWithTheRequest_data();
    void startupIdGoesWithTheRequest();
    void onlyTheExactRequestIsTaken_data();
    void onlyTheExactRequestIsTaken();
    void moreClientsThanReadersAreAllServed();
    void startWithoutAnswer_data();
    void startWithoutAnswer();
    void runtimeFolder_data();
    void runtimeFolder();

private:
    // A running instance in this test's folder, listening, with a short idle time.
    std::unique_ptr<TSingleInstance> StartFirst();

    std::unique_ptr<QTemporaryDir> FDir;
};

void TestSingleInstance::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
}

void TestSingleInstance::cleanup() {
    FDir.reset();
}

std::unique_ptr<TSingleInstance> TestSingleInstance::StartFirst() {
    auto first = std::make_unique<TSingleInstance>(FDir->path());
    first->SetIdleTime(100);
    if (first->Claim() != TClaim::Primary)
        return nullptr;
    first->Listen();
    return first;
}

void TestSingleInstance::firstStartClaimsTheMark() {
    // State: nothing runs. Action: claim. Expected: ours, a user-only socket named after the mark.
    TSingleInstance first(FDir->path());
    QCOMPARE(first.Claim(), TClaim::Primary);
    QCOMPARE(first.SocketPath(), FDir->path() + "/TfrmMain");
    QCOMPARE(first.LockPath(), FDir->path() + "/TfrmMain.lock");
    QVERIFY(S_ISSOCK(Mode(first.SocketPath())));
    QCOMPARE(Mode(first.SocketPath()) & 077, mode_t(0));
    QVERIFY(QFile::exists(first.LockPath()));
}

void TestSingleInstance::secondStartAsksTheFirstToComeForward() {
    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);

    // Action: a second start. Expected: it hands over the request, ends once
    // the first has acted on it, and makes nothing of its own.
    QCOMPARE(OtherStart(FDir->path()), TClaim::AlreadyRunning);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(Entries(FDir->path()), QStringList({"TfrmMain", "TfrmMain.lock"}));

    // The first still answers after the second has gone.
    QCOMPARE(OtherStart(FDir->path()), TClaim::AlreadyRunning);
    QCOMPARE(raised.count(), 2);
}

void TestSingleInstance::closingLeavesNoSocketOrLock() {
    auto first = StartFirst();
    QVERIFY(first);
    first.reset();
    QCOMPARE(Entries(FDir->path()), QStringList());

    // The next start runs.
    TSingleInstance next(FDir->path());
    QCOMPARE(next.Claim(), TClaim::Primary);
}

void TestSingleInstance::staleSocketOfCrashedRunIsReplaced() {
    // State: a socket file without a listener and no lock (a crashed run).
    LeaveStaleSocket(FDir->path() + "/TfrmMain");
    QCOMPARE(ConnectTo(FDir->path() + "/TfrmMain"), -1);

    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);
    QCOMPARE(OtherStart(FDir->path()), TClaim::AlreadyRunning);
    QCOMPARE(raised.count(), 1);
}

void TestSingleInstance::staleLockOfEndedProcessIsTakenOver() {
    // State: a lock file left by a process that has ended without unlocking.
    const QString lockPath = FDir->path() + "/TfrmMain.lock";
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile lock(lockPath);
        ::_exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(QFile::exists(lockPath));

    TSingleInstance first(FDir->path());
    QCOMPARE(first.Claim(), TClaim::Primary);
}

void TestSingleInstance::lockHolderThatDoesNotAnswerGivesBusy() {
    // State: another start holds the lock but has no socket yet.
    QLockFile held(FDir->path() + "/TfrmMain.lock");
    QVERIFY(held.tryLock(0));

    // Expected: the start gives up after its retry time and makes no socket.
    TSingleInstance second(FDir->path());
    second.SetRetryTime(50);
    QCOMPARE(second.Claim(), TClaim::Busy);
    QCOMPARE(Entries(FDir->path()), QStringList({"TfrmMain.lock"}));
}

void TestSingleInstance::oldLockOfLiveHolderIsKept() {
    // State: a live holder's lock, last written an hour ago (older than any
    // stale-lock age). Expected: still not taken over.
    const QString lockPath = FDir->path() + "/TfrmMain.lock";
    QLockFile held(lockPath);
    QVERIFY(held.tryLock(0));
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(lockPath).constData(), anHourAgo, 0), 0);

    TSingleInstance second(FDir->path());
    second.SetRetryTime(50);
    QCOMPARE(second.Claim(), TClaim::Busy);
    QVERIFY(held.isLocked());
    QCOMPARE(Entries(FDir->path()), QStringList({"TfrmMain.lock"}));
}

void TestSingleInstance::otherFileAtTheSocketNameIsKept() {
    // State: a plain file named after the mark. Expected: no mark, and the file stays as it was.
    QFile other(FDir->path() + "/TfrmMain");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not a socket");
    other.close();

    {
        TSingleInstance first(FDir->path());
        QCOMPARE(first.Claim(), TClaim::Unavailable);
    }
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("not a socket"));
    QCOMPARE(Entries(FDir->path()), QStringList({"TfrmMain"}));
}

void TestSingleInstance::noFolderMeansNoMark() {
    TSingleInstance first{QString()};
    QCOMPARE(first.Claim(), TClaim::Unavailable);
    // A folder whose socket path does not fit into a socket address.
    TSingleInstance deep(FDir->path() + "/" + QString(120, QLatin1Char('d')));
    QCOMPARE(deep.Claim(), TClaim::Unavailable);
}

void TestSingleInstance::startupIdGoesWithTheRequest_data() {
    QTest::addColumn<QByteArray>("given");    // the second start's DESKTOP_STARTUP_ID
    QTest::addColumn<QByteArray>("received"); // the startup id the first is given

    QTest::newRow("launcher_startup_id") << QByteArray("launcher-7-host-numerka-0_TIME99")
                                         << QByteArray("launcher-7-host-numerka-0_TIME99");
    QTest::newRow("no_startup_id") << QByteArray() << QByteArray();
    // A startup id that may not travel is left out; the request goes all the same.
    QTest::newRow("startup_id_with_space") << QByteArray("id _TIME99") << QByteArray();
    QTest::newRow("startup_id_too_long")
        << QByteArray(TSingleInstance::MaxStartupIdLength + 1, 'i') << QByteArray();
}

void TestSingleInstance::startupIdGoesWithTheRequest() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, received);
    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);

    QCOMPARE(OtherStart(FDir->path(), given), TClaim::AlreadyRunning);
    QCOMPARE(raised.count(), 1);
    QCOMPARE(raised.at(0).at(0).toByteArray(), received);
}

void TestSingleInstance::onlyTheExactRequestIsTaken_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closeAfter"); // end the stream after the bytes
    QTest::addColumn<int>("activations");
    QTest::addColumn<QByteArray>("startupId"); // the one the activation carries

    const QByteArray longest(TSingleInstance::MaxStartupIdLength, 'i');
    // Only a request, whole and closed, is acted on and answered ("OK\n").
    QTest::newRow("the_request") << QByteArray("RAISE\n") << true << 1 << QByteArray();
    QTest::newRow("request_with_startup_id")
        << QByteArray("RAISE numerka-42-host_TIME1234567\n") << true << 1
        << QByteArray("numerka-42-host_TIME1234567");
    QTest::newRow("startup_id_of_every_plain_character")
        << QByteArray("RAISE !#$%&()*+,-./09:;<=>?@AZ[]^_`az{|}~\n") << true << 1
        << QByteArray("!#$%&()*+,-./09:;<=>?@AZ[]^_`az{|}~");
    QTest::newRow("startup_id_of_the_longest_length") << "RAISE " + longest + "\n"
                                                      << true << 1 << longest;
    QTest::newRow("request_left_open") << QByteArray("RAISE\n") << false << 0 << QByteArray();
    QTest::newRow("startup_id_left_open")
        << QByteArray("RAISE id_TIME1\n") << false << 0 << QByteArray();
    QTest::newRow("without_newline") << QByteArray("RAISE") << true << 0 << QByteArray();
    QTest::newRow("startup_id_without_newline")
        << QByteArray("RAISE id_TIME1") << true << 0 << QByteArray();
    QTest::newRow("lower_case") << QByteArray("raise\n") << true << 0 << QByteArray();
    QTest::newRow("request_twice") << QByteArray("RAISE\nRAISE\n") << true << 0 << QByteArray();
    QTest::newRow("one_byte_more") << QByteArray("RAISE\nx") << true << 0 << QByteArray();
    QTest::newRow("zero_byte_first") << QByteArray("\0RAISE\n", 7) << true << 0 << QByteArray();
    QTest::newRow("empty_startup_id") << QByteArray("RAISE \n") << true << 0 << QByteArray();
    QTest::newRow("startup_id_one_character_too_long") << "RAISE " + longest + "i\n"
                                                       << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_space")
        << QByteArray("RAISE id _TIME1\n") << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_double_quote")
        << QByteArray("RAISE id\"_TIME1\n") << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_single_quote")
        << QByteArray("RAISE id'_TIME1\n") << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_backslash")
        << QByteArray("RAISE id\\_TIME1\n") << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_tab")
        << QByteArray("RAISE id\t_TIME1\n") << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_zero_byte")
        << QByteArray("RAISE id\0_TIME1\n", 16) << true << 0 << QByteArray();
    QTest::newRow("startup_id_not_ascii")
        << QByteArray("RAISE id\xc3\xa9_TIME1\n") << true << 0 << QByteArray();
    QTest::newRow("startup_id_then_more")
        << QByteArray("RAISE id_TIME1\nRAISE\n") << true << 0 << QByteArray();
    QTest::newRow("nothing_closed") << QByteArray() << true << 0 << QByteArray();
    QTest::newRow("nothing_left_open") << QByteArray() << false << 0 << QByteArray();
    QTest::newRow("flood_of_4_mb") << QByteArray(4 << 20, 'A') << true << 0 << QByteArray();
    QTest::newRow("request_then_flood")
        << QByteArray("RAISE\n") + QByteArray(1 << 20, '\n') << true << 0 << QByteArray();
    QTest::newRow("startup_id_flood")
        << "RAISE " + QByteArray(4 << 20, 'i') << true << 0 << QByteArray();
}

void TestSingleInstance::onlyTheExactRequestIsTaken() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closeAfter);
    QFETCH(int, activations);
    QFETCH(QByteArray, startupId);
    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);

    // Action: a client sends the bytes. Expected: the instance ends the talk
    // itself, whatever the client does, and acts only on the exact request,
    // which alone gets the answer.
    const int client = ConnectTo(first->SocketPath());
    QVERIFY(client >= 0);
    SendAll(client, bytes);
    if (closeAfter)
        ::shutdown(client, SHUT_WR);
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT(ClosedByPeer(client, &answer), 5000);
    ::close(client);
    QCOMPARE(raised.count(), activations);
    QCOMPARE(answer, activations ? QByteArray(TSingleInstance::Answer) : QByteArray());
    if (activations)
        QCOMPARE(raised.at(0).at(0).toByteArray(), startupId);

    // The instance still takes a proper request afterwards.
    QCOMPARE(OtherStart(FDir->path()), TClaim::AlreadyRunning);
    QCOMPARE(raised.count(), activations + 1);
}

void TestSingleInstance::moreClientsThanReadersAreAllServed() {
    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);

    // State: more silent clients than the instance reads at once.
    std::vector<int> silent;
    for (int i = 0; i < TSingleInstance::MaxClients + 4; ++i) {
        silent.push_back(ConnectTo(first->SocketPath()));
        QVERIFY(silent.back() >= 0);
    }
    // Action: a second start. Expected: it is queued, not lost, and served
    // once the silent clients have been dropped.
    QCOMPARE(OtherStart(FDir->path()), TClaim::AlreadyRunning);
    QCOMPARE(raised.count(), 1);
    for (int fd : silent) {
        QTRY_VERIFY_WITH_TIMEOUT(ClosedByPeer(fd), 5000);
        ::close(fd);
    }
}

void TestSingleInstance::startWithoutAnswer_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("retryTime"); // how long the start waits for the lock
    QTest::addColumn<int>("expected");  // TClaim
    QTest::addColumn<int>("withinMs");  // the start's result at the latest after; 0: any time

    // A socket that takes connections and never answers, with the lock free:
    // nothing of ours runs, so the start runs itself, within about a second.
    QTest::newRow("listener_that_never_answers")
        << "silent listener" << 10000 << int(TClaim::Primary) << 1500;
    // ... and with the lock held the whole time: the start gives up and ends.
    QTest::newRow("listener_that_never_answers_lock_held")
        << "silent listener, lock held" << 500 << int(TClaim::Busy) << 0;
    // An instance that no longer serves its socket (it is ending) and then
    // ends: the request sent meanwhile is lost, so the start runs itself.
    QTest::newRow("instance_ending_without_serving")
        << "instance blocked, then ended" << 10000 << int(TClaim::Primary) << 0;
    // An instance whose close has begun, then ends.
    QTest::newRow("instance_that_stopped_accepting")
        << "instance stopped, then ended" << 10000 << int(TClaim::Primary) << 0;
    // The close begins while the request waits in the socket's queue.
    QTest::newRow("close_begins_with_request_queued")
        << "request queued, instance stopped, then ended" << 10000 << int(TClaim::Primary) << 0;
    // An instance still starting: it holds the lock and listens only later,
    // and then answers the request that waited for it.
    QTest::newRow("instance_listening_late")
        << "instance listening late" << 10000 << int(TClaim::AlreadyRunning) << 0;
}

void TestSingleInstance::startWithoutAnswer() {
    QFETCH(QString, situation);
    QFETCH(int, retryTime);
    QFETCH(int, expected);
    QFETCH(int, withinMs);
    const QString folder = FDir->path();

    // State: the situation, up to the start.
    std::unique_ptr<TSingleInstance> first;
    std::unique_ptr<QLockFile> held;
    int silent = -1;
    std::vector<int> accepted;
    if (situation.startsWith("silent listener")) {
        LeaveStaleSocket(folder + "/TfrmMain");
        QCOMPARE(::unlink(QFile::encodeName(folder + "/TfrmMain").constData()), 0);
        silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(folder + "/TfrmMain");
        std::memcpy(address.sun_path, native.constData(), native.size());
        QCOMPARE(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(silent, 8), 0);
        if (situation.endsWith("lock held")) {
            held = std::make_unique<QLockFile>(folder + "/TfrmMain.lock");
            QVERIFY(held->tryLock(0));
        }
    } else {
        first = std::make_unique<TSingleInstance>(folder);
        QCOMPARE(first->Claim(), TClaim::Primary);
        if (situation != "instance listening late")
            first->Listen();
        if (situation.startsWith("instance stopped"))
            first->StopAccepting();
    }
    std::unique_ptr<QSignalSpy> raised;
    if (first)
        raised = std::make_unique<QSignalSpy>(first.get(), &TSingleInstance::ActivationRequested);

    // Action: a start. Meanwhile the silent listener takes every connection,
    // and the instance acts as the situation says, without serving events
    // where it is blocked or still starting.
    TOtherStart start(folder, retryTime);
    if (situation.startsWith("instance blocked")) {
        QThread::msleep(600);
        first.reset();
    } else if (situation == "instance listening late") {
        QThread::msleep(600);
        first->Listen();
    } else if (situation.startsWith("request queued")) {
        QThread::msleep(150);
        first->StopAccepting();
    }
    QElapsedTimer waited;
    waited.start();
    while (!start.Done()) {
        if (silent >= 0) {
            const int fd = ::accept4(silent, nullptr, nullptr, SOCK_NONBLOCK);
            if (fd >= 0)
                accepted.push_back(fd);
        }
        // An ending instance goes 600 ms after its close began.
        if (first && situation.endsWith("then ended") && waited.elapsed() >= 600)
            first.reset();
        QTest::qWait(5);
    }

    // Expected: the claim as the situation says, in time where it matters.
    QCOMPARE(int(start.Result()), expected);
    if (withinMs > 0)
        QVERIFY2(start.Elapsed() < withinMs, qPrintable(QString::number(start.Elapsed()) + " ms"));
    if (expected == int(TClaim::AlreadyRunning))
        QCOMPARE(raised->count(), 1);
    if (silent >= 0) {
        QVERIFY(!accepted.empty()); // the request reached the listener
        for (int fd : accepted)
            ::close(fd);
        ::close(silent);
    }
}

void TestSingleInstance::runtimeFolder_data() {
    QTest::addColumn<QString>("xdg");      // "<dir>" stands for the test's folder
    QTest::addColumn<int>("xdgMode");      // mode given to <dir>/xdg when made
    QTest::addColumn<QString>("prepare");  // what is at <dir>/tmp/numerka-<uid> beforehand
    QTest::addColumn<QString>("expected"); // "xdg", "private" or "none"

    QTest::newRow("private_runtime_folder") << "<dir>/xdg" << 0700 << "nothing"
                                            << "xdg";
    QTest::newRow("runtime_folder_open_to_group") << "<dir>/xdg" << 0750 << "nothing"
                                                  << "private";
    QTest::newRow("runtime_folder_missing") << "<dir>/none" << 0 << "nothing"
                                            << "private";
    QTest::newRow("runtime_folder_relative") << "xdg" << 0700 << "nothing"
                                             << "private";
    QTest::newRow("no_runtime_folder") << "" << 0 << "nothing"
                                       << "private";
    QTest::newRow("own_folder_left_open") << "" << 0 << "folder 0755"
                                          << "private";
    QTest::newRow("own_folder_left_open_holding_foreign_lock")
        << "" << 0 << "folder 0777, foreign lock"
        << "private";
    QTest::newRow("own_folder_left_open_holding_foreign_folder")
        << "" << 0 << "folder 0777, foreign folder"
        << "none";
    QTest::newRow("link_instead_of_folder") << "" << 0 << "link"
                                            << "none";
    QTest::newRow("file_instead_of_folder") << "" << 0 << "file"
                                            << "none";
}

void TestSingleInstance::runtimeFolder() {
    QFETCH(QString, xdg);
    QFETCH(int, xdgMode);
    QFETCH(QString, prepare);
    QFETCH(QString, expected);
    const QString dir = FDir->path();
    xdg.replace("<dir>", dir);
    if (xdgMode != 0) {
        QVERIFY(QDir().mkpath(dir + "/xdg"));
        QCOMPARE(::chmod(QFile::encodeName(dir + "/xdg").constData(), xdgMode), 0);
    }
    const QString temp = dir + "/tmp";
    QVERIFY(QDir().mkpath(temp));
    const QString own = temp + "/numerka-" + QString::number(::geteuid());
    const QByteArray ownNative = QFile::encodeName(own);
    if (prepare == "folder 0755") {
        QCOMPARE(::mkdir(ownNative.constData(), 0755), 0);
        QCOMPARE(::chmod(ownNative.constData(), 0755), 0);
    } else if (prepare.startsWith("folder 0777, foreign")) {
        // Another user's entry, left while the folder was open to everyone.
        if (::geteuid() != 0)
            QSKIP("making another user's file needs root");
        QCOMPARE(::mkdir(ownNative.constData(), 0777), 0);
        QCOMPARE(::chmod(ownNative.constData(), 0777), 0);
        if (prepare.endsWith("lock")) {
            // A lock that looks held: it names a live process of this name on this host.
            const QString lock = own + "/TfrmMain.lock";
            QVERIFY(LeaveLiveLook(lock));
            QCOMPARE(::chmod(QFile::encodeName(lock).constData(), 0644), 0);
            QCOMPARE(::lchown(QFile::encodeName(lock).constData(), Nobody, Nobody), 0);
        } else {
            QVERIFY(QDir().mkpath(own + "/theirs"));
            QFile inside(own + "/theirs/file");
            QVERIFY(inside.open(QIODevice::WriteOnly));
            QCOMPARE(::lchown(QFile::encodeName(own + "/theirs").constData(), Nobody, Nobody), 0);
        }
    } else if (prepare == "link") {
        QVERIFY(QDir().mkpath(dir + "/elsewhere"));
        QCOMPARE(
            ::symlink(QFile::encodeName(dir + "/elsewhere").constData(), ownNative.constData()), 0);
    } else if (prepare == "file") {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const QString folder = TSingleInstance::RuntimeFolder(QFile::encodeName(xdg), temp);
    if (expected == "xdg") {
        QCOMPARE(folder, dir + "/xdg");
    } else if (expected == "private") {
        QCOMPARE(folder, own);
        QVERIFY(S_ISDIR(Mode(own)));
        QCOMPARE(Mode(own) & 0777, mode_t(0700));
        // Nothing of another user is left in it, and a start there runs.
        for (const QString& entry : Entries(own)) {
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(own + "/" + entry).constData(), &info), 0);
            QVERIFY2(info.st_uid == ::geteuid(), qPrintable("left in the folder: " + entry));
        }
        TSingleInstance first(folder);
        first.SetRetryTime(200);
        QCOMPARE(first.Claim(), TClaim::Primary);
    } else {
        QCOMPARE(folder, QString());
    }
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
