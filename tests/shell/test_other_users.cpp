// The settings file and the single instance on a shared machine, with the
// real libraries, as other local users meet them: a team folder (sticky,
// writable by the group) holding another member's link, their own settings
// file, or a sparse file of terabytes; a home whose name is not UTF-8;
// another user's link in their own folder under a shared one; and root
// started with the user's environment. Needs root and other uids, as CI has.

#include "posix/ReplaceFile.h"
#include "settings/SettingsFile.h"
#include "shell/RuntimeFolder.h"
#include "shell/SingleInstance.h"
#include "tests/support/TestFolder.h"

#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

using TClaim = TSingleInstance::TClaim;

// What the two windows read at start, in their order.
struct TReadAtStart {
    int32_t Left = 0, Top = 0;
    bool StayOnTop = false, ShowTips = false;
    bool operator==(const TReadAtStart& o) const {
        return Left == o.Left && Top == o.Top && StayOnTop == o.StayOnTop && ShowTips == o.ShowTips;
    }
};
const TReadAtStart kDefaults{200, 200, false, true};

TReadAtStart ReadAtStart(const TSettingsLocation& location) {
    TIniFile main(location);
    TReadAtStart read;
    read.Left = main.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200);
    read.Top = main.ReadInteger(SettingKeys::Section, SettingKeys::Top, 200);
    read.StayOnTop = main.ReadBool(SettingKeys::Section, SettingKeys::StayOnTop, false);
    read.ShowTips = TIniFile(location).ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true);
    return read;
}

// The close's first write: "" when it is made, else the refusal's message.
std::string CloseWrite(const TSettingsLocation& location) {
    try {
        TIniFile(location).WriteInteger(SettingKeys::Section, SettingKeys::Left, 12);
        return "";
    } catch (const EIniFileException& e) {
        return e.Message();
    }
}

// Where a start of the user who runs this finds the settings at `file`: its
// writers take turns in `lockFolder` when that is the user's private folder.
struct TPlace {
    fs::path File;
    fs::path LockFolder;
};

TSettingsLocation StartsLocation(const TPlace& place) {
    const uid_t user = ::geteuid();
    auto held = std::make_shared<const THeldFolder>(
        place.LockFolder.empty() ? THeldFolder()
                                 : OpenOwnFolder(place.LockFolder, TMissing::Refuse, user));
    return TSettingsLocation(place.File, user, held->Valid() ? held : nullptr);
}

// The start's reads and the close's write, coded for a child's exit:
// 1 the defaults were read, 2 the write was refused with the usual message.
int StartAndClose(const TPlace& place) {
    const TSettingsLocation location = StartsLocation(place);
    const bool defaults = ReadAtStart(location) == kDefaults;
    const bool refused = CloseWrite(location) == "Unable to write to " + location.Path.string();
    return (defaults ? 1 : 0) | (refused ? 2 : 0);
}

class OtherUsers : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        const std::string missing = OpenToOtherUsers();
        if (!missing.empty())
            GTEST_SKIP() << missing;
        // A team folder: root's, sticky and writable by the team's group,
        // which holds both users; and the user's home with a private file.
        MakeFolder(Team(), 0, 03775, kTeamGroup);
        MakeFolder(Home(), kPlainUser, 0700);
        WriteFile(Secret(), kSecret);
        ASSERT_EQ(::chown(Secret().c_str(), kPlainUser, kPlainUser), 0);
        ASSERT_EQ(::chmod(Secret().c_str(), 0600), 0);
        ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
    }
    fs::path Team() const { return Folder() / "team"; }
    fs::path Home() const { return Folder() / "home"; }
    fs::path Secret() const { return Home() / "private.txt"; }
    // As another member of the team (the user's own group is theirs too).
    int AsMember(const std::function<int()>& body) const {
        return RunInChild(body, TChildOptions::AsUser(kOtherUser, {kTeamGroup}));
    }
    int AsUser(const std::function<int()>& body) const {
        return RunInChild(body, TChildOptions::AsUser(kPlainUser, {kTeamGroup}));
    }

    static constexpr const char* kSecret = "only mine\n";
};

// Another member's link at the settings name in the team folder, to the
// user's private file or to a name where nothing is: the start reads the
// defaults, the close's write is refused with the box, the private file stays
// as it was and nothing is made through the link: for the user and for root.
enum class TRunner { User, Root };
enum class TLinkTo { UsersPrivateFile, NothingInRootsFolder };

struct TTeamLinkCase {
    const char* Name;
    TRunner Runner;
    TLinkTo Target;
};

const TTeamLinkCase kTeamLinkCases[] = {
    {"user_and_link_to_private_file", TRunner::User, TLinkTo::UsersPrivateFile},
    {"root_and_link_to_private_file", TRunner::Root, TLinkTo::UsersPrivateFile},
    {"root_and_link_to_nothing_in_roots_folder", TRunner::Root, TLinkTo::NothingInRootsFolder},
};

class TeamLink : public OtherUsers, public ::testing::WithParamInterface<TTeamLinkCase> {};

TEST_P(TeamLink, NeitherReadNorWritten) {
    const TTeamLinkCase& c = GetParam();
    const fs::path rootOnly = Folder() / "root-only";
    MakeFolder(rootOnly, 0, 0700);
    const fs::path target =
        c.Target == TLinkTo::UsersPrivateFile ? Secret() : rootOnly / "numerka.ini";
    const fs::path file = Team() / "numerka.ini";
    ASSERT_EQ(AsMember([&] { return ::symlink(target.c_str(), file.c_str()) == 0 ? 0 : 1; }), 0);

    const TPlace location{file, LockFolder()};
    const int result = c.Runner == TRunner::Root ? StartAndClose(location)
                                                 : AsUser([&] { return StartAndClose(location); });
    EXPECT_EQ(result, 3) << "1: the defaults read, 2: the write refused";
    EXPECT_EQ(ReadFile(Secret()), kSecret);
    EXPECT_EQ(Info(Secret()).st_uid, kPlainUser);
    EXPECT_TRUE(Names(rootOnly).empty()) << "a file was made through the link";
    EXPECT_EQ(Names(Team()), std::set<std::string>{"numerka.ini"});
    EXPECT_TRUE(fs::is_symlink(file));
}

INSTANTIATE_TEST_SUITE_P(Rows, TeamLink, ::testing::ValuesIn(kTeamLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Another member's own settings file in the team folder, with positions that
// put the window off every screen: it reads as absent and is never written.
TEST_F(OtherUsers, TeamMembersOwnFileReadsAsAbsent) {
    const fs::path file = Team() / "numerka.ini";
    const std::string theirs = "[WindowSetting]\nLeftPossitions=-30000\nTopPossitions=-30000\n";
    ASSERT_EQ(AsMember([&] {
                  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
                  return fd >= 0 &&
                                 ::write(fd, theirs.data(), theirs.size()) ==
                                     ssize_t(theirs.size()) &&
                                 ::close(fd) == 0
                             ? 0
                             : 1;
              }),
              0);
    const TPlace location{file, LockFolder()};
    EXPECT_EQ(AsUser([&] { return StartAndClose(location); }), 3);
    EXPECT_EQ(StartAndClose(location), 3) << "as root";
    EXPECT_EQ(ReadFile(file), theirs);
    EXPECT_EQ(Info(file).st_uid, kOtherUser);
}

// The user's own settings file, sparse, of 15 TiB, in the team folder: the
// first start reads the defaults at once while it holds the instance lock,
// and a second start gets its window promptly (within the bounded wait) once
// the first has ended; the close's write is refused, so nothing is cut.
TEST_F(OtherUsers, SparseSettingsFileHoldsNoStartBack) {
    const fs::path file = Team() / "numerka.ini";
    ASSERT_EQ(AsUser([&] {
                  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  return fd >= 0 && ::ftruncate(fd, off_t{15} << 40) == 0 && ::close(fd) == 0 ? 0
                                                                                              : 1;
              }),
              0);
    const std::string run = (Folder() / "run").string();
    MakeFolder(run, kPlainUser, 0700);
    const TPlace location{file, run};

    // The first start: the claim, the windows' reads, the close's write.
    TReadySignal claimed;
    TChild first(
        [&] {
            TSingleInstance instance(run, ::geteuid());
            if (instance.Claim() != TClaim::Primary || !claimed.Signal())
                return 10;
            return StartAndClose(location);
        },
        TChildOptions::AsUser(kPlainUser, {kTeamGroup}));
    ASSERT_TRUE(claimed.Wait()) << "the first start did not claim";
    // The second start, while the first one reads.
    TChild second(
        [&] {
            TSingleInstance instance(run, ::geteuid());
            return int(instance.Claim());
        },
        TChildOptions::AsUser(kPlainUser, {kTeamGroup}));
    EXPECT_EQ(second.WaitFor(std::chrono::seconds(20)), int(TClaim::Primary))
        << "the second start waited on the first one's reads";
    EXPECT_EQ(first.WaitFor(std::chrono::seconds(20)), 3);
    EXPECT_EQ(fs::file_size(file), uintmax_t{15} << 40);
}

// A home whose name is not UTF-8 ("caf\xe9"): the runtime folder in its cache
// holds the socket and the lock at those very bytes, the instance is one, and
// settings writes take their lock there.
TEST_F(OtherUsers, HomeNotInUtf8HoldsTheInstanceAndTheWritersLock) {
    const std::string home = (Folder() / "caf\xe9").string();
    MakeFolder(home, kPlainUser, 0755);
    const fs::path settings = fs::path(home) / "numerka.ini";
    const int result = AsUser([&] {
        TRuntimeFolderPlaces places;
        places.User = ::geteuid();
        places.Home = home;
        places.TempDir = (Folder() / "no-tmp").string();
        const std::string folder = ChooseRuntimeFolder(places);
        if (folder != home + "/.cache/numerka")
            return 1;
        TSingleInstance first(folder, ::geteuid());
        if (first.Claim() != TClaim::Primary || first.SocketPath() != folder + "/TfrmMain" ||
            !Names(folder).count("TfrmMain") || !Names(folder).count("TfrmMain.lock"))
            return 2;
        struct stat folderStat {};
        if (::stat(home.c_str(), &folderStat) != 0)
            return 3;
        const std::string lock =
            WriterLockName("settings", folderStat.st_dev, folderStat.st_ino, "numerka.ini");
        bool locked = false;
        const THeldFolder held = OpenOwnFolder(folder, TMissing::Refuse, ::geteuid());
        const TWriterTurns turns{&held, "settings"};
        const bool written =
            ReplaceFile(settings, ::geteuid(), turns, 1024, [&](int, uint64_t, int temp) {
                locked = Names(folder).count(lock) == 1;
                return ::write(temp, "x", 1) == 1;
            });
        if (!written || !locked)
            return 4;
        return Names(folder).count(lock) == 0 ? 0 : 5;
    });
    EXPECT_EQ(result, 0) << "1: folder, 2: socket and lock, 4: writers' lock, 5: lock left";
}

// The user's own link at the settings path in a shared sticky folder points
// to a name in a folder that does not exist yet; another user makes that
// folder and puts their link in it, to the user's private file. The start
// reads the defaults, the close is refused, the private file stays.
class LinkInTheirFolder : public OtherUsers, public ::testing::WithParamInterface<TRunner> {};

TEST_P(LinkInTheirFolder, IsNotFollowed) {
    const bool root = GetParam() == TRunner::Root;
    const fs::path shared = Folder() / "tmp", app = Folder() / "app";
    MakeFolder(shared, 0, 01777);
    MakeFolder(app, root ? 0 : kPlainUser, 0755);
    const fs::path file = app / "numerka.ini";
    fs::create_symlink(shared / "cfg" / "numerka.ini", file);
    if (!root) {
        ASSERT_EQ(::lchown(file.c_str(), kPlainUser, kPlainUser), 0);
    }
    ASSERT_EQ(RunInChild(
                  [&] {
                      return ::mkdir((shared / "cfg").c_str(), 0755) == 0 &&
                                     ::symlink(Secret().c_str(),
                                               (shared / "cfg" / "numerka.ini").c_str()) == 0
                                 ? 0
                                 : 1;
                  },
                  TChildOptions::AsUser(kOtherUser)),
              0);
    const TPlace location{file, LockFolder()};
    EXPECT_EQ(root ? StartAndClose(location) : AsUser([&] { return StartAndClose(location); }), 3);
    EXPECT_EQ(ReadFile(Secret()), kSecret);
    EXPECT_EQ(Names(Home()), std::set<std::string>{"private.txt"});
}

INSTANTIATE_TEST_SUITE_P(Runners, LinkInTheirFolder,
                         ::testing::Values(TRunner::User, TRunner::Root), [](const auto& info) {
                             return std::string(info.param == TRunner::Root ? "root" : "user");
                         });

// Root started with the user's environment, the settings file beside the
// user's copy of the program: root takes nothing of the user's file and
// leaves no file of its own; the user's later saves go on as before.
TEST_F(OtherUsers, RootLeavesNoSettingsFileOfItsOwn) {
    const fs::path bin = Folder() / "bin", file = bin / "numerka.ini";
    MakeFolder(bin, kPlainUser, 0755);
    for (const bool userFileFirst : {false, true}) {
        SCOPED_TRACE(userFileFirst ? "the user's file there" : "no file yet");
        fs::remove(file);
        const std::string users = "[WindowSetting]\nLeftPossitions=31\n";
        if (userFileFirst) {
            WriteFile(file, users);
            ASSERT_EQ(::chown(file.c_str(), kPlainUser, kPlainUser), 0);
        }
        const TPlace location{file, LockFolder()};
        EXPECT_EQ(StartAndClose(location), 3) << "root";
        EXPECT_EQ(fs::exists(file), userFileFirst);
        if (userFileFirst) {
            EXPECT_EQ(ReadFile(file), users);
        }
        EXPECT_EQ(AsUser([&] {
                      return CloseWrite(StartsLocation({file, {}})).empty() ? 0 : 1;
                  }),
                  0)
            << "the user's later save";
        EXPECT_EQ(Info(file).st_uid, kPlainUser);
        EXPECT_EQ(Names(bin), std::set<std::string>{"numerka.ini"});
    }
}

} // namespace
