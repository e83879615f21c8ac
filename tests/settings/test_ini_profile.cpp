// The INI profile store: what a read finds, what a write changes (only its
// key's line, or one added key or section), and how a refused write leaves
// the file and its folder.

#include "posix/OwnFolder.h"
#include "settings/IniProfile.h"
#include "tests/settings/IniCases.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestLocation.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// ---- Reading ----

class ProfileRead : public TestFolder, public ::testing::WithParamInterface<ReadCase> {};

// Runs each sample with both line ends against the same expected value, so a carriage return left
// on the end of a value would fail the CRLF pass only; the trace names the style that failed.
TEST_P(ProfileRead, FindsTheFirstMatchInBothLineEndStyles) {
    for (const char* eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
        WriteFile(Ini(), SyntaxSample(eol));
        const ReadCase& c = GetParam();
        EXPECT_EQ(GetProfileString(TestLocation(Ini()), c.Section, c.Key), c.Expected);
    }
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Syntax, ProfileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using ProfileReadFile = TestFolder;

TEST_F(ProfileReadFile, MissingFileOrFolderReadsEmpty) {
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "WindowSetting", "LeftPossitions"), "");
    // Here the folder itself is absent, so the lookup fails one step earlier than for a missing
    // file, yet must give the same empty string.
    EXPECT_EQ(GetProfileString(TestLocation(Folder() / "no" / "numerka.ini"), "WindowSetting",
                               "ShowTips"),
              "");
}

TEST_F(ProfileReadFile, DirectoryAndFifoReadEmptyWithoutBlocking) {
    fs::create_directory(Ini());
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "WindowSetting", "LeftPossitions"), "");
    const fs::path fifo = Folder() / "fifo.ini";
    // A plain open of a FIFO for reading waits until a writer opens it. Nobody writes here, so a
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(GetProfileString(TestLocation(fifo), "WindowSetting", "LeftPossitions"), "");
}

TEST_F(ProfileReadFile, ByteOrderMarkBeforeFirstSection) {
    // The three bytes are the UTF-8 byte order mark. If they counted as part of the first line, it
    // would not start with "[" and the whole section would be missed. The hex escape ends at "["
    // because that is no hex digit; a letter A to F there would be swallowed.
    WriteFile(Ini(), "\xEF\xBB\xBF[WindowSetting]\nLeftPossitions=4\n");
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "WindowSetting", "LeftPossitions"), "4");
}

TEST_F(ProfileReadFile, UnterminatedLastLineAndLoneCarriageReturns) {
    // A's line ends in two carriage returns and a line feed, and neither return may show up in the
    // value. B's line has no line end at all and must still count.
    WriteFile(Ini(), "[WindowSetting]\r\nA=1\r\r\nB=2");
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "WindowSetting", "A"), "1");
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "WindowSetting", "B"), "2");
}

TEST_F(ProfileReadFile, ValuesUpTo2047CharactersReadWhole) {
    // The second value has 2050 characters, so its last three, "xyz", are dropped and 2047 remain;
    // the first sits exactly at the limit and loses nothing.
    const std::string longest(2047, 'v'), longer = std::string(2047, 'w') + "xyz";
    WriteFile(Ini(), "[S]\nA=" + longest + "\nB=" + longer + "\n");
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "S", "A"), longest);
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "S", "B"), std::string(2047, 'w'));
}

TEST_F(ProfileReadFile, EveryReadSeesTheFileAsItIsNow) {
    WriteFile(Ini(), "[S]\nA=1\n");
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "S", "A"), "1");
    // Both versions are 8 bytes long and may be written within one clock tick, so a cache checked
    // by size or time alone could return the old value here.
    WriteFile(Ini(), "[S]\nA=2\n");
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "S", "A"), "2");
}

// ---- Writing ----

class ProfileWrite : public TestFolder, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyItsKey) {
    const WriteCase& c = GetParam();
    // A null Before means that no file exists and the write must create it; an empty string would
    // instead make an empty file first.
    if (c.Before)
        WriteFile(Ini(), c.Before);
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), c.Section, c.Key, c.Value));
    EXPECT_EQ(ReadFile(Ini()), c.After);
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), c.Section, c.Key), c.Value);
    // The exact set of names also shows that no temporary file stayed beside the result.
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

INSTANTIATE_TEST_SUITE_P(Lines, ProfileWrite, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using ProfileWriteFile = TestFolder;

// A hand-edited file: comments, other sections, odd spacing, CRLF line ends,
// unknown keys. The program's four writes leave every other byte.
TEST_F(ProfileWriteFile, HandEditedFileKeepsEveryOtherByte) {
    // Holds several near misses: the same key in another section, a header and key with other case
    // and spacing, a commented-out StayOnTop, a ShowTips without a value, and a last line without
    // a line end.
    const std::string before = "; Numerka settings\r\n"
                               "\r\n"
                               "[Other]\r\n"
                               "LeftPossitions=1\r\n"
                               "\r\n"
                               "[ windowSETTING ]\r\n"
                               "   leftpossitions   =   17   \r\n"
                               "Unknown = keep me\r\n"
                               ";StayOnTop=1\r\n"
                               "ShowTips=\r\n"
                               "\r\n"
                               "[Last]\r\n"
                               "x=y";
    // The replaced value keeps the spaces before it but loses those after it. Added keys go after
    // the section's last non-blank line, ahead of the blank one, and take the file's CRLF. The
    // commented StayOnTop does not count as the key, so a real one is added.
    const std::string after = "; Numerka settings\r\n"
                              "\r\n"
                              "[Other]\r\n"
                              "LeftPossitions=1\r\n"
                              "\r\n"
                              "[ windowSETTING ]\r\n"
                              "   leftpossitions   =   -40\r\n"
                              "Unknown = keep me\r\n"
                              ";StayOnTop=1\r\n"
                              "ShowTips=0\r\n"
                              "TopPossitions=1080\r\n"
                              "StayOnTop=1\r\n"
                              "\r\n"
                              "[Last]\r\n"
                              "x=y";
    WriteFile(Ini(), before);
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "WindowSetting", "LeftPossitions", "-40"));
    // TopPossitions is written before StayOnTop, which fixes their order in the expected text.
    // ShowTips comes last but already has a line, so it is changed in place.
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "WindowSetting", "TopPossitions", "1080"));
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "WindowSetting", "StayOnTop", "1"));
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "WindowSetting", "ShowTips", "0"));
    EXPECT_EQ(ReadFile(Ini()), after);
}

TEST_F(ProfileWriteFile, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    WriteFile(Ini(), "[S]\nA=1\n");
    // Written as it stands, this value would end its line and open a new section [T].
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", "A", "1\n[T]"));
    // A trailing carriage return would merge with the line end, so the value would read back as
    // "1" and not as what was given.
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", "A", "1\r"));
    // The line would be "A=B=1", which cannot be told from key A with the value "B=1".
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", "A=B", "1"));
    // The line would start with a semicolon and read as a comment, so the key could never be found
    // again.
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", ";A", "1"));
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S]", "A", "1"));
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "", "A", "1"));
    // Spaces around a key are not part of it, so a key of one space is as good as no name.
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", " ", "1"));
    EXPECT_EQ(ReadFile(Ini()), "[S]\nA=1\n");
}

TEST_F(ProfileWriteFile, NewFileGetsDefaultPermissions) {
    // The umask is fixed so that the result does not depend on who runs the tests: 0666 without
    // 022 gives 0644.
    const mode_t old = ::umask(022);
    const bool ok = WriteProfileString(TestLocation(Ini()), "S", "A", "1");
    ::umask(old);
    // Asserted only after the umask is restored, because a failed ASSERT leaves the function at
    // once and would pass the changed umask on to later tests.
    ASSERT_TRUE(ok);
    EXPECT_EQ(Mode(Ini()), 0644u);
}

TEST_F(ProfileWriteFile, ExistingFileKeepsItsPermissions) {
    WriteFile(Ini(), "[S]\nA=1\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // does not take over the old mode shows up.
    fs::permissions(Ini(), fs::perms(0640));
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "S", "A", "2"));
    EXPECT_EQ(Mode(Ini()), 0640u);
}

// A symbolic link stays a link; the file it points to is updated.
TEST_F(ProfileWriteFile, WritesThroughSymbolicLink) {
    fs::create_directory(Folder() / "real");
    const fs::path target = Folder() / "real" / "settings.ini";
    WriteFile(target, "[S]\nA=1\n");
    // The link text is relative, so it resolves from the link's own folder and not from the
    // current directory of the test.
    fs::create_symlink("real/settings.ini", Ini());
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "S", "A", "2"));
    EXPECT_TRUE(fs::is_symlink(Ini()));
    EXPECT_EQ(ReadFile(target), "[S]\nA=2\n");
    EXPECT_EQ(Names(Folder() / "real"), std::set<std::string>{"settings.ini"});
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"numerka.ini", "real"}));
}

TEST_F(ProfileWriteFile, DanglingSymbolicLinkCreatesItsTarget) {
    fs::create_symlink("target.ini", Ini());
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "S", "A", "2"));
    // is_symlink looks at the link itself, so this fails if the write had put a regular file in
    // the link's place.
    EXPECT_TRUE(fs::is_symlink(Ini()));
    EXPECT_EQ(ReadFile(Folder() / "target.ini"), "[S]\nA=2\n");
}

// Temporaries left by writes that were killed (nobody holds their lock) do
// not disturb the next write, and it removes them, however young; a temporary
// of another file stays.
TEST_F(ProfileWriteFile, StrayTemporaryFromKilledWrite) {
    WriteFile(Ini(), "[S]\nA=1\n");
    const fs::path fresh = Folder() / ".numerka.ini.tmp-numerka-00000000000abc12";
    const fs::path old = Folder() / ".numerka.ini.tmp-numerka-0000000000000789";
    const fs::path foreign = Folder() / ".other.ini.tmp-numerka-0000000000000789";
    WriteFile(fresh, "[S]\nA=");
    WriteFile(old, "[S]\nA=");
    WriteFile(foreign, "x");
    // One of the file's own temporaries is a day old and the other new, so both ages are covered.
    // The foreign one is aged as well, so that its survival is due to its name and not to its
    // youth.
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(old, dayAgo);
    fs::last_write_time(foreign, dayAgo);
    ASSERT_TRUE(WriteProfileString(TestLocation(Ini()), "S", "A", "2"));
    EXPECT_EQ(ReadFile(Ini()), "[S]\nA=2\n");
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"numerka.ini", foreign.filename()}));
}

// ---- Refused writes: the old file and the folder stay exactly as they were ----

TEST_F(ProfileWriteFile, MissingFolderIsRefused) {
    const fs::path file = Folder() / "missing" / "numerka.ini";
    EXPECT_FALSE(WriteProfileString(TestLocation(file), "S", "A", "1"));
    // The write must not create the missing folder on its way to failing.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(ProfileWriteFile, DirectoryAtThePathIsRefused) {
    fs::create_directory(Ini());
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", "A", "1"));
    EXPECT_TRUE(fs::is_directory(Ini()));
    // Nothing may be left inside the directory either, as could happen if it were taken for the
    // folder to write in.
    EXPECT_TRUE(fs::is_empty(Ini()));
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

TEST_F(ProfileWriteFile, FifoAtThePathIsRefusedWithoutBlocking) {
    // With no reader, a plain open of the FIFO for writing would wait forever, so a blocking open
    // hangs here.
    ASSERT_EQ(::mkfifo(Ini().c_str(), 0644), 0);
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", "A", "1"));
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

// Decided by the mode bits, like a read-only attribute, so that it holds for
// root too, who may write any file.
TEST_F(ProfileWriteFile, ReadOnlyFileIsRefusedAndUnchanged) {
    const std::string before = "[S]\nA=1\n";
    WriteFile(Ini(), before);
    // The mode is set after the content, since an ordinary user could not open a 0444 file to fill
    // it.
    fs::permissions(Ini(), fs::perms(0444));
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", "A", "2"));
    // A exists and B does not, so both replacing a line and adding one are refused.
    EXPECT_FALSE(WriteProfileString(TestLocation(Ini()), "S", "B", "2"));
    EXPECT_EQ(ReadFile(Ini()), before);
    EXPECT_EQ(Mode(Ini()), 0444u);
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "S", "A"), "1");
}

TEST_F(ProfileWriteFile, SymbolicLinkLoopIsRefused) {
    // Each link names the other, so following them never reaches a file; the system gives up with
    // ELOOP.
    fs::create_symlink("b.ini", Folder() / "a.ini");
    fs::create_symlink("a.ini", Folder() / "b.ini");
    EXPECT_FALSE(WriteProfileString(TestLocation(Folder() / "a.ini"), "S", "A", "1"));
    EXPECT_EQ(Names(Folder()), (std::set<std::string>{"a.ini", "b.ini"}));
}

// A write that fails half way (here: the file-size limit stands in for a full
// disk) leaves the old file whole and no temporary behind.
TEST_F(ProfileWriteFile, FailedWriteLeavesOldFileWhole) {
    std::string before = "[S]\nA=1\n";
    // 1 << 19 is 524288 bytes, eight times the 64 KiB limit set below, so a full copy of the file
    // is sure to hit the limit part way. The file is written before the limit applies.
    before += std::string(1 << 19, 'z') + "\n";
    WriteFile(Ini(), before);
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write call fail with EFBIG, which
    // the code under test can report.
    void (*oldHandler)(int) = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; an ordinary user could not raise a lowered hard limit again.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit and the signal handling hold for the
    // whole process and must be restored before anything else writes.
    const bool ok = WriteProfileString(TestLocation(Ini()), "S", "A", "2");
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFile(Ini()), before);
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

// ---- Two writers at once ----

// Two instances closing together: each write reads the file the other has
// just renamed into place, so no key is lost; and no lock outlives a write.
TEST_F(ProfileWriteFile, TwoWritersAtOnceKeepEveryKey) {
    constexpr int kKeys = 300;
    // The pipe is the starting signal: no byte is ever sent, and its closing releases both
    // writers.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // Built once before the writers start, so both use the same lock folder.
    const TSettingsLocation file =
        TestLocation(Ini(), std::make_shared<const THeldFolder>(OpenOwnFolder(
                                LockFolder().string(), TMissing::Refuse, ::geteuid())));
    // Checked first, so that an unusable lock folder is not mistaken for lost keys.
    ASSERT_TRUE(file.LockFolder->Valid());
    auto writer = [&](char who) {
        // who is copied because it is a parameter that is gone once the outer lambda returns; the
        // rest lives in the test body until both children are done.
        return [&, who] {
            ::close(start[1]);
            // Never used: read returns 0 at end of file, which comes only when every write end is
            // closed. That is why each writer first closes its own copy, or it would wait for
            // itself.
            char go;
            if (::read(start[0], &go, 1) != 0) // both start when the pipe closes
                return 2;
            // The keys run from A0 to A299 and from B0 to B299, so the writers never share a key
            // and any missing one was lost to the other's write.
            for (int i = 0; i < kKeys; ++i)
                if (!WriteProfileString(file, "S", who + std::to_string(i), std::to_string(i)))
                    return 1;
            return 0;
        };
    };
    // Both are started before the write end is closed below, so neither gets a head start.
    TChild a(writer('A')), b(writer('B'));
    ::close(start[0]);
    ::close(start[1]);
    // 0 means that all writes were made, 1 that one was refused, 2 that the start signal failed.
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);

    std::string lost;
    int kept = 0;
    for (const char who : {'A', 'B'})
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = who + std::to_string(i);
            // The value is compared too, so a key that survived with a wrong value counts as lost.
            if (GetProfileString(TestLocation(Ini()), "S", key) == std::to_string(i))
                ++kept;
            else if (lost.size() < 200)
                lost += key + " ";
        }
    // Expects 600 keys. The list of lost ones stops growing at about 200 characters to keep the
    // message readable, while the count stays exact.
    EXPECT_EQ(kept, 2 * kKeys) << "lost: " << lost;
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
    EXPECT_TRUE(Names(LockFolder()).empty()) << "a lock file was left behind";
}

} // namespace
