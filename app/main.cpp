// Numerka's entry point. One instance per user: a second start asks the
// running one to come forward and ends at once, before any window, settings
// read or display connection. Otherwise the main window is created, then the
// tips window (which shows itself first when ShowTips is on), then the event
// loop runs until the main window closes. At the end the clipboard's text is
// left to a holder (the same executable, run with a private argument) where
// nothing else would keep it.

#include "app/KeepClipboard.h"
#include "engine/DecimalMark.h"
#include "engine/Extended.h"
#include "settings/SettingsFile.h"
#include "shell/SingleInstance.h"
#include "shell/WindowActivation.h"
#include "ui/ErrorBox.h"
#include "ui/Translations.h"
#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// DecimalMark follows the user's locale when Qt reports that it has changed.
class TLocaleWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::LocaleChange)
            UpdateDecimalMark();
        return false;
    }
};

// The running executable, for the settings file beside it, as the kernel's
// bytes.
std::filesystem::path ExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    return path;
}

// Wayland gives a client no way to keep itself on top or to come forward;
// where an X display is there too (XWayland), the program uses it unless the
// user has chosen a Qt platform.
void PreferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

// Qt works in UTF-8 whatever the locale says. Under a locale of another
// character set (the C locale of a bare session, LC_ALL=C in a terminal) Qt
// 6.5 and later switch the character type to UTF-8 themselves and say so on
// the console in four lines, where Qt 6.4 says nothing. The switch changes
// nothing the user meets, so its notice is left out; every other message,
// and the notice that Qt could not switch, goes on as Qt writes it.
QtMessageHandler QtMessages = nullptr;

void WithoutLocaleSwitchNotice(QtMsgType type, const QMessageLogContext& context,
                               const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Detected locale \"")) &&
        message.contains(QLatin1String("and has switched to")))
        return;
    QtMessages(type, context, message);
}

// The end of the session (SIGTERM, SIGHUP) or Ctrl+C in a terminal ends the
// event loop without the main window's close handler, as a logoff does: the
// tips window is still released (it saves ShowTips) and the single-instance
// socket and lock are removed.
int TerminationPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(TerminationPipe[1], &byte, 1);
    errno = savedErrno;
}

void QuitOnTerminationSignals(QApplication& app) {
    if (::pipe2(TerminationPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(TerminationPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        // exit(), not quit(): quit() would close the windows first and so run
        // the main window's close handler.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[]) {
    // A clipboard holder left by a closing Numerka: no instance, no settings, no Qt.
    if (IsHolderCall(argc, argv))
        return RunHolderProcess(argc, argv);

    ResetFloatEnvironment();
    UpdateDecimalMark();

    // Who the program runs as, read here once: every file below is judged
    // for this user.
    const uid_t user = ::geteuid();
    // The user's private runtime folders, looked at once and held: they hold
    // the instance's sockets and locks, and the first holds the lock that
    // settings writers take in turn.
    auto instance = std::make_unique<TSingleInstance>(TRuntimeFolders(RuntimeFolderPlaces(user)));
    // A launcher's startup id (X11) and activation token (Wayland) go to the
    // running instance: with them it may take the focus from the window the
    // user typed in before.
    switch (instance->Claim(qgetenv("DESKTOP_STARTUP_ID"), qgetenv("XDG_ACTIVATION_TOKEN"))) {
    case TSingleInstance::TClaim::AlreadyRunning:
        return 0;
    case TSingleInstance::TClaim::Primary:
    case TSingleInstance::TClaim::Unavailable: // no private folder: run all the same
        break;
    }
    PreferX11();
    QtMessages = qInstallMessageHandler(WithoutLocaleSwitchNotice);
    QApplication app(argc, argv);
    InstallQtTranslations(app); // Qt's own texts (context menus) in the user's language
    QApplication::setApplicationName(QStringLiteral("Numerka"));
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.numerka.numerka"));
    TLocaleWatcher localeWatcher;
    app.installEventFilter(&localeWatcher);

    // Only the process that runs the window writes the settings, taking its
    // turn on the writers' lock in the runtime folder.
    const TSettingsLocation settings(SettingsPathFor(ExecutablePath()), user,
                                     instance->HeldFolder());
    // Each window runs its FormCreate guarded: an error there is shown in the
    // error box and the window is made all the same.
    Guarded(nullptr, [&] { frmMain = new TfrmMain(settings); });
    if (!frmMain)
        return 1;
    Guarded(nullptr, [&] { frmMain->AdoptTips(std::make_unique<TFrmTips>(settings)); });

    // Once the close has begun, a new start must not count on this instance:
    // it gets no answer, waits for this process to end and then runs itself.
    QObject::connect(frmMain, &TfrmMain::CloseBegins, instance.get(),
                     &TSingleInstance::StopAccepting);
    // The result outlives the window: where nothing else would keep the
    // clipboard, a holder process starts as the close begins (the text is
    // final then), while the settings are written and the rest torn down.
    TClipboardHandOver handOver([argv] { return StartClipboardHolder(argv[0]); });
    QObject::connect(frmMain, &TfrmMain::CloseBegins, [&handOver] { handOver.Start(); });
    QObject::connect(instance.get(), &TSingleInstance::ActivationRequested,
                     [](const QByteArray& startupId, const QByteArray& activationToken) {
                         // Raised and activated, but a minimised window stays minimised.
                         if (frmMain)
                             BringForward(frmMain->windowHandle(), startupId, activationToken);
                     });
    instance->Listen();
    QuitOnTerminationSignals(app);

    frmMain->show();
    app.exec();
    instance->StopAccepting(); // (after a termination signal the close has not run)
    handOver.Start();          // (nor has the holder been started; after the close: nothing)

    // Closing the main window has written its keys and released the tips
    // window. After a termination signal it has not: the tips window is
    // released now and saves ShowTips as it goes, as at a logoff; the main
    // window writes nothing.
    frmMain->ReleaseTips(true);
    delete frmMain;
    frmMain = nullptr;
    // Only now may a new start run and read the settings file: the socket and
    // the lock go after the last write, and before the application object.
    instance.reset();
    // The program owns the clipboard until the holder does: no one finds it
    // empty in between.
    handOver.WaitHolding(HandOverLimit);
    return 0;
}
