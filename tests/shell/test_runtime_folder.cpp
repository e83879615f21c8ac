// The folder for the single-instance socket and its lock: which place is
// taken, with the places as the environment names them and as the user or
// another user left them; that a later start takes the same folder; and that
// in the folder taken the instance is one.

#include "shell/RuntimeFolder.h"
#include "tests/shell/InstanceStarts.h"

#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace InstanceStarts;

namespace {

bool MakeFolder(const QString& path, mode_t mode) {
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), mode) == 0 && ::chmod(native.constData(), mode) == 0;
}

bool MakeFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::close(fd) == 0;
}

bool MakeLink(const QString& target, const QString& path) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) ==
           0;
}

// What another user leaves at path: "folder" (theirs, open to all), "full
// folder" (theirs, with a file in it), "link" (theirs, to a folder of
// theirs) or "file". The folder holding path must let them in.
bool LeaveTheirs(const QString& what, const QString& path, const QString& elsewhere) {
    return AsOtherUser([&] {
        if (what == "folder")
            return MakeFolder(path, 0777);
        if (what == "full folder")
            return MakeFolder(path, 0777) && MakeFile(path + "/inside");
        if (what == "link")
            return MakeFolder(elsewhere, 0777) && MakeLink(elsewhere, path);
        return MakeFile(path);
    });
}

} // namespace

class TestRuntimeFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choice_data();
    void choice();
    void placesOfThisProcess_data();
    void placesOfThisProcess();

private:
    // Makes what the row's words say at the lock's name in folder.
    void PrepareLock(const QString& lock, const QString& folder);
    // The folder of the given length (with the test's folder) for the runtime folder.
    QString RuntimePathOfLength(int length) const;

    std::unique_ptr<QTemporaryDir> FDir;
};

void TestRuntimeFolder::init() {
    FDir = std::make_unique<QTemporaryDir>();
    QVERIFY(FDir->isValid());
    // Other users may reach the places in the test's folder, as in /tmp.
    QCOMPARE(::chmod(QFile::encodeName(FDir->path()).constData(), 0755), 0);
}

void TestRuntimeFolder::cleanup() {
    FDir.reset();
}

QString TestRuntimeFolder::RuntimePathOfLength(int length) const {
    const QString prefix = FDir->path() + "/r";
    return prefix + QString(length - prefix.size(), QLatin1Char('r'));
}

void TestRuntimeFolder::PrepareLock(const QString& lock, const QString& folder) {
    const QString path = folder + "/TfrmMain.lock";
    if (lock.isEmpty()) {
        return;
    } else if (lock == "folder") {
        QVERIFY(MakeFolder(path, 0700));
    } else if (lock == "full folder") {
        QVERIFY(MakeFolder(path, 0700));
        QVERIFY(MakeFile(path + "/inside"));
    } else if (lock == "link") {
        QVERIFY(MakeFile(folder + "/target"));
        QVERIFY(MakeLink(folder + "/target", path));
    } else if (lock == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (lock == "own file") {
        QVERIFY(MakeFile(path));
    } else if (lock == "their file") {
        // Left while the folder was open; it has been closed since.
        const QByteArray native = QFile::encodeName(folder);
        QCOMPARE(::chmod(native.constData(), 0777), 0);
        QVERIFY(LeaveTheirs("file", path, QString()));
        QCOMPARE(::chmod(native.constData(), 0700), 0);
    } else {
        QFAIL(qPrintable("unknown lock: " + lock));
    }
}

void TestRuntimeFolder::choice_data() {
    // Each place as the row's words say; "-" leaves it unset.
    //   runtime: $XDG_RUNTIME_DIR: "private", "open", "missing", "relative",
    //            "longest" (the socket path just fits), "too long";
    //            with ", lock <what>" for what stands at the lock's name
    //   cache:   $XDG_CACHE_HOME: "set", "missing parents", "relative", "too long"
    //   home:    $HOME: "exists", "missing", "relative", "trailing slash",
    //            "theirs" (a folder of another user's); with
    //            ", cache <what>" for what stands at ~/.cache/numerka
    //   temp:    what is at numerka-<uid> in the temporary folder
    // expected: "runtime", "cache" ($XDG_CACHE_HOME/numerka), "home"
    // (~/.cache/numerka), "temp" or "none". Rows marked "root" plant another
    // user's entries.
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("expected");

    // The session's runtime folder, when it is usable.
    QTest::newRow("runtime_private") << "private"
                                     << "-"
                                     << "exists"
                                     << "-"
                                     << "runtime";
    QTest::newRow("runtime_open_to_group") << "open"
                                           << "-"
                                           << "exists"
                                           << "-"
                                           << "home";
    QTest::newRow("runtime_missing") << "missing"
                                     << "-"
                                     << "exists"
                                     << "-"
                                     << "home";
    QTest::newRow("runtime_relative") << "relative"
                                      << "-"
                                      << "exists"
                                      << "-"
                                      << "home";
    QTest::newRow("runtime_socket_path_just_fits") << "longest"
                                                   << "-"
                                                   << "exists"
                                                   << "-"
                                                   << "runtime";
    QTest::newRow("runtime_socket_path_one_too_long") << "too long"
                                                      << "-"
                                                      << "exists"
                                                      << "-"
                                                      << "home";
    QTest::newRow("runtime_lock_is_own_file") << "private, lock own file"
                                              << "-"
                                              << "exists"
                                              << "-"
                                              << "runtime";
    QTest::newRow("runtime_lock_is_folder") << "private, lock folder"
                                            << "-"
                                            << "exists"
                                            << "-"
                                            << "home";
    QTest::newRow("runtime_lock_is_full_folder") << "private, lock full folder"
                                                 << "-"
                                                 << "exists"
                                                 << "-"
                                                 << "home";
    QTest::newRow("runtime_lock_is_link") << "private, lock link"
                                          << "-"
                                          << "exists"
                                          << "-"
                                          << "home";
    QTest::newRow("runtime_lock_is_fifo") << "private, lock fifo"
                                          << "-"
                                          << "exists"
                                          << "-"
                                          << "home";
    QTest::newRow("runtime_lock_is_their_file_root") << "private, lock their file"
                                                     << "-"
                                                     << "exists"
                                                     << "-"
                                                     << "home";

    // The user's cache.
    QTest::newRow("cache_home_set") << "-"
                                    << "set"
                                    << "exists"
                                    << "-"
                                    << "cache";
    QTest::newRow("cache_home_without_home") << "-"
                                             << "set"
                                             << "-"
                                             << "-"
                                             << "cache";
    QTest::newRow("cache_home_missing_parents") << "-"
                                                << "missing parents"
                                                << "exists"
                                                << "-"
                                                << "cache";
    QTest::newRow("cache_home_relative") << "-"
                                         << "relative"
                                         << "exists"
                                         << "-"
                                         << "home";
    QTest::newRow("home_with_trailing_slash") << "-"
                                              << "-"
                                              << "trailing slash"
                                              << "-"
                                              << "home";
    // A home is known: the shared temporary folder is not used.
    QTest::newRow("cache_socket_path_too_long") << "-"
                                                << "too long"
                                                << "exists"
                                                << "-"
                                                << "none";
    QTest::newRow("cache_folder_left_open") << "-"
                                            << "-"
                                            << "exists, cache open"
                                            << "-"
                                            << "home";
    QTest::newRow("cache_folder_is_a_link") << "-"
                                            << "-"
                                            << "exists, cache link"
                                            << "-"
                                            << "none";
    QTest::newRow("cache_folder_is_a_file") << "-"
                                            << "-"
                                            << "exists, cache file"
                                            << "-"
                                            << "none";
    QTest::newRow("cache_lock_is_full_folder") << "-"
                                               << "-"
                                               << "exists, cache lock full folder"
                                               << "-"
                                               << "none";
    QTest::newRow("cache_lock_is_link") << "-"
                                        << "-"
                                        << "exists, cache lock link"
                                        << "-"
                                        << "none";
    QTest::newRow("cache_folder_is_theirs_root") << "-"
                                                 << "-"
                                                 << "exists, cache theirs"
                                                 << "-"
                                                 << "none";

    // Another user made numerka-<uid> in the temporary folder first: with a
    // home, the cache is taken and the instance stays one.
    QTest::newRow("their_temp_folder_root") << "-"
                                            << "-"
                                            << "exists"
                                            << "their folder"
                                            << "home";
    QTest::newRow("their_temp_link_root") << "-"
                                          << "-"
                                          << "exists"
                                          << "their link"
                                          << "home";
    QTest::newRow("their_temp_file_root") << "-"
                                          << "-"
                                          << "exists"
                                          << "their file"
                                          << "home";

    // No home: the temporary folder, with its checks.
    QTest::newRow("no_home") << "-"
                             << "-"
                             << "-"
                             << "-"
                             << "temp";
    QTest::newRow("home_missing") << "-"
                                  << "-"
                                  << "missing"
                                  << "-"
                                  << "temp";
    QTest::newRow("home_of_another_user_root") << "-"
                                               << "-"
                                               << "theirs"
                                               << "-"
                                               << "temp";
    QTest::newRow("home_relative") << "-"
                                   << "-"
                                   << "relative"
                                   << "-"
                                   << "temp";
    QTest::newRow("no_home_runtime_private") << "private"
                                             << "-"
                                             << "-"
                                             << "-"
                                             << "runtime";
    QTest::newRow("no_home_runtime_open_to_group") << "open"
                                                   << "-"
                                                   << "-"
                                                   << "-"
                                                   << "temp";
    QTest::newRow("no_home_own_temp_folder_left_open") << "-"
                                                       << "-"
                                                       << "-"
                                                       << "own 0755"
                                                       << "temp";
    QTest::newRow("no_home_their_lock_in_open_temp_folder_root") << "-"
                                                                 << "-"
                                                                 << "-"
                                                                 << "own 0777, their lock"
                                                                 << "temp";
    QTest::newRow("no_home_their_full_folder_at_lock_in_open_temp_folder_root")
        << "-"
        << "-"
        << "-"
        << "own 0777, their full folder at the lock"
        << "none";
    QTest::newRow("no_home_their_full_folder_in_open_temp_folder_root")
        << "-"
        << "-"
        << "-"
        << "own 0777, their full folder"
        << "none";
    QTest::newRow("no_home_runtime_missing") << "missing"
                                             << "-"
                                             << "-"
                                             << "-"
                                             << "temp";
    QTest::newRow("no_home_own_temp_link") << "-"
                                           << "-"
                                           << "-"
                                           << "own link"
                                           << "none";
    QTest::newRow("no_home_own_temp_file") << "-"
                                           << "-"
                                           << "-"
                                           << "own file"
                                           << "none";
    QTest::newRow("no_home_their_temp_folder_root") << "-"
                                                    << "-"
                                                    << "-"
                                                    << "their folder"
                                                    << "none";
    QTest::newRow("no_home_their_temp_link_root") << "-"
                                                  << "-"
                                                  << "-"
                                                  << "their link"
                                                  << "none";
    QTest::newRow("no_home_own_temp_lock_is_fifo") << "-"
                                                   << "-"
                                                   << "-"
                                                   << "own 0700, lock fifo"
                                                   << "none";
}

void TestRuntimeFolder::choice() {
    QFETCH(QString, runtime);
    QFETCH(QString, cache);
    QFETCH(QString, home);
    QFETCH(QString, temp);
    QFETCH(QString, expected);
    if (QString(QTest::currentDataTag()).endsWith("_root") && ::geteuid() != 0)
        QSKIP(NeedsRoot);
    const QString dir = FDir->path();
    TRuntimeFolderPlaces places;
    places.User = ::geteuid();

    // State: the places as the row says.
    QString runtimePath = dir + "/run";
    if (runtime.startsWith("longest"))
        runtimePath = RuntimePathOfLength(int(sizeof(sockaddr_un{}.sun_path)) - 10);
    else if (runtime.startsWith("too long"))
        runtimePath = RuntimePathOfLength(int(sizeof(sockaddr_un{}.sun_path)) - 9);
    if (runtime != "-") {
        places.XdgRuntimeDir =
            QFile::encodeName(runtime == "relative" ? QStringLiteral("run") : runtimePath);
        if (runtime != "missing")
            QVERIFY(MakeFolder(runtimePath, runtime == "open" ? 0750 : 0700));
        if (runtime.contains(", lock "))
            PrepareLock(runtime.section(", lock ", 1), runtimePath);
    }

    QString cachePath = dir + "/cache";
    if (cache == "missing parents")
        cachePath = dir + "/deep/er/cache";
    else if (cache == "too long")
        cachePath = dir + "/" + QString(100, QLatin1Char('c'));
    if (cache != "-")
        places.XdgCacheHome =
            QFile::encodeName(cache == "relative" ? QStringLiteral("cache") : cachePath);

    const QString homePath = dir + "/home";
    const QString homeCache = homePath + "/.cache/numerka";
    if (home != "-") {
        if (home == "relative")
            places.Home = "home";
        else if (home == "trailing slash")
            places.Home = QFile::encodeName(homePath + "//");
        else
            places.Home = QFile::encodeName(homePath);
        if (home != "missing")
            QVERIFY(MakeFolder(homePath, 0755));
        if (home == "theirs")
            QCOMPARE(::chown(QFile::encodeName(homePath).constData(), Nobody, Nobody), 0);
        if (home.contains(", cache ")) {
            QVERIFY(MakeFolder(homePath + "/.cache", 0700));
            const QString what = home.section(", cache ", 1);
            if (what == "open") {
                QVERIFY(MakeFolder(homeCache, 0777));
            } else if (what == "link") {
                QVERIFY(MakeFolder(dir + "/elsewhere", 0700));
                QVERIFY(MakeLink(dir + "/elsewhere", homeCache));
            } else if (what == "file") {
                QVERIFY(MakeFile(homeCache));
            } else if (what == "theirs") {
                // Made while ~/.cache was open to everyone.
                QCOMPARE(::chmod(QFile::encodeName(homePath + "/.cache").constData(), 01777), 0);
                QVERIFY(LeaveTheirs("folder", homeCache, QString()));
                QCOMPARE(::chmod(QFile::encodeName(homePath + "/.cache").constData(), 0700), 0);
            } else if (what.startsWith("lock ")) {
                QVERIFY(MakeFolder(homeCache, 0700));
                PrepareLock(what.mid(5), homeCache);
            }
        }
    }

    const QString tempPath = dir + "/tmp";
    QVERIFY(MakeFolder(tempPath, 01777));
    places.TempDir = QFile::encodeName(tempPath);
    const QString ownTemp = tempPath + "/numerka-" + QString::number(::geteuid());
    if (temp == "own 0755") {
        QVERIFY(MakeFolder(ownTemp, 0755));
    } else if (temp == "own 0700, lock fifo") {
        QVERIFY(MakeFolder(ownTemp, 0700));
        PrepareLock("fifo", ownTemp);
    } else if (temp.startsWith("own 0777, their")) {
        // Another user's entry, left while the folder was open to everyone.
        QVERIFY(MakeFolder(ownTemp, 0777));
        if (temp.endsWith("their lock"))
            QVERIFY(LeaveTheirs("file", ownTemp + "/TfrmMain.lock", QString()));
        else if (temp.endsWith("at the lock"))
            QVERIFY(LeaveTheirs("full folder", ownTemp + "/TfrmMain.lock", QString()));
        else
            QVERIFY(LeaveTheirs("full folder", ownTemp + "/theirs", QString()));
    } else if (temp.startsWith("their ")) {
        QVERIFY(LeaveTheirs(temp.mid(6), ownTemp, tempPath + "/theirs"));
    } else if (temp == "own link") {
        QVERIFY(MakeFolder(dir + "/elsewhere", 0700));
        QVERIFY(MakeLink(dir + "/elsewhere", ownTemp));
    } else if (temp == "own file") {
        QVERIFY(MakeFile(ownTemp));
    }

    // Action: a start chooses, and then a later one.
    const QString folder = ChooseRuntimeFolder(places);
    const QString later = ChooseRuntimeFolder(places);

    // Expected: the folder of the row, the same for the later start.
    QString wanted;
    if (expected == "runtime")
        wanted = runtimePath;
    else if (expected == "cache")
        wanted = cachePath + "/numerka";
    else if (expected == "home")
        wanted = homeCache;
    else if (expected == "temp")
        wanted = ownTemp;
    QCOMPARE(folder, wanted);
    QCOMPARE(later, folder);
    if (folder.isEmpty())
        return; // each start runs on its own, without single instance

    // A real folder of the user's, closed to others, with nothing of
    // another user's left in it.
    const struct stat info = Info(folder);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 077, mode_t(0));
    for (const QString& entry : Entries(folder))
        QVERIFY2(Info(folder + "/" + entry).st_uid == ::geteuid(),
                 qPrintable("left in the folder: " + entry));

    // In it the instance is one: the first start runs, the next asks it to
    // come forward.
    TSingleInstance first(folder);
    first.SetIdleTime(100);
    QCOMPARE(ClaimName(first.Claim()), ClaimName(TClaim::Primary));
    first.Listen();
    QSignalSpy raised(&first, &TSingleInstance::ActivationRequested);
    QCOMPARE(OtherStart(ChooseRuntimeFolder(places)), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
}

void TestRuntimeFolder::placesOfThisProcess_data() {
    QTest::addColumn<QByteArray>("home"); // $HOME; "<unset>" for none
    QTest::addColumn<bool>("fromPasswordDatabase");

    QTest::newRow("home_set") << QByteArray("/somewhere/home") << false;
    QTest::newRow("home_unset") << QByteArray("<unset>") << true;
    QTest::newRow("home_empty") << QByteArray("") << true;
    QTest::newRow("home_relative") << QByteArray("home") << true;
}

void TestRuntimeFolder::placesOfThisProcess() {
    QFETCH(QByteArray, home);
    QFETCH(bool, fromPasswordDatabase);
    const QByteArray savedHome = qgetenv("HOME");
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const bool hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    if (home == "<unset>")
        qunsetenv("HOME");
    else
        qputenv("HOME", home);
    qputenv("XDG_RUNTIME_DIR", "/run/somewhere");
    qputenv("XDG_CACHE_HOME", "/cache/somewhere");

    const TRuntimeFolderPlaces places = RuntimeFolderPlaces();

    hadHome ? qputenv("HOME", savedHome) : qunsetenv("HOME");
    hadRuntime ? qputenv("XDG_RUNTIME_DIR", savedRuntime) : qunsetenv("XDG_RUNTIME_DIR");
    hadCache ? qputenv("XDG_CACHE_HOME", savedCache) : qunsetenv("XDG_CACHE_HOME");

    QCOMPARE(places.User, ::geteuid());
    QCOMPARE(places.XdgRuntimeDir, QByteArray("/run/somewhere"));
    QCOMPARE(places.XdgCacheHome, QByteArray("/cache/somewhere"));
    QCOMPARE(places.TempDir, QFile::encodeName(QDir::tempPath()));
    if (fromPasswordDatabase) {
        const passwd* entry = ::getpwuid(::geteuid());
        QVERIFY(entry);
        QCOMPARE(places.Home, QByteArray(entry->pw_dir));
    } else {
        QCOMPARE(places.Home, home);
    }
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "test_runtime_folder.moc"
