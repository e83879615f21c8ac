// The main window driven through real key events on its focused control:
// the calculation command, the history steps, the key map with its preview,
// copy and paste, the push-pin, the hand-over to the tips window, saving at
// close, and the faults that reach the error box.

#include "tests/ui/MainWindowSupport.h"

#include "controls/uCompCalcEdit.h"
#include "controls/uCompCalcMemo.h"
#include "engine/NumberText.h"
#include "ui/Pictures.h"
#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <map>

namespace {

const QString DivisionByZero = QStringLiteral("Error: Dělení nulou.");

// The product of count factors 10000000000: 1E(10 count).
QString PowerProduct(int count) {
    QStringList factors;
    for (int i = 0; i < count; ++i) {
        factors << QStringLiteral("10000000000");
    }
    return factors.join(QLatin1Char('*'));
}

} // namespace

class TestFrmMain : public MainWindowTest {
    Q_OBJECT

private:
    TfrmMain* Main() const { return frmMain; }
    TcompCalcMemo* Input() const { return frmMain->CompCalcMemo; }
    TcompCalcEdit* Result() const { return frmMain->compCalcEdit; }
    QStringList History() const { return MainHistory(); }

    // Creates both windows as start-up does and activates the main window.
    void Open(const std::filesystem::path& path) {
        OpenWindows(path);
        frmMain->activateWindow();
    }
    // Opens with the given settings (the tips window switched off unless they
    // say otherwise) and waits until the main window is the active window.
    bool Start() { return StartWindows(*FSettings); }
    bool Start(const QByteArray& settings) { return StartWindows(*FSettings, settings); }

private slots:
    // (init and cleanup: MainWindowTest's.)
    void initTestCase() {
        MainWindowTest::initTestCase();
        QVERIFY(QGuiApplication::clipboard() != nullptr);
    }

    // State: first start, no settings file.
    // Action: none.
    // Expected: the window at 200, 200, not on top, "0" selected in the focused
    // input field, the result field empty.
    void firstStartWithoutSettings() {
        Open(FSettings->Path());
        QVERIFY(FrmTips->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(FrmTips)); // the tips window takes the focus
        QCOMPARE(Main()->pos(), QPoint(200, 200));
        QVERIFY(!Main()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(!Main()->spbAlwaysOnTop->isChecked());
        QCOMPARE(Input()->Text(), QStringLiteral("0"));
        QCOMPARE(Input()->SelStart(), 0);
        QCOMPARE(Input()->SelLength(), 1);
        QCOMPARE(Main()->focusWidget(), static_cast<QWidget*>(Input()));
        QCOMPARE(Result()->Text(), QString());
        QVERIFY(FBoxes->Texts().isEmpty());
    }

    // State: settings with a position off the screen and stay-on-top.
    // Action: start.
    // Expected: stay-on-top applied, the push-pin down; the window moved the
    // least distance that puts it on the screen (the position's own rules are
    // in test_window_placement).
    void startAppliesPositionAndStayOnTop() {
        QVERIFY(Start("[WindowSetting]\nLeftPossitions=-3000\nTopPossitions=0x20\n"
                      "StayOnTop=1\nShowTips=0\n"));
        QCOMPARE(Main()->pos(), QPoint(0, 32));
        QVERIFY(Main()->spbAlwaysOnTop->isChecked());
        QVERIFY(Main()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void windowLayout() {
        QVERIFY(Start());
        QCOMPARE(Main()->windowTitle(), QStringLiteral("Numerka"));
        QCOMPARE(Main()->size(), QSize(897, 40));
        QCOMPARE(Main()->minimumSize(), QSize(897, 40));
        QCOMPARE(Main()->maximumSize(), QSize(897, 40));
        const Qt::WindowFlags flags = Main()->windowFlags();
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(!Main()->windowIcon().isNull());
        QVERIFY(Main()->autoFillBackground());
        QCOMPARE(Main()->palette().color(QPalette::Window), QColor(166, 202, 240));
        QCOMPARE(Main()->grab().toImage().pixelColor(2, 2), QColor(166, 202, 240));
        QCOMPARE(Main()->font().pixelSize(), 11);
        QVERIFY(Result()->isReadOnly());
        QCOMPARE(Result()->Alignment(), taRightJustify);
        QCOMPARE(Result()->Digits(), quint16(16));
        QVERIFY(Main()->spbAlwaysOnTop->isCheckable());
        QCOMPARE(Main()->spbAlwaysOnTop->focusPolicy(), Qt::NoFocus);
        QCOMPARE(Main()->spbAlwaysOnTop->iconSize(), QSize(30, 20));
        QCOMPARE(Main()->BitBtn1->iconSize(), QSize(16, 16));
        QCOMPARE(Main()->btnAnswer->text(), QStringLiteral("="));
        QCOMPARE(Main()->btnClearAll->text(), QStringLiteral("C"));
        QVERIFY(Main()->BitBtn1->text().isEmpty());
    }

    void controlPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("hint");
        QTest::newRow("input_field")
            << "CompCalcMemo" << QRect(8, 8, 482, 24) << 15 << "Tahoma" << QString();
        QTest::newRow("equals_button")
            << "btnAnswer" << QRect(496, 8, 34, 24) << 15 << "Arial Unicode MS"
            << "Spočítat ( Enter )";
        QTest::newRow("result_field")
            << "compCalcEdit" << QRect(536, 8, 235, 24) << 15 << "Tahoma" << QString();
        QTest::newRow("c_button") << "btnClearAll" << QRect(777, 8, 34, 24) << 15
                                  << "Arial Unicode MS"
                                  << "Vynulovat ( Esc )";
        QTest::newRow("push_pin") << "spbAlwaysOnTop" << QRect(817, 8, 34, 24) << 15
                                  << "Arial Unicode MS"
                                  << "Vždy na vrchu (Stay on top)";
        QTest::newRow("tips_button")
            << "BitBtn1" << QRect(857, 8, 34, 24) << 15 << "Arial Unicode MS" << QString();
    }
    void controlPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(int, pixelSize);
        QFETCH(QString, family);
        QFETCH(QString, hint);
        QVERIFY(Start());
        const std::map<QString, QWidget*> controls = {{"CompCalcMemo", Input()},
                                                      {"btnAnswer", Main()->btnAnswer},
                                                      {"compCalcEdit", Result()},
                                                      {"btnClearAll", Main()->btnClearAll},
                                                      {"spbAlwaysOnTop", Main()->spbAlwaysOnTop},
                                                      {"BitBtn1", Main()->BitBtn1}};
        QWidget* control = controls.at(name);
        QCOMPARE(control->geometry(), place);
        QCOMPARE(control->font().pixelSize(), pixelSize);
        QCOMPARE(control->font().family(), family);
        QCOMPARE(control->toolTip(), hint);
    }

    // State: start, focus in the input field.
    // Action: Tab five times.
    // Expected: =, result field, C, tips button, input field again; the
    // result field keeps its text (Tab only moves the focus).
    void tabOrder() {
        QVERIFY(Start());
        Calculate("1+1");
        const QList<QWidget*> expected = {Main()->btnAnswer, Result(), Main()->btnClearAll,
                                          Main()->BitBtn1, Input()};
        for (QWidget* next : expected) {
            Key(Qt::Key_Tab);
            QCOMPARE(Focused(), next);
        }
        QCOMPARE(Result()->Text(), QStringLiteral("2"));
    }

    void pictures() {
        const QColor face(239, 239, 239);
        const QImage pin = PushPinPixmap(face).toImage();
        QCOMPARE(pin.size(), QSize(30, 20));
        QCOMPARE(pin.pixelColor(0, 0).alpha(), 0); // the button's face shows around the pin
        QCOMPARE(pin.pixelColor(29, 19).alpha(), 0);
        QCOMPARE(pin.pixelColor(24, 10).alpha(), 255); // the pin's head
        const QImage info = InfoPixmap(face).toImage();
        QCOMPARE(info.size(), QSize(16, 16));
        QVERIFY(info.pixelColor(8, 8).alpha() == 255);
        const QIcon icon = ProductIcon();
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
    }

    // State: start, "0" selected.  Action: type 5.  Expected: 5 replaces the 0.
    void typingReplacesTheSelectedZero() {
        QVERIFY(Start());
        Type("5");
        QCOMPARE(Input()->Text(), QStringLiteral("5"));
    }

    // State: the input field emptied with Backspace.
    // Action: Enter.
    // Expected: the input field "0", selected; result 0, on the clipboard too.
    void emptyInputCountsAsZero() {
        QVERIFY(Start());
        Key(Qt::Key_Backspace);
        QCOMPARE(Input()->Text(), QString());
        Key(Qt::Key_Return);
        QCOMPARE(Input()->Text(), QStringLiteral("0"));
        QCOMPARE(Input()->SelStart(), 0);
        QCOMPARE(Input()->SelLength(), 1);
        QCOMPARE(Result()->Text(), QStringLiteral("0"));
        QCOMPARE(Clipboard(), QStringLiteral("0"));
        QCOMPARE(History(), QStringList{"0"});
    }

    // State: DecimalMark ",", 7/2 typed.
    // Action: Enter (Return, or Enter on the keypad).
    // Expected: 3,5 in black on the field and on the clipboard, which changes
    // once (emptied and given the result in one step: on X11 a clipboard left
    // empty in between is one that a clipboard history such as Diodon fills
    // at once with its last entry, which then keeps the result out); the
    // input field keeps 7/2 and the focus.
    void enterCalculates_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad_enter") << int(Qt::Key_Enter);
    }
    void enterCalculates() {
        QFETCH(int, key);
        QVERIFY(Start());
        Type("7/2");
        QSignalSpy changes(QGuiApplication::clipboard(), &QClipboard::changed);
        QTest::keyClick(Focused(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(Result()->Text(), QStringLiteral("3,5"));
        QCOMPARE(Result()->FontColor(), Black);
        QCOMPARE(Clipboard(), QStringLiteral("3,5"));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(Input()->Text(), QStringLiteral("7/2"));
        QCOMPARE(Focused(), static_cast<QWidget*>(Input()));
        QCOMPARE(History(), QStringList{"7/2"});
    }

    // State: 2+3 calculated, the input then set to 12 with the caret at its end.
    // Action: the keypad's decimal key (a point, as the Czech layout gives
    // it), 5*2, Enter.
    // Expected: the key empties the old result, types the decimal comma, and
    // 12,5*2 gives 25.
    void keypadDecimalKeyTypesTheComma() {
        QVERIFY(Start());
        Calculate("2+3");
        Input()->SetText(QStringLiteral("12"));
        Input()->SetSelection(2, 0);
        QCOMPARE(Result()->Text(), QStringLiteral("5"));
        QTest::sendKeyEvent(QTest::Click, Focused(), Qt::Key_Period, QStringLiteral("."),
                            Qt::KeypadModifier);
        QCOMPARE(Result()->Text(), QString());
        Type("5*2");
        Key(Qt::Key_Return);
        QCOMPARE(Input()->Text(), QStringLiteral("12,5*2"));
        QCOMPARE(Result()->Text(), QStringLiteral("25"));
    }

    // State: 1/0 typed, "before" on the clipboard.
    // Action: Enter.
    // Expected: Error: Dělení nulou. in pure red; clipboard and history untouched;
    // no box.
    void calculationErrorShowsRedText() {
        QVERIFY(Start());
        Type("1/0");
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), DivisionByZero);
        QCOMPARE(Result()->FontColor(), PureRed);
        QCOMPARE(Clipboard(), QStringLiteral("before"));
        QVERIFY(History().isEmpty());
        QVERIFY(FBoxes->Texts().isEmpty());
        // The next result is black again.
        Calculate("2*3");
        QCOMPARE(Result()->Text(), QStringLiteral("6"));
        QCOMPARE(Result()->FontColor(), Black);
    }

    // State: 1+1, 2+2, 3+3 calculated, then 2+3 typed.
    // Action: Ctrl+Enter.
    // Expected: history ends 2+3, 5 (four entries: had the Enter command run
    // as well, recording 5 again on the full list would leave three); input 5
    // with the caret behind it; the result field and the clipboard 5.
    void ctrlEnterCarriesTheResultOn() {
        QVERIFY(Start());
        Calculate("1+1");
        Calculate("2+2");
        Calculate("3+3");
        Key(Qt::Key_Escape);
        Type("2+3");
        Key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(History(), (QStringList{"2+2", "3+3", "2+3", "5"}));
        QCOMPARE(Input()->Text(), QStringLiteral("5"));
        QCOMPARE(Input()->SelStart(), 1);
        QCOMPARE(Input()->SelLength(), 0);
        QCOMPARE(Result()->Text(), QStringLiteral("5"));
        QCOMPARE(Clipboard(), QStringLiteral("5"));
        QCOMPARE(Focused(), static_cast<QWidget*>(Input()));
        // Typing goes on from the result.
        Type("*2");
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), QStringLiteral("10"));
    }

    // State: 1/0 typed.  Action: Ctrl+Enter.
    // Expected: the error text moves into the input field and is recorded.
    void ctrlEnterAfterAnErrorCarriesTheErrorText() {
        QVERIFY(Start());
        Type("1/0");
        Key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(Input()->Text(), DivisionByZero);
        QCOMPARE(History(), QStringList{DivisionByZero});
        QCOMPARE(Clipboard(), QStringLiteral("before"));
    }

    // State: 1+1 and 2+2 calculated, one step back (browsing), "x" on the clipboard.
    // Action: the "=" button through Enter on its focus, then an edit and Enter.
    // Expected: "=" recalculates in black, records nothing, leaves the clipboard
    // and browsing; the Enter records the edited text and ends browsing.
    void equalsWhileBrowsingRecordsNothing() {
        QVERIFY(Start());
        Calculate("1+1");
        Calculate("2+2");
        Key(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(Input()->Text(), QStringLiteral("1+1"));
        QVERIFY(Main()->CalcHistory().HistoryBrowsing());
        SetClipboard(QStringLiteral("x"));
        Type("*3");
        Key(Qt::Key_Tab);
        QCOMPARE(Focused(), static_cast<QWidget*>(Main()->btnAnswer));
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), QStringLiteral("4"));
        QCOMPARE(Result()->FontColor(), Black);
        QCOMPARE(Clipboard(), QStringLiteral("x"));
        QCOMPARE(History(), (QStringList{"1+1", "2+2"}));
        QVERIFY(Main()->CalcHistory().HistoryBrowsing());
        QCOMPARE(Focused(), static_cast<QWidget*>(Input()));
        Key(Qt::Key_Return);
        QCOMPARE(History(), (QStringList{"1+1", "2+2", "1+1*3"}));
        QVERIFY(!Main()->CalcHistory().HistoryBrowsing());
        QCOMPARE(Clipboard(), QStringLiteral("4"));
    }

    // State: 1+1, 2+2, 3+3 calculated with Enter.
    // Action: Alt+Left three times, then Alt+Right three times.
    // Expected: 2+2 (4), 1+1 (2), no change; 2+2 (4), 3+3 (6), no change; each
    // step with the caret at the end and the focus in the input field; the
    // history and the clipboard unchanged.
    void historySteps() {
        QVERIFY(Start());
        Calculate("1+1");
        Calculate("2+2");
        Calculate("3+3");
        struct Step {
            Qt::Key key;
            const char* input;
            const char* result;
        };
        const Step steps[] = {{Qt::Key_Left, "2+2", "4"},  {Qt::Key_Left, "1+1", "2"},
                              {Qt::Key_Left, "1+1", "2"},  {Qt::Key_Right, "2+2", "4"},
                              {Qt::Key_Right, "3+3", "6"}, {Qt::Key_Right, "3+3", "6"}};
        for (const Step& step : steps) {
            Key(step.key, Qt::AltModifier);
            QCOMPARE(Input()->Text(), QString::fromLatin1(step.input));
            QCOMPARE(Result()->Text(), QString::fromLatin1(step.result));
            QCOMPARE(Input()->SelStart(), 3);
            QCOMPARE(Input()->SelLength(), 0);
            QCOMPARE(Focused(), static_cast<QWidget*>(Input()));
        }
        QCOMPARE(History(), (QStringList{"1+1", "2+2", "3+3"}));
        QCOMPARE(Clipboard(), QStringLiteral("6"));
        QCOMPARE(Main()->CalcHistory().HistoryPos(), 1);
    }

    // State: a focused button.  Action: Alt+Left.
    // Expected: the history steps; the focus goes to the input field.
    void historyStepFromAButton() {
        QVERIFY(Start());
        Calculate("1+1");
        Calculate("2+2");
        Main()->btnClearAll->setFocus();
        Key(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(Input()->Text(), QStringLiteral("1+1"));
        QCOMPARE(Focused(), static_cast<QWidget*>(Input()));
    }

    // State: 1+1 and 2+2 calculated; then, as the row says, one step back;
    // the focus and the caret where the row puts them.
    // Action: an arrow key, with Alt or without.
    // Expected: the key preview takes Alt+Left and Alt+Right from the focused
    // control, also when no step is left to take (a focused button would move
    // the focus on them); a plain arrow goes on to the control (the caret
    // moves in the input field, the focus moves on from a button).
    void previewTakesTheHistoryKeys_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("stepBackFirst");
        QTest::addColumn<int>("caret"); // -1: where the calculation left it
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("caretAfter");
        const int left = Qt::Key_Left;
        const int right = Qt::Key_Right;
        const int alt = Qt::AltModifier;
        const int none = Qt::NoModifier;
        QTest::newRow("alt_left_on_c_steps_and_the_focus_stays_in_the_input")
            << "clear" << false << -1 << left << alt << "input"
            << "1+1" << 3;
        QTest::newRow("alt_right_on_c_steps_and_the_focus_stays_in_the_input")
            << "clear" << true << -1 << right << alt << "input"
            << "2+2" << 3;
        QTest::newRow("alt_right_on_c_at_the_newest_entry_keeps_the_focus")
            << "clear" << false << -1 << right << alt << "clear"
            << "2+2" << 3;
        QTest::newRow("alt_left_on_equals_at_the_oldest_entry_keeps_the_focus")
            << "equals" << true << -1 << left << alt << "equals"
            << "1+1" << 3;
        QTest::newRow("left_on_c_moves_the_focus")
            << "clear" << false << -1 << left << none << "result"
            << "2+2" << 3;
        QTest::newRow("right_on_c_moves_the_focus")
            << "clear" << false << -1 << right << none << "tips"
            << "2+2" << 3;
        QTest::newRow("alt_left_in_the_input_puts_the_caret_at_the_end")
            << "input" << false << 0 << left << alt << "input"
            << "1+1" << 3;
        QTest::newRow("left_in_the_input_moves_the_caret")
            << "input" << false << -1 << left << none << "input"
            << "2+2" << 2;
        QTest::newRow("right_in_the_input_moves_the_caret")
            << "input" << false << 1 << right << none << "input"
            << "2+2" << 2;
    }
    void previewTakesTheHistoryKeys() {
        QFETCH(QString, focus);
        QFETCH(bool, stepBackFirst);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focusAfter);
        QFETCH(QString, input);
        QFETCH(int, caretAfter);
        QVERIFY(Start());
        const std::map<QString, QWidget*> controls = {{"input", Input()},
                                                      {"equals", Main()->btnAnswer},
                                                      {"result", Result()},
                                                      {"clear", Main()->btnClearAll},
                                                      {"tips", Main()->BitBtn1}};
        Calculate("1+1");
        Calculate("2+2");
        if (stepBackFirst) {
            Key(Qt::Key_Left, Qt::AltModifier);
        }
        if (caret >= 0) {
            Input()->SetSelection(caret, 0);
        }
        controls.at(focus)->setFocus();
        QCOMPARE(Focused(), controls.at(focus));
        Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Focused(), controls.at(focusAfter));
        QCOMPARE(Input()->Text(), input);
        QCOMPARE(Input()->SelStart(), caretAfter);
        QCOMPARE(Input()->SelLength(), 0);
    }

    // State: start.  Action: Alt+Left and Alt+Right on an empty history.
    // Expected: nothing changes, browsing does not start.
    void historyStepsOnAnEmptyHistory() {
        QVERIFY(Start());
        Type("4");
        Key(Qt::Key_Left, Qt::AltModifier);
        Key(Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(Input()->Text(), QStringLiteral("4"));
        QVERIFY(!Main()->CalcHistory().HistoryBrowsing());
    }

    void historyThroughTheWindow_data() {
        QTest::addColumn<QStringList>("calculated");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("five_calculations_leave_the_last_four")
            << QStringList{"1+1", "2+2", "3+3", "4+4", "5+5"}
            << QStringList{"2+2", "3+3", "4+4", "5+5"};
        QTest::newRow("the_same_text_twice_is_recorded_once")
            << QStringList{"1+1", "1+1"} << QStringList{"1+1"};
        QTest::newRow("the_same_text_twice_on_a_full_list_leaves_three")
            << QStringList{"1+1", "2+2", "3+3", "4+4", "4+4"} << QStringList{"2+2", "3+3", "4+4"};
    }
    void historyThroughTheWindow() {
        QFETCH(QStringList, calculated);
        QFETCH(QStringList, expected);
        QVERIFY(Start());
        for (const QString& text : calculated) {
            Calculate(text);
        }
        QCOMPARE(History(), expected);
    }

    // State: 1+1 and 2+2 calculated, "before" on the clipboard.
    // Action: a key the window knows, without the modifier its command needs.
    // Expected: no command runs: no history step, no copy, no paste; the
    // input as it was, the result kept unless Shift or Ctrl was pressed.
    void knownKeysWithoutTheirModifier_data() {
        // (Pressing Shift or Ctrl before the key empties the result field.)
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("result");
        QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << "4";
        QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << "4";
        QTest::newRow("ctrl_left") << int(Qt::Key_Left) << int(Qt::ControlModifier) << "";
        QTest::newRow("shift_right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << "";
        QTest::newRow("c") << int(Qt::Key_C) << int(Qt::NoModifier) << "4";
        QTest::newRow("alt_c") << int(Qt::Key_C) << int(Qt::AltModifier) << "4";
        QTest::newRow("v") << int(Qt::Key_V) << int(Qt::NoModifier) << "4";
        QTest::newRow("shift_v") << int(Qt::Key_V) << int(Qt::ShiftModifier) << "";
    }
    void knownKeysWithoutTheirModifier() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, result);
        QVERIFY(Start());
        Calculate("1+1");
        Calculate("2+2");
        SetClipboard(QStringLiteral("before"));
        Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Input()->Text(), QStringLiteral("2+2"));
        QCOMPARE(Result()->Text(), result);
        QCOMPARE(Clipboard(), QStringLiteral("before"));
        QVERIFY(!Main()->CalcHistory().HistoryBrowsing());
        QCOMPARE(History(), (QStringList{"1+1", "2+2"}));
    }

    // State: 2+3 calculated (result 5), focus as the row says.
    // Action: one key.
    // Expected: the result field emptied or kept.
    void keysThatEmptyTheResult_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("inResultField");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("shift_alone_empties") << int(Qt::Key_Shift) << false << true;
        QTest::newRow("ctrl_alone_empties") << int(Qt::Key_Control) << false << true;
        QTest::newRow("alt_alone_keeps") << int(Qt::Key_Alt) << false << false;
        QTest::newRow("left_keeps") << int(Qt::Key_Left) << false << false;
        QTest::newRow("right_keeps") << int(Qt::Key_Right) << false << false;
        QTest::newRow("c_keeps") << int(Qt::Key_C) << false << false;
        QTest::newRow("v_keeps") << int(Qt::Key_V) << false << false;
        QTest::newRow("a_digit_empties") << int(Qt::Key_7) << false << true;
        QTest::newRow("delete_empties") << int(Qt::Key_Delete) << false << true;
        QTest::newRow("home_empties") << int(Qt::Key_Home) << false << true;
        QTest::newRow("shift_in_the_result_field_keeps") << int(Qt::Key_Shift) << true << false;
        QTest::newRow("home_in_the_result_field_keeps") << int(Qt::Key_Home) << true << false;
    }
    void keysThatEmptyTheResult() {
        QFETCH(int, key);
        QFETCH(bool, inResultField);
        QFETCH(bool, emptied);
        QVERIFY(Start());
        Calculate("2+3");
        if (inResultField) {
            Result()->setFocus();
        }
        Key(Qt::Key(key));
        QCOMPARE(Result()->Text(), emptied ? QString() : QStringLiteral("5"));
    }

    // State: 2+3 typed, the focus on "C".  Action: Enter.
    // Expected: cleared ("0" selected, result empty) instead of calculated.
    void enterOnTheClearButtonClears() {
        QVERIFY(Start());
        Calculate("1+1");
        Type("+3");
        Main()->btnClearAll->setFocus();
        Key(Qt::Key_Return);
        QCOMPARE(Input()->Text(), QStringLiteral("0"));
        QCOMPARE(Input()->SelLength(), 1);
        QCOMPARE(Result()->Text(), QString());
        QCOMPARE(History(), QStringList{"1+1"});
        QCOMPARE(Clipboard(), QStringLiteral("2"));
        QCOMPARE(Focused(), static_cast<QWidget*>(Input()));
    }

    // State: 4*4 typed, the focus on the tips button.
    // Action: Enter.  Expected: the tips window shown, nothing calculated.
    void enterOnTheTipsButtonClicksIt() {
        QVERIFY(Start());
        Type("4*4");
        Main()->BitBtn1->setFocus();
        QVERIFY(!FrmTips->isVisible());
        Key(Qt::Key_Return);
        QVERIFY(FrmTips->isVisible());
        QCOMPARE(Result()->Text(), QString());
        QVERIFY(History().isEmpty());
    }

    // State: 2+3 typed, the focus on "=".  Action: Ctrl+Enter.
    // Expected: the Ctrl+Enter command (the button is not clicked on top).
    void ctrlEnterOnAButton() {
        QVERIFY(Start());
        Type("2+3");
        Main()->btnAnswer->setFocus();
        Key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(History(), (QStringList{"2+3", "5"}));
        QCOMPARE(Input()->Text(), QStringLiteral("5"));
    }

    // State: the focus on "=".
    // Action: Right, Right, Left; then Down and Up on "C".
    // Expected: the focus moves along the tab order; the result is kept.
    void arrowsMoveTheFocusBetweenButtons() {
        QVERIFY(Start());
        Calculate("1+1");
        Main()->btnAnswer->setFocus();
        Key(Qt::Key_Right);
        QCOMPARE(Focused(), static_cast<QWidget*>(Result()));
        Main()->btnClearAll->setFocus();
        Key(Qt::Key_Right);
        QCOMPARE(Focused(), static_cast<QWidget*>(Main()->BitBtn1));
        Key(Qt::Key_Left);
        QCOMPARE(Focused(), static_cast<QWidget*>(Main()->btnClearAll));
        Key(Qt::Key_Down);
        QCOMPARE(Focused(), static_cast<QWidget*>(Main()->BitBtn1));
        Key(Qt::Key_Up);
        QCOMPARE(Focused(), static_cast<QWidget*>(Main()->btnClearAll));
        QCOMPARE(Result()->Text(), QStringLiteral("2"));
    }

    // State: 8-2 calculated (red state left behind by 1/0 before it), focus as
    // the row says.  Action: Esc.
    // Expected: "0" selected in the focused input field, result empty and
    // black, the history kept.
    void escClears_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("from_the_input_field") << "input";
        QTest::newRow("from_the_result_field") << "result";
        QTest::newRow("from_a_button") << "button";
    }
    void escClears() {
        QFETCH(QString, focus);
        QVERIFY(Start());
        Calculate("8-2");
        Calculate("1/0");
        if (focus == "result") {
            Result()->setFocus();
        } else if (focus == "button") {
            Main()->btnAnswer->setFocus();
        }
        Key(Qt::Key_Escape);
        QCOMPARE(Input()->Text(), QStringLiteral("0"));
        QCOMPARE(Input()->SelLength(), 1);
        QCOMPARE(Result()->Text(), QString());
        QCOMPARE(Result()->FontColor(), Black);
        QCOMPARE(Focused(), static_cast<QWidget*>(Input()));
        QCOMPARE(History(), QStringList{"8-2"});
    }

    // State: 12+34 in the input field with 12 selected.
    // Action: Ctrl+C.  Expected: the whole text on the clipboard.
    void ctrlCCopiesTheWholeInput() {
        QVERIFY(Start());
        Type("12+34");
        Input()->SetSelection(0, 2);
        Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QStringLiteral("12+34"));
        QCOMPARE(Input()->Text(), QStringLiteral("12+34"));
    }

    // State: 1/3 calculated, "x" on the clipboard, the focus in the result field.
    // Action: Ctrl+C.  Expected: the result field's whole text on the clipboard.
    void ctrlCCopiesTheWholeResult() {
        QVERIFY(Start());
        Calculate("1/3");
        SetClipboard(QStringLiteral("x"));
        Result()->setFocus();
        Result()->deselect();
        Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QStringLiteral("0,333333333333333"));
    }

    // State: the focus on a button, "x" on the clipboard.
    // Action: Ctrl+C.  Expected: the clipboard unchanged.
    void ctrlCOnAButtonCopiesNothing() {
        QVERIFY(Start());
        Type("9");
        SetClipboard(QStringLiteral("x"));
        Main()->btnAnswer->setFocus();
        Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(Clipboard(), QStringLiteral("x"));
    }

    // State: 12+34 in the input field, the selection and focus as the row says.
    // Action: Ctrl+V with the clipboard text.
    // Expected: the selection deleted only when the input field has the focus;
    // the clipboard text appended at the end, unfiltered; the caret at the end.
    void ctrlVAppendsAtTheEnd_data() {
        QTest::addColumn<bool>("focusInInput");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caret_in_the_middle") << true << 2 << 0 << "*5"
                                             << "12+34*5";
        QTest::newRow("selection_deleted_first") << true << 0 << 2 << "*5"
                                                 << "+34*5";
        QTest::newRow("not_filtered") << true << 5 << 0 << "1.5 x"
                                      << "12+341.5 x";
        QTest::newRow("focus_in_the_result_field_keeps_the_selection") << false << 0 << 2 << "-1"
                                                                       << "12+34-1";
    }
    void ctrlVAppendsAtTheEnd() {
        QFETCH(bool, focusInInput);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QVERIFY(Start());
        Type("12+34");
        Input()->SetSelection(selStart, selLength);
        if (!focusInInput) {
            Result()->setFocus();
        }
        SetClipboard(clipboard);
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Input()->Text(), expected);
        QCOMPARE(Input()->SelStart(), expected.length());
        QCOMPARE(Input()->SelLength(), 0);
        QCOMPARE(Clipboard(), clipboard);
    }

    // State: "0" selected in the input field, the focus as the row says; on
    // the clipboard 1 250,50*2 with the row's space grouping the thousands.
    // Action: Ctrl+V, Enter.
    // Expected: the space pasted as a plain space; 2501 shown, recorded,
    // on the clipboard.
    void ctrlVReadsGroupingSpaces_data() {
        QTest::addColumn<QString>("space");
        QTest::addColumn<bool>("focusInInput");
        QTest::newRow("no_break_space") << QString(QChar(0x00A0)) << true;
        QTest::newRow("narrow_no_break_space") << QString(QChar(0x202F)) << true;
        QTest::newRow("thin_space") << QString(QChar(0x2009)) << true;
        QTest::newRow("narrow_no_break_space_from_the_result_field")
            << QString(QChar(0x202F)) << false;
    }
    void ctrlVReadsGroupingSpaces() {
        QFETCH(QString, space);
        QFETCH(bool, focusInInput);
        QVERIFY(Start());
        SetClipboard(QStringLiteral("1") + space + QStringLiteral("250,50*2"));
        if (!focusInInput) {
            Input()->SetText(QString());
            Result()->setFocus();
        }
        Key(Qt::Key_V, Qt::ControlModifier);
        // The document itself: its plain text writes a no-break space as a space.
        QCOMPARE(Input()->document()->toRawText(), QStringLiteral("1 250,50*2"));
        QCOMPARE(Input()->SelStart(), 10);
        Input()->setFocus();
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), QStringLiteral("2501"));
        QCOMPARE(Result()->FontColor(), Black);
        QCOMPARE(History(), QStringList{"1 250,50*2"});
        QCOMPARE(Clipboard(), QStringLiteral("2501"));
    }

    // State: "0" selected in the input field; on the clipboard 12 345,67
    // (grouped with a no-break space) and the row's line breaks or tab.
    // Action: Ctrl+V or the field's own paste (a middle click's way), then
    // Enter.
    // Expected: one line break at the very end dropped, the field a single
    // line and the number calculated; any other line break or a tab kept,
    // shown, and reported by the evaluator.
    void pastedLineLosesItsFinalLineBreak_data() {
        QTest::addColumn<bool>("ctrlV");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("result");
        const QString number = QString::fromUtf8("12\u00A0345,67");
        const QString plain = QStringLiteral("12 345,67");
        const QString wrong = QStringLiteral("Error: Chybný výraz.");
        for (const bool ctrlV : {true, false}) {
            const QByteArray how = ctrlV ? "ctrl_v_" : "own_paste_";
            QTest::newRow(how + "final_lf_dropped") << ctrlV << number + "\n"
                                                    << plain << 1 << "12345,67";
            QTest::newRow(how + "final_cr_lf_dropped") << ctrlV << number + "\r\n"
                                                       << plain << 1 << "12345,67";
            QTest::newRow(how + "two_line_breaks_kept") << ctrlV << number + "\n\n"
                                                        << plain + "\n\n"
                                                        << 3 << wrong;
            QTest::newRow(how + "inner_line_break_kept") << ctrlV << "12\n345,67"
                                                         << "12\n345,67" << 2 << wrong;
            QTest::newRow(how + "tab_kept") << ctrlV << number + "\t" << plain + "\t" << 1 << wrong;
        }
    }
    void pastedLineLosesItsFinalLineBreak() {
        QFETCH(bool, ctrlV);
        QFETCH(QString, clipboard);
        QFETCH(QString, input);
        QFETCH(int, lines);
        QFETCH(QString, result);
        QVERIFY(Start());
        QCOMPARE(Input()->SelLength(), 1);
        SetClipboard(clipboard);
        if (ctrlV) {
            Key(Qt::Key_V, Qt::ControlModifier);
        } else {
            Input()->paste();
        }
        QCOMPARE(Input()->Text(), input);
        QCOMPARE(Input()->document()->blockCount(), lines);
        QCOMPARE(Input()->SelStart(), input.length());
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), result);
    }

    // State: not on top.
    // Action: click the push-pin twice, then once more with the tips window
    // shown.
    // Expected: on top, then normal again, each time at the same place, still
    // shown, still the active window with the focus where it was (so the keys
    // and a screen reader follow it); the tips window on top throughout and
    // still shown.
    void stayOnTopToggles() {
        QVERIFY(Start());
        Main()->move(300, 250);
        const QPoint place = Main()->pos();
        for (bool expected : {true, false}) {
            QTest::mouseClick(Main()->spbAlwaysOnTop, Qt::LeftButton);
            QCOMPARE(Main()->spbAlwaysOnTop->isChecked(), expected);
            QCOMPARE(Main()->windowFlags().testFlag(Qt::WindowStaysOnTopHint), expected);
            QVERIFY(Main()->isVisible());
            QCOMPARE(Main()->pos(), place);
            QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Main()));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Input()));
            QVERIFY(FrmTips->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        }
        Type("6/3");
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), QStringLiteral("2"));

        Main()->BitBtn1->click();
        QTest::mouseClick(Main()->spbAlwaysOnTop, Qt::LeftButton);
        QVERIFY(Main()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(FrmTips->isVisible());
        QVERIFY(FrmTips->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // State: first start, the tips window shown.
    // Action: activate the main window; hide the tips window with Esc and
    // activate the main window; show it with the tips button and activate the
    // main window again.
    // Expected: the focus goes to the tips window (on its check box) the first
    // time only.
    void tipsWindowTakesTheFocusOnce() {
        Open(FSettings->Path());
        QVERIFY(FrmTips->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(FrmTips));
        QCOMPARE(Main()->TipsFocusCount(), 1);
        QCOMPARE(Focused(), static_cast<QWidget*>(FrmTips->CheckBox1));

        Key(Qt::Key_Escape);
        QVERIFY(!FrmTips->isVisible());
        Main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Main()));
        QCOMPARE(Main()->TipsFocusCount(), 1);

        Main()->BitBtn1->click();
        QVERIFY(FrmTips->isVisible());
        Main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Main()));
        QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Main()));
        QCOMPARE(Main()->TipsFocusCount(), 1);
    }

    // State: tips hidden at start (ShowTips 0).
    // Action: activate the main window, then show the tips window and
    // activate the main window again.
    // Expected: activations while the tips window is hidden do not count; the
    // first one with it visible hands the focus over.
    void hiddenTipsDoNotCountAsHandOver() {
        QVERIFY(Start());
        QCOMPARE(Main()->TipsFocusCount(), 0);
        Main()->BitBtn1->click();
        QVERIFY(FrmTips->isVisible());
        Main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FrmTips));
        QCOMPARE(Main()->TipsFocusCount(), 1);
    }

    // State: the tips button.  Action: click it twice.
    // Expected: the tips window shown, then hidden.
    void tipsButtonToggles() {
        QVERIFY(Start());
        QVERIFY(!FrmTips->isVisible());
        Main()->BitBtn1->click();
        QVERIFY(FrmTips->isVisible());
        Main()->BitBtn1->click();
        QVERIFY(!FrmTips->isVisible());
    }

    // State: a start with the settings of the row, nothing changed or the
    // window moved, the push-pin down and the box ticked.
    // Action: close the main window.
    // Expected: all four keys written in order; the tips window released.
    void closeWritesAllFourKeys_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no_file_nothing_changed")
            << QByteArray() << false
            << QStringList{"[WindowSetting]", "LeftPossitions=200", "TopPossitions=200",
                           "StayOnTop=0", "ShowTips=1"};
        QTest::newRow("same_values_nothing_changed")
            << QByteArray("[WindowSetting]\nLeftPossitions=200\nTopPossitions=200\n"
                          "StayOnTop=0\nShowTips=1\n")
            << false
            << QStringList{"[WindowSetting]", "LeftPossitions=200", "TopPossitions=200",
                           "StayOnTop=0", "ShowTips=1"};
        QTest::newRow("moved_on_top_box_ticked")
            << QByteArray() << true
            << QStringList{"[WindowSetting]", "LeftPossitions=321", "TopPossitions=-45",
                           "StayOnTop=1", "ShowTips=0"};
    }
    void closeWritesAllFourKeys() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, change);
        QFETCH(QStringList, expected);
        if (!settings.isEmpty()) {
            QVERIFY(FSettings->Write(settings));
        }
        Open(FSettings->Path());
        if (change) {
            Main()->move(321, -45);
            QTest::mouseClick(Main()->spbAlwaysOnTop, Qt::LeftButton);
            FrmTips->CheckBox1->setChecked(true);
        }
        QPointer<TFrmTips> tips = FrmTips;
        QVERIFY(Main()->close());
        QCOMPARE(FSettings->Lines(), expected);
        QVERIFY(FrmTips == nullptr);
        QVERIFY(tips.isNull());
        QVERIFY(!Main()->isVisible());
        QVERIFY(Main()->CalcHistory().History().empty());
        QVERIFY(FBoxes->Texts().isEmpty());
        // The tips window went with the close: the main window's end writes
        // nothing more.
        ReleaseWindows();
        QCOMPARE(FSettings->Lines(), expected);
    }

    // State: both windows open, the box as the row says, the window moved
    // and pinned.
    // Action: the program ends without the main window's close (a
    // termination signal): start-up releases the tips window, then deletes
    // the main window; or the main window is deleted alone.
    // Expected: the tips window gone with FrmTips cleared; ShowTips := not
    // ticked only where it was released, nothing at all written by a
    // destructor; the main window's keys never written.
    void releasedWithoutClose_data() {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("releaseTips");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("box_clear") << false << true << QStringList{"[WindowSetting]", "ShowTips=1"};
        QTest::newRow("box_ticked") << true << true << QStringList{"[WindowSetting]", "ShowTips=0"};
        QTest::newRow("deleted_alone_writes_nothing") << true << false << QStringList();
    }
    void releasedWithoutClose() {
        QFETCH(bool, tick);
        QFETCH(bool, releaseTips);
        QFETCH(QStringList, expected);
        Open(FSettings->Path());
        Main()->move(321, 45);
        QTest::mouseClick(Main()->spbAlwaysOnTop, Qt::LeftButton);
        FrmTips->CheckBox1->setChecked(tick);
        QPointer<TFrmTips> tips = FrmTips;
        if (releaseTips) {
            Main()->ReleaseTips(true);
            QVERIFY(tips.isNull());
        }
        ReleaseWindows();
        QVERIFY(tips.isNull());
        QVERIFY(FrmTips == nullptr);
        QCOMPARE(FSettings->Lines(), expected);
        QVERIFY(FBoxes->Texts().isEmpty());
    }

    // State: the settings path in a folder that does not exist.
    // Action: the program ends without the close: the tips window released,
    // then the main window deleted.
    // Expected: one box "Unable to write to <path>.", from the release; the
    // deletion shows no other.
    void refusedShowTipsWithoutClose() {
        const std::filesystem::path path = FSettings->Unwritable();
        Open(path);
        Main()->ReleaseTips(true);
        const QStringList once{
            QStringLiteral("Unable to write to %1.").arg(QString::fromStdString(path.string()))};
        QCOMPARE(FBoxes->Texts(), once);
        ReleaseWindows();
        QCOMPARE(FBoxes->Texts(), once);
    }

    // State: two main windows; frmMain refers to the first.
    // Action: the second is deleted, then the first.
    // Expected: frmMain keeps referring to the first while it lives and is
    // cleared as it goes, so that nothing refers to a deleted window.
    void deletingTheWindowClearsFrmMain() {
        auto* first = new TfrmMain(TestLocation(FSettings->Path()));
        frmMain = first;
        delete new TfrmMain(TestLocation(FSettings->Path()));
        QVERIFY(frmMain == first);
        delete first;
        const bool cleared = frmMain == nullptr;
        frmMain = nullptr; // (cleanup would delete a window left there)
        QVERIFY2(cleared, "frmMain still refers to the deleted window");
    }

    // State: the settings path in a folder that does not exist.
    // Action: close the main window.
    // Expected: one box "Unable to write to <path>."; the window closes all
    // the same and the tips window is released.
    void failedWriteAtCloseStillCloses() {
        const std::filesystem::path path = FSettings->Unwritable();
        Open(path);
        QVERIFY(FrmTips->isVisible());
        QVERIFY(Main()->close());
        QCOMPARE(FBoxes->Texts(), QStringList{QStringLiteral("Unable to write to %1.")
                                                  .arg(QString::fromStdString(path.string()))});
        QVERIFY(!Main()->isVisible());
        QVERIFY(FrmTips == nullptr);
        QVERIFY(!std::filesystem::exists(path));
    }

    // State: 2+2 calculated (4 on the clipboard), then 1/0 in red.
    // Action: a product of thirty-one 10000000000 factors typed over the
    // input, Enter.
    // Expected: the box "Floating point overflow."; the text already recorded
    // and the clipboard already emptied; the result field as it was (emptied
    // by the typing, still red); the window goes on working.
    void overflowShowsTheErrorBox() {
        QVERIFY(Start());
        Calculate("2+2");
        Calculate("1/0");
        const QString product = PowerProduct(31);
        Input()->SelectAll();
        Type(product);
        QCOMPARE(Result()->Text(), QString());
        Key(Qt::Key_Return);
        QCOMPARE(FBoxes->Texts(), QStringList{"Floating point overflow."});
        QCOMPARE(History(), (QStringList{"2+2", product}));
        QCOMPARE(Clipboard(), QString());
        QCOMPARE(Result()->Text(), QString());
        QCOMPARE(Result()->FontColor(), PureRed);
        QCOMPARE(Input()->Text(), product);

        Calculate("5*5");
        QCOMPARE(Result()->Text(), QStringLiteral("25"));
        QCOMPARE(Result()->FontColor(), Black);
        QCOMPARE(Clipboard(), QStringLiteral("25"));
        QCOMPARE(FBoxes->Texts().size(), 1);
    }

    // State: the overflowing product recorded, then 1/0 shown in red.
    // Action: Alt+Left twice (back to the product).
    // Expected: the box again; browsing, the result field keeps its text but
    // is already black.
    void overflowWhileBrowsing() {
        QVERIFY(Start());
        Calculate(PowerProduct(31));
        Calculate("2+2");
        Calculate("1/0");
        FBoxes->Clear();
        Key(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(FBoxes->Texts(), QStringList{"Floating point overflow."});
        QCOMPARE(Result()->Text(), DivisionByZero);
        QCOMPARE(Result()->FontColor(), Black);
        QCOMPARE(Clipboard(), QStringLiteral("4"));
    }

    // State: the product of two 3,000-digit numbers pasted over the "0".
    // Action: Enter.
    // Expected: the box "Floating point overflow." from the arithmetic itself:
    // nothing recorded, the clipboard kept.
    void overflowInTheArithmetic() {
        QVERIFY(Start());
        const QString factor = QStringLiteral("1") + QString(2999, QLatin1Char('0'));
        const QString product = factor + QStringLiteral("*") + factor;
        SetClipboard(product);
        Key(Qt::Key_V, Qt::ControlModifier);
        Key(Qt::Key_Return);
        QCOMPARE(FBoxes->Texts(), QStringList{"Floating point overflow."});
        QVERIFY(History().isEmpty());
        QCOMPARE(Clipboard(), product);
        QCOMPARE(Input()->Text(), product);
    }

    // State: 5,000 nines on the clipboard, "0" selected.
    // Action: Ctrl+V, Enter.
    // Expected: the box with the reader's message; nothing recorded, the
    // clipboard kept; the window goes on working.
    void unreadableNumberShowsTheErrorBox() {
        QVERIFY(Start());
        const QString nines(5000, QLatin1Char('9'));
        SetClipboard(nines);
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Input()->Text(), nines);
        Key(Qt::Key_Return);
        QCOMPARE(FBoxes->Texts(),
                 QStringList{"'" + nines + "' is not a valid floating point value."});
        QVERIFY(History().isEmpty());
        QCOMPARE(Clipboard(), nines);
        Calculate("3-1");
        QCOMPARE(Result()->Text(), QStringLiteral("2"));
    }
};

QTEST_MAIN(TestFrmMain)
#include "test_frm_main.moc"
