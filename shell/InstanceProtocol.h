#pragma once
// What a start and the running instance say to each other over the local
// socket, and how each side reads what it gets. One definition for both
// sides.
//
// Who may talk: only processes of the same user reach the socket (it lives
// in the user's private folder, and each side checks the other's
// credentials), but that is still any program of the user: a stuck one, a
// buggy one, a script that floods. So the instance takes only the exact
// request, whole and closed by the end of stream, reads at most one byte
// past the longest request, and passes a startup id on only when none of
// its characters could break out of the quoted X11 startup message it ends
// up in. A start takes only the exact answer; anything else, or a closed
// connection, counts as no answer.
//
//   start:    "RAISE\n" or "RAISE <startup id>\n", then end of stream
//   instance: "OK\n" once it has acted on the request, then closes

#include <QByteArray>

#include <string>
#include <sys/un.h>

namespace InstanceProtocol {

// The socket's file name, after the main window's mark; the instance lock is
// beside it, named LockName.
inline constexpr char SocketName[] = "TfrmMain";
inline constexpr char LockName[] = "TfrmMain.lock";

// The socket address of the socket at path; false when path does not fit
// into one (with its ending zero: at most 107 bytes on Linux).
bool SocketAddress(const std::string& path, sockaddr_un& address);

// The request to come forward: Raise, then IdSeparator and the startup id
// when there is one, then RequestEnd.
inline constexpr char Raise[] = "RAISE";
inline constexpr char IdSeparator = ' ';
inline constexpr char RequestEnd = '\n';
// The instance's answer once it has acted on the request.
inline constexpr char Answer[] = "OK\n";

inline constexpr int MaxStartupIdLength = 256;
// "RAISE ", the longest startup id and the line end.
inline constexpr int MaxRequestLength = int(sizeof Raise - 1) + 1 + MaxStartupIdLength + 1;

// How long a start waits for the answer before it asks again or looks at
// the instance lock.
inline constexpr int AnswerTime = 300; // ms

// A startup id that may travel with the request: 1 to MaxStartupIdLength
// characters from '!' to '~', none of them a quote or a backslash.
//   IsStartupId("launcher-7-host_TIME99") == true
//   IsStartupId("id _TIME99") == false    (a space)
//   IsStartupId("id\"_TIME99") == false   (a quote)
bool IsStartupId(const QByteArray& id);

// What a start sends: the request with the startup id when it is one, else
// the plain request.
//   RequestFor("id_TIME1") == "RAISE id_TIME1\n"
//   RequestFor("id _TIME1") == "RAISE\n"
QByteArray RequestFor(const QByteArray& startupId);

// The instance's side. True while bytes may still grow into a whole request:
//   IsRequestStart("RAI") == true, IsRequestStart("RAISE id") == true,
//   IsRequestStart("RAISE\n") == true, IsRequestStart("RAISE\nx") == false
bool IsRequestStart(const QByteArray& bytes);
// A whole request, as the client has closed it: true and its startup id
// (empty for the plain request), or false when bytes are no request.
bool ReadRequest(const QByteArray& bytes, QByteArray& startupId);

// The start's side: what the bytes received so far make of the answer.
enum class TAnswer {
    Incomplete, // a beginning of the answer: wait for more
    Answered,   // the whole answer: the instance has come forward
    Wrong,      // anything else: no answer
};
TAnswer ReadAnswer(const QByteArray& received);

// What a recv() on the start's connection gave: true when the talk has
// ended, by the end of stream (received 0) or by an error other than
// "nothing yet" (EAGAIN) or "interrupted" (EINTR). error (errno) counts only
// when received is negative: after an end of stream it is left from before.
bool TalkEnded(long received, int error);

// Where a start's request stands.
enum class TAskState {
    Pending,  // sent; the answer may still come
    Answered, // the instance has come forward
    NoServer, // nobody listens: no socket, or one left by a run that ended
    Refused,  // someone listens but did not take the request, or dropped it unanswered
};
// What a failed connect's errno says: ENOENT and ECONNREFUSED mean that
// nobody listens; anything else (EAGAIN: the queue of a hanging or flooded
// instance is full; EACCES; ...) that the request did not get through.
TAskState ConnectFailure(int error);
// Whether a start asks again now, sinceAsked ms after it last asked: never
// while its request waits or once answered; at once when nobody listened
// (an instance that is starting listens any moment); after AnswerTime when
// the request was refused or dropped (not to flood an instance in trouble).
bool AskAgain(TAskState state, long long sinceAsked);

} // namespace InstanceProtocol
