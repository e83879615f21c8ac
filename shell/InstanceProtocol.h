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
// past the longest request, and passes a startup id or an activation token
// on only when none of its characters could break out of the quoted X11
// startup message a startup id ends up in. A start takes only the exact
// answer; anything else, or a closed connection, counts as no answer.
//
//   start:    "RAISE\n" or "RAISE <startup id>\n", then, under Wayland,
//             "TOKEN <activation token>\n" when the launcher gave one; then
//             end of stream
//   instance: "OK\n" once it has acted on the request, then closes
//
// (The first line alone is what instances of earlier builds take.)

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
// when there is one, then RequestEnd. Then, when there is an activation
// token, a second line: Token, IdSeparator, the token, RequestEnd.
inline constexpr char Raise[] = "RAISE";
inline constexpr char Token[] = "TOKEN";
inline constexpr char IdSeparator = ' ';
inline constexpr char RequestEnd = '\n';
// The instance's answer once it has acted on the request.
inline constexpr char Answer[] = "OK\n";

inline constexpr int MaxStartupIdLength = 256;
inline constexpr int MaxActivationTokenLength = 256;
// "RAISE ", the longest startup id, the line end; "TOKEN ", the longest
// token, the line end.
inline constexpr int MaxRequestLength = int(sizeof Raise - 1) + 1 + MaxStartupIdLength + 1 +
                                        int(sizeof Token - 1) + 1 + MaxActivationTokenLength + 1;

// How long a start waits for the answer before it asks again or looks at
// the instance lock.
inline constexpr int AnswerTime = 300; // ms

// A startup id that may travel with the request: 1 to MaxStartupIdLength
// characters from '!' to '~', none of them a quote or a backslash.
//   IsStartupId("launcher-7-host_TIME99") == true
//   IsStartupId("id _TIME99") == false    (a space)
//   IsStartupId("id\"_TIME99") == false   (a quote)
bool IsStartupId(const QByteArray& id);
// A Wayland activation token (XDG_ACTIVATION_TOKEN) that may travel with the
// request: by the same rule, at most MaxActivationTokenLength characters.
// (Compositors make them of letters, digits and a few signs:
// "8c9a…-4b1e_TIME5" under mutter.)
bool IsActivationToken(const QByteArray& token);

// What a start sends: the request with the startup id when it is one, and
// the activation token when it is one; either is left out when it is not.
//   RequestFor("id_TIME1") == "RAISE id_TIME1\n"
//   RequestFor("id _TIME1") == "RAISE\n"
//   RequestFor("", "token-1") == "RAISE\nTOKEN token-1\n"
QByteArray RequestFor(const QByteArray& startupId,
                      const QByteArray& activationToken = QByteArray());

// The instance's side. True while bytes may still grow into a whole request:
//   IsRequestStart("RAI") == true, IsRequestStart("RAISE id") == true,
//   IsRequestStart("RAISE\n") == true, IsRequestStart("RAISE\nTO") == true,
//   IsRequestStart("RAISE\nx") == false
bool IsRequestStart(const QByteArray& bytes);
// A whole request, as the client has closed it: true, its startup id and its
// activation token (each empty when the request has none), or false when
// bytes are no request (both then empty).
bool ReadRequest(const QByteArray& bytes, QByteArray& startupId, QByteArray& activationToken);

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
