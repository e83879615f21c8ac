// Files no program of ours wrote: huge, binary, without line ends, with a huge
// line. Reads give the defaults where keys are unreadable and keep memory
// bounded; writes keep every other byte.

#include "settings/IniProfile.h"
#include "settings/SettingsFile.h"
#include "tests/settings/TestFolder.h"

#include <random>
#include <sys/resource.h>

namespace {

constexpr size_t kMiB = 1024 * 1024;

// Peak resident memory of the process so far, in bytes.
size_t PeakMemory() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

class BadFile : public TestFolder {
protected:
    // Appends `size` bytes made by `fill` (one MiB at a time) to the file.
    template <typename Fill> void AppendGenerated(size_t size, Fill fill) {
        std::ofstream f(Ini(), std::ios::binary | std::ios::app);
        std::string chunk;
        for (size_t done = 0; done < size; done += chunk.size()) {
            chunk.assign(std::min(kMiB, size - done), '\0');
            fill(chunk);
            f.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        }
        ASSERT_TRUE(f.good());
    }
    void Append(const std::string& bytes) {
        std::ofstream f(Ini(), std::ios::binary | std::ios::app);
        f << bytes;
    }
    int32_t Left() const {
        return TIniFile(Ini()).ReadInteger(SettingKeys::Section, SettingKeys::Left, 200);
    }
};

// Bytes 0 to 255 at random, NUL and line ends among them; no "[" so that no
// section header can form by chance.
void RandomBytes(std::string& chunk) {
    static std::mt19937 random(20261215);
    for (char& c : chunk) {
        c = static_cast<char>(random() & 0xFF);
        if (c == '[')
            c = '\0';
    }
}

// 100 MiB of short lines before the section: the read finds the key at the
// end and memory does not grow with the file.
TEST_F(BadFile, HundredMegabytesReadWithBoundedMemory) {
    AppendGenerated(100 * kMiB, [](std::string& chunk) {
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = (i % 64 == 63) ? '\n' : 'k';
    });
    Append("[WindowSetting]\nLeftPossitions=42\n");
    const size_t before = PeakMemory();
    EXPECT_EQ(Left(), 42);
    EXPECT_EQ(GetProfileString(Ini(), "WindowSetting", "Missing"), "");
    EXPECT_LT(PeakMemory() - before, 16 * kMiB);
}

// A write to a 100 MiB file copies it whole, with only the key's line changed.
TEST_F(BadFile, HundredMegabytesWriteKeepsTheRest) {
    Append("[WindowSetting]\nLeftPossitions=1\n[Bulk]\n");
    AppendGenerated(100 * kMiB, [](std::string& chunk) {
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = (i % 80 == 79) ? '\n' : static_cast<char>('a' + i % 26);
    });
    const uintmax_t size = fs::file_size(Ini());
    const size_t before = PeakMemory();
    TIniFile(Ini()).WriteInteger(SettingKeys::Section, SettingKeys::Left, 12345);
    EXPECT_LT(PeakMemory() - before, 16 * kMiB);
    EXPECT_EQ(fs::file_size(Ini()), size + 4);
    EXPECT_EQ(Left(), 12345);
    std::ifstream f(Ini(), std::ios::binary);
    std::string head(48, '\0');
    f.read(head.data(), 48);
    EXPECT_EQ(head, "[WindowSetting]\nLeftPossitions=12345\n[Bulk]\nabcd");
    f.seekg(-26, std::ios::end);
    std::string tail(26, '\0');
    f.read(tail.data(), 26);
    std::string expectedTail;
    for (uintmax_t i = 100 * kMiB - 26; i < 100 * kMiB; ++i)
        expectedTail += (i % kMiB % 80 == 79) ? '\n' : static_cast<char>('a' + i % kMiB % 26);
    EXPECT_EQ(tail, expectedTail);
}

TEST_F(BadFile, BinaryGarbageReadsDefaultsAndWriteKeepsIt) {
    AppendGenerated(4 * kMiB, RandomBytes);
    const std::string garbage = ReadFile(Ini());
    EXPECT_EQ(Left(), 200);
    TIniFile ini(Ini());
    ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 7);
    ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, false);
    const std::string after = ReadFile(Ini());
    ASSERT_GE(after.size(), garbage.size());
    EXPECT_EQ(after.compare(0, garbage.size(), garbage), 0);
    EXPECT_EQ(Left(), 7);
    EXPECT_FALSE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));
}

TEST_F(BadFile, KeyAfterBinaryGarbageIsFound) {
    AppendGenerated(kMiB, RandomBytes);
    Append("\n[WindowSetting]\nLeftPossitions=-5\n");
    EXPECT_EQ(Left(), -5);
}

// 20 MiB without one line end: one huge line that is no key.
TEST_F(BadFile, NoLineEndsReadsDefaultsAndWriteAppendsSection) {
    AppendGenerated(20 * kMiB, [](std::string& chunk) { chunk.assign(chunk.size(), 'a'); });
    EXPECT_EQ(Left(), 200);
    TIniFile(Ini()).WriteInteger(SettingKeys::Section, SettingKeys::Left, 9);
    EXPECT_EQ(fs::file_size(Ini()),
              20 * kMiB + std::string("\n[WindowSetting]\nLeftPossitions=9\n").size());
    EXPECT_EQ(Left(), 9);
}

// A 1 MiB line inside the section: the keys around it still read; a key whose
// value is the long line reads as the default and is replaced whole by a write.
TEST_F(BadFile, MegabyteLineInSection) {
    Append("[WindowSetting]\nJunk=");
    AppendGenerated(kMiB, [](std::string& chunk) { chunk.assign(chunk.size(), 'x'); });
    Append("\nTopPossitions=8\nLeftPossitions=");
    AppendGenerated(kMiB, [](std::string& chunk) { chunk.assign(chunk.size(), '1'); });
    Append("\nShowTips=0\n");
    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Top, 200), 8);
    EXPECT_EQ(Left(), 200);
    EXPECT_EQ(GetProfileString(Ini(), "WindowSetting", "Junk"), std::string(2047, 'x'));
    ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 3);
    EXPECT_EQ(Left(), 3);
    EXPECT_FALSE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));
    EXPECT_EQ(fs::file_size(Ini()),
              std::string("[WindowSetting]\nJunk=").size() + kMiB +
                  std::string("\nTopPossitions=8\nLeftPossitions=3\nShowTips=0\n").size());
}

} // namespace
