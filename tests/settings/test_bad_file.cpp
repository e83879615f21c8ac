// Files no program of ours wrote: larger than the settings file may be,
// binary, without line ends, with huge lines. A file over the size bound reads
// as missing and refuses every write, so nothing of it is cut; within the
// bound, reads give the defaults where keys are unreadable and keep memory
// bounded, and writes keep every other byte.

#include "settings/IniProfile.h"
#include "settings/IniText.h"
#include "settings/SettingsFile.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestLocation.h"

#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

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
        return TIniFile(TestLocation(Ini()))
            .ReadInteger(SettingKeys::Section, SettingKeys::Left, 200);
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

// A file of `size` bytes: the section with LeftPossitions=1 first, then short
// lines of "[Bulk]" to the end; a sparse file (no data at all) when Sparse.
struct SizeCase {
    const char* Name;
    uint64_t Size;
    bool Sparse;
    int32_t Written; // the value the write gives LeftPossitions
    bool Read;       // the key is read
    bool WriteTaken; // the write is made (else refused, the file as it was)
};

constexpr uint64_t kTiB = uint64_t{1} << 40;

const SizeCase kSizeCases[] = {
    {"well_below_the_bound", kProfileMaxSize / 2, false, 12345, true, true},
    {"at_the_bound_same_size", kProfileMaxSize, false, 9, true, true},
    {"at_the_bound_growing", kProfileMaxSize, false, 12345, true, false},
    {"one_byte_over", kProfileMaxSize + 1, false, 9, false, false},
    {"hundred_mebibytes", 100 * kMiB, false, 9, false, false},
    {"sparse_fifteen_tebibytes", 15 * kTiB, true, 9, false, false},
};

class FileSize : public BadFile, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FileSize, OverTheBoundReadsAsMissingAndIsNeverCut) {
    const SizeCase& c = GetParam();
    const std::string head = "[WindowSetting]\nLeftPossitions=1\n[Bulk]\n";
    if (c.Sparse) {
        const int fd = ::open(Ini().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.Size)), 0) << std::strerror(errno);
        ::close(fd);
    } else {
        Append(head);
        AppendGenerated(c.Size - head.size(), [](std::string& chunk) {
            for (size_t i = 0; i < chunk.size(); ++i)
                chunk[i] = (i % 80 == 79) ? '\n' : static_cast<char>('a' + i % 26);
        });
    }
    ASSERT_EQ(fs::file_size(Ini()), c.Size);
    const size_t before = PeakMemory();
    EXPECT_EQ(Left(), c.Read ? 1 : 200);
    EXPECT_LT(PeakMemory() - before, 16 * kMiB);

    TIniFile ini(TestLocation(Ini()));
    if (c.WriteTaken) {
        ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, c.Written);
        EXPECT_EQ(Left(), c.Written);
        EXPECT_EQ(fs::file_size(Ini()), c.Size + std::to_string(c.Written).size() - 1);
    } else {
        try {
            ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, c.Written);
            ADD_FAILURE() << "the write was not refused";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(), "Unable to write to " + Ini().string());
        }
        EXPECT_EQ(fs::file_size(Ini()), c.Size);
        EXPECT_EQ(Left(), c.Read ? 1 : 200);
    }
    EXPECT_EQ(Names(Folder()), std::set<std::string>{"numerka.ini"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileSize, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A write to a file near the bound copies it whole, with only the key's line
// changed.
TEST_F(BadFile, LargeFileWriteKeepsTheRest) {
    constexpr uint64_t kBulk = kProfileMaxSize - 4096;
    Append("[WindowSetting]\nLeftPossitions=1\n[Bulk]\n");
    AppendGenerated(kBulk, [](std::string& chunk) {
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = (i % 80 == 79) ? '\n' : static_cast<char>('a' + i % 26);
    });
    const uintmax_t size = fs::file_size(Ini());
    TIniFile(TestLocation(Ini())).WriteInteger(SettingKeys::Section, SettingKeys::Left, 12345);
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
    for (uintmax_t i = kBulk - 26; i < kBulk; ++i)
        expectedTail += (i % kMiB % 80 == 79) ? '\n' : static_cast<char>('a' + i % kMiB % 26);
    EXPECT_EQ(tail, expectedTail);
}

TEST_F(BadFile, BinaryGarbageReadsDefaultsAndWriteKeepsIt) {
    AppendGenerated(kProfileMaxSize / 2, RandomBytes);
    const std::string garbage = ReadFile(Ini());
    EXPECT_EQ(Left(), 200);
    TIniFile ini(TestLocation(Ini()));
    ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 7);
    ini.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, false);
    const std::string after = ReadFile(Ini());
    ASSERT_GE(after.size(), garbage.size());
    EXPECT_EQ(after.compare(0, garbage.size(), garbage), 0);
    EXPECT_EQ(Left(), 7);
    EXPECT_FALSE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));
}

TEST_F(BadFile, KeyAfterBinaryGarbageIsFound) {
    AppendGenerated(kProfileMaxSize / 2, RandomBytes);
    Append("\n[WindowSetting]\nLeftPossitions=-5\n");
    EXPECT_EQ(Left(), -5);
}

// Nearly the bound without one line end: one huge line that is no key.
TEST_F(BadFile, NoLineEndsReadsDefaultsAndWriteAppendsSection) {
    constexpr uint64_t kLine = kProfileMaxSize - 1024;
    AppendGenerated(kLine, [](std::string& chunk) { chunk.assign(chunk.size(), 'a'); });
    EXPECT_EQ(Left(), 200);
    TIniFile(TestLocation(Ini())).WriteInteger(SettingKeys::Section, SettingKeys::Left, 9);
    EXPECT_EQ(fs::file_size(Ini()),
              kLine + std::string("\n[WindowSetting]\nLeftPossitions=9\n").size());
    EXPECT_EQ(Left(), 9);
}

// Lines longer than the part of a line that is looked at, inside the section:
// the keys around them still read; a key whose value is the long line reads
// as the default and is replaced whole by a write.
TEST_F(BadFile, LongLinesInSection) {
    constexpr size_t kLong = 4 * kIniLineKeep;
    Append("[WindowSetting]\nJunk=");
    AppendGenerated(kLong, [](std::string& chunk) { chunk.assign(chunk.size(), 'x'); });
    Append("\nTopPossitions=8\nLeftPossitions=");
    AppendGenerated(kLong, [](std::string& chunk) { chunk.assign(chunk.size(), '1'); });
    Append("\nShowTips=0\n");
    TIniFile ini(TestLocation(Ini()));
    EXPECT_EQ(ini.ReadInteger(SettingKeys::Section, SettingKeys::Top, 200), 8);
    EXPECT_EQ(Left(), 200);
    EXPECT_EQ(GetProfileString(TestLocation(Ini()), "WindowSetting", "Junk"),
              std::string(2047, 'x'));
    ini.WriteInteger(SettingKeys::Section, SettingKeys::Left, 3);
    EXPECT_EQ(Left(), 3);
    EXPECT_FALSE(ini.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true));
    EXPECT_EQ(fs::file_size(Ini()),
              std::string("[WindowSetting]\nJunk=").size() + kLong +
                  std::string("\nTopPossitions=8\nLeftPossitions=3\nShowTips=0\n").size());
}

} // namespace
