#pragma once
// Shared by the tests that run both windows: opening them as start-up does,
// releasing them, the clipboard and the history as the user sees them.

#include "tests/ui/UiTestSupport.h"

#include "engine/NumberText.h"
#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

// The colours of the result field's text: an error, a result.
inline const QColor PureRed(255, 0, 0);
inline const QColor Black(0, 0, 0);

inline QString Clipboard() {
    return QGuiApplication::clipboard()->text();
}
inline void SetClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

// What each test that types into the main window starts from: "," as the
// decimal mark and "before" on the clipboard.
inline void PrepareTyping() {
    DecimalMark = ',';
    SetClipboard(QStringLiteral("before"));
}

// Keys go to whichever control has the focus, as a keyboard sends them.
inline QWidget* Focused() {
    QWidget* focused = QApplication::focusWidget();
    if (!focused) {
        QTest::qFail("no control has the keyboard focus", __FILE__, __LINE__);
    }
    return focused;
}
inline void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWidget* focused = Focused()) {
        QTest::keyClick(focused, key, modifiers);
    }
}
// Types text, or one character, into the focused control.
inline void Type(const QString& text) {
    if (QWidget* focused = Focused()) {
        QTest::keyClicks(focused, text);
    }
}
inline void Type(char ch) {
    if (QWidget* focused = Focused()) {
        QTest::keyClick(focused, ch);
    }
}
// Clears with Esc, types text and presses Enter.
inline void Calculate(const QString& text) {
    Key(Qt::Key_Escape);
    Type(text);
    Key(Qt::Key_Return);
}

// The main window's history, oldest first.
inline QStringList MainHistory() {
    QStringList list;
    for (const std::string& text : frmMain->CalcHistory().History()) {
        list << QString::fromStdString(text);
    }
    return list;
}

// Creates both windows as start-up does and shows the main window.
inline void OpenWindows(const std::filesystem::path& path) {
    frmMain = new TfrmMain(TestLocation(path));
    frmMain->AdoptTips(std::make_unique<TFrmTips>(TestLocation(path)));
    frmMain->show();
}

// Writes the settings (the tips window switched off unless they say
// otherwise), opens both windows and waits until the main window is the
// active window; true when it is.
inline bool StartWindows(const TestSettings& settings,
                         const QByteArray& content = "[WindowSetting]\nShowTips=0\n") {
    if (!settings.Write(content)) {
        return false;
    }
    OpenWindows(settings.Path());
    frmMain->activateWindow();
    return QTest::qWaitForWindowActive(frmMain);
}

// Deletes the main window, which releases the tips window first: it may write
// ShowTips and show a box while the test still captures them.
inline void ReleaseWindows() {
    delete frmMain;
    frmMain = nullptr;
}

// Base of the tests that type into the main window. Qt Test calls these
// slots for the derived test class as its own, and a class that declares
// one of them itself gets that one instead (it may call the one here): the
// program goes on when its last window closes; each test starts from
// PrepareTyping and a settings folder of its own and ends with both windows
// released.
class MainWindowTest : public WindowTest {
    Q_OBJECT

protected slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() {
        PrepareTyping();
        QVERIFY(PrepareTest());
    }

    void cleanup() {
        ReleaseWindows();
        FinishTest();
    }
};
