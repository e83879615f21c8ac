/*
 * Carries the clipboard's text from the closing program into a separate process. The program calls
 * THolderStart::Start, which spawns the executable with one end of a socket pair as its descriptor
 * 0, then WaitHolding, which sends the text and waits for a byte. In the new process
 * RunHolderProcess checks the call with ReadHolderCall, reads the text from descriptor 0 and gives
 * it to HoldClipboard with a callback that writes the byte back. The length goes in the arguments
 * because the socket stays open for the answer, so no end of input marks the end of the text.
 */
#include "clipboard/HolderProcess.h"

#include "clipboard/ClipboardHolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

extern char** environ;

namespace {

// A whole decimal number in text, nothing else (no sign, no spaces).
template <typename T> std::optional<T> Decimal(const char* text) {
    const std::string_view digits(text);
    T value{};
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    // end must reach the last digit: "12x" parses as 12 but stops at the x and is refused. A
    // number too large for T, such as 4294967296 for uint32_t, sets error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Reads exactly length bytes from fd; nothing when it ends before.
std::optional<std::string> ReadExactly(int fd, std::size_t length) {
    std::string text(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::read(fd, text.data() + done, length - done);
        // A stream socket may give less than asked, so reading goes on from done: 3 bytes, then 2,
        // make a length of 5. A length of 0 never gets here and yields an empty text.
        if (got > 0) {
            done += std::size_t(got);
        } else if (got == 0 || errno != EINTR) {
            return std::nullopt;
        }
    }
    return text;
}

// Puts /dev/null in the place of descriptor fd.
void ReplaceWithNull(int fd) {
    const TDescriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    // dup2 closes fd and fills it in one step, so the number is never free for another open to
    // take. Closing is only the fallback.
    if (null.Valid()) {
        ::dup2(null.Get(), fd);
    } else {
        ::close(fd);
    }
}

} // namespace

// Looks at the first argument alone, so a call with bad numbers still counts as a holder's and
// ends with status 2 in RunHolderProcess.
bool IsHolderCall(int argc, const char* const argv[]) {
    return argc > 1 && std::strcmp(argv[1], HolderArgument) == 0;
}

std::optional<THolderCall> ReadHolderCall(int argc, const char* const argv[]) {
    if (argc != 4 || !IsHolderCall(argc, argv)) {
        return std::nullopt;
    }
    const std::optional<uint32_t> from = Decimal<uint32_t>(argv[2]);
    const std::optional<std::size_t> length = Decimal<std::size_t>(argv[3]);
    // A length of 0 passes, and so does 16777216, the limit itself; 16777217 does not.
    if (!from || *from == 0 || !length || *length > MaxHeldTextBytes) {
        return std::nullopt;
    }
    return THolderCall{*from, *length};
}

int RunHolderProcess(int argc, const char* const argv[]) {
    // (Its session, signals and descriptors are set as THolderStart starts it.)
    // A display gone while an answer is written ends the holder through its
    // connection's error, not by a signal in the middle of a write.
    ::signal(SIGPIPE, SIG_IGN);
    // It keeps no folder in use (a removable disk, a build folder).
    [[maybe_unused]] const int root = ::chdir("/");

    const std::optional<THolderCall> call = ReadHolderCall(argc, argv);
    if (!call) {
        return 2;
    }
    std::optional<std::string> text = ReadExactly(STDIN_FILENO, call->Length);
    if (!text) {
        return 2;
    }
    THoldRequest request;
    request.Text = std::move(*text);
    request.From = call->From;
    request.Holding = [] {
        const char holding = 1;
        // The byte must go out before descriptor 0 is replaced, or it would land in /dev/null and
        // WaitHolding would see only a closed socket. If the program is already gone the write
        // just fails, as SIGPIPE is ignored.
        [[maybe_unused]] const ssize_t sent = ::write(STDIN_FILENO, &holding, 1);
        ReplaceWithNull(STDIN_FILENO); // the program's socket closes with it
    };
    switch (HoldClipboard(request)) {
    case THoldEnd::Replaced:
    case THoldEnd::DisplayClosed:
    case THoldEnd::TimeUp:
        return 0;
    case THoldEnd::NotTaken:
    case THoldEnd::NoDisplay:
        break;
    }
    return 1;
}

THolderStart::THolderStart(pid_t pid, TDescriptor socket, std::string text)
    : FPid(pid), FSocket(std::move(socket)), FText(std::move(text)) {}

std::unique_ptr<THolderStart> THolderStart::Start(const char* executable, const char* name,
                                                  std::string text, uint32_t from) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        return nullptr;
    }
    TDescriptor ours(sockets[0]);
    TDescriptor theirs(sockets[1]);
    // The holder's end becomes its descriptor 0; it must not be 0 to 2
    // already (a program started with them closed), or the file actions
    // below would overwrite it.
    if (theirs.Get() <= STDERR_FILENO) {
        theirs = TDescriptor(::fcntl(theirs.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The actions run in the order added. This one closes the original number of theirs, so it has
    // to follow the dup2 that copies it to 0; the copy does not inherit close-on-exec and survives
    // the exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals pass through exec, so the mask is emptied and every action
    // reset. Neither setting counts without its flag below.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv points into these two strings, so they must live until posix_spawn returns. The length
    // is taken before text is moved away at the end.
    std::string window = std::to_string(from);
    std::string length = std::to_string(text.size());
    char* const argv[] = {const_cast<char*>(name), const_cast<char*>(HolderArgument), window.data(),
                          length.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error instead of setting errno. EMFILE stands for a failed fcntl
    // above; only its being nonzero matters, and the cleanup below runs either way.
    const int error = !theirs.Valid()
                          ? EMFILE
                          : ::posix_spawn(&pid, executable, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // With this end still open here, the holder's exit would not show on ours, and WaitHolding
    // would wait out its whole limit.
    theirs.Close(); // the holder has its own copy now
    if (error != 0) {
        return nullptr;
    }
    ::fcntl(ours.Get(), F_SETFL, ::fcntl(ours.Get(), F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<THolderStart>(new THolderStart(pid, std::move(ours), std::move(text)));
}

bool THolderStart::WaitHolding(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so interrupted polls and partial sends do not lengthen the wait.
    const Clock::time_point end = Clock::now() + limit;
    std::size_t sent = 0;
    for (;;) {
        // Rounded up, so that a last 0.4 ms is polled as 1 ms and not taken for 0. After a poll
        // that times out, the next round ends here.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // POLLOUT is asked for only while text remains: an idle socket is writable, and poll would
        // return at once, over and over.
        const bool sending = sent < FText.size();
        pollfd socket{FSocket.Get(), short(POLLIN | (sending ? POLLOUT : 0)), 0};
        if (::poll(&socket, 1, int(left.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // Checked before the hang-up, because the holder closes its end right after answering:
        // both can be reported together, with the byte still to be read.
        if (socket.revents & POLLIN) {
            char answer;
            const ssize_t got = ::read(FSocket.Get(), &answer, 1);
            if (got == 1) {
                return true;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                return false; // the holder gave up before it held anything
            }
        } else if (socket.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return false;
        } else if (socket.revents & POLLOUT) {
            // The socket does not block, so send may take only a part; the rest waits for the next
            // POLLOUT. MSG_NOSIGNAL turns a vanished holder into an error here, not a SIGPIPE that
            // could end the program.
            const ssize_t put =
                ::send(FSocket.Get(), FText.data() + sent, FText.size() - sent, MSG_NOSIGNAL);
            if (put > 0) {
                sent += std::size_t(put);
            } else if (errno != EAGAIN && errno != EINTR) {
                return false;
            }
        }
    }
}
