#pragma once
// The one way the tests run something in a child process: another writer,
// another start, a holder that is killed, another local user, a program such
// as Xvfb. The child forks, may be handed descriptors of the test, may drop
// to another user (with the groups a row gives it) and may close every
// descriptor it inherited, runs its body and ends with the body's result as
// its exit code (_exit, so that nothing of the test runs twice). A body may
// also become a program (TProgram). The parent waits for it with a bound or
// at once, and a child still running when its object goes is killed and
// reaped; so is a child the program under test started itself, once a TChild
// holds it. Qt-free.
//
//   TChild writer([&] { return WriteSomething() ? 0 : 1; });
//   EXPECT_EQ(writer.Wait(), 0);
//   TChild other([&] { return Plant() ? 0 : 1; }, TChildOptions::AsUser(65534));
//   EXPECT_EQ(other.WaitFor(std::chrono::seconds(20)), 0);
//   const TProgram stub({STUB_PATH, "--check"});
//   TChildOptions input;
//   input.Hand = {{pipe[0], STDIN_FILENO}};
//   EXPECT_EQ(RunInChild([&] { return stub.Exec(); }, input), 0);

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

struct TChildOptions {
    // Drop to this user and group, with exactly the supplementary Groups.
    bool Become = false;
    uid_t User = 0;
    gid_t Group = 0;
    std::vector<gid_t> Groups;
    // Close every descriptor from 3 on before the body runs, so that the
    // child holds nothing of the test's (a lock a forked child would keep).
    bool CloseDescriptors = false;
    // Descriptors of the test the child has, each {from, to}: the test's
    // `from` is the child's `to` (its standard input, say; `to` == `from`
    // leaves it where it is), open across an exec. `from` is none of the
    // `to`s. CloseDescriptors closes handed ones from 3 on too.
    std::vector<std::pair<int, int>> Hand;
    // The child's standard output and error go to /dev/null.
    bool Quiet = false;
    // The signal the child gets when the test's thread that started it ends,
    // also when it crashes (a server must not outlive the test); 0: none.
    int DeathSignal = 0;

    // As user `uid` in the group of the same number, with no other groups,
    // or with the given ones.
    static TChildOptions AsUser(uid_t uid, std::vector<gid_t> groups = {}) {
        TChildOptions options;
        options.Become = true;
        options.User = uid;
        options.Group = static_cast<gid_t>(uid);
        options.Groups = std::move(groups);
        return options;
    }
    static TChildOptions Detached() {
        TChildOptions options;
        options.CloseDescriptors = true;
        return options;
    }
};

class TChild {
public:
    // The exit code of a child that could not become its user.
    static constexpr int kCannotBecomeUser = 99;
    // ... that could not take its descriptors or its death signal, or whose
    // test had ended already.
    static constexpr int kCannotPrepare = 98;
    // ... whose program could not be run (as a shell says it).
    static constexpr int kCannotExec = 127;
    // What WaitFor gives for a child that has not ended in time.
    static constexpr int kStillRunning = -2;
    // What a child ended by a signal gives.
    static constexpr int kNoExit = -1;

    explicit TChild(const std::function<int()>& body, const TChildOptions& options = {}) {
        const pid_t test = ::getpid();
        FPid = ::fork();
        if (FPid == 0) {
            if (options.DeathSignal != 0 &&
                (::prctl(PR_SET_PDEATHSIG, options.DeathSignal) != 0 || ::getppid() != test))
                ::_exit(kCannotPrepare);
            for (const auto& [from, to] : options.Hand)
                if (from == to ? ::fcntl(from, F_SETFD, 0) != 0 : ::dup2(from, to) != to)
                    ::_exit(kCannotPrepare);
            if (options.Quiet) {
                const int null = ::open("/dev/null", O_WRONLY);
                if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::dup2(null, STDERR_FILENO) < 0)
                    ::_exit(kCannotPrepare);
                if (null > STDERR_FILENO)
                    ::close(null);
            }
            if (options.CloseDescriptors)
                ::close_range(3, ~0U, 0);
            if (options.Become && (::setgroups(options.Groups.size(), options.Groups.data()) != 0 ||
                                   ::setresgid(options.Group, options.Group, options.Group) != 0 ||
                                   ::setresuid(options.User, options.User, options.User) != 0))
                ::_exit(kCannotBecomeUser);
            ::_exit(body());
        }
    }
    // A child of the test that the program under test started itself (with
    // its own posix_spawn, say): waited for as any other, and killed and
    // reaped when it still runs as the object goes.
    explicit TChild(pid_t started) : FPid(started) {}
    ~TChild() {
        if (!Done()) {
            ::kill(FPid, SIGKILL);
            Wait();
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    bool Started() const { return FPid > 0; }
    pid_t Pid() const { return FPid; }

    // True once the child has ended (it is then reaped); never blocks.
    bool Done() {
        if (FPid <= 0 || FEnded)
            return true;
        int status = 0;
        const pid_t r = ::waitpid(FPid, &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR))
            return false;
        // No child of ours to reap (r < 0) counts as ended: never killed then.
        End(r == FPid ? status : -1);
        return true;
    }
    // The child's exit code once it has ended, kNoExit when a signal ended it.
    int Wait() {
        if (FPid <= 0)
            return kNoExit;
        while (!FEnded) {
            int status = 0;
            const pid_t r = ::waitpid(FPid, &status, 0);
            if (r == FPid)
                End(status);
            else if (r < 0 && errno != EINTR)
                End(-1);
        }
        return FCode;
    }
    // As Wait, or kStillRunning when it has not ended within `wait`.
    int WaitFor(std::chrono::milliseconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!Done()) {
            if (std::chrono::steady_clock::now() >= end)
                return kStillRunning;
            ::usleep(5000);
        }
        return FCode;
    }
    void Signal(int signal) {
        if (FPid > 0 && !FEnded)
            ::kill(FPid, signal);
    }
    // Kills the child and gives what it ended with.
    int Kill() {
        Signal(SIGKILL);
        return Wait();
    }

private:
    void End(int status) {
        FEnded = true;
        FCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : kNoExit;
    }

    pid_t FPid = -1;
    bool FEnded = false;
    int FCode = kNoExit;
};

// A program a child's body becomes, found on PATH as a shell finds it (a
// name with a '/' is taken as it is). Its arguments are made in the test,
// before the fork, so that the child only calls execvp.
class TProgram {
public:
    explicit TProgram(std::vector<std::string> args) : FArgs(std::move(args)) {
        for (std::string& arg : FArgs)
            FArgv.push_back(arg.data());
        FArgv.push_back(nullptr);
    }
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // In the child: runs the program in its place; TChild::kCannotExec when
    // it cannot.
    int Exec() const {
        if (FArgv[0] != nullptr)
            ::execvp(FArgv[0], FArgv.data());
        return TChild::kCannotExec;
    }

private:
    std::vector<std::string> FArgs;
    std::vector<char*> FArgv;
};

// Runs body in a child with the options and gives its exit code.
inline int RunInChild(const std::function<int()>& body, const TChildOptions& options = {}) {
    TChild child(body, options);
    return child.Wait();
}

// A child's word that it is ready (it holds a lock, it has made a FIFO):
// made before the child, said by the child, waited for by the parent.
class TReadySignal {
public:
    TReadySignal() {
        if (::pipe2(FPipe, O_CLOEXEC) != 0)
            FPipe[0] = FPipe[1] = -1;
    }
    ~TReadySignal() {
        for (int fd : FPipe)
            if (fd >= 0)
                ::close(fd);
    }
    TReadySignal(const TReadySignal&) = delete;
    TReadySignal& operator=(const TReadySignal&) = delete;

    // In the child.
    bool Signal() { return FPipe[1] >= 0 && ::write(FPipe[1], "x", 1) == 1; }
    // In the parent, once the child runs: true when it said it is ready,
    // false when it ended first.
    bool Wait() {
        if (FPipe[1] >= 0)
            ::close(std::exchange(FPipe[1], -1));
        char x;
        ssize_t n;
        do
            n = ::read(FPipe[0], &x, 1);
        while (n < 0 && errno == EINTR);
        return n == 1;
    }

private:
    int FPipe[2];
};
