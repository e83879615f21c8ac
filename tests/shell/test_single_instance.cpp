// The single-instance mark: claiming it, handing the request to come forward
// to the running instance, waiting for an instance that does not answer,
// cleaning up after crashed runs, and keeping the running instance safe from
// clients that send anything else.

#include "shell/InstanceProtocol.h"
#include "shell/SingleInstance.h"
#include "tests/shell/InstanceStarts.h"
#include "tests/support/FreshFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace InstanceStarts;
using namespace InstanceProtocol;

namespace {

// A client socket connected to path, non-blocking; -1 when no one listens.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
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

// A socket file at path that nobody listens on, as a crashed run leaves it.
void LeaveStaleSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Raise, then tail: how the rows spell what a client sends.
QByteArray Raised(const QByteArray& tail) {
    return QByteArray(Raise) + tail;
}

// A listener on the socket that the test serves by hand, as an instance that
// does not behave: it never answers, answers late, or drops the first talks.
class TOddListener {
public:
    enum class TManner {
        Silent,           // takes every talk and never answers
        AnswerLate,       // answers each talk 600 ms after taking it
        CloseFirstTwo,    // closes the first two talks unanswered, answers later ones
        WrongAnswerFirst, // answers the first talk with other bytes and keeps it open,
                          // answers later ones
    };

    TOddListener(const std::string& path, TManner manner) : FPath(path), FManner(manner) {
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.data(), path.size());
        FListening = ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::listen(FSocket, 8) == 0;
        FClock.start();
    }
    ~TOddListener() {
        for (const auto& talk : FTalks)
            ::close(talk.first);
        ::close(FSocket);
    }
    bool Listening() const { return FListening; }
    int Talks() const { return FTaken; }

    // Takes the talks waiting and acts on them as its manner says.
    void Serve() {
        for (int fd; (fd = ::accept4(FSocket, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
            ++FTaken;
            if (FTaken <= 2 && FManner == TManner::CloseFirstTwo) {
                ::close(fd);
            } else if (FTaken == 1 && FManner == TManner::WrongAnswerFirst) {
                ::send(fd, "NO\n", 3, MSG_NOSIGNAL);
                FTalks[fd] = -1; // kept open, never answered
            } else if (FManner == TManner::AnswerLate) {
                FTalks[fd] = FClock.elapsed() + 600;
            } else if (FManner == TManner::Silent) {
                FTalks[fd] = -1;
            } else {
                Answer(fd);
            }
        }
        for (auto talk = FTalks.begin(); talk != FTalks.end();) {
            if (talk->second >= 0 && FClock.elapsed() >= talk->second) {
                Answer(talk->first);
                talk = FTalks.erase(talk);
            } else {
                ++talk;
            }
        }
    }

private:
    static void Answer(int fd) {
        ::send(fd, InstanceProtocol::Answer, std::strlen(InstanceProtocol::Answer), MSG_NOSIGNAL);
        ::close(fd);
    }

    std::string FPath;
    TManner FManner;
    int FSocket = -1;
    bool FListening = false;
    int FTaken = 0;
    std::map<int, qint64> FTalks; // open talks: when to answer them (-1: never)
    QElapsedTimer FClock;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartClaimsTheMark();
    void secondStartAsksTheFirstToComeForward();
    void closingLeavesNoSocketOrLock();
    void closingLeavesASocketThatReplacedItsOwn();
    void staleSocketOfCrashedRunIsReplaced();
    void lockOfEndedProcessIsTakenOver_data();
    void lockOfEndedProcessIsTakenOver();
    void startWaitsWhileTheLockIsHeld_data();
    void startWaitsWhileTheLockIsHeld();
    void lockOfAnEarlierBuildIsRespected();
    void otherFileAtTheSocketNameIsKept();
    void noFolderMeansNoMark();
    void noLockFileMeansNoMark_data();
    void noLockFileMeansNoMark();
    void startupIdGoesWithTheRequest_data();
    void startupIdGoesWithTheRequest();
    void onlyTheExactRequestIsTaken_data();
    void onlyTheExactRequestIsTaken();
    void moreClientsThanReadersAreAllServed();
    void floodOfSilentClientsKeepsNoStartWaiting();
    void startWithoutAnswer_data();
    void startWithoutAnswer();

private:
    // A running instance in this test's folder, listening, with a short idle time.
    std::unique_ptr<TSingleInstance> StartFirst();
    QString LockPath() const { return Dir() + "/TfrmMain.lock"; }
    // The test's runtime folder, as the kernel's bytes.
    std::string Folder() const { return FDir->Path().string(); }
    QString Dir() const { return QFile::decodeName(FDir->Path().c_str()); }

    std::unique_ptr<TFreshFolder> FDir;
};

void TestSingleInstance::init() {
    FDir = std::make_unique<TFreshFolder>();
    QVERIFY(FDir->Valid());
}

void TestSingleInstance::cleanup() {
    FDir.reset();
}

std::unique_ptr<TSingleInstance> TestSingleInstance::StartFirst() {
    auto first = std::make_unique<TSingleInstance>(Folder(), ::geteuid());
    first->SetIdleTime(100);
    if (first->Claim() != TClaim::Primary)
        return nullptr;
    first->Listen();
    return first;
}

void TestSingleInstance::firstStartClaimsTheMark() {
    // State: nothing runs. Action: claim. Expected: ours, a user-only socket
    // named after the mark, and the lock, a regular file of the user's.
    TSingleInstance first(Folder(), ::geteuid());
    QCOMPARE(first.Claim(), TClaim::Primary);
    QCOMPARE(first.SocketPath(), Folder() + "/TfrmMain");
    QCOMPARE(first.LockPath(), Folder() + "/TfrmMain.lock");
    QVERIFY(S_ISSOCK(Info(first.SocketPath()).st_mode));
    QCOMPARE(Info(first.SocketPath()).st_mode & 077, mode_t(0));
    QVERIFY(S_ISREG(Info(first.LockPath()).st_mode));
    QCOMPARE(Info(first.LockPath()).st_uid, ::geteuid());
}

void TestSingleInstance::secondStartAsksTheFirstToComeForward() {
    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);

    // Action: a second start. Expected: it hands over the request, ends once
    // the first has acted on it, and makes nothing of its own.
    QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
    QCOMPARE(Entries(Dir()), QStringList({"TfrmMain", "TfrmMain.lock"}));

    // The first still answers after the second has gone.
    QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 2);
}

void TestSingleInstance::closingLeavesNoSocketOrLock() {
    auto first = StartFirst();
    QVERIFY(first);
    first.reset();
    QCOMPARE(Entries(Dir()), QStringList());

    // The next start runs.
    TSingleInstance next(Folder(), ::geteuid());
    QCOMPARE(next.Claim(), TClaim::Primary);
}

void TestSingleInstance::closingLeavesASocketThatReplacedItsOwn() {
    // State: the instance's socket file has been replaced by another socket
    // (removed by hand, and something else bound the name).
    auto first = StartFirst();
    QVERIFY(first);
    const std::string path = first->SocketPath();
    QCOMPARE(::unlink(path.c_str()), 0);
    LeaveStaleSocket(first->SocketPath());
    const ino_t other = Info(first->SocketPath()).st_ino;

    // Action: the instance closes. Expected: the other socket stays.
    first->StopAccepting();
    QVERIFY(S_ISSOCK(Info(path).st_mode));
    QCOMPARE(Info(path).st_ino, other);
}

void TestSingleInstance::staleSocketOfCrashedRunIsReplaced() {
    // State: a socket file without a listener and no lock (a crashed run).
    LeaveStaleSocket(Folder() + "/TfrmMain");
    QCOMPARE(ConnectTo(Folder() + "/TfrmMain"), -1);

    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);
    QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
}

void TestSingleInstance::lockOfEndedProcessIsTakenOver_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("ended_without_unlocking") << "exit";
    QTest::newRow("killed_while_holding") << "kill";
    QTest::newRow("earlier_build_ended_without_unlocking") << "earlier build";
}

void TestSingleInstance::lockOfEndedProcessIsTakenOver() {
    QFETCH(QString, ending);
    // State: the lock file and the socket left by a run that has ended
    // without cleaning up.
    LeaveStaleSocket(Folder() + "/TfrmMain");
    TReadySignal locked;
    TChild holder([&] {
        if (ending == "earlier build") {
            QLockFile lock(LockPath());
            ::_exit(lock.tryLock(0) ? 0 : 1); // without unlocking
        }
        TInstanceLockHolder lock(Folder());
        if (lock.TryLock() != TLockFile::TResult::Locked || !locked.Signal())
            return 1;
        if (ending == "kill")
            for (;;)
                ::pause();
        ::_exit(0); // without unlocking
    });
    if (ending == "kill") {
        QVERIFY(locked.Wait());
        QCOMPARE(holder.Kill(), TChild::kNoExit);
    } else {
        QCOMPARE(holder.Wait(), 0);
    }
    QVERIFY(QFile::exists(LockPath()));

    // Expected: the next start runs at once, and answers the one after.
    auto first = StartFirst();
    QVERIFY(first);
    QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::AlreadyRunning));
}

void TestSingleInstance::startWaitsWhileTheLockIsHeld_data() {
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("releaseAfter"); // ms

    // Another start holds the lock and has no socket yet, or an instance
    // is ending (its close shows an error box the user has not answered).
    QTest::newRow("lock_held") << "this build" << 800;
    // However old the lock file looks.
    QTest::newRow("lock_written_an_hour_ago") << "an hour ago" << 800;
    // An instance of an earlier build, which held the file with QLockFile.
    QTest::newRow("lock_held_by_an_earlier_build") << "earlier build" << 800;
    // Longer than starts waited before they gave up and ended without a window.
    QTest::newRow("lock_held_for_more_than_ten_seconds") << "this build" << 10500;
}

void TestSingleInstance::startWaitsWhileTheLockIsHeld() {
    QFETCH(QString, holder);
    QFETCH(int, releaseAfter);
    // State: the lock held, nothing listening.
    std::unique_ptr<TInstanceLockHolder> held;
    std::unique_ptr<QLockFile> earlier;
    if (holder == "earlier build") {
        earlier = std::make_unique<QLockFile>(LockPath());
        QVERIFY(earlier->tryLock(0));
    } else {
        held = std::make_unique<TInstanceLockHolder>(Folder());
        QCOMPARE(held->TryLock(), TLockFile::TResult::Locked);
    }
    if (holder == "an hour ago") {
        const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(LockPath()).constData(), anHourAgo, 0), 0);
    }

    // Action: a start; the holder lets go after a while.
    TOtherStart start(Dir());
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < releaseAfter) {
        // Expected: the start waits for as long as the holder holds, and makes nothing.
        QVERIFY2(!start.Done(),
                 qPrintable("the start ended while the lock was held: " + start.Result()));
        QTest::qWait(20);
    }
    QCOMPARE(Entries(Dir()), QStringList({"TfrmMain.lock"}));
    held.reset();
    earlier.reset();

    // Expected: then it runs.
    QCOMPARE(start.Wait(), ClaimName(TClaim::Primary));
}

void TestSingleInstance::lockOfAnEarlierBuildIsRespected() {
    // State: an instance of an earlier build holds the same file with
    // QLockFile, which keeps it flock()ed while it holds it.
    QLockFile earlier(LockPath());
    QVERIFY(earlier.tryLock(0));
    // Expected: the lock is held; once let go, it is taken.
    TInstanceLockHolder start(Folder());
    QCOMPARE(int(start.TryLock()), int(TLockFile::TResult::Held));
    earlier.unlock();
    TLockFile::TResult result = TLockFile::TResult::Held;
    for (int i = 0; i < 3 && result == TLockFile::TResult::Held; ++i)
        result = start.TryLock();
    QCOMPARE(int(result), int(TLockFile::TResult::Locked));
}

void TestSingleInstance::otherFileAtTheSocketNameIsKept() {
    // State: a plain file named after the mark. Expected: no mark, and the file stays as it was.
    QFile other(Dir() + "/TfrmMain");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("not a socket");
    other.close();

    {
        TSingleInstance first(Folder(), ::geteuid());
        QCOMPARE(first.Claim(), TClaim::Unavailable);
    }
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("not a socket"));
    QCOMPARE(Entries(Dir()), QStringList({"TfrmMain"}));
}

void TestSingleInstance::noFolderMeansNoMark() {
    TSingleInstance first{std::string(), ::geteuid()};
    QCOMPARE(first.Claim(), TClaim::Unavailable);
    // A folder whose socket path does not fit into a socket address.
    TSingleInstance deep(Folder() + "/" + std::string(120, 'd'), ::geteuid());
    QCOMPARE(deep.Claim(), TClaim::Unavailable);
}

void TestSingleInstance::noLockFileMeansNoMark_data() {
    QTest::addColumn<QString>("lock"); // what stands at the lock's name

    QTest::newRow("folder_with_a_file") << "full folder";
    QTest::newRow("their_folder_with_a_file_root") << "their full folder";
    QTest::newRow("link_to_a_file") << "link";
    QTest::newRow("fifo") << "fifo";
}

void TestSingleInstance::noLockFileMeansNoMark() {
    QFETCH(QString, lock);
    if (lock.startsWith("their") && ::geteuid() != 0)
        QSKIP(kNeedsRoot);
    const QByteArray path = QFile::encodeName(LockPath());
    if (lock == "full folder" || lock == "their full folder") {
        auto make = [&] {
            return ::mkdir(path.constData(), 0777) == 0 &&
                   QFile(LockPath() + "/inside").open(QIODevice::WriteOnly);
        };
        QVERIFY(make());
        if (lock == "their full folder") {
            // Left while the folder was open to everyone: given to them.
            QCOMPARE(::chown(path.constData(), kOtherUser, kOtherUser), 0);
            QCOMPARE(::chown(QFile::encodeName(LockPath() + "/inside").constData(), kOtherUser,
                             kOtherUser),
                     0);
        }
    } else if (lock == "link") {
        QVERIFY(QFile(Dir() + "/target").open(QIODevice::WriteOnly));
        QCOMPARE(::symlink("target", path.constData()), 0);
    } else {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    }
    const mode_t before = Info(LockPath()).st_mode;

    // Action: starts, one after the other. Expected: each runs on its own at
    // once (as with no usable folder), never waiting for a lock it cannot
    // take; what stands there stays as it was.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::Unavailable));
    QCOMPARE(Info(LockPath()).st_mode, before);
    QVERIFY(!QFile::exists(Dir() + "/TfrmMain"));
}

void TestSingleInstance::startupIdGoesWithTheRequest_data() {
    QTest::addColumn<QByteArray>("given");         // the second start's DESKTOP_STARTUP_ID
    QTest::addColumn<QByteArray>("givenToken");    // and its XDG_ACTIVATION_TOKEN
    QTest::addColumn<QByteArray>("received");      // the startup id the first is given
    QTest::addColumn<QByteArray>("receivedToken"); // and the activation token

    const QByteArray none;
    QTest::newRow("launcher_startup_id") << QByteArray("launcher-7-host-numerka-0_TIME99") << none
                                         << QByteArray("launcher-7-host-numerka-0_TIME99") << none;
    QTest::newRow("no_startup_id") << none << none << none << none;
    // A startup id that may not travel is left out; the request goes all the same.
    QTest::newRow("startup_id_with_space") << QByteArray("id _TIME99") << none << none << none;
    QTest::newRow("startup_id_too_long")
        << QByteArray(MaxStartupIdLength + 1, 'i') << none << none << none;
    QTest::newRow("startup_id_of_the_longest_length")
        << QByteArray(MaxStartupIdLength, 'i') << none << QByteArray(MaxStartupIdLength, 'i')
        << none;
    // Under Wayland: the launcher's activation token, alone or with a startup id.
    QTest::newRow("activation_token")
        << none << QByteArray("8c9a0e4b-4b1e_TIME5") << none << QByteArray("8c9a0e4b-4b1e_TIME5");
    QTest::newRow("startup_id_and_activation_token")
        << QByteArray("id_TIME5") << QByteArray("tok_TIME5") << QByteArray("id_TIME5")
        << QByteArray("tok_TIME5");
    QTest::newRow("activation_token_with_newline_left_out")
        << QByteArray("id_TIME5") << QByteArray("tok\nRAISE") << QByteArray("id_TIME5") << none;
    QTest::newRow("activation_token_too_long")
        << none << QByteArray(MaxActivationTokenLength + 1, 't') << none << none;
}

void TestSingleInstance::startupIdGoesWithTheRequest() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, givenToken);
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, receivedToken);
    auto first = StartFirst();
    QVERIFY(first);
    QSignalSpy raised(first.get(), &TSingleInstance::ActivationRequested);

    QCOMPARE(OtherStart(Dir(), given, givenToken), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
    QCOMPARE(raised.at(0).at(0).toByteArray(), received);
    QCOMPARE(raised.at(0).at(1).toByteArray(), receivedToken);
}

void TestSingleInstance::onlyTheExactRequestIsTaken_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closeAfter"); // end the stream after the bytes
    QTest::addColumn<int>("activations");
    QTest::addColumn<QByteArray>("startupId"); // the one the activation carries

    const QByteArray longest(MaxStartupIdLength, 'i');
    const QByteArray end(1, RequestEnd);
    auto withId = [&](const QByteArray& id) { return Raised(IdSeparator + id); };
    // Only a request, whole and closed, is acted on and answered.
    QTest::newRow("the_request") << Raised(end) << true << 1 << QByteArray();
    QTest::newRow("request_with_startup_id") << withId("numerka-42-host_TIME1234567" + end) << true
                                             << 1 << QByteArray("numerka-42-host_TIME1234567");
    QTest::newRow("startup_id_of_every_plain_character")
        << withId("!#$%&()*+,-./09:;<=>?@AZ[]^_`az{|}~" + end) << true << 1
        << QByteArray("!#$%&()*+,-./09:;<=>?@AZ[]^_`az{|}~");
    QTest::newRow("startup_id_of_the_longest_length")
        << withId(longest + end) << true << 1 << longest;
    QTest::newRow("request_left_open") << Raised(end) << false << 0 << QByteArray();
    QTest::newRow("startup_id_left_open") << withId("id_TIME1" + end) << false << 0 << QByteArray();
    QTest::newRow("without_newline") << Raised("") << true << 0 << QByteArray();
    QTest::newRow("startup_id_without_newline") << withId("id_TIME1") << true << 0 << QByteArray();
    QTest::newRow("lower_case") << Raised(end).toLower() << true << 0 << QByteArray();
    QTest::newRow("request_twice") << Raised(end) + Raised(end) << true << 0 << QByteArray();
    QTest::newRow("one_byte_more") << Raised(end + "x") << true << 0 << QByteArray();
    QTest::newRow("zero_byte_first")
        << QByteArray(1, '\0') + Raised(end) << true << 0 << QByteArray();
    QTest::newRow("empty_startup_id") << withId(end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_one_character_too_long")
        << withId(longest + "i" + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_space")
        << withId("id _TIME1" + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_double_quote")
        << withId("id\"_TIME1" + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_single_quote")
        << withId("id'_TIME1" + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_backslash")
        << withId("id\\_TIME1" + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_tab") << withId("id\t_TIME1" + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_with_zero_byte")
        << withId(QByteArray("id\0_TIME1", 9) + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_not_ascii")
        << withId("id\xc3\xa9_TIME1" + end) << true << 0 << QByteArray();
    QTest::newRow("startup_id_then_more")
        << withId("id_TIME1" + end) + Raised(end) << true << 0 << QByteArray();
    QTest::newRow("nothing_closed") << QByteArray() << true << 0 << QByteArray();
    QTest::newRow("nothing_left_open") << QByteArray() << false << 0 << QByteArray();
    QTest::newRow("flood_of_4_mb") << QByteArray(4 << 20, 'A') << true << 0 << QByteArray();
    QTest::newRow("request_then_flood")
        << Raised(end) + QByteArray(1 << 20, RequestEnd) << true << 0 << QByteArray();
    QTest::newRow("startup_id_flood")
        << withId(QByteArray(4 << 20, 'i')) << true << 0 << QByteArray();
    // The activation token's line after the request's.
    const QByteArray token = QByteArray(Token) + IdSeparator;
    QTest::newRow("request_with_token") << withId("id_TIME1" + end) + token + "tok_TIME2" + end
                                        << true << 1 << QByteArray("id_TIME1");
    QTest::newRow("token_of_the_longest_length")
        << Raised(end) + token + QByteArray(MaxActivationTokenLength, 't') + end << true << 1
        << QByteArray();
    QTest::newRow("token_line_left_open")
        << Raised(end) + token + "tok_TIME2" + end << false << 0 << QByteArray();
    QTest::newRow("token_without_newline")
        << Raised(end) + token + "tok_TIME2" << true << 0 << QByteArray();
    QTest::newRow("token_one_character_too_long")
        << Raised(end) + token + QByteArray(MaxActivationTokenLength + 1, 't') + end << true << 0
        << QByteArray();
    QTest::newRow("token_then_request")
        << Raised(end) + token + "tok_TIME2" + end + Raised(end) << true << 0 << QByteArray();
    QTest::newRow("token_flood") << Raised(end) + token + QByteArray(4 << 20, 't') << true << 0
                                 << QByteArray();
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
    QCOMPARE(answer, activations ? QByteArray(Answer) : QByteArray());
    if (activations)
        QCOMPARE(raised.at(0).at(0).toByteArray(), startupId);

    // The instance still takes a proper request afterwards.
    QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::AlreadyRunning));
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
    QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
    for (int fd : silent) {
        QTRY_VERIFY_WITH_TIMEOUT(ClosedByPeer(fd), 5000);
        ::close(fd);
    }
}

void TestSingleInstance::floodOfSilentClientsKeepsNoStartWaiting() {
    // State: the instance would keep a silent client for ten minutes, and
    // 300 of them are connected and stay open (the old limit of eight read
    // at once would have kept a start waiting for hours behind them).
    TSingleInstance first(Folder(), ::geteuid());
    first.SetIdleTime(10 * 60 * 1000);
    QCOMPARE(first.Claim(), TClaim::Primary);
    first.Listen();
    QSignalSpy raised(&first, &TSingleInstance::ActivationRequested);
    constexpr int kFlood = 300;
    std::vector<int> silent;
    for (int i = 0; i < kFlood; ++i) {
        silent.push_back(ConnectTo(first.SocketPath()));
        QVERIFY(silent.back() >= 0);
    }
    // Action: a second start. Expected: it is answered (within the helper's
    // deadline, far below one idle time), and of the flood no more than the
    // readers are still kept once it has been.
    QCOMPARE(OtherStart(Dir()), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
    int kept = 0;
    for (int fd : silent) {
        if (!ClosedByPeer(fd))
            ++kept;
        ::close(fd);
    }
    QVERIFY2(kept <= TSingleInstance::MaxClients, qPrintable(QString::number(kept)));
}

void TestSingleInstance::startWithoutAnswer_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("expected"); // TClaim
    QTest::addColumn<int>("withinMs"); // the start's result at the latest after; 0: any time

    // A socket that takes connections and never answers, with the lock free:
    // nothing of ours runs, so the start runs itself, within about a second.
    QTest::newRow("listener_that_never_answers")
        << "silent listener" << int(TClaim::Primary) << 1500;
    // ... and with the lock held: the start waits for as long as it is held
    // (an ending instance keeps it until it has gone), then runs itself.
    QTest::newRow("listener_that_never_answers_lock_held")
        << "silent listener, lock held" << int(TClaim::Primary) << 0;
    // An instance that answers only after the start's answer time: it still counts.
    QTest::newRow("listener_answering_late_lock_held")
        << "late listener, lock held" << int(TClaim::AlreadyRunning) << 0;
    // An instance that drops the first talks (it was busy): the start asks
    // again and is answered.
    QTest::newRow("listener_closing_the_first_talks_lock_held")
        << "closing listener, lock held" << int(TClaim::AlreadyRunning) << 0;
    // Other bytes than the answer are no answer: the start asks again.
    QTest::newRow("listener_answering_wrong_first_lock_held")
        << "wrong listener, lock held" << int(TClaim::AlreadyRunning) << 0;
    // An instance that no longer serves its socket (it is ending) and then
    // ends: the request sent meanwhile is lost, so the start runs itself.
    QTest::newRow("instance_ending_without_serving")
        << "instance blocked, then ended" << int(TClaim::Primary) << 0;
    // An instance whose close has begun, then ends.
    QTest::newRow("instance_that_stopped_accepting")
        << "instance stopped, then ended" << int(TClaim::Primary) << 0;
    // The close begins while the request waits in the socket's queue.
    QTest::newRow("close_begins_with_request_queued")
        << "request queued, instance stopped, then ended" << int(TClaim::Primary) << 0;
    // An instance still starting: it holds the lock and listens only later,
    // and then answers the request that waited for it.
    QTest::newRow("instance_listening_late")
        << "instance listening late" << int(TClaim::AlreadyRunning) << 0;
}

void TestSingleInstance::startWithoutAnswer() {
    QFETCH(QString, situation);
    QFETCH(int, expected);
    QFETCH(int, withinMs);
    const std::string folder = Folder();

    // State: the situation, up to the start.
    std::unique_ptr<TSingleInstance> first;
    std::unique_ptr<TInstanceLockHolder> held;
    std::unique_ptr<TOddListener> listener;
    if (situation.endsWith("listener") || situation.endsWith("listener, lock held")) {
        using TManner = TOddListener::TManner;
        const TManner manner = situation.startsWith("late")      ? TManner::AnswerLate
                               : situation.startsWith("closing") ? TManner::CloseFirstTwo
                               : situation.startsWith("wrong")   ? TManner::WrongAnswerFirst
                                                                 : TManner::Silent;
        listener = std::make_unique<TOddListener>(folder + "/TfrmMain", manner);
        QVERIFY(listener->Listening());
        if (situation.endsWith("lock held")) {
            held = std::make_unique<TInstanceLockHolder>(folder);
            QCOMPARE(held->TryLock(), TLockFile::TResult::Locked);
        }
    } else {
        first = std::make_unique<TSingleInstance>(folder, ::geteuid());
        QCOMPARE(first->Claim(), TClaim::Primary);
        if (situation != "instance listening late")
            first->Listen();
        if (situation.startsWith("instance stopped"))
            first->StopAccepting();
    }
    std::unique_ptr<QSignalSpy> raised;
    if (first)
        raised = std::make_unique<QSignalSpy>(first.get(), &TSingleInstance::ActivationRequested);

    // Action: a start. Meanwhile the listener takes every connection and
    // acts as its manner says, and the instance acts as the situation says,
    // without serving events where it is blocked or still starting.
    TOtherStart start(folder);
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
    while (!start.Done() && waited.elapsed() < 20000) {
        if (listener)
            listener->Serve();
        // An ending instance goes 600 ms after its close began; a silent
        // listener's lock is let go after a second.
        if (first && situation.endsWith("then ended") && waited.elapsed() >= 600)
            first.reset();
        if (held && situation.startsWith("silent") && waited.elapsed() >= 1000) {
            QVERIFY2(!start.Done(), "the start ended while the lock was held");
            held.reset();
        }
        QTest::qWait(5);
    }

    // Expected: the claim as the situation says, in time where it matters.
    QCOMPARE(start.Result(), ClaimName(expected));
    if (withinMs > 0)
        QVERIFY2(start.Elapsed() < withinMs, qPrintable(QString::number(start.Elapsed()) + " ms"));
    if (expected == int(TClaim::AlreadyRunning) && raised)
        QCOMPARE(raised->count(), 1);
    if (listener)
        QVERIFY(listener->Talks() > 0); // the request reached the listener
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
