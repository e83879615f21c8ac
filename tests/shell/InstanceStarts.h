#pragma once
// Helpers of the single-instance tests: other starts as processes of their
// own, entries another user leaves, and a look at a folder's contents.

#include "posix/LockFile.h"
#include "shell/InstanceProtocol.h"
#include "shell/SingleInstance.h"
#include "tests/support/OtherUsers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

// The runtime folder of a test, as the kernel's bytes.
inline std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A start in a process of its own, so that this process's event loop can
// serve the running instance meanwhile (or, on purpose, not serve it), and a
// start that waits for ever can be ended. It claims, and ends as a start
// ends: an instance it became is closed at once (socket and lock removed).
// A start is a process of its own: it holds nothing of this one (not the
// lock this process may hold, which a forked child would keep held).
class TOtherStart {
public:
    explicit TOtherStart(const std::string& folder, const QByteArray& startupId = QByteArray(),
                         const QByteArray& activationToken = QByteArray())
        : FStart(
              [&] {
                  TSingleInstance start(folder, ::geteuid());
                  return int(start.Claim(startupId, activationToken));
              },
              TChildOptions::Detached()) {
        FStarted.start();
    }
    explicit TOtherStart(const QString& folder, const QByteArray& startupId = QByteArray(),
                         const QByteArray& activationToken = QByteArray())
        : TOtherStart(Native(folder), startupId, activationToken) {}
    // A start as the program makes it: its folders looked at once from the
    // places, in the child.
    explicit TOtherStart(const TRuntimeFolderPlaces& places)
        : FStart(
              [&] {
                  TSingleInstance start{TRuntimeFolders(places)};
                  return int(start.Claim());
              },
              TChildOptions::Detached()) {
        FStarted.start();
    }

    // True once the start has its claim's result and has ended.
    bool Done() {
        if (FElapsed < 0 && FStart.Done())
            FElapsed = FStarted.elapsed();
        return FStart.Done();
    }
    // The claim's name (ClaimName), or "still waiting".
    QString Result() {
        if (!Done())
            return QStringLiteral("still waiting");
        const int code = FStart.Wait();
        return ClaimName(code == TChild::kNoExit ? 1000 : code);
    }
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
    TChild FStart;
    qint64 FElapsed = -1;
};

// The claim of a start in another process, with this process's events served
// until it is done; "still waiting" when it has not ended within 20 s.
inline QString OtherStart(const std::string& folder, const QByteArray& startupId = QByteArray(),
                          const QByteArray& activationToken = QByteArray()) {
    TOtherStart start(folder, startupId, activationToken);
    return start.Wait();
}
inline QString OtherStart(const QString& folder, const QByteArray& startupId = QByteArray(),
                          const QByteArray& activationToken = QByteArray()) {
    return OtherStart(Native(folder), startupId, activationToken);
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

inline struct stat Info(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// The instance lock held in a folder as another start of the program holds it.
class TInstanceLockHolder {
public:
    explicit TInstanceLockHolder(const std::string& folder)
        : FLock(THeldFolder(TDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)),
                            ::geteuid()),
                InstanceProtocol::LockName) {}
    TLockFile::TResult TryLock() { return FLock.TryLock(); }

private:
    TLockFile FLock;
};

} // namespace InstanceStarts
