#pragma once
// TfrmMain: the calculator's one main window. A single row: the input field,
// "=", the result field, "C", the push-pin and the tips button. Hosts the
// calculation command, the history steps and the key map, and keeps its
// position and the stay-on-top choice in the settings file.
//
// Reading this code:
// - Names: classes start with T (TfrmMain, TCalc, THistory), their fields
//   with F (FHistory, FPos), error classes with E (EOverflow); a u starts the
//   files of the windows, the fields and the evaluator (uFrmCalc, uCalc).
// - Window event handlers are named after what they answer: Form* for the
//   window's own events (FormCreate at construction, FormActivate, FormClose,
//   FormKeyDown, FormKeyPress), <control>Click for a button (btnAnswerClick).
//   Each runs inside Guarded (ui/ErrorBox.h): a fault ends that handler and
//   shows the error box; the program goes on.
// - Controls keep their designer names: CompCalcMemo is the input field,
//   compCalcEdit the result field, btnAnswer "=", btnClearAll "C",
//   spbAlwaysOnTop the push-pin, BitBtn1 the tips button ("i"). In the tips
//   window RichEdit1 is the read-only key list (a QPlainTextEdit).
// - A key runs in three steps: the window's preview (eventFilter on every
//   control, PreviewKey), then its key-down logic (FormKeyDown: Esc, Alt+arrows,
//   Ctrl+Enter, Ctrl+C, Ctrl+V), then its character logic (FormKeyPress: Enter
//   as a carriage return); only then does the focused control get the key,
//   where the input field filters typed characters (controls/CalcKeyFilter.h).
// - Where the rest lives: the evaluator in engine/uCalc.h, number text and
//   the shown line (DisplayText) in engine/NumberText.h, the history in
//   engine/History.h, the settings file in settings/, single instance in
//   shell/, the program's start in app/main.cpp.

#include "engine/History.h"

#include <QWidget>

#include <filesystem>

class QColor;
class QPushButton;
class QToolButton;
class TAnnouncer;
class TcompCalcEdit;
class TcompCalcMemo;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: position and stay-on-top from the
    // settings file, "0" selected in the input field, the result field empty.
    // The window is not shown here; start-up shows it after the tips window.
    explicit TfrmMain(std::filesystem::path settingsPath, QWidget* parent = nullptr);
    ~TfrmMain() override;

    TcompCalcMemo* CompCalcMemo = nullptr;
    QPushButton* btnAnswer = nullptr;
    TcompCalcEdit* compCalcEdit = nullptr;
    QPushButton* btnClearAll = nullptr;
    QToolButton* spbAlwaysOnTop = nullptr;
    QPushButton* BitBtn1 = nullptr;

    const THistory& CalcHistory() const { return FHistory; }
    // How often an activation handed the focus to the tips window (at most 1).
    int TipsFocusCount() const { return FTipsFocusCount; }

    // The commands. Each may raise (EConvertError, EOverflow, a refused
    // settings write); the window runs them guarded from its event handlers.

    // The calculation command: the input text's value (or its error, in red)
    // in the result field; outside history browsing the input is recorded and
    // the result text put on the emptied clipboard. The focus stays put.
    void Count();
    void btnAnswerClick();      // "=": Count without ending history browsing
    void btnAnswerPlusClick();  // the result text into the input field
    void EnterCommand();        // ends browsing, Count, focus to the input
    void CtrlEnterCommand();    // ends browsing, Count, result into the input
    void btnClearAllClick();    // "C" and Esc; the history is kept
    void spbAlwaysOnTopClick(); // applies the push-pin's state
    void BitBtn1Click();        // shows or hides the tips window
    void HistoryStepBack();     // Alt+Left
    void HistoryStepForward();  // Alt+Right

signals:
    // The window has begun to close (before anything is saved); it and the
    // program end after it.
    void CloseBegins();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void FormClose();
    // The key preview of one key event sent to the window's control focused.
    // True when the event is taken (the control does not receive it).
    bool PreviewKey(QWidget* focused, const QKeyEvent* event);
    void FormKeyDown(QWidget* focused, int key, Qt::KeyboardModifiers modifiers);
    void FormKeyPress(QChar key);
    void CopyCommand(QWidget* focused);
    void PasteCommand(QWidget* focused);
    void ShowHistoryEntry(const std::string& text);
    // The one way a calculation's answer reaches the result field: a result
    // in black or "Error: " and the message in red. A screen reader speaks it.
    void ShowAnswer(const QString& text, const QColor& color);
    void ReleaseTips(bool saveShowTips);

    // Speaks each answer to a screen reader; draws nothing.
    TAnnouncer* FAnnouncer = nullptr;
    std::filesystem::path FSettingsPath;
    THistory FHistory;
    int FTipsFocusCount = 0;
    bool FClosed = false;
};

// The one main window; set by start-up.
extern TfrmMain* frmMain;
