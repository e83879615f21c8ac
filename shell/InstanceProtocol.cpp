#include "shell/InstanceProtocol.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>

namespace InstanceProtocol {

namespace {

bool IsStartupIdCharacter(char c) {
    return c > ' ' && c < 127 && c != '"' && c != '\'' && c != '\\';
}

// "RAISE ": what a request with a startup id begins with.
QByteArray RaiseWithId() {
    return QByteArray(Raise) + IdSeparator;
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
    return !id.isEmpty() && id.size() <= MaxStartupIdLength &&
           std::all_of(id.begin(), id.end(), IsStartupIdCharacter);
}

QByteArray RequestFor(const QByteArray& startupId) {
    if (!IsStartupId(startupId))
        return QByteArray(Raise) + RequestEnd;
    return RaiseWithId() + startupId + RequestEnd;
}

bool IsRequestStart(const QByteArray& bytes) {
    if (RequestFor(QByteArray()).startsWith(bytes))
        return true;
    const QByteArray head = RaiseWithId();
    if (!bytes.startsWith(head))
        return head.startsWith(bytes);
    QByteArray id = bytes.mid(head.size());
    if (id.endsWith(RequestEnd)) {
        id.chop(1);
        return IsStartupId(id);
    }
    return id.size() <= MaxStartupIdLength &&
           std::all_of(id.begin(), id.end(), IsStartupIdCharacter);
}

bool ReadRequest(const QByteArray& bytes, QByteArray& startupId) {
    startupId.clear();
    if (bytes == RequestFor(QByteArray()))
        return true;
    const QByteArray head = RaiseWithId();
    if (!bytes.startsWith(head) || !bytes.endsWith(RequestEnd))
        return false;
    const QByteArray id = bytes.mid(head.size(), bytes.size() - head.size() - 1);
    if (!IsStartupId(id))
        return false;
    startupId = id;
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
