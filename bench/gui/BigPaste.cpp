// How the main window copes with big pasted texts. For each text: Ctrl+V with
// the text on the clipboard, Enter, then "+" typed and Backspace, each key
// sent to the focused control as a keyboard would and followed by a
// synchronous repaint of the window, so that every figure holds the key's
// handling, the layout and the painting. Prints one line per step:
//   case  step  milliseconds  (the result field's text, shortened)
// Usage: numerka_bigpaste [repetitions] [case ...]
// Cases: sum100k, sum1m, nested100k, nested1m, digits8k, digits100k, digits1m
// (all but the first two digit runs by default; a run of digits is a number
// too long to read, so its calculation ends in the error box, which is shown
// without being modal and timed as "errorbox").
// Offscreen unless QT_QPA_PLATFORM says otherwise; under X (xcb) with
// BIGPASTE_XCLIP set, xclip owns the clipboard instead of the program itself,
// so that the paste fetches the text through the X server.

#include "controls/uCompCalcEdit.h"
#include "controls/uCompCalcMemo.h"
#include "ui/ErrorBox.h"
#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

// "1+1+...+1" of about size bytes.
QString Sum(int size) {
    const int ones = (size + 1) / 2;
    QString text;
    text.reserve(2 * ones);
    for (int i = 0; i < ones; ++i) {
        if (i > 0) {
            text += QLatin1Char('+');
        }
        text += QLatin1Char('1');
    }
    return text;
}

// "((...(1)...))" with depth groups.
QString Nested(int depth) {
    return QString(depth, QLatin1Char('(')) + QLatin1Char('1') + QString(depth, QLatin1Char(')'));
}

// One run of digits: a single word that no line break can split.
QString Digits(int size) {
    return QString(size, QLatin1Char('7'));
}

// Runs step, then processes the events it posted and repaints the window at
// once; returns the milliseconds all of it took.
double Timed(QWidget* window, const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    QApplication::processEvents();
    window->repaint();
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, char ch = 0) {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) {
        std::fprintf(stderr, "no control has the focus\n");
        return;
    }
    if (ch) {
        QTest::keyClick(focused, ch, modifiers);
    } else {
        QTest::keyClick(focused, key, modifiers);
    }
}

QString Shortened(const QString& text) {
    return text.size() <= 40 ? text : text.left(37) + QStringLiteral("...");
}

void Run(const QString& name, const QString& text, const std::filesystem::path& settings) {
    // An error box is shown as the program shows it, but not modal: its time
    // to appear and paint is reported, and it is closed again.
    ErrorBoxHook = [&name](QWidget* parent, const QString& text) {
        QElapsedTimer timer;
        timer.start();
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Numerka"), text,
                                    QMessageBox::Ok, parent);
        box->show();
        QApplication::processEvents();
        box->repaint();
        QApplication::processEvents();
        std::printf("%-11s %-10s %10.1f  %s\n", qPrintable(name), "errorbox",
                    static_cast<double>(timer.nsecsElapsed()) / 1e6,
                    qPrintable(QStringLiteral("%1 characters, box %2 x %3")
                                   .arg(text.size())
                                   .arg(box->width())
                                   .arg(box->height())));
        delete box;
        // The modal box, once closed, gives the window its focus back.
        frmMain->activateWindow();
        if (!QTest::qWaitForWindowActive(frmMain)) {
            std::fprintf(stderr, "the window did not become active again\n");
        }
    };
    frmMain = new TfrmMain(TSettingsLocation(settings, ::geteuid()));
    frmMain->show();
    frmMain->activateWindow();
    if (!QTest::qWaitForWindowActive(frmMain)) {
        std::fprintf(stderr, "the window did not become active\n");
    }
    frmMain->CompCalcMemo->setFocus();
    if (qEnvironmentVariableIsSet("BIGPASTE_XCLIP")) {
        // Another program owns the clipboard, as when the text is copied
        // elsewhere: the paste fetches it through the X server.
        QTemporaryFile file;
        if (!file.open() || file.write(text.toUtf8()) < 0 || !file.flush() ||
            QProcess::execute(QStringLiteral("xclip"),
                              {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                               QStringLiteral("-i"), file.fileName()}) != 0) {
            std::fprintf(stderr, "xclip failed\n");
        }
        // The window put the last result on the clipboard: wait until it
        // learns that xclip owns it now.
        QElapsedTimer wait;
        wait.start();
        while (QGuiApplication::clipboard()->ownsClipboard() && wait.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    } else {
        QGuiApplication::clipboard()->setText(text);
    }
    QApplication::processEvents();

    auto report = [&name](const char* step, double ms, const QString& shown = QString()) {
        std::printf("%-11s %-10s %10.1f  %s\n", qPrintable(name), step, ms, qPrintable(shown));
        std::fflush(stdout);
    };
    const std::function<QString()> nothing;
    const std::function<QString()> inputSize = [] {
        return QStringLiteral("input %1 characters").arg(frmMain->CompCalcMemo->Text().size());
    };
    const std::function<QString()> result = [] { return Shortened(frmMain->compCalcEdit->Text()); };
    const std::function<QString()> residentMemory = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:")) {
                    return QString::fromLatin1(line.simplified());
                }
            }
        }
        return QString();
    };
    const auto filter = [] {
        // The keystroke filter's share of a key: the field's whole text as
        // the filter sees it, and the decision; ten times.
        for (int i = 0; i < 10; ++i) {
            if (!frmMain->CompCalcMemo->WouldAccept(QLatin1Char('+'))) {
                std::fprintf(stderr, "'+' refused\n");
            }
        }
    };
    // A short calculation, for Alt+Left to step back to the long text from.
    const auto shortCalculation = [] {
        Key(Qt::Key_2, Qt::NoModifier, '2');
        Key(Qt::Key_Return);
    };
    struct Step {
        const char* name;
        std::function<void()> action;
        const std::function<QString()>& shown;
    };
    const Step steps[] = {
        {"paste", [] { Key(Qt::Key_V, Qt::ControlModifier); }, inputSize},
        {"filter x10", filter, nothing},
        {"enter", [] { Key(Qt::Key_Return); }, result},
        {"plus", [] { Key(Qt::Key_Plus, Qt::NoModifier, '+'); }, inputSize},
        {"backspace", [] { Key(Qt::Key_Backspace); }, inputSize},
        {"left", [] { Key(Qt::Key_Left); }, nothing},
        {"digit", [] { Key(Qt::Key_1, Qt::NoModifier, '1'); }, inputSize},
        {"rss", [] {}, residentMemory},
        {"enter2", [] { Key(Qt::Key_Return); }, result},
        {"esc", [] { Key(Qt::Key_Escape); }, inputSize},
        {"paint", [] {}, nothing},
        {"2, enter", shortCalculation, result},
        {"alt+left", [] { Key(Qt::Key_Left, Qt::AltModifier); }, inputSize},
        {"alt+right", [] { Key(Qt::Key_Right, Qt::AltModifier); }, inputSize},
    };
    // Each step: its time, then what the window shows after it.
    for (const Step& step : steps) {
        const double ms = Timed(frmMain, step.action);
        report(step.name, ms, step.shown ? step.shown() : QString());
    }
    delete frmMain;
    frmMain = nullptr;
    ErrorBoxHook = nullptr;
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QTemporaryDir folder;
    const std::filesystem::path settings =
        std::filesystem::path(folder.path().toStdString()) / "numerka.ini";
    {
        QFile file(QString::fromStdString(settings.string()));
        if (!file.open(QIODevice::WriteOnly) || file.write("[WindowSetting]\nShowTips=0\n") < 0) {
            std::fprintf(stderr, "cannot write %s\n", settings.c_str());
            return 1;
        }
    }

    const std::map<QString, std::function<QString()>> cases = {
        {QStringLiteral("sum100k"), [] { return Sum(100 * 1024); }},
        {QStringLiteral("sum1m"), [] { return Sum(1024 * 1024); }},
        {QStringLiteral("nested100k"), [] { return Nested(100000); }},
        {QStringLiteral("nested1m"), [] { return Nested(512 * 1024); }},
        {QStringLiteral("digits8k"), [] { return Digits(8 * 1024); }},
        {QStringLiteral("digits100k"), [] { return Digits(100 * 1024); }},
        {QStringLiteral("digits1m"), [] { return Digits(1024 * 1024); }},
    };
    QStringList args = QApplication::arguments().mid(1);
    int repetitions = 1;
    if (!args.isEmpty() && args.first().toInt() > 0) {
        repetitions = args.takeFirst().toInt();
    }
    if (args.isEmpty()) {
        args = {"sum100k", "nested100k", "sum1m", "nested1m", "digits1m"};
    }
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    for (int r = 0; r < repetitions; ++r) {
        for (const QString& name : args) {
            const auto found = cases.find(name);
            if (found == cases.end()) {
                std::fprintf(stderr, "unknown case %s\n", qPrintable(name));
                return 2;
            }
            Run(name, found->second(), settings);
        }
    }
    return 0;
}
