// The folder for the single-instance socket and its lock: which place is
// taken, with the places as the environment names them and as the user or
// another user left them; that a place that fails is refused as it stands
// and the next one taken; that a later start takes the same folder; and that
// in the folder taken the instance is one.

#include "shell/RuntimeFolder.h"
#include "tests/shell/InstanceStarts.h"
#include "tests/support/FreshFolder.h"

#include <QThread>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace InstanceStarts;

namespace {

// What another user leaves at a path: made here and given to them (no
// process plays them).
enum class TTheirs { Folder, FullFolder, Link, File };

bool LeaveTheirs(TTheirs what, const std::string& path, const std::string& elsewhere = {}) {
    auto theirs = [](const std::string& p) {
        return ::lchown(p.c_str(), kOtherUser, kOtherUser) == 0;
    };
    switch (what) {
    case TTheirs::Folder:
        return MakeFolder(path, 0777, kOtherUser, kOtherUser);
    case TTheirs::FullFolder:
        return MakeFolder(path, 0777, kOtherUser, kOtherUser) && MakeFile(path + "/inside") &&
               theirs(path + "/inside");
    case TTheirs::Link:
        return MakeFolder(elsewhere, 0777, kOtherUser, kOtherUser) &&
               MakeLink(elsewhere, path, kOtherUser);
    case TTheirs::File:
        return MakeFile(path) && theirs(path);
    }
    return false;
}

// What stands at the lock's name in a folder.
enum class TLockAt { OwnFile, Folder, FullFolder, Link, Fifo, TheirFile };

bool LeaveLock(TLockAt what, const std::string& folder) {
    const std::string path = folder + "/TfrmMain.lock";
    switch (what) {
    case TLockAt::OwnFile:
        return MakeFile(path);
    case TLockAt::Folder:
        return MakeFolder(path, 0700);
    case TLockAt::FullFolder:
        return MakeFolder(path, 0700) && MakeFile(path + "/inside");
    case TLockAt::Link:
        return MakeFile(folder + "/target") && MakeLink(folder + "/target", path);
    case TLockAt::Fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case TLockAt::TheirFile: {
        // Left while the folder was open; it has been closed since.
        struct stat before {};
        ::stat(folder.c_str(), &before);
        return ::chmod(folder.c_str(), 0777) == 0 && LeaveTheirs(TTheirs::File, path) &&
               ::chmod(folder.c_str(), before.st_mode & 07777) == 0;
    }
    }
    return false;
}

// Which folder a start takes.
enum class TTaken { Runtime, Cache, Home, Temp, None };

// The places of one row, in the test's folder (root's, 0755, open to other
// users as /tmp is): the row's setup makes what it says and names it in
// Places. The temporary folder (sticky, open to all) is always there.
struct TScene {
    std::string Dir;
    TRuntimeFolderPlaces Places;
    std::string RuntimePath, CachePath, HomePath, HomeCache, TempPath, OwnTemp;
    bool Ok = true; // every step of the setup worked

    void Check(bool step) { Ok = Ok && step; }
    // $XDG_RUNTIME_DIR made with this mode.
    void Runtime(mode_t mode) {
        Places.XdgRuntimeDir = RuntimePath;
        Check(MakeFolder(RuntimePath, mode));
    }
    // $HOME made (the user's, 0755).
    void Home() {
        Places.Home = HomePath;
        Check(MakeFolder(HomePath, 0755));
    }
    // ~/.cache made (0700).
    void HomeCacheBase() {
        Home();
        Check(MakeFolder(HomePath + "/.cache", 0700));
    }
    // $XDG_CACHE_HOME named (not made).
    void CacheHome() { Places.XdgCacheHome = CachePath; }
};

struct TChoiceCase {
    const char* Name;
    void (*Setup)(TScene& s);
    TTaken Expected;
    bool kNeedsRoot; // plants another user's entries
};

const TChoiceCase kChoiceCases[] = {
    // The session's runtime folder, when it is usable.
    {"runtime_private", [](TScene& s) { s.Runtime(0700), s.Home(); }, TTaken::Runtime, false},
    {"runtime_open_to_group", [](TScene& s) { s.Runtime(0750), s.Home(); }, TTaken::Home, false},
    {"runtime_missing",
     [](TScene& s) {
         s.Places.XdgRuntimeDir = s.RuntimePath;
         s.Home();
     },
     TTaken::Home, false},
    {"runtime_relative",
     [](TScene& s) {
         s.Runtime(0700);
         s.Places.XdgRuntimeDir = "run";
         s.Home();
     },
     TTaken::Home, false},
    {"runtime_socket_path_just_fits",
     [](TScene& s) {
         s.RuntimePath +=
             std::string(sizeof(sockaddr_un{}.sun_path) - 10 - s.RuntimePath.size(), 'r');
         s.Runtime(0700), s.Home();
     },
     TTaken::Runtime, false},
    {"runtime_socket_path_one_too_long",
     [](TScene& s) {
         s.RuntimePath +=
             std::string(sizeof(sockaddr_un{}.sun_path) - 9 - s.RuntimePath.size(), 'r');
         s.Runtime(0700), s.Home();
     },
     TTaken::Home, false},
    {"runtime_lock_is_own_file",
     [](TScene& s) {
         s.Runtime(0700), s.Home(), s.Check(LeaveLock(TLockAt::OwnFile, s.RuntimePath));
     },
     TTaken::Runtime, false},
    {"runtime_lock_is_folder",
     [](TScene& s) {
         s.Runtime(0700), s.Home(), s.Check(LeaveLock(TLockAt::Folder, s.RuntimePath));
     },
     TTaken::Home, false},
    {"runtime_lock_is_full_folder",
     [](TScene& s) {
         s.Runtime(0700), s.Home(), s.Check(LeaveLock(TLockAt::FullFolder, s.RuntimePath));
     },
     TTaken::Home, false},
    {"runtime_lock_is_link",
     [](TScene& s) { s.Runtime(0700), s.Home(), s.Check(LeaveLock(TLockAt::Link, s.RuntimePath)); },
     TTaken::Home, false},
    {"runtime_lock_is_fifo",
     [](TScene& s) { s.Runtime(0700), s.Home(), s.Check(LeaveLock(TLockAt::Fifo, s.RuntimePath)); },
     TTaken::Home, false},
    {"runtime_lock_is_their_file",
     [](TScene& s) {
         s.Runtime(0700), s.Home(), s.Check(LeaveLock(TLockAt::TheirFile, s.RuntimePath));
     },
     TTaken::Home, true},
    {"runtime_socket_name_is_their_file",
     [](TScene& s) {
         s.Runtime(0777), s.Home();
         s.Check(LeaveTheirs(TTheirs::File, s.RuntimePath + "/TfrmMain"));
         s.Check(::chmod(s.RuntimePath.c_str(), 0700) == 0);
     },
     TTaken::Home, true},

    // The user's cache.
    {"cache_home_set", [](TScene& s) { s.CacheHome(), s.Home(); }, TTaken::Cache, false},
    {"cache_home_without_home", [](TScene& s) { s.CacheHome(); }, TTaken::Cache, false},
    {"cache_home_missing_parents",
     [](TScene& s) {
         s.CachePath = s.Dir + "/deep/er/cache";
         s.CacheHome(), s.Home();
     },
     TTaken::Cache, false},
    {"cache_home_relative",
     [](TScene& s) {
         s.Places.XdgCacheHome = "cache";
         s.Home();
     },
     TTaken::Home, false},
    {"home_with_trailing_slash",
     [](TScene& s) {
         s.Home();
         s.Places.Home = s.HomePath + "//";
     },
     TTaken::Home, false},
    // A place that fails is refused, and the next one taken.
    {"cache_socket_path_too_long",
     [](TScene& s) {
         s.CachePath = s.Dir + "/" + std::string(100, 'c');
         s.CacheHome(), s.Home();
     },
     TTaken::Temp, false},
    {"cache_folder_left_open",
     [](TScene& s) { s.HomeCacheBase(), s.Check(MakeFolder(s.HomeCache, 0777)); }, TTaken::Temp,
     false},
    {"cache_folder_is_a_link_to_own_private_folder",
     [](TScene& s) {
         s.HomeCacheBase();
         s.Check(MakeFolder(s.Dir + "/elsewhere", 0700));
         s.Check(MakeLink(s.Dir + "/elsewhere", s.HomeCache));
     },
     TTaken::Home, false},
    {"cache_folder_is_a_file", [](TScene& s) { s.HomeCacheBase(), s.Check(MakeFile(s.HomeCache)); },
     TTaken::Temp, false},
    {"cache_lock_is_full_folder",
     [](TScene& s) {
         s.HomeCacheBase(), s.Check(MakeFolder(s.HomeCache, 0700));
         s.Check(LeaveLock(TLockAt::FullFolder, s.HomeCache));
     },
     TTaken::Temp, false},
    {"cache_lock_is_link",
     [](TScene& s) {
         s.HomeCacheBase(), s.Check(MakeFolder(s.HomeCache, 0700));
         s.Check(LeaveLock(TLockAt::Link, s.HomeCache));
     },
     TTaken::Temp, false},
    {"cache_folder_is_theirs",
     [](TScene& s) {
         // Made while ~/.cache was open to everyone.
         s.HomeCacheBase();
         s.Check(::chmod((s.HomePath + "/.cache").c_str(), 01777) == 0);
         s.Check(LeaveTheirs(TTheirs::Folder, s.HomeCache));
         s.Check(::chmod((s.HomePath + "/.cache").c_str(), 0700) == 0);
     },
     TTaken::Temp, true},
    {"team_folder_at_the_cache_name",
     [](TScene& s) {
         // A folder of the user's for a team: theirs are inside.
         s.CacheHome();
         s.Check(MakeFolder(s.CachePath, 0755));
         s.Check(MakeFolder(s.CachePath + "/numerka", 02777));
         s.Check(LeaveTheirs(TTheirs::FullFolder, s.CachePath + "/numerka/their-folder"));
         s.Check(LeaveTheirs(TTheirs::File, s.CachePath + "/numerka/their-file"));
         s.Check(::chmod((s.CachePath + "/numerka").c_str(), 02775) == 0);
     },
     TTaken::Temp, true},
    {"cache_linked_into_another_users_folder",
     [](TScene& s) {
         // ~/.cache is the user's link to a folder another user made first.
         s.Home();
         s.Check(LeaveTheirs(TTheirs::Folder, s.TempPath + "/shared-cache"));
         s.Check(MakeLink(s.TempPath + "/shared-cache", s.HomePath + "/.cache"));
     },
     TTaken::Temp, true},
    {"home_with_a_name_that_is_not_utf8",
     [](TScene& s) {
         s.HomePath = s.Dir + "/caf\xe9";
         s.HomeCache = s.HomePath + "/.cache/numerka";
         s.Home();
     },
     TTaken::Home, false},

    // Another user made numerka-<uid> in the temporary folder first: with a
    // home, the cache is taken and the instance stays one.
    {"their_temp_folder",
     [](TScene& s) { s.Home(), s.Check(LeaveTheirs(TTheirs::Folder, s.OwnTemp)); }, TTaken::Home,
     true},
    {"their_temp_link",
     [](TScene& s) {
         s.Home(), s.Check(LeaveTheirs(TTheirs::Link, s.OwnTemp, s.TempPath + "/theirs"));
     },
     TTaken::Home, true},
    {"their_temp_file", [](TScene& s) { s.Home(), s.Check(LeaveTheirs(TTheirs::File, s.OwnTemp)); },
     TTaken::Home, true},

    // No home: the temporary folder, with its checks.
    {"no_home", [](TScene&) {}, TTaken::Temp, false},
    {"home_missing", [](TScene& s) { s.Places.Home = s.HomePath; }, TTaken::Temp, false},
    {"home_of_another_user",
     [](TScene& s) {
         s.Home();
         s.Check(::chown(s.HomePath.c_str(), kOtherUser, kOtherUser) == 0);
     },
     TTaken::Temp, true},
    {"home_missing_in_sticky_folder_with_their_link",
     [](TScene& s) {
         // The home is a free name in a sticky folder: another user puts a
         // link there to a folder of the user's.
         s.Places.Home = s.TempPath + "/home";
         s.Check(MakeFolder(s.HomePath, 0755));
         s.Check(MakeLink(s.HomePath, s.TempPath + "/home", kOtherUser));
     },
     TTaken::Temp, true},
    {"home_relative", [](TScene& s) { s.Places.Home = "home"; }, TTaken::Temp, false},
    {"no_home_runtime_private", [](TScene& s) { s.Runtime(0700); }, TTaken::Runtime, false},
    {"no_home_runtime_open_to_group", [](TScene& s) { s.Runtime(0750); }, TTaken::Temp, false},
    {"no_home_own_temp_folder_left_open", [](TScene& s) { s.Check(MakeFolder(s.OwnTemp, 0755)); },
     TTaken::None, false},
    {"no_home_their_lock_in_open_temp_folder",
     [](TScene& s) {
         s.Check(MakeFolder(s.OwnTemp, 0777));
         s.Check(LeaveTheirs(TTheirs::File, s.OwnTemp + "/TfrmMain.lock"));
     },
     TTaken::None, true},
    {"no_home_their_full_folder_at_lock_in_open_temp_folder",
     [](TScene& s) {
         s.Check(MakeFolder(s.OwnTemp, 0777));
         s.Check(LeaveTheirs(TTheirs::FullFolder, s.OwnTemp + "/TfrmMain.lock"));
     },
     TTaken::None, true},
    {"no_home_their_full_folder_in_open_temp_folder",
     [](TScene& s) {
         s.Check(MakeFolder(s.OwnTemp, 0777));
         s.Check(LeaveTheirs(TTheirs::FullFolder, s.OwnTemp + "/theirs"));
     },
     TTaken::None, true},
    {"no_home_runtime_missing", [](TScene& s) { s.Places.XdgRuntimeDir = s.RuntimePath; },
     TTaken::Temp, false},
    {"no_home_own_temp_link_to_own_private_folder",
     [](TScene& s) {
         s.Check(MakeFolder(s.Dir + "/elsewhere", 0700));
         s.Check(MakeLink(s.Dir + "/elsewhere", s.OwnTemp));
     },
     TTaken::Temp, false},
    {"no_home_own_temp_file", [](TScene& s) { s.Check(MakeFile(s.OwnTemp)); }, TTaken::None, false},
    {"no_home_their_temp_folder",
     [](TScene& s) { s.Check(LeaveTheirs(TTheirs::Folder, s.OwnTemp)); }, TTaken::None, true},
    {"no_home_their_temp_link",
     [](TScene& s) { s.Check(LeaveTheirs(TTheirs::Link, s.OwnTemp, s.TempPath + "/theirs")); },
     TTaken::None, true},
    {"no_home_own_temp_lock_is_fifo",
     [](TScene& s) {
         s.Check(MakeFolder(s.OwnTemp, 0700));
         s.Check(LeaveLock(TLockAt::Fifo, s.OwnTemp));
     },
     TTaken::None, false},
};

// The names in a folder, as the kernel's bytes.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

// What every entry under a folder is (owner and mode), to show that a start
// changed nothing it did not make.
std::map<std::string, std::pair<uid_t, mode_t>> Layout(const std::string& root,
                                                       const std::string& skip) {
    std::map<std::string, std::pair<uid_t, mode_t>> layout;
    for (const std::string& entry : Names(root)) {
        const std::string path = root + "/" + entry;
        if (path == skip)
            continue;
        const struct stat info = Info(path);
        layout[path] = {info.st_uid, info.st_mode};
        if (S_ISDIR(info.st_mode))
            for (const auto& inner : Layout(path, skip))
                layout.insert(inner);
    }
    return layout;
}

} // namespace

Q_DECLARE_METATYPE(const TChoiceCase*)

class TestRuntimeFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void choice_data();
    void choice();
    void candidatesInOrder();
    void rootWithTheUsersEnvironmentLeavesNothingOfRoots();
    void anotherUsersFlippingLinkNeverSplitsTheInstance();
    void nameTakenFirstThenFreedNeverSplitsTheInstance_data();
    void nameTakenFirstThenFreedNeverSplitsTheInstance();
    void startsAtTheSameMomentWhileNamesFlipNeverBothRun();
    void placesOfThisProcess_data();
    void placesOfThisProcess();

private:
    // The scene of a row: the paths named, the temporary folder made.
    TScene Scene() const;

    std::unique_ptr<TFreshFolder> FDir;
};

void TestRuntimeFolder::init() {
    FDir = std::make_unique<TFreshFolder>();
    QVERIFY(FDir->Valid());
    // Other users may reach the places in the test's folder, as in /tmp.
    QCOMPARE(::chmod(FDir->Path().c_str(), 0755), 0);
}

void TestRuntimeFolder::cleanup() {
    FDir.reset();
}

TScene TestRuntimeFolder::Scene() const {
    TScene s;
    s.Dir = FDir->Path().string();
    s.Places.User = ::geteuid();
    s.RuntimePath = s.Dir + "/run";
    s.CachePath = s.Dir + "/cache";
    s.HomePath = s.Dir + "/home";
    s.HomeCache = s.HomePath + "/.cache/numerka";
    s.TempPath = s.Dir + "/tmp";
    s.OwnTemp = s.TempPath + "/numerka-" + std::to_string(::geteuid());
    s.Check(MakeFolder(s.TempPath, 01777));
    s.Places.TempDir = s.TempPath;
    return s;
}

void TestRuntimeFolder::choice_data() {
    QTest::addColumn<const TChoiceCase*>("row");
    for (const TChoiceCase& c : kChoiceCases)
        QTest::newRow(c.Name) << &c;
}

void TestRuntimeFolder::choice() {
    QFETCH(const TChoiceCase*, row);
    if (row->kNeedsRoot && ::geteuid() != 0)
        QSKIP(kNeedsRoot);

    // State: the places as the row makes them.
    TScene s = Scene();
    row->Setup(s);
    QVERIFY2(s.Ok, "the row's places could not be made");
    std::string wanted;
    switch (row->Expected) {
    case TTaken::Runtime:
        wanted = s.RuntimePath;
        break;
    case TTaken::Cache:
        wanted = s.CachePath + "/numerka";
        break;
    case TTaken::Home:
        wanted = s.HomeCache;
        break;
    case TTaken::Temp:
        wanted = s.OwnTemp;
        break;
    case TTaken::None:
        break;
    }
    const auto before = Layout(s.Dir, wanted);

    // Action: a start chooses, and then a later one.
    const std::string folder = ChooseRuntimeFolder(s.Places);
    const std::string later = ChooseRuntimeFolder(s.Places);

    // Expected: the folder of the row, the same for the later start; and
    // nothing but that folder made or changed, of the user's or of anyone's.
    QCOMPARE(QByteArray::fromStdString(folder), QByteArray::fromStdString(wanted));
    QCOMPARE(QByteArray::fromStdString(later), QByteArray::fromStdString(folder));
    auto after = Layout(s.Dir, wanted);
    // Folders made on the way to the one taken (0700, the user's) are new.
    for (auto it = after.begin(); it != after.end();)
        it = !before.count(it->first) && wanted.rfind(it->first + "/", 0) == 0 &&
                     it->second.first == ::geteuid() && (it->second.second & 07777) == 0700
                 ? after.erase(it)
                 : std::next(it);
    QVERIFY2(after == before, "a place was made, emptied or re-moded");
    if (folder.empty())
        return; // each start runs on its own, without single instance

    // A real folder of the user's, closed to others, with nothing of
    // another user's in it.
    const struct stat info = Info(folder + "/.");
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_mode & 077, mode_t(0));
    for (const std::string& entry : Names(folder))
        QVERIFY2(Info(folder + "/" + entry).st_uid == ::geteuid(),
                 qPrintable(QString::fromStdString("left in the folder: " + entry)));

    // In it the instance is one: the first start runs, the next asks it to
    // come forward; the socket and the lock are at the folder's own bytes.
    TSingleInstance first(folder, ::geteuid());
    first.SetIdleTime(100);
    QCOMPARE(ClaimName(first.Claim()), ClaimName(TClaim::Primary));
    QVERIFY(S_ISSOCK(Info(folder + "/TfrmMain").st_mode));
    QVERIFY(S_ISREG(Info(folder + "/TfrmMain.lock").st_mode));
    first.Listen();
    QSignalSpy raised(&first, &TSingleInstance::ActivationRequested);
    QCOMPARE(OtherStart(ChooseRuntimeFolder(s.Places)), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
}

void TestRuntimeFolder::candidatesInOrder() {
    // State: every place named, and a home of the user's.
    TScene s = Scene();
    s.Home();
    s.Places.XdgRuntimeDir = s.RuntimePath + "/";
    QVERIFY(s.Ok);
    // Expected: the runtime folder, the home's cache, the temporary folder;
    // a named cache home takes the place of the home's cache.
    const std::vector<TRuntimeCandidate> candidates = RuntimeFolderCandidates(s.Places);
    QCOMPARE(int(candidates.size()), 3);
    QCOMPARE(QByteArray::fromStdString(candidates[0].Path),
             QByteArray::fromStdString(s.RuntimePath));
    QVERIFY(candidates[0].Missing == TMissing::Refuse);
    QCOMPARE(QByteArray::fromStdString(candidates[1].Path), QByteArray::fromStdString(s.HomeCache));
    QVERIFY(candidates[1].Missing == TMissing::Make);
    QCOMPARE(QByteArray::fromStdString(candidates[2].Path), QByteArray::fromStdString(s.OwnTemp));
    s.CacheHome();
    QCOMPARE(QByteArray::fromStdString(RuntimeFolderCandidates(s.Places)[1].Path),
             QByteArray::fromStdString(s.CachePath + "/numerka"));
}

void TestRuntimeFolder::rootWithTheUsersEnvironmentLeavesNothingOfRoots() {
    if (::geteuid() != 0)
        QSKIP(kNeedsRoot);
    // State: the user's home and the places of the user's environment
    // (XDG_RUNTIME_DIR and XDG_CACHE_HOME in the home), as sudo -E keeps them.
    constexpr uid_t kUser = 65533;
    TScene s = Scene();
    s.Home();
    s.Check(::chown(s.HomePath.c_str(), kUser, kUser) == 0);
    s.RuntimePath = s.HomePath + "/run";
    s.Check(MakeFolder(s.RuntimePath, 0700) && ::chown(s.RuntimePath.c_str(), kUser, kUser) == 0);
    s.Places.XdgRuntimeDir = s.RuntimePath;
    s.CachePath = s.HomePath + "/.cache";
    s.CacheHome();
    QVERIFY(s.Ok);

    // Action: root starts with them. Expected: root's own folder in the
    // temporary folder; nothing of root's in the user's home.
    const std::string rootsFolder = ChooseRuntimeFolder(s.Places);
    QCOMPARE(QByteArray::fromStdString(rootsFolder), QByteArray::fromStdString(s.OwnTemp));
    QVERIFY(Names(s.HomePath) == std::vector<std::string>{"run"});
    QVERIFY(Names(s.RuntimePath).empty());

    // Action: the user starts later, with the runtime folder and without it.
    // Expected: the user's folder is taken (the cache made by the user), and
    // the user's instance is one.
    for (const bool withRuntime : {true, false}) {
        TRuntimeFolderPlaces users = s.Places;
        users.User = kUser;
        if (!withRuntime)
            users.XdgRuntimeDir.clear();
        const std::string expected = withRuntime ? s.RuntimePath : s.CachePath + "/numerka";
        const int claims = RunInChild(
            [&] {
                const std::string folder = ChooseRuntimeFolder(users);
                if (folder != expected)
                    return 1;
                TSingleInstance first(folder, ::geteuid());
                return first.Claim() == TClaim::Primary ? 0 : 2;
            },
            TChildOptions::AsUser(kUser));
        QCOMPARE(claims, 0);
    }
}

void TestRuntimeFolder::anotherUsersFlippingLinkNeverSplitsTheInstance() {
    if (::geteuid() != 0)
        QSKIP(kNeedsRoot);
    // State: the home is a free name in a sticky folder; another user flips
    // a link there between a folder of theirs and a folder of the user's,
    // each with a private .cache/numerka in it.
    TScene s = Scene();
    const std::string home = s.TempPath + "/home";
    s.Places.Home = home;
    s.Check(MakeFolder(s.HomePath, 0755) && MakeFolder(s.HomePath + "/.cache", 0700) &&
            MakeFolder(s.HomeCache, 0700));
    QVERIFY(s.Ok);
    TReadySignal flipping;
    TChild flipper(
        [&] {
            const std::string theirs = s.TempPath + "/their-home";
            if (!MakeFolder(theirs, 0755) || !MakeFolder(theirs + "/.cache", 0700) ||
                !MakeFolder(theirs + "/.cache/numerka", 0700) || !MakeLink(theirs, home + ".a") ||
                !MakeLink(s.HomePath, home) || !flipping.Signal())
                return 1;
            for (unsigned n = 0;; ++n)
                if (::renameat2(AT_FDCWD, (home + ".a").c_str(), AT_FDCWD, home.c_str(),
                                RENAME_EXCHANGE) != 0)
                    return 2;
        },
        TChildOptions::AsUser(kOtherUser));
    QVERIFY(flipping.Wait());

    // Action: many starts choose while the link flips. Expected: each takes
    // the same folder, never one reached through the link.
    for (int i = 0; i < 200; ++i)
        QCOMPARE(QByteArray::fromStdString(ChooseRuntimeFolder(s.Places)),
                 QByteArray::fromStdString(s.OwnTemp));
    QVERIFY(!flipper.Done());
}

void TestRuntimeFolder::nameTakenFirstThenFreedNeverSplitsTheInstance_data() {
    QTest::addColumn<bool>("linkedCache");
    // XDG_CACHE_HOME names a folder made when missing in the sticky
    // temporary folder.
    QTest::newRow("cache_home_in_sticky_folder") << false;
    // ~/.cache is the user's link into the sticky temporary folder, to a
    // folder made when missing.
    QTest::newRow("cache_linked_into_sticky_folder") << true;
}

void TestRuntimeFolder::nameTakenFirstThenFreedNeverSplitsTheInstance() {
    QFETCH(bool, linkedCache);
    if (::geteuid() != 0)
        QSKIP(kNeedsRoot);
    // State: the user's cache is a free name in the sticky temporary folder,
    // and another user has taken it first (their folder there).
    TScene s = Scene();
    const std::string name = s.TempPath + "/eva-cache";
    if (linkedCache) {
        s.Home();
        s.Check(MakeLink(name, s.HomePath + "/.cache"));
    } else {
        s.Places.XdgCacheHome = name;
    }
    s.Check(MakeFolder(name, 0755) && ::chown(name.c_str(), kOtherUser, kOtherUser) == 0);
    QVERIFY(s.Ok);

    // Action: the first start runs; the other user gives the name up; a
    // second start comes.
    TSingleInstance first{TRuntimeFolders(s.Places)};
    first.SetIdleTime(100);
    QCOMPARE(ClaimName(first.Claim()), ClaimName(TClaim::Primary));
    QCOMPARE(QByteArray::fromStdString(first.SocketPath()),
             QByteArray::fromStdString(s.OwnTemp + "/TfrmMain"));
    first.Listen();
    QSignalSpy raised(&first, &TSingleInstance::ActivationRequested);
    QCOMPARE(::rmdir(name.c_str()), 0);

    // Expected: the second start makes the cache, but finds the first in
    // the temporary folder and asks it to come forward.
    TOtherStart second(s.Places);
    QCOMPARE(second.Wait(), ClaimName(TClaim::AlreadyRunning));
    QCOMPARE(raised.count(), 1);
    QVERIFY(S_ISDIR(Info(name + "/numerka").st_mode));
}

void TestRuntimeFolder::startsAtTheSameMomentWhileNamesFlipNeverBothRun() {
    if (::geteuid() != 0)
        QSKIP(kNeedsRoot);
    // State: rounds of their own, each a sticky temporary folder where the
    // user's cache is made when missing (XDG_CACHE_HOME), and numerka-<uid>
    // too; another user takes and gives up the cache's name, again and
    // again, so that two starts at the same moment may see it differently.
    constexpr int kRounds = 30;
    TScene s = Scene();
    QVERIFY(s.Ok);
    std::vector<TRuntimeFolderPlaces> rounds;
    for (int i = 0; i < kRounds; ++i) {
        TRuntimeFolderPlaces places = s.Places;
        places.TempDir = s.TempPath + "/round-" + std::to_string(i);
        places.XdgCacheHome = places.TempDir + "/eva-cache";
        QVERIFY(MakeFolder(places.TempDir, 01777));
        rounds.push_back(places);
    }
    TReadySignal flipping;
    TChild flipper(
        [&] {
            if (!flipping.Signal())
                return 1;
            // The cache's name taken about half of the time (once the user
            // has made a folder there, neither call can touch it).
            for (;;)
                for (const bool take : {true, false}) {
                    for (const TRuntimeFolderPlaces& places : rounds)
                        take ? ::mkdir(places.XdgCacheHome.c_str(), 0755)
                             : ::rmdir(places.XdgCacheHome.c_str());
                }
        },
        TChildOptions::AsUser(kOtherUser));
    QVERIFY(flipping.Wait());

    // Action: in each round two starts at the same moment; a start that
    // runs holds a mark no other start that runs may hold at once, for a
    // while, and ends.
    const std::string mark = s.Dir + "/running";
    QVERIFY(MakeFile(mark));
    constexpr int kBothRan = 50;
    auto start = [&](const TRuntimeFolderPlaces& places, useconds_t after) {
        return [&, after] {
            ::usleep(after);
            TSingleInstance instance{TRuntimeFolders(places)};
            const TClaim claim = instance.Claim();
            if (claim != TClaim::Primary)
                return int(claim);
            const int fd = ::open(mark.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                return kBothRan;
            QThread::msleep(100);
            ::close(fd); // before the instance ends
            return int(claim);
        };
    };
    int split = 0;
    for (size_t i = 0; i < rounds.size(); ++i) {
        // The second start a little later each round, up to a millisecond.
        TChild a(start(rounds[i], 0), TChildOptions::Detached());
        TChild b(start(rounds[i], useconds_t(i * 37 % 1000)), TChildOptions::Detached());
        const int ra = a.WaitFor(std::chrono::seconds(20)),
                  rb = b.WaitFor(std::chrono::seconds(20));
        if (ra == kBothRan || rb == kBothRan)
            ++split;
        QVERIFY2(ra != TChild::kStillRunning && rb != TChild::kStillRunning,
                 "a start waited for ever");
    }

    // Expected: never two at once.
    QCOMPARE(split, 0);
    QVERIFY(!flipper.Done());
}

void TestRuntimeFolder::placesOfThisProcess_data() {
    QTest::addColumn<QByteArray>("home"); // $HOME; "<unset>" for none
    QTest::addColumn<bool>("fromPasswordDatabase");
    QTest::addColumn<QByteArray>("tmpdir"); // $TMPDIR; "<unset>" for none
    QTest::addColumn<QByteArray>("tempDir");

    QTest::newRow("home_set") << QByteArray("/somewhere/home") << false << QByteArray("<unset>")
                              << QByteArray("/tmp");
    QTest::newRow("home_unset") << QByteArray("<unset>") << true << QByteArray("/var/tmp")
                                << QByteArray("/var/tmp");
    QTest::newRow("home_empty") << QByteArray("") << true << QByteArray("") << QByteArray("/tmp");
    QTest::newRow("home_relative")
        << QByteArray("home") << true << QByteArray("tmp") << QByteArray("/tmp");
    QTest::newRow("home_not_utf8")
        << QByteArray("/home/caf\xe9") << false << QByteArray("/t\xe9mp") << QByteArray("/t\xe9mp");
}

void TestRuntimeFolder::placesOfThisProcess() {
    QFETCH(QByteArray, home);
    QFETCH(bool, fromPasswordDatabase);
    QFETCH(QByteArray, tmpdir);
    QFETCH(QByteArray, tempDir);
    const char* names[] = {"HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR"};
    std::map<std::string, std::pair<bool, QByteArray>> saved;
    for (const char* name : names)
        saved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    auto set = [](const char* name, const QByteArray& value) {
        value == "<unset>" ? qunsetenv(name) : qputenv(name, value);
    };
    set("HOME", home);
    set("TMPDIR", tmpdir);
    qputenv("XDG_RUNTIME_DIR", "/run/somewh\xe9re");
    qputenv("XDG_CACHE_HOME", "/cache/somewhere");

    const TRuntimeFolderPlaces places = RuntimeFolderPlaces(::geteuid());

    for (const auto& [name, value] : saved)
        value.first ? qputenv(name.c_str(), value.second) : qunsetenv(name.c_str());

    QCOMPARE(places.User, ::geteuid());
    QCOMPARE(QByteArray::fromStdString(places.XdgRuntimeDir), QByteArray("/run/somewh\xe9re"));
    QCOMPARE(QByteArray::fromStdString(places.XdgCacheHome), QByteArray("/cache/somewhere"));
    QCOMPARE(QByteArray::fromStdString(places.TempDir), tempDir);
    if (fromPasswordDatabase) {
        const passwd* entry = ::getpwuid(::geteuid());
        QVERIFY(entry);
        QCOMPARE(QByteArray::fromStdString(places.Home), QByteArray(entry->pw_dir));
    } else {
        QCOMPARE(QByteArray::fromStdString(places.Home), home);
    }
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "test_runtime_folder.moc"
