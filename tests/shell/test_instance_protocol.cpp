// What a start and the running instance say to each other: the rule of
// startup ids and activation tokens at its edges, the request as each side
// writes and reads it, the answer, and what a start makes of a connect that
// failed and when it asks again.

#include "shell/InstanceProtocol.h"
#include "tests/support/FreshFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace InstanceProtocol;

namespace {

// Raise, then tail: how the rows spell requests.
QByteArray Raised(const QByteArray& tail) {
    // With an empty tail this is the bare word, "RAISE", which is a beginning but not yet a
    // request: the tail has to bring the line end itself.
    return QByteArray(Raise) + tail;
}
// The plain request, then the token's line with tail after its word.
QByteArray WithToken(const QByteArray& tail) {
    // QByteArray(1, c) makes a string of the single byte c. WithToken(" a\n") thus spells
    // "RAISE\nTOKEN a\n": the first line is ended here, the second by the tail, so that a row can
    // also leave the token's line unfinished.
    return Raised(QByteArray(1, RequestEnd)) + Token + tail;
}

// ---- The startup id -------------------------------------------------------

struct TStartupIdCase {
    // Becomes part of the test's name, so it has to be unique among its rows and made of letters,
    // digits and underscores, as GoogleTest requires.
    const char* Name;
    QByteArray Id;
    bool Valid;
};

// Two tests take their rows from this fixture, so a row added for startup ids is run for
// activation tokens as well.
class StartupId : public ::testing::TestWithParam<TStartupIdCase> {};

// Takes an id through the whole path: the rule alone, the request a start would write, that
// request read back, and last a request that carries the id even when the rule refuses it.
TEST_P(StartupId, IsTakenOnlyWithinItsLengthAndCharacters) {
    const TStartupIdCase& c = GetParam();
    EXPECT_EQ(IsStartupId(c.Id), c.Valid);
    // The same rule on both sides: a start sends the id only when the
    // instance takes it, and the instance takes exactly what a start sends.
    const QByteArray request = RequestFor(c.Id);
    // A refused id is left out and the request is still made, so the running instance can be
    // raised without it. "id\t" gives "RAISE\n", while "x" gives "RAISE x\n".
    EXPECT_EQ(request, c.Valid ? Raised(IdSeparator + c.Id + RequestEnd)
                               : Raised(QByteArray(1, RequestEnd)));
    // Both results begin with old text, so the comparisons below fail if ReadRequest leaves a
    // result untouched when the request does not carry that part.
    QByteArray received = "left from before";
    QByteArray token = "left from before";
    EXPECT_TRUE(ReadRequest(request, received, token));
    // An empty and a null QByteArray compare equal, so this holds whichever of the two ReadRequest
    // leaves.
    EXPECT_EQ(received, c.Valid ? c.Id : QByteArray());
    EXPECT_EQ(token, QByteArray());
    // Sent whole even where the start would not send it: taken only when valid.
    EXPECT_EQ(ReadRequest(Raised(IdSeparator + c.Id + RequestEnd), received, token), c.Valid);
    // ("RAISE " may still grow into a request with an id.)
    if (!c.Id.isEmpty()) {
        // No line end here: a bad byte or one byte too many has to be refused as soon as it
        // arrives, not first when the line is complete.
        EXPECT_EQ(IsRequestStart(Raised(IdSeparator + c.Id)), c.Valid);
    }
}

// An activation token travels by the same rule, on a line of its own.
TEST_P(StartupId, IsTakenAsAnActivationTokenByTheSameRule) {
    // The rows take their lengths from MaxStartupIdLength, so "longest" and
    // "one_longer_than_the_longest" pass here only while MaxActivationTokenLength has the same
    // value. If the two limits are to differ, the tokens need length rows of their own.
    const TStartupIdCase& c = GetParam();
    EXPECT_EQ(IsActivationToken(c.Id), c.Valid);
    const QByteArray request = RequestFor(QByteArray(), c.Id);
    // A refused token takes its whole line with it. The request is then the plain "RAISE\n", not
    // one with an empty token, which ReadRequest would refuse.
    EXPECT_EQ(request, c.Valid ? WithToken(IdSeparator + c.Id + RequestEnd)
                               : Raised(QByteArray(1, RequestEnd)));
    QByteArray startupId = "left from before";
    QByteArray received = "left from before";
    EXPECT_TRUE(ReadRequest(request, startupId, received));
    EXPECT_EQ(startupId, QByteArray());
    EXPECT_EQ(received, c.Valid ? c.Id : QByteArray());
    // Sent whole even where the start would not send it: taken only when valid.
    EXPECT_EQ(ReadRequest(WithToken(IdSeparator + c.Id + RequestEnd), startupId, received),
              c.Valid);
    // The empty id is left out because "RAISE\nTOKEN " is a good beginning, although an empty
    // token is not valid.
    if (!c.Id.isEmpty()) {
        EXPECT_EQ(IsRequestStart(WithToken(IdSeparator + c.Id)), c.Valid);
    }
}

// Each character class at its edges, and the length at its edges.
const TStartupIdCase StartupIdCases[] = {
    {"launcher_id", "launcher-7-host-numerka-0_TIME99", true},
    {"one_character", "x", true},
    {"empty", "", false},
    {"longest", QByteArray(MaxStartupIdLength, 'i'), true},
    {"one_longer_than_the_longest", QByteArray(MaxStartupIdLength + 1, 'i'), false},
    {"longest_ending_in_a_space", QByteArray(MaxStartupIdLength - 1, 'i') + ' ', false},
    {"space_first", " id", false},
    {"space_inside", "id _TIME1", false},
    {"exclamation_mark_lowest_allowed", "!", true},
    {"tilde_highest_allowed", "~", true},
    {"delete_above_tilde", "id\x7f", false},
    {"control_character", "id\x1f", false},
    {"tab", "id\t", false},
    {"zero_byte", QByteArray("id\0x", 4), false},
    {"non_ascii_byte", "id\x80", false},
    {"utf8_letter", "id\xc3\xa9", false},
    {"highest_byte", "id\xff", false},
    {"double_quote", "id\"", false},
    {"hash_after_double_quote", "id#", true},
    {"single_quote", "id'", false},
    {"ampersand_before_single_quote", "id&", true},
    {"parenthesis_after_single_quote", "id(", true},
    {"backslash", "id\\", false},
    {"brackets_around_backslash", "id[]", true},
    {"every_plain_character", "!#$%&()*+,-./09:;<=>?@AZ[]^_`az{|}~", true},
};
INSTANTIATE_TEST_SUITE_P(Rows, StartupId, ::testing::ValuesIn(StartupIdCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The expected bytes are written out instead of built from Raise, RequestEnd and Answer. The other
// tests use those constants on both sides and would mostly still pass if one changed; this one
// would fail.
TEST(Request, KeepsTheBytesThatRunningInstancesOfEarlierBuildsUnderstand) {
    // A start of a new build may meet an instance of an older one: without
    // an activation token the bytes on the socket stay as they were.
    EXPECT_EQ(RequestFor(QByteArray()), QByteArray("RAISE\n"));
    EXPECT_EQ(RequestFor("id_TIME1"), QByteArray("RAISE id_TIME1\n"));
    EXPECT_EQ(QByteArray(Answer), QByteArray("OK\n"));
}

TEST(Request, CarriesTheActivationTokenOnASecondLine) {
    // The token's line follows the end of the first line, so the first line has the same bytes
    // with or without a token.
    EXPECT_EQ(RequestFor(QByteArray(), "token_TIME7"), QByteArray("RAISE\nTOKEN token_TIME7\n"));
    EXPECT_EQ(RequestFor("id_TIME1", "token_TIME7"),
              QByteArray("RAISE id_TIME1\nTOKEN token_TIME7\n"));
    // The longest request is what the instance reads at most (and one byte).
    const QByteArray longest =
        RequestFor(QByteArray(MaxStartupIdLength, 'i'), QByteArray(MaxActivationTokenLength, 't'));
    // Fixed parts of the longest request: "RAISE " is 6 bytes, its line end 1, "TOKEN " 6 and the
    // last line end 1, so the length is 14 plus the two limits. When a limit or a word changes,
    // MaxRequestLength has to follow, or the longest request no longer matches it.
    EXPECT_EQ(MaxRequestLength, longest.size());
    QByteArray startupId, token;
    EXPECT_TRUE(ReadRequest(longest, startupId, token));
    EXPECT_EQ(startupId, QByteArray(MaxStartupIdLength, 'i'));
    EXPECT_EQ(token, QByteArray(MaxActivationTokenLength, 't'));
}

TEST(SocketAddress, TakesPathsUpToTheAddressSizeWithTheEndingZero) {
    // sizeof does not evaluate its operand, so no address is made just to measure the array.
    const qsizetype room = sizeof(sockaddr_un{}.sun_path); // 108 on Linux
    sockaddr_un address;
    // The slash and room - 2 letters make room - 1 bytes: with room 108 the path has 107, and the
    // ending zero fills the last place.
    const std::string longest = "/" + std::string(room - 2, 'a');
    ASSERT_TRUE(SocketAddress(longest, address));
    EXPECT_EQ(address.sun_family, AF_UNIX);
    // Reading sun_path as a C string also shows that the zero stands right after the path.
    EXPECT_EQ(std::string(address.sun_path), longest);
    // One letter more fills all of sun_path and leaves no place for the zero, so the path is
    // refused and not cut short; a cut path would name another socket.
    EXPECT_FALSE(SocketAddress(longest + 'a', address));
    // On Linux an address whose path begins with a zero byte does not name a file, so an empty
    // path must not become an address.
    EXPECT_FALSE(SocketAddress(std::string(), address));
    // The path's bytes as they are, whatever their encoding.
    ASSERT_TRUE(SocketAddress("/home/caf\xe9/TfrmMain", address));
    // The byte e9 alone is not valid UTF-8, so a conversion through text on the way would change
    // it and fail here.
    EXPECT_EQ(std::string(address.sun_path), "/home/caf\xe9/TfrmMain");
}

// ---- The request, read by the instance ------------------------------------

struct TRequestCase {
    const char* Name;
    QByteArray Bytes;
    // Independent of Whole: "RAISE\n" is a whole request and also the beginning of one with a
    // token, so both are true. False means that no further bytes can make it a request.
    bool Start;                                // IsRequestStart: may still grow into a request
    bool Whole;                                // ReadRequest: a whole request
    // Stays empty in the rows that are not whole, even where a valid id was read before the fault.
    QByteArray StartupId;                      // ReadRequest's startup id
    // The default lets rows without a token end after the startup id.
    QByteArray ActivationToken = QByteArray(); // and its activation token
};

class RequestBytes : public ::testing::TestWithParam<TRequestCase> {};

// Gives the same bytes to both readers, since an instance may get a request in pieces:
// IsRequestStart judges a piece, ReadRequest the complete text.
TEST_P(RequestBytes, AreTakenOnlyAsTheExactRequest) {
    const TRequestCase& c = GetParam();
    EXPECT_EQ(IsRequestStart(c.Bytes), c.Start);
    QByteArray startupId = "left from before";
    QByteArray token = "left from before";
    EXPECT_EQ(ReadRequest(c.Bytes, startupId, token), c.Whole);
    // Checked for refused requests too: neither the old text nor a part of the refused request may
    // remain in the results.
    EXPECT_EQ(startupId, c.StartupId);
    EXPECT_EQ(token, c.ActivationToken);
}

// These three stand above RequestCases because objects of one source file are initialised in the
// order of their definitions, and the rows copy them.
const QByteArray Longest(MaxStartupIdLength, 'i');
const QByteArray LongestToken(MaxActivationTokenLength, 't');
// A QByteArray and not a char, because adding two chars in C++ adds their numbers instead of
// joining them.
const QByteArray End(1, RequestEnd);

// Rows mostly come in pairs around a border: the longest id and one byte more, ended and not yet
// ended. left(8) in "token_line_begun" cuts "RAISE\nTOKEN" to "RAISE\nTO", inside the second word.
// "token_on_the_first_line" spells "RAISE id TOKEN a\n", which fails because an id may not hold a
// space.
const TRequestCase RequestCases[] = {
    {"nothing", "", true, false, ""},
    {"first_letter", Raised("").left(1), true, false, ""},
    {"word_alone", Raised(""), true, false, ""},
    {"word_and_separator", Raised(QByteArray(1, IdSeparator)), true, false, ""},
    {"plain_request", Raised(QByteArray(1, RequestEnd)), true, true, ""},
    {"with_startup_id", Raised(IdSeparator + QByteArray("id_TIME1") + RequestEnd), true, true,
     "id_TIME1"},
    {"startup_id_not_yet_ended", Raised(IdSeparator + QByteArray("id_TIME1")), true, false, ""},
    {"longest_startup_id", Raised(IdSeparator + Longest + RequestEnd), true, true, Longest},
    {"longest_startup_id_not_yet_ended", Raised(IdSeparator + Longest), true, false, ""},
    {"startup_id_one_longer", Raised(IdSeparator + Longest + 'i'), false, false, ""},
    {"startup_id_one_longer_ended", Raised(IdSeparator + Longest + 'i' + RequestEnd), false, false,
     ""},
    {"empty_startup_id", Raised(IdSeparator + QByteArray(1, RequestEnd)), false, false, ""},
    {"two_separators", Raised(IdSeparator + QByteArray(1, IdSeparator)), false, false, ""},
    {"lower_case", Raised(QByteArray(1, RequestEnd)).toLower(), false, false, ""},
    {"lower_case_first_letter", Raised("").left(1).toLower(), false, false, ""},
    {"request_twice", Raised(RequestEnd + Raised(QByteArray(1, RequestEnd))), false, false, ""},
    {"one_byte_more", Raised(RequestEnd + QByteArray("x")), false, false, ""},
    {"startup_id_then_more", Raised(IdSeparator + QByteArray("id") + RequestEnd + 'x'), false,
     false, ""},
    {"zero_byte_first", QByteArray(1, '\0') + Raised(QByteArray(1, RequestEnd)), false, false, ""},
    {"startup_id_with_quote", Raised(IdSeparator + QByteArray("id\"")), false, false, ""},
    {"other_word", QByteArray("LOWER\n"), false, false, ""},
    {"carriage_return_line_end", Raised("\r\n"), false, false, ""},
    // The activation token's line.
    {"with_token", WithToken(" tok_TIME5\n"), true, true, "", "tok_TIME5"},
    {"startup_id_and_token", Raised(" id_TIME1\n") + Token + " tok_TIME5\n", true, true, "id_TIME1",
     "tok_TIME5"},
    {"token_line_begun", WithToken("").left(8), true, false, ""},
    {"token_word_alone", WithToken(""), true, false, ""},
    {"token_word_and_separator", WithToken(" "), true, false, ""},
    {"token_not_yet_ended", WithToken(" tok"), true, false, ""},
    {"longest_token", WithToken(IdSeparator + LongestToken + End), true, true, "", LongestToken},
    {"token_one_longer", WithToken(IdSeparator + LongestToken + 't'), false, false, ""},
    {"token_one_longer_ended", WithToken(IdSeparator + LongestToken + 't' + End), false, false, ""},
    {"empty_token", WithToken(" \n"), false, false, ""},
    {"token_with_space", WithToken(" to k\n"), false, false, ""},
    {"token_with_quote", WithToken(" to\"k\n"), false, false, ""},
    {"token_with_backslash", WithToken(" to\\k\n"), false, false, ""},
    {"token_not_ascii", WithToken(" to\xc3\xa9k\n"), false, false, ""},
    {"token_line_twice", WithToken(" a\n") + Token + " b\n", false, false, ""},
    {"token_then_more", WithToken(" a\nx"), false, false, ""},
    {"token_line_alone", QByteArray(Token) + " a\n", false, false, ""},
    {"token_line_before_the_request", QByteArray(Token) + " a\n" + Raised(End), false, false, ""},
    {"lower_case_token_word", Raised(End) + "token a\n", false, false, ""},
    {"token_on_the_first_line", Raised(" id ") + Token + " a\n", false, false, ""},
    {"token_line_ended_by_carriage_return", WithToken(" a\r\n"), false, false, ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, RequestBytes, ::testing::ValuesIn(RequestCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The answer, read by the start ----------------------------------------

struct TAnswerCase {
    const char* Name;
    QByteArray Received;
    // Incomplete asks the start to read on; Wrong is final, since no later byte can repair what
    // has come.
    TAnswer Expected;
};

class AnswerBytes : public ::testing::TestWithParam<TAnswerCase> {};

TEST_P(AnswerBytes, CountOnlyAsTheExactAnswer) {
    EXPECT_EQ(ReadAnswer(GetParam().Received), GetParam().Expected);
}

// With the answer "OK\n", "O" and "OK" are Incomplete, while "N" is Wrong at its first byte.
// "OK\nx" is Wrong as well: unlike a plain request, a whole answer may not be continued.
const TAnswerCase AnswerCases[] = {
    {"nothing_yet", "", TAnswer::Incomplete},
    {"first_byte", QByteArray(Answer).left(1), TAnswer::Incomplete},
    {"all_but_the_line_end", QByteArray(Answer).chopped(1), TAnswer::Incomplete},
    {"whole", Answer, TAnswer::Answered},
    {"whole_and_more", QByteArray(Answer) + 'x', TAnswer::Wrong},
    {"lower_case", QByteArray(Answer).toLower(), TAnswer::Wrong},
    {"other_first_byte", "N", TAnswer::Wrong},
    {"other_line_end", QByteArray(Answer).chopped(1) + '\r', TAnswer::Wrong},
};
INSTANTIATE_TEST_SUITE_P(Rows, AnswerBytes, ::testing::ValuesIn(AnswerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The start's connection ----------------------------------------------

struct TTalkCase {
    const char* Name;
    long Received; // what recv() gave
    // Has a meaning only when Received is negative, as recv() does not set errno on success or at
    // the end of the stream.
    int Error;     // errno
    bool Ended;
};

class TalkEnd : public ::testing::TestWithParam<TTalkCase> {};

TEST_P(TalkEnd, IsTheEndOfStreamOrARealError) {
    EXPECT_EQ(TalkEnded(GetParam().Received, GetParam().Error), GetParam().Ended);
}

// Received decides first: above zero the talk goes on, at zero it has ended, whatever errno says.
// Below zero, EAGAIN, EWOULDBLOCK and EINTR mean try later and other errors end it. Testing errno
// before Received would take the end of the stream with a leftover EAGAIN for "nothing yet", and
// the start would go on waiting for a closed connection.
const TTalkCase TalkCases[] = {
    {"bytes", 2, 0, false},
    {"bytes_errno_left_from_before", 2, ECONNRESET, false},
    {"end_of_stream", 0, 0, true},
    // errno is whatever an earlier call left: a lock that was held, say.
    {"end_of_stream_errno_left_again", 0, EAGAIN, true},
    {"end_of_stream_errno_left_interrupted", 0, EINTR, true},
    {"nothing_yet", -1, EAGAIN, false},
    {"nothing_yet_would_block", -1, EWOULDBLOCK, false},
    {"interrupted", -1, EINTR, false},
    {"reset", -1, ECONNRESET, true},
    {"bad_descriptor", -1, EBADF, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, TalkEnd, ::testing::ValuesIn(TalkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- A failed connect, and asking again -----------------------------------

struct TConnectCase {
    const char* Name;
    int Error;
    TAskState Expected;
};

class ConnectError : public ::testing::TestWithParam<TConnectCase> {};

TEST_P(ConnectError, SaysWhetherAnybodyListens) {
    EXPECT_EQ(ConnectFailure(GetParam().Error), GetParam().Expected);
}

// NoServer is kept for the two errors that show nobody listening: no file, or a file without a
// listener. The other errors leave open whether an instance runs, so they count as Refused, and by
// AskAgain a start then lets AnswerTime pass before it asks again.
const TConnectCase ConnectCases[] = {
    {"no_socket_file", ENOENT, TAskState::NoServer},
    {"socket_of_an_ended_run", ECONNREFUSED, TAskState::NoServer},
    {"queue_full", EAGAIN, TAskState::Refused},
    {"no_permission", EACCES, TAskState::Refused},
    {"not_permitted", EPERM, TAskState::Refused},
    {"interrupted", EINTR, TAskState::Refused},
    {"timed_out", ETIMEDOUT, TAskState::Refused},
    {"folder_on_the_path_missing", ENOTDIR, TAskState::Refused},
    {"out_of_descriptors", EMFILE, TAskState::Refused},
};
INSTANTIATE_TEST_SUITE_P(Rows, ConnectError, ::testing::ValuesIn(ConnectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The connects that the rows stand for, made for real: the errors the
// kernel gives for a missing socket, a socket nobody listens on, and a
// listener whose queue is full, and what a start makes of them.
TEST(ConnectError, RealSocketsGiveTheErrorsOfTheRows) {
    const TFreshFolder dir;
    ASSERT_TRUE(dir.Valid());
    const QString folder = QFile::decodeName(dir.Path().c_str());
    auto addressOf = [](const QString& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        // The address was zeroed above, which supplies the ending zero. The copy takes the path's
        // own length, so the folder's path has to be short enough for sun_path.
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        return address;
    };
    auto connectError = [](const sockaddr_un& address) {
        // Non-blocking, because a blocking connect to a full queue would wait instead of giving
        // EAGAIN.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int result =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Kept before close(), which may set errno itself.
        const int error = result == 0 ? 0 : errno;
        ::close(fd);
        return error;
    };

    const sockaddr_un missing = addressOf(folder + "/missing");
    EXPECT_EQ(connectError(missing), ENOENT);
    EXPECT_EQ(ConnectFailure(ENOENT), TAskState::NoServer);

    const sockaddr_un stale = addressOf(folder + "/stale");
    // bind() makes the file and close() does not remove it, so what remains is the socket file of
    // a run that ended without tidying up.
    const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&stale), sizeof stale), 0);
    ::close(left);
    EXPECT_EQ(connectError(stale), ECONNREFUSED);

    const sockaddr_un busy = addressOf(folder + "/busy");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&busy), sizeof busy), 0);
    // The smallest queue, and nobody accepts from it, so a few connects fill it.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    int error = 0;
    // Stops at the first error. The limit of 1000 ends the loop if the queue never fills; error is
    // then still 0 and the check below fails instead of the test running on.
    for (int i = 0; i < 1000 && error == 0; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&busy), sizeof busy) == 0) {
            queued.push_back(fd);
        } else {
            // errno is read before close() for the same reason as in connectError.
            error = errno;
            ::close(fd);
        }
    }
    EXPECT_EQ(error, EAGAIN);
    for (int fd : queued)
        ::close(fd);
    ::close(listener);
}

struct TAskAgainCase {
    const char* Name;
    TAskState State;
    // Counted from the last request; it matters for Refused, while the other states give the same
    // result in these rows whatever the time.
    long long SinceAsked; // ms
    bool Expected;
};

class AskAgainRule : public ::testing::TestWithParam<TAskAgainCase> {};

TEST_P(AskAgainRule, AsksAgainOnlyWhenTheLastRequestCanNoLongerBeAnswered) {
    EXPECT_EQ(AskAgain(GetParam().State, GetParam().SinceAsked), GetParam().Expected);
}

// A pending request can still be answered, so even 100 answer times do not bring a second one.
// Without a listener there is nothing to wait for, and the start may ask at once. The border after
// a refusal belongs to asking: AnswerTime - 1 is too early, AnswerTime is enough.
const TAskAgainCase AskAgainCases[] = {
    {"request_waiting", TAskState::Pending, 0, false},
    {"request_waiting_long", TAskState::Pending, 100 * AnswerTime, false},
    {"answered", TAskState::Answered, 100 * AnswerTime, false},
    {"nobody_listened", TAskState::NoServer, 0, true},
    {"refused_just_now", TAskState::Refused, 0, false},
    {"refused_just_before_the_answer_time", TAskState::Refused, AnswerTime - 1, false},
    {"refused_an_answer_time_ago", TAskState::Refused, AnswerTime, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, AskAgainRule, ::testing::ValuesIn(AskAgainCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
