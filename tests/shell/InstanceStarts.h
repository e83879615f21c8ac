#pragma once
// Helpers of the single-instance tests: other starts as processes of their
// own, entries another user leaves, and a look at a folder's contents.

#include "shell/SingleInstance.h"
#include "tests/shell/OtherUser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace InstanceStarts {

using TClaim = TSingleInstance::TClaim;

inline QString ClaimName(int claim) {
    switch (claim) {
    case int(TClaim::Primary):
        return QStringLiteral("Primary");
    case int(TClaim::AlreadyRunning):
        return QStringLiteral("AlreadyRunning");
    case int(TClaim::Unavailable):
        return QStringLiteral("Unavailable");
    }
    return QStringLiteral("ended without a claim (%1)").arg(claim);
}
inline QString ClaimName(TClaim claim) {
    return ClaimName(int(claim));
}

// A start in a process of its own, so that this process's event loop can
// serve the running instance meanwhile (or, on purpose, not serve it), and a
// start that waits for ever can be ended. It claims, and ends as a start
// ends: an instance it became is closed at once (socket and lock removed).
class TOtherStart {
public:
    explicit TOtherStart(const QString& folder, const QByteArray& startupId = QByteArray(),
                         const QByteArray& activationToken = QByteArray()) {
        FStarted.start();
        FPid = ::fork();
        if (FPid == 0) {
            // A start is a process of its own: it holds nothing of this one
            // (not the lock this process may hold, which a forked child
            // would keep held).
            ::close_range(3, ~0U, 0);
            int claim;
            {
                TSingleInstance start(folder);
                claim = int(start.Claim(startupId, activationToken));
            }
            ::_exit(claim);
        }
    }
    ~TOtherStart() {
        if (!Done()) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    TOtherStart(const TOtherStart&) = delete;
    TOtherStart& operator=(const TOtherStart&) = delete;

    // True once the start has its claim's result and has ended.
    bool Done() {
        if (FPid <= 0 || FResult >= 0)
            return true;
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) != FPid)
            return false;
        FResult = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
        FElapsed = FStarted.elapsed();
        return true;
    }
    // The claim's name (ClaimName), or "still waiting".
    QString Result() { return Done() ? ClaimName(FResult) : QStringLiteral("still waiting"); }
    qint64 Elapsed() const { return FElapsed; } // ms from the start to its end

    // Serves this process's events until the start has ended, at most ms.
    QString Wait(int ms = 20000) {
        QElapsedTimer waited;
        waited.start();
        while (!Done() && waited.elapsed() < ms)
            QTest::qWait(5);
        return Result();
    }

private:
    QElapsedTimer FStarted;
    pid_t FPid = -1;
    int FResult = -1;
    qint64 FElapsed = 0;
};

// The claim of a start in another process, with this process's events served
// until it is done; "still waiting" when it has not ended within 20 s.
inline QString OtherStart(const QString& folder, const QByteArray& startupId = QByteArray(),
                          const QByteArray& activationToken = QByteArray()) {
    TOtherStart start(folder, startupId, activationToken);
    return start.Wait();
}

inline QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot);
}

inline struct stat Info(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

inline mode_t Mode(const QString& path) {
    return Info(path).st_mode;
}

} // namespace InstanceStarts
