// The decimal mark read from the user's locale.

#include "engine/DecimalMark.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>
#include <unistd.h>

namespace {

// Sets an environment variable for one test and restores it.
class EnvironmentGuard {
public:
    EnvironmentGuard(const char* name, const std::string& value) : FName(name) {
        const char* old = std::getenv(name);
        FHadOld = old != nullptr;
        if (FHadOld)
            FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentGuard() {
        if (FHadOld)
            setenv(FName, FOld.c_str(), 1);
        else
            unsetenv(FName);
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    const char* FName;
    bool FHadOld = false;
    std::string FOld;
};

// Keeps DecimalMark for the tests that let the locale set it.
class LocaleEnvironment : public ::testing::Test {
protected:
    MarkGuard FMark{DecimalMark};
};

TEST_F(LocaleEnvironment, TheCLocaleHasAPoint) {
    EnvironmentGuard locale("LC_ALL", "C");
    DecimalMark = ',';
    UpdateDecimalMark();
    EXPECT_EQ(DecimalMark, '.');
}

TEST_F(LocaleEnvironment, AnUnknownLocaleGivesAPoint) {
    EnvironmentGuard locale("LC_ALL", "xx_XX.no-such-locale");
    EXPECT_EQ(LocaleDecimalMark(), '.');
}

TEST_F(LocaleEnvironment, TheProcessLocaleIsLeftAlone) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    EnvironmentGuard locale("LC_ALL", "C.UTF-8");
    LocaleDecimalMark();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

bool LocaleExists(const char* name) {
    locale_t probe = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
    if (probe == static_cast<locale_t>(0))
        return false;
    freelocale(probe);
    return true;
}

// The mark UpdateDecimalMark() finds with LOCPATH=folder and LC_ALL=name,
// found in a child process: glibc keeps the LOCPATH search list for the
// life of the process, and the test process should not carry it.
int MarkFoundInChild(const std::string& folder, const char* name) {
    const int mark = RunInChild([&] {
        setenv("LOCPATH", folder.c_str(), 1);
        setenv("LC_ALL", name, 1);
        if (!LocaleExists(name))
            return 1;
        DecimalMark = '.';
        UpdateDecimalMark();
        return int(static_cast<unsigned char>(DecimalMark));
    });
    return mark == TChild::kNoExit ? -1 : mark;
}

// Czech writes a decimal comma. Without an installed comma locale the test
// compiles cs_CZ.UTF-8 into a temporary folder (localedef, from the locale
// sources that Debian's libc ships) and reads it from there.
TEST_F(LocaleEnvironment, ACommaLocaleGivesAComma) {
    for (const char* name : {"cs_CZ.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (!LocaleExists(name))
            continue;
        EnvironmentGuard locale("LC_ALL", name);
        DecimalMark = '.';
        UpdateDecimalMark();
        EXPECT_EQ(DecimalMark, ',') << name;
        return;
    }
    char folder[] = "/tmp/numerka-locale-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const TProgram localedef(
        {"localedef", "-i", "cs_CZ", "-f", "UTF-8", std::string(folder) + "/cs_CZ.UTF-8"});
    TChildOptions quiet;
    quiet.Quiet = true;
    const bool made = RunInChild([&] { return localedef.Exec(); }, quiet) == 0;
    const int mark = made ? MarkFoundInChild(folder, "cs_CZ.UTF-8") : -1;
    std::filesystem::remove_all(folder);
    if (!made)
        GTEST_SKIP() << "no locale with a decimal comma, and localedef cannot make one";
    EXPECT_EQ(mark, ',') << "the mark read from cs_CZ.UTF-8 (1: the locale did not load)";
}

} // namespace
