// The holder as a process of its own, started as the closing program starts
// it, on a real X server (Xvfb): it holds the text it was handed, in a
// session of its own, with default signals, in "/", with nothing of the
// program's descriptors; it gives up at once when the clipboard moved on; a
// holder that does not answer does not hold the program up beyond its limit;
// a malformed or cut-off call holds nothing; the program keeps no descriptor
// of a holder, and starts one also with its standard descriptors closed.

#include "clipboard/HolderProcess.h"
#include "tests/clipboard/XServer.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// "fd -> target" for each open descriptor of pid.
std::vector<std::string> Descriptors(pid_t pid) {
    std::vector<std::string> found;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        char target[256] = {};
        ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        found.push_back(std::string(entry->d_name) + " -> " + target);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

// A line "Name:\tvalue" of /proc/pid/status.
std::string StatusField(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
        }
    }
    return {};
}

// The session of pid: the sixth field of /proc/pid/stat, after the name.
pid_t SessionOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string state;
    pid_t parent, group, session;
    rest >> state >> parent >> group >> session;
    return session;
}

std::string Cwd(pid_t pid) {
    char target[256] = {};
    ::readlink(("/proc/" + std::to_string(pid) + "/cwd").c_str(), target, sizeof target - 1);
    return target;
}

// A signal mask as /proc shows it (16 hexadecimal digits).
std::string MaskOf(std::initializer_list<int> signals) {
    uint64_t mask = 0;
    for (int signal : signals) {
        mask |= uint64_t(1) << (signal - 1);
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mask));
    return text;
}

// The standard signals' part of a mask as /proc shows it.
std::string StandardSignals(const std::string& mask) {
    const uint64_t bits = std::stoull(mask, nullptr, 16) & 0x7FFFFFFFu;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

class HolderProcessTest : public ClipboardOnXServer {
protected:
    void SetUp() override {
        ClipboardOnXServer::SetUp();
        // The holder finds its display where the program's children do.
        ::setenv("DISPLAY", Server ? Server->Display().c_str() : "", 1);
    }
    void TearDown() override {
        // A holder still running ends as at any other copy; one that does not
        // in 10 s is killed; all are reaped.
        if (Paster) {
            Paster->Own("CLIPBOARD");
        }
        for (auto& started : Holders) {
            started.second->WaitFor(10s);
        }
        Holders.clear();
        ::unsetenv("NUMERKA_TEST_HOLDER_STALL");
    }

    // A holder started as numerka starts it, by numerka's own code.
    std::unique_ptr<THolderStart> Start(const std::string& text) {
        std::unique_ptr<THolderStart> holder =
            THolderStart::Start(HOLDER_STUB, "numerka", text, Program->Window());
        if (holder) {
            Holders.emplace(holder->Pid(), std::make_unique<TChild>(holder->Pid()));
        }
        return holder;
    }
    // The holder's process, a child of the test's.
    TChild& ProcessOf(const THolderStart& holder) { return *Holders.at(holder.Pid()); }

    std::map<pid_t, std::unique_ptr<TChild>> Holders;
};

TEST_F(HolderProcessTest, HoldsTheTextAndKeepsNothingOfTheProgram) {
    // The program has a descriptor without close-on-exec, a signal ignored and
    // one blocked: none of it reaches the holder.
    const int leaked = ::open("/dev/zero", O_RDONLY);
    ASSERT_GE(leaked, 0);
    struct sigaction ignore {
    }, oldHup{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &oldHup);
    sigset_t term, oldMask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &term, &oldMask);

    const std::unique_ptr<THolderStart> holder = Start("51");

    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGHUP, &oldHup, nullptr);
    ::close(leaked);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->WaitHolding(5s));

    EXPECT_EQ(Paster->Convert("UTF8_STRING").Bytes, "51");
    const pid_t pid = holder->Pid();
    // Its output goes nowhere, and its only other descriptor is its own
    // connection to the display.
    std::vector<std::string> descriptors = Descriptors(pid);
    const auto sockets =
        std::stable_partition(descriptors.begin(), descriptors.end(), [](const std::string& fd) {
            return fd.find("-> socket:") == std::string::npos;
        });
    EXPECT_EQ(descriptors.end() - sockets, 1) << "one socket: the X connection";
    descriptors.erase(sockets, descriptors.end());
    const std::vector<std::string> expected{"0 -> /dev/null", "1 -> /dev/null", "2 -> /dev/null"};
    EXPECT_EQ(descriptors, expected);
    EXPECT_EQ(SessionOf(pid), pid) << "a session of its own: no terminal's signals";
    EXPECT_EQ(Cwd(pid), "/");
    // The standard signals (1 to 31; the C library keeps those above for
    // itself): SIGPIPE alone ignored, none blocked.
    EXPECT_EQ(StandardSignals(StatusField(pid, "SigIgn")), MaskOf({SIGPIPE}));
    EXPECT_EQ(StandardSignals(StatusField(pid, "SigBlk")), MaskOf({}));

    Paster->Own("CLIPBOARD");
    EXPECT_EQ(ProcessOf(*holder).WaitFor(10s), 0) << "it ends as soon as another client copies";
}

TEST_F(HolderProcessTest, GivesUpAtOnceWhenTheClipboardMovedOn) {
    Paster->Own("CLIPBOARD");
    const std::unique_ptr<THolderStart> holder = Start("51");
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->WaitHolding(20s));
    EXPECT_EQ(ProcessOf(*holder).WaitFor(10s), 1);
    EXPECT_EQ(Paster->Owner("CLIPBOARD"), Paster->Window());
}

TEST_F(HolderProcessTest, DoesNotWaitForAStalledHolderBeyondTheLimit) {
    ::setenv("NUMERKA_TEST_HOLDER_STALL", "1", 1);
    const std::unique_ptr<THolderStart> holder = Start("51");
    ASSERT_TRUE(holder);
    EXPECT_FALSE(holder->WaitHolding(300ms));
    ProcessOf(*holder).Kill();
    EXPECT_EQ(Paster->Owner("CLIPBOARD"), Program->Window());
}

TEST_F(HolderProcessTest, HandsOverATextLargerThanTheSocketTakesAtOnce) {
    std::string text;
    while (text.size() < (2u << 20)) {
        text += "9876543210*";
    }
    const std::unique_ptr<THolderStart> holder = Start(text);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->WaitHolding(10s));
    EXPECT_TRUE(Paster->Convert("UTF8_STRING").Bytes == text);
}

// The program keeps no descriptor of a holder once its start has gone,
// whether the holder started or could not.
TEST_F(HolderProcessTest, LeavesTheProgramNoDescriptor) {
    const std::vector<std::string> before = Descriptors(::getpid());
    {
        const std::unique_ptr<THolderStart> holder = Start("51");
        ASSERT_TRUE(holder);
        ASSERT_TRUE(holder->WaitHolding(5s));
    }
    EXPECT_EQ(THolderStart::Start("/nonexistent/numerka", "numerka", "51", Program->Window()),
              nullptr);
    EXPECT_EQ(Descriptors(::getpid()), before);
}

// A program started with its standard descriptors closed: the holder's end
// of the socket is made one of them and must still reach the holder as its
// standard input.
TEST_F(HolderProcessTest, StartsFromAProgramWithoutStandardDescriptors) {
    const xcb_window_t from = Program->Window();
    TChild program([from] {
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            ::close(fd);
        }
        const std::unique_ptr<THolderStart> holder =
            THolderStart::Start(HOLDER_STUB, "numerka", "51", from);
        return holder && holder->WaitHolding(5s) ? 0 : 1;
    });
    EXPECT_EQ(program.WaitFor(20s), 0);
    EXPECT_EQ(Paster->Convert("UTF8_STRING").Bytes, "51");
}

// Runs the stub with args after argv[0] and input on its standard input;
// returns its exit status (TChild::kStillRunning when it runs on after 10 s).
// The input, a few bytes, waits in the pipe before the stub starts, so that
// a stub that ends without reading it cannot make the write fail.
int RunStub(const std::vector<std::string>& args, const std::string& input) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        return -1;
    }
    const bool written = ::write(pipe[1], input.data(), input.size()) == ssize_t(input.size());
    ::close(pipe[1]);
    if (!written) {
        ::close(pipe[0]);
        return -1;
    }
    std::vector<std::string> command{HOLDER_STUB};
    command.insert(command.end(), args.begin(), args.end());
    const TProgram stub(std::move(command));
    TChildOptions options;
    options.Hand = {{pipe[0], STDIN_FILENO}};
    TChild child([&] { return stub.Exec(); }, options);
    ::close(pipe[0]);
    return child.WaitFor(10s);
}

struct CallRow {
    const char* Name;
    std::vector<std::string> Args; // "WINDOW": the program's window
    std::string Input;
    int Status;
};

class HolderCallProcessTest : public HolderProcessTest,
                              public ::testing::WithParamInterface<CallRow> {};

TEST_P(HolderCallProcessTest, HoldsNothingForABadCall) {
    std::vector<std::string> args = GetParam().Args;
    for (std::string& arg : args) {
        if (arg == "WINDOW") {
            arg = std::to_string(Program->Window());
        }
    }
    EXPECT_EQ(RunStub(args, GetParam().Input), GetParam().Status);
    EXPECT_EQ(Paster->Owner("CLIPBOARD"), Program->Window());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, HolderCallProcessTest,
    ::testing::Values(CallRow{"window_not_a_number", {HolderArgument, "x", "2"}, "51", 2},
                      CallRow{"length_missing", {HolderArgument, "WINDOW"}, "51", 2},
                      CallRow{"text_cut_short", {HolderArgument, "WINDOW", "10"}, "51", 2},
                      CallRow{"no_text_at_all", {HolderArgument, "WINDOW", "2"}, "", 2},
                      CallRow{
                          "another_window_owns_nothing", {HolderArgument, "12345", "2"}, "51", 1}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
