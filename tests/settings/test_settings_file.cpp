// The settings path, the integer and Boolean reading rules, and the settings
// object's writes and refusals.

#include "settings/SettingsFile.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestLocation.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

// ---- Settings path ----

struct PathCase {
    const char* Executable;
    const char* Settings;
};

// Just the last extension of the file name is replaced: archive.tar.gz gives archive.tar.ini, and
// numerka-1.0 loses ".0" because that counts as an extension. A dot in a folder name, as in
// /a.b/numerka, plays no part, and the leading dot of .hidden starts no extension, so .ini is
// appended there.
TEST(SettingsPath, ExtensionOfFileNameReplacedByIni) {
    const PathCase cases[] = {
        {"/opt/numerka/numerka", "/opt/numerka/numerka.ini"},
        {"C:/Tools/calc.exe", "C:/Tools/calc.ini"},
        {"/home/u/.local/bin/numerka", "/home/u/.local/bin/numerka.ini"},
        {"/a.b/numerka", "/a.b/numerka.ini"},
        {"/opt/numerka/numerka.bin", "/opt/numerka/numerka.ini"},
        {"/opt/archive.tar.gz", "/opt/archive.tar.ini"},
        {"/opt/numerka-1.0", "/opt/numerka-1.ini"},
        {"numerka", "numerka.ini"},
        {"/x/.hidden", "/x/.hidden.ini"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(SettingsPathFor(c.Executable), fs::path(c.Settings)) << c.Executable;
}

// ---- Reading integers ----

struct IntegerCase {
    // Becomes the suffix of the generated test's name, so it must be unique within the table and
    // hold just letters, digits and underscores.
    const char* Name;
    // A std::string rather than a char pointer, so that the text of nul_after_digits keeps its NUL
    // byte and its length of 2.
    std::string Text;
    std::optional<int32_t> Expected; // nullopt: no integer, the default
};

// Hex digits are taken as a 32-bit pattern, decimal digits as a signed value. So $FFFFFFFF is -1
// and $80000000 is INT32_MIN, while decimal 2147483648 is refused. Negating $80000000 wraps back
// to INT32_MIN. Leading zeros don't count towards the length: $000000000FFFFFFFF still reads as
// -1, but $100000000 has nine significant digits and is refused. Spaces are accepted before the
// sign or digits and nowhere else.
const IntegerCase kIntegerCases[] = {
    {"hex_0x_lower", "0x1F", 31},
    {"hex_0x_upper", "0X1F", 31},
    {"hex_dollar", "$1F", 31},
    {"hex_x_lower", "x1F", 31},
    {"hex_x_upper", "X1F", 31},
    {"hex_lower_digits", "$1f", 31},
    {"hex_negative", "-$10", -16},
    {"hex_plus", "+$10", 16},
    {"hex_0x_after_sign", "-0x10", -16},
    {"hex_0x_alone", "0x", std::nullopt},
    {"hex_dollar_alone", "$", std::nullopt},
    {"hex_x_alone", "x", std::nullopt},
    {"hex_sign_and_prefix_alone", "-$", std::nullopt},
    {"hex_zero", "0x0", 0},
    {"hex_dollar_zero", "$0", 0},
    {"hex_all_ones", "$FFFFFFFF", -1},
    {"hex_top_bit", "$80000000", INT32_MIN},
    {"hex_top_bit_negated", "-$80000000", INT32_MIN},
    {"hex_largest_positive", "$7FFFFFFF", INT32_MAX},
    {"hex_leading_zeros", "$000000000FFFFFFFF", -1},
    {"hex_nine_digits", "$100000000", std::nullopt},
    {"hex_nine_ones", "$FFFFFFFFF", std::nullopt},
    {"hex_bad_digit", "$1G", std::nullopt},
    {"hex_space_after_prefix", "0x 1", std::nullopt},
    {"hex_double_prefix", "0x$1", std::nullopt},
    {"dec_max", "2147483647", INT32_MAX},
    {"dec_max_plus_one", "2147483648", std::nullopt},
    {"dec_min", "-2147483648", INT32_MIN},
    {"dec_min_minus_one", "-2147483649", std::nullopt},
    {"dec_many_digits", "99999999999999999999", std::nullopt},
    {"dec_leading_zeros", "000000012", 12},
    {"dec_leading_zeros_negative", "-0000000000002147483648", INT32_MIN},
    {"dec_plus", "+5", 5},
    {"dec_minus_zero", "-0", 0},
    {"dec_zero", "0", 0},
    {"dec_double_zero", "00", 0},
    {"leading_spaces", "   5", 5},
    {"leading_space_then_sign", " -7", -7},
    {"leading_tab", "\t5", std::nullopt},
    {"space_after_sign", "- 5", std::nullopt},
    {"trailing_space", "5 ", std::nullopt},
    {"trailing_letters", "12px", std::nullopt},
    {"decimal_comma", "1,5", std::nullopt},
    {"exponent", "1e3", std::nullopt},
    {"empty", "", std::nullopt},
    {"sign_alone", "-", std::nullopt},
    {"two_signs", "+-5", std::nullopt},
    {"word", "true", std::nullopt},
    {"nul_after_digits", std::string("5\0", 2), std::nullopt},
};

// TestFolder already brings the GoogleTest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class IntegerRead : public TestFolder, public ::testing::WithParamInterface<IntegerCase> {};

// The value text is stored in quotes so that it reaches the reader exactly,
// blanks included; the default 200 shows through where the text is no integer.
TEST_P(IntegerRead, TextGivesValueOrDefault) {
    const IntegerCase& c = GetParam();
    // No case expects 12345, so a reader that returns true without storing a result fails the
    // comparison below.
    int32_t value = 12345;
    EXPECT_EQ(TryReadInteger(c.Text, value), c.Expected.has_value());
    if (c.Expected) {
        // The value is compared on success alone; what the variable holds after a refused text is
        // left open.
        EXPECT_EQ(value, *c.Expected);
    }

    WriteFile(Ini(), "[WindowSetting]\nLeftPossitions=\"" + c.Text + "\"\n");
    TIniFile ini(TestLocation(Ini()));
    // No case expects 200 as its integer, so a result of 200 can't be mistaken for a value that
    // was read.
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200),
              c.Expected.value_or(200));
}

INSTANTIATE_TEST_SUITE_P(Texts, IntegerRead, ::testing::ValuesIn(kIntegerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Reading Booleans ----

struct BoolCase {
    const char* Name;
    // An empty string is a case of its own: it writes the line "ShowTips=" with nothing after the
    // sign, whereas nullptr writes no line.
    const char* Text; // nullptr: the key is missing
    bool Default;
    bool Expected;
};

// In the rows with an integer the default is the opposite of the expected result, so returning the
// default would fail. In the other rows both are equal: "true" with default false stays false,
// which shows that words are not understood as Booleans.
const BoolCase kBoolCases[] = {
    {"one", "1", false, true},
    {"two", "2", false, true},
    {"minus_one", "-1", false, true},
    {"hex_ten", "$A", false, true},
    {"zero", "0", true, false},
    {"double_zero", "00", true, false},
    {"minus_zero", "-0", true, false},
    {"hex_zero", "$0", true, false},
    {"word_true_default_true", "True", true, true},
    {"word_true_default_false", "true", false, false},
    {"word_yes", "yes", false, false},
    {"word_on", "on", false, false},
    {"empty_default_true", "", true, true},
    {"empty_default_false", "", false, false},
    {"missing_default_true", nullptr, true, true},
    {"missing_default_false", nullptr, false, false},
};

class BoolRead : public TestFolder, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(BoolRead, NonZeroIntegerIsTrue) {
    const BoolCase& c = GetParam();
    std::string file = "[WindowSetting]\n";
    // The section header is written in either case, so the missing-key rows test an absent key in
    // a section that exists.
    if (c.Text)
        file += std::string("ShowTips=") + c.Text + "\n";
    WriteFile(Ini(), file);
    TIniFile ini(TestLocation(Ini()));
    EXPECT_EQ(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, c.Default), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, BoolRead, ::testing::ValuesIn(kBoolCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The settings object ----

using SettingsObject = TestFolder;

TEST_F(SettingsObject, OpenTouchesNoFile) {
    {
        // The inner scope destroys the object before the folder is listed, so a file created by
        // the constructor, a read or the destructor would be noticed.
        TIniFile ini(TestLocation(Ini()));
        EXPECT_EQ(ini.FileName(), Ini());
        EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200), 200);
        EXPECT_FALSE(ini.ReadBool(SettingKeys::Section, SettingKeys::StayOnTop, false));
        EXPECT_TRUE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));
    }
    EXPECT_TRUE(Names(Folder()).empty());
}

// The first close creates the file: the section and the four keys in the
// order of their first writes.
TEST_F(SettingsObject, FirstCloseWritesSectionAndFourKeysInOrder) {
    {
        TIniFile ini(TestLocation(Ini()));
        ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, -12);
        ini.WriteInteger(SettingKeys::Section, SettingKeys::Top, 2147483647);
        ini.WriteBool(SettingKeys::Section, SettingKeys::StayOnTop, true);
    }
    {
        // A second object must keep the three lines already on disk and add the fourth key under
        // the same section, not start the file anew.
        TIniFile ini(TestLocation(Ini()));
        ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, false);
    }
    // The whole text is compared, which fixes the details too: line feeds as line ends, no blanks
    // around the equals sign, Booleans as 1 and 0.
    EXPECT_EQ(ReadFile(Ini()), "[WindowSetting]\n"
                               "LeftPossitions=-12\n"
                               "TopPossitions=2147483647\n"
                               "StayOnTop=1\n"
                               "ShowTips=0\n");
    // A third object reads the values back from disk. Each default differs from the stored value,
    // so falling back to it would fail.
    TIniFile ini(TestLocation(Ini()));
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200), -12);
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Top, 200), INT32_MAX);
    EXPECT_TRUE(ini.ReadBool(SettingKeys::Section, SettingKeys::StayOnTop, false));
    EXPECT_FALSE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));
}

// Section and key names match regardless of case. A write replaces the value in its own line and
// keeps the spelling of the name, the order of the lines and the CRLF line ends.
TEST_F(SettingsObject, KeysInOtherCaseAreUpdatedNotAdded) {
    WriteFile(Ini(), "[WINDOWSETTING]\r\n"
                     "leftpossitions=0x1F\r\n"
                     "TOPPOSSITIONS=12px\r\n"
                     "stayontop=yes\r\n"
                     "showtips=True\r\n");
    TIniFile ini(TestLocation(Ini()));
    // 0x1F reads as 31, whereas 12px, yes and True are no integers and give the default passed in.
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200), 31);
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Top, 200), 200);
    EXPECT_FALSE(ini.ReadBool(SettingKeys::Section, SettingKeys::StayOnTop, false));
    EXPECT_TRUE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));
    // INT32_MIN has no positive counterpart in int32_t, so formatting it by negating first would
    // overflow.
    ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, INT32_MIN);
    ini.WriteInteger(SettingKeys::Section, SettingKeys::Top, 0);
    ini.WriteBool(SettingKeys::Section, SettingKeys::StayOnTop, false);
    ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, true);
    // The object is still alive here, so each write must have reached the disk by the time its
    // call returned.
    EXPECT_EQ(ReadFile(Ini()), "[WINDOWSETTING]\r\n"
                               "leftpossitions=-2147483648\r\n"
                               "TOPPOSSITIONS=0\r\n"
                               "stayontop=0\r\n"
                               "showtips=1\r\n");
}

// ---- Refused writes ----

// Runs a write that must be refused and checks the exception's class and
// exact message.
template <typename Write> void ExpectRefused(const fs::path& file, Write write) {
    // Built outside the try block: opening must succeed even for a path that can't be written, and
    // the refusal has to come from the write itself.
    TIniFile ini(TestLocation(file));
    try {
        write(ini);
        // Records a failure without throwing, so the test goes on to its checks of the folder. An
        // exception of another class passes the catch below and fails the test.
        ADD_FAILURE() << "no exception for " << file;
    } catch (const EIniFileException& e) {
        // The path is joined with string() because streaming an fs::path would put quotes around
        // it.
        EXPECT_EQ(e.Message(), "Unable to write to " + file.string());
        EXPECT_STREQ(e.what(), ("Unable to write to " + file.string()).c_str());
    }
}

TEST_F(SettingsObject, MissingFolderRaisesAndCreatesNothing) {
    // The folder "gone" is never created, and the write must not create it either.
    const fs::path file = Folder() / "gone" / "numerka.ini";
    ExpectRefused(
        file, [](TIniFile& ini) { ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 5); });
    EXPECT_TRUE(Names(Folder()).empty());
}

TEST_F(SettingsObject, DirectoryAtPathRaises) {
    fs::create_directory(Ini());
    ExpectRefused(Ini(), [](TIniFile& ini) {
        ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, true);
    });
    EXPECT_TRUE(fs::is_directory(Ini()));
    // The full listing also shows that the refused write left no additional file beside the
    // directory.
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

// Checked by the mode bits, so the refusal holds when the tests run as root.
TEST_F(SettingsObject, ReadOnlyFileRaisesAndStaysUnchanged) {
    // The comment line and the old value let the comparison at the end catch a partial change as
    // well as a complete one.
    const std::string before = "; mine\n[WindowSetting]\nLeftPossitions=31\n";
    WriteFile(Ini(), before);
    fs::permissions(Ini(), fs::perms(0444));
    // Missing write permission must not hinder reading: the stored 31 is returned, not the default
    // 200.
    EXPECT_EQ(
        TIniFile(TestLocation(Ini())).ReadInteger(SettingKeys::Section, SettingKeys::Left, 200),
        31);
    ExpectRefused(
        Ini(), [](TIniFile& ini) { ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 5); });
    ExpectRefused(Ini(), [](TIniFile& ini) {
        ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, false);
    });
    EXPECT_EQ(ReadFile(Ini()), before);
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

// The message names the path as the settings object was given it.
TEST_F(SettingsObject, MessageNamesPathAsGiven) {
    // The detour through ".." would vanish if the path were normalised, so the comparison in
    // ExpectRefused fails unless the message keeps it.
    const fs::path file = Folder() / "gone" / ".." / "gone" / "numerka.ini";
    ExpectRefused(
        file, [](TIniFile& ini) { ini.WriteInteger(SettingKeys::Section, SettingKeys::Top, 5); });
}

// A copy of the program run from a shared folder such as /tmp, where another
// user has planted numerka.ini as a link: to a file of theirs with values they
// chose, to the user's .bashrc, or to a path where nothing is yet. The link is
// not followed (another user's link never is, for root neither): the reads
// give the defaults, each write raises and changes nothing.
TEST_F(SettingsObject, OtherUsersLinkInSharedFolderIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    const fs::path shared = Folder() / "shared", home = Folder() / "home";
    fs::create_directory(shared);
    fs::create_directory(home);
    // Write access for everyone plus the sticky bit, as on /tmp. A separate chmod sets the mode
    // exactly, whereas the mode of a newly created directory is cut down by the umask.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path file = shared / "numerka.ini";
    const fs::path planted = shared / "values.ini", bashrc = home / ".bashrc";
    const std::string bashrcBefore = "alias ll='ls -l'\n";
    // Both values differ from the defaults used below, 200 and true, so a read that followed the
    // link would show up.
    WriteFile(planted, "[WindowSetting]\nLeftPossitions=-30000\nShowTips=0\n");
    WriteFile(bashrc, bashrcBefore);
    fs::create_symlink(planted, file);
    // lchown changes the owner of the link itself; chown would follow it and change the target.
    if (::lchown(file.c_str(), kOtherUser, kOtherUser) != 0)
        GTEST_SKIP() << "a link cannot be given to another user: " << std::strerror(errno);
    ASSERT_EQ(::lchown(planted.c_str(), kOtherUser, kOtherUser), 0);

    TIniFile ini(TestLocation(file));
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200), 200);
    EXPECT_TRUE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));

    // The first target exists and could be overwritten; the second doesn't, and a write through
    // the link would create it.
    for (const fs::path& target : {bashrc, home / "planted"}) {
        SCOPED_TRACE(target.filename().string());
        // Removes the link, not its target. The new link belongs to the user running the test, so
        // it has to be given away again in each round.
        fs::remove(file);
        fs::create_symlink(target, file);
        ASSERT_EQ(::lchown(file.c_str(), kOtherUser, kOtherUser), 0);
        ExpectRefused(file, [](TIniFile& ini) {
            ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 5);
        });
        ExpectRefused(file, [](TIniFile& ini) {
            ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, true);
        });
        EXPECT_EQ(ReadFile(bashrc), bashrcBefore);
        // Nothing may appear at home/planted, the target that doesn't exist.
        EXPECT_EQ(Names(home), std::set<std::string>{".bashrc"});
        // The link must also not have been replaced by a regular file.
        EXPECT_TRUE(fs::is_symlink(file));
    }
}

} // namespace
