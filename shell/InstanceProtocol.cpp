#include "shell/InstanceProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace InstanceProtocol {

namespace {

bool IsIdCharacter(char c) {
    return c > ' ' && c < 127 && c != '"' && c != '\'' && c != '\\';
}

// Up to maxLength characters of a startup id or a token: what may still
// grow into one, or be one when not empty.
bool MayBeId(const QByteArray& part, int maxLength) {
    return part.size() <= maxLength && std::all_of(part.begin(), part.end(), IsIdCharacter);
}

// "RAISE ": what a request with a startup id begins with; "TOKEN ": the
// token's line.
QByteArray RaiseWithId() {
    return QByteArray(Raise) + IdSeparator;
}
QByteArray TokenHead() {
    return QByteArray(Token) + IdSeparator;
}

// The first line, whole ("RAISE\n" or "RAISE <startup id>\n"): true and its
// startup id.
bool ReadRaiseLine(const QByteArray& line, QByteArray& startupId) {
    if (line == RequestFor(QByteArray()))
        return true;
    const QByteArray head = RaiseWithId();
    if (!line.startsWith(head) || !line.endsWith(RequestEnd))
        return false;
    const QByteArray id = line.mid(head.size(), line.size() - head.size() - 1);
    if (!IsStartupId(id))
        return false;
    startupId = id;
    return true;
}

// The first line before its line end: may it still grow into a whole one?
bool IsRaiseLineStart(const QByteArray& part) {
    if (QByteArray(Raise).startsWith(part))
        return true;
    const QByteArray head = RaiseWithId();
    if (!part.startsWith(head))
        return head.startsWith(part);
    return MayBeId(part.mid(head.size()), MaxStartupIdLength);
}

// What follows the first line's end: nothing yet, or (a start of) the
// token's line; with whole true, nothing or the whole line and its token.
bool ReadTokenLine(const QByteArray& rest, bool whole, QByteArray& token) {
    if (rest.isEmpty())
        return true;
    const QByteArray head = TokenHead();
    if (!rest.startsWith(head))
        return !whole && head.startsWith(rest);
    QByteArray value = rest.mid(head.size());
    if (!value.endsWith(RequestEnd))
        return !whole && MayBeId(value, MaxActivationTokenLength);
    value.chop(1);
    if (!IsActivationToken(value))
        return false;
    token = value;
    return true;
}

} // namespace

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool IsStartupId(const QByteArray& id) {
    return !id.isEmpty() && MayBeId(id, MaxStartupIdLength);
}

bool IsActivationToken(const QByteArray& token) {
    return !token.isEmpty() && MayBeId(token, MaxActivationTokenLength);
}

QByteArray RequestFor(const QByteArray& startupId, const QByteArray& activationToken) {
    QByteArray request = IsStartupId(startupId) ? RaiseWithId() + startupId : QByteArray(Raise);
    request += RequestEnd;
    if (IsActivationToken(activationToken))
        request += TokenHead() + activationToken + RequestEnd;
    return request;
}

bool IsRequestStart(const QByteArray& bytes) {
    const qsizetype lineEnd = bytes.indexOf(RequestEnd);
    if (lineEnd < 0)
        return IsRaiseLineStart(bytes);
    QByteArray startupId, token;
    return ReadRaiseLine(bytes.left(lineEnd + 1), startupId) &&
           ReadTokenLine(bytes.mid(lineEnd + 1), false, token);
}

bool ReadRequest(const QByteArray& bytes, QByteArray& startupId, QByteArray& activationToken) {
    startupId.clear();
    activationToken.clear();
    const qsizetype lineEnd = bytes.indexOf(RequestEnd);
    QByteArray id, token;
    if (lineEnd < 0 || !ReadRaiseLine(bytes.left(lineEnd + 1), id) ||
        !ReadTokenLine(bytes.mid(lineEnd + 1), true, token))
        return false;
    startupId = id;
    activationToken = token;
    return true;
}

TAnswer ReadAnswer(const QByteArray& received) {
    const QByteArray answer(Answer);
    if (received == answer)
        return TAnswer::Answered;
    return answer.startsWith(received) ? TAnswer::Incomplete : TAnswer::Wrong;
}

bool TalkEnded(long received, int error) {
    if (received == 0)
        return true;
    return received < 0 && error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
}

TAskState ConnectFailure(int error) {
    return error == ENOENT || error == ECONNREFUSED ? TAskState::NoServer : TAskState::Refused;
}

bool AskAgain(TAskState state, long long sinceAsked) {
    switch (state) {
    case TAskState::Pending:
    case TAskState::Answered:
        return false;
    case TAskState::NoServer:
        return true;
    case TAskState::Refused:
        return sinceAsked >= AnswerTime;
    }
    return false;
}

} // namespace InstanceProtocol
