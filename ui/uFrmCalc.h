#pragma once
// TfrmMain: the calculator's one main window. A single row: the input field,
// "=", the result field, "C", the push-pin and the tips button. Runs the
// calculation command, the history steps and the clipboard keys through its
// session (TCalcSession) and shows what they give, holds the key map, keeps
// its position and the stay-on-top choice in the settings file, and owns the
// tips window.
//
// Reading this code:
// - Names: classes start with T (TfrmMain, TCalc, THistory), their fields
//   with F (FSession, FPos), error classes with E (EOverflow); a u starts the
//   files of the windows, the fields and the evaluator (uFrmCalc, uCalc).
// - Window event handlers are named after what they answer: Form* for the
//   window's own events (FormCreate at construction, FormActivate, FormClose,
//   FormKeyDown, FormKeyPress), <control>Click for a button (btnAnswerClick).
//   Each runs inside Guarded (ui/ErrorBox.h): a fault ends that handler and
//   shows the error box; the program goes on.
// - Controls keep their designer names (listed with the fields below).
// - Where the window's jobs live: what the commands do (calculating, the
//   history steps, carrying a result on, clearing, the clipboard keys) is
//   decided by TCalcSession (session/CalcSession.h), which also holds the
//   history; the window hands it its controls' texts and applies the
//   TSessionView it gets back (Apply). The layout (BuildLayout), the settings
//   and the tips window's lifetime are in uFrmCalc.cpp; the key map in
//   uFrmCalcKeys.cpp; switching the stay-on-top style in StayOnTop.cpp; the
//   place on today's screens in WindowPlacement.cpp; what a screen reader
//   finds in Accessibility.cpp.
// - A key runs in three steps: the window's preview (eventFilter on every
//   control, PreviewKey), then its key-down logic (FormKeyDown: a table of
//   the keys it knows: Esc, Alt+arrows, Ctrl+Enter, Ctrl+C, Ctrl+V), then its
//   character logic (FormKeyPress: Enter as a carriage return); only then does
//   the focused control get the key, where the input field filters typed
//   characters (controls/CalcKeyFilter.h).
// - Where the rest lives: the evaluator in engine/uCalc.h, number text and
//   the shown line (DisplayText) in engine/NumberText.h, the history list in
//   engine/History.h, the settings file in settings/, single instance in
//   shell/, the program's start in app/main.cpp.

#include "session/CalcSession.h"
#include "settings/SettingsLocation.h"

#include <QPoint>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

class QKeyEvent;
class QPushButton;
class QToolButton;
class TAnnouncer;
class TFrmTips;
class TcompCalcEdit;
class TcompCalcMemo;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: position and stay-on-top from the
    // settings file, "0" selected in the input field, the result field empty.
    // The window is not shown here; start-up shows it after the tips window.
    explicit TfrmMain(TSettingsLocation settingsPath, QWidget* parent = nullptr);
    // Writes nothing: a tips window still held goes without saving ShowTips
    // (start-up releases it with ReleaseTips first when the program ends
    // without the close). Clears frmMain when it refers to this window.
    ~TfrmMain() override;

    // The controls, by their designer names.
    TcompCalcMemo* CompCalcMemo = nullptr; // the input field: one line, though a "memo"
    QPushButton* btnAnswer = nullptr;      // "="
    TcompCalcEdit* compCalcEdit = nullptr; // the result field, read-only
    QPushButton* btnClearAll = nullptr;    // "C"
    QToolButton* spbAlwaysOnTop = nullptr; // the push-pin, a button that stays down
    QPushButton* BitBtn1 = nullptr;        // the tips button, "i"

    // Start-up hands the tips window over as soon as it is made. The main
    // window owns it from then on (FrmTips refers to it meanwhile) and
    // releases it at its close, after writing its own keys.
    void AdoptTips(std::unique_ptr<TFrmTips> tips);
    // The one place the tips window is released: FrmTips cleared, the window
    // hidden, ShowTips written unless saveShowTips is false (a refused write
    // shows the error box and the release goes on), the window destroyed.
    // The close runs it; so does start-up when a termination signal ended
    // the program without the close, as the windows are released at a logoff.
    // Does nothing once the tips window has gone.
    void ReleaseTips(bool saveShowTips);

    const THistory& CalcHistory() const { return FSession.CalcHistory(); }
    // How often an activation handed the focus to the tips window (at most 1).
    int TipsFocusCount() const { return FTipsFocusCount; }

    // The commands. Each may raise (EConvertError, EOverflow, a refused
    // settings write); the window runs them guarded from its event handlers.
    // What each calculating command does is TCalcSession's; see there.

    // The calculation command (it counts nothing: it calculates): the input
    // text's value (or its error, in red) in the result field; outside
    // history browsing the input is recorded and the result text put on the
    // emptied clipboard. The focus stays put.
    void Count();
    void btnAnswerClick(); // "=": Count without ending history browsing
    // The result text into the input field. No button has this click: only
    // the Ctrl+Enter command runs it.
    void btnAnswerPlusClick();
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
    // The window's look and its controls in their places (no behaviour).
    void BuildLayout();
    // The buttons' handlers, the announcer's withdrawal and the key preview.
    void ConnectControls();
    void FormCreate();
    void FormActivate();
    void FormClose();
    // FormClose's writes: the position and the stay-on-top choice. May raise
    // (a refused write); the writes after the refused one are not made.
    void SaveWindowSettings();
    // Once the window manager has framed the shown window (a move that
    // brings the frame, or the first activation): moves the window onto
    // today's screens if its whole frame does not lie on one. Runs once.
    void PlaceOnceFramed(bool activated);

    // The key map (uFrmCalcKeys.cpp). PreviewKey: the preview of one key
    // event sent to the window's control focused, which runs the two steps
    // below; true when the event is taken (the control does not receive it).
    // FormKeyDown: true when the key's row takes it.
    bool PreviewKey(QWidget* focused, const QKeyEvent* event);
    bool FormKeyDown(QWidget* focused, int key, Qt::KeyboardModifiers modifiers);
    void FormKeyPress(QChar key);

    void CopyCommand(QWidget* focused);  // Ctrl+C
    void PasteCommand(QWidget* focused); // Ctrl+V
    // Empties the result field as the user starts something new, unless the
    // result field itself has the focus.
    void ClearResultOnKey(QWidget* focused);

    // The input field's text as the session reads it (UTF-8).
    std::string InputBytes() const;
    TFocus FocusOf(const QWidget* focused) const;
    // The one way a command's outcome reaches the controls: the input field,
    // the clipboard, the result field (an answer in black, or "Error: " and
    // the message in red, as PaintColours paints them; a screen reader is
    // told each answer) and the focus, as view says; then its fault, if any,
    // is raised for the error box.
    void Apply(const TSessionView& view);
    // The colours that follow the window's palette, painted anew from it as
    // it is now: the result field's text (FAnswerColour through AnswerPaint,
    // ui/ColourRule.h) and the pictures of the push-pin and the tips button
    // on their buttons' faces. Runs as the window is built and at each change
    // of its palette or style (a desktop switched to a dark scheme).
    void PaintColours();
    // The result field's text in FAnswerColour, as the window's palette has it now.
    void PaintAnswerColour();

    // Speaks each answer to a screen reader; draws nothing.
    TAnnouncer* FAnnouncer = nullptr;
    std::unique_ptr<TFrmTips> FTips;
    TSettingsLocation FSettingsPath; // the file, and where its writers take turns
    // The position read from the settings file at start, before placing.
    QPoint FReadPosition;
    bool FPlaceOnceFramed = false;
    // The history and what each command makes of the controls' texts.
    TCalcSession FSession;
    // The colour the session last gave the result field.
    TAnswerColour FAnswerColour = TAnswerColour::Black;
    int FTipsFocusCount = 0;
    bool FClosed = false;
};

// The one main window; set by start-up.
extern TfrmMain* frmMain;
