// What a screen reader finds in both windows: the roles, names and
// descriptions of the controls, the push-pin's state, and the announcer that
// has every answer of the calculation command spoken, and nothing else.

#include "tests/ui/MainWindowSupport.h"

#include "controls/uCompCalcEdit.h"
#include "controls/uCompCalcMemo.h"
#include "ui/Accessibility.h"
#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <map>
#include <optional>

namespace {

// The announcements a screen reader hears: Qt tells the screen reader that
// a widget has appeared (AT-SPI "showing") exactly when it sends the widget
// its show event, so each show event of the announcer is one announcement,
// with the text it had then. (Qt's accessibility events themselves reach an
// update handler only while a screen reader is attached, which the headless
// platform never has.)
class TAnnouncementRecorder : public QObject {
public:
    explicit TAnnouncementRecorder(QLabel* announcer) : FAnnouncer(announcer) {
        announcer->installEventFilter(this);
    }
    const QStringList& Texts() const { return FTexts; }
    void Clear() { FTexts.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FAnnouncer && event->type() == QEvent::Show) {
            FTexts << FAnnouncer->text();
        }
        return false;
    }

private:
    QLabel* FAnnouncer;
    QStringList FTexts;
};

// The user's commands the tests play, each from the main window's keys.
enum class TCommand {
    Enter,
    CtrlEnter,
    EqualsButton, // "=" clicked with the mouse
    HistoryBack,  // Alt+Left
    HistoryForward,
    Escape,
    ClearButton, // "C" clicked with the mouse
    Digit,       // typing 9
    PushPin,     // the push-pin clicked twice
    TipsButton,  // the tips button clicked
};

} // namespace

Q_DECLARE_METATYPE(TCommand)

class TestAccessibility : public MainWindowTest {
    Q_OBJECT

private:
    TfrmMain* Main() const { return frmMain; }
    TcompCalcMemo* Input() const { return frmMain->CompCalcMemo; }
    TcompCalcEdit* Result() const { return frmMain->compCalcEdit; }
    TAnnouncer* Announcer() const { return frmMain->findChild<TAnnouncer*>(); }

    void Run(TCommand command) {
        switch (command) {
        case TCommand::Enter:
            Key(Qt::Key_Return);
            break;
        case TCommand::CtrlEnter:
            Key(Qt::Key_Return, Qt::ControlModifier);
            break;
        case TCommand::EqualsButton:
            QTest::mouseClick(Main()->btnAnswer, Qt::LeftButton);
            break;
        case TCommand::HistoryBack:
            Key(Qt::Key_Left, Qt::AltModifier);
            break;
        case TCommand::HistoryForward:
            Key(Qt::Key_Right, Qt::AltModifier);
            break;
        case TCommand::Escape:
            Key(Qt::Key_Escape);
            break;
        case TCommand::ClearButton:
            QTest::mouseClick(Main()->btnClearAll, Qt::LeftButton);
            break;
        case TCommand::Digit:
            Key(Qt::Key_9);
            break;
        case TCommand::PushPin:
            QTest::mouseClick(Main()->spbAlwaysOnTop, Qt::LeftButton);
            QTest::mouseClick(Main()->spbAlwaysOnTop, Qt::LeftButton);
            break;
        case TCommand::TipsButton:
            QTest::mouseClick(Main()->BitBtn1, Qt::LeftButton);
            break;
        }
    }

    // Opens both windows and records the announcements from then on.
    bool Start() {
        if (!StartWindows(*FSettings) || !Announcer()) {
            return false;
        }
        FRecorder.emplace(Announcer());
        return true;
    }
    // The texts announced since the recording was last cleared: one entry
    // for each time a screen reader speaks.
    QStringList Announcements() const { return FRecorder->Texts(); }
    // The announcer as a screen reader sees it: shown, a notification named
    // text.
    void ExpectAnnouncing(const QString& text) const {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Announcer());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Notification);
        QCOMPARE(iface->text(QAccessible::Name), text);
        QVERIFY(!iface->state().invisible);
        QVERIFY(Announcer()->isVisible());
    }

    std::optional<TAnnouncementRecorder> FRecorder;

    QWidget* Control(const QString& name) const {
        const std::map<QString, QWidget*> controls = {
            {"frmMain", Main()},
            {"CompCalcMemo", Input()},
            {"btnAnswer", Main()->btnAnswer},
            {"compCalcEdit", Result()},
            {"btnClearAll", Main()->btnClearAll},
            {"spbAlwaysOnTop", Main()->spbAlwaysOnTop},
            {"BitBtn1", Main()->BitBtn1},
            {"FrmTips", FrmTips},
            {"Panel1", FrmTips->Panel1},
            {"RichEdit1", FrmTips->RichEdit1},
            {"CheckBox1", FrmTips->CheckBox1},
        };
        return controls.at(name);
    }

private slots:
    // (initTestCase and init: MainWindowTest's.)
    void cleanup() {
        FRecorder.reset();
        MainWindowTest::cleanup();
    }

    // State: both windows open.
    // Action: a screen reader asks each control for its role, name and
    // description.
    // Expected: the row's texts; captions and tooltips as they were.
    void rolesNamesAndDescriptions_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::newRow("main_window") << "frmMain" << QAccessible::Window << "Numerka"
                                     << "Kalkulačka";
        QTest::newRow("input_field") << "CompCalcMemo" << QAccessible::EditableText << "Výraz"
                                     << "Napište výraz, Enter spočítá";
        QTest::newRow("equals_button") << "btnAnswer" << QAccessible::Button << "Spočítat"
                                       << "Spočítat ( Enter )";
        QTest::newRow("result_field") << "compCalcEdit" << QAccessible::EditableText << "Výsledek"
                                      << "Výsledek posledního výpočtu";
        QTest::newRow("clear_button") << "btnClearAll" << QAccessible::Button << "Vynulovat"
                                      << "Vynulovat ( Esc )";
        QTest::newRow("push_pin") << "spbAlwaysOnTop" << QAccessible::CheckBox << "Vždy na vrchu"
                                  << "Vždy na vrchu (Stay on top)";
        QTest::newRow("tips_button") << "BitBtn1" << QAccessible::Button << "Tipy a klávesy"
                                     << "Zobrazí nebo skryje okno s tipy";
        QTest::newRow("tips_window")
            << "FrmTips" << QAccessible::Window << "Numerka - Tipy & Triky" << QString();
        QTest::newRow("tips_panel") << "Panel1" << QAccessible::Pane << QString() << QString();
        QTest::newRow("tips_text")
            << "RichEdit1" << QAccessible::EditableText << "Tipy" << QString();
        QTest::newRow("tips_check_box")
            << "CheckBox1" << QAccessible::CheckBox << "Příště již nezobrazovat." << QString();
    }
    void rolesNamesAndDescriptions() {
        QFETCH(QString, control);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QVERIFY(Start());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Control(control));
        QVERIFY(iface);
        QCOMPARE(iface->role(), role);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(iface->text(QAccessible::Description), description);
    }

    // The visible texts stay as they were: the names are for screen readers only.
    void captionsAndTooltipsUnchanged() {
        QVERIFY(Start());
        QCOMPARE(Main()->windowTitle(), QStringLiteral("Numerka"));
        QCOMPARE(Main()->btnAnswer->text(), QStringLiteral("="));
        QCOMPARE(Main()->btnClearAll->text(), QStringLiteral("C"));
        QVERIFY(Main()->spbAlwaysOnTop->text().isEmpty());
        QVERIFY(Main()->BitBtn1->text().isEmpty());
        QVERIFY(Main()->BitBtn1->toolTip().isEmpty());
        QVERIFY(Input()->toolTip().isEmpty());
        QVERIFY(Result()->toolTip().isEmpty());
        QCOMPARE(FrmTips->CheckBox1->text(), QStringLiteral("Příště již nezobrazovat."));
    }

    // State: the tips window open.
    // Action: a screen reader reads its text field through the text interface.
    // Expected: the six lines of the key list.
    void tipsTextIsReadable() {
        QVERIFY(Start());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(FrmTips->RichEdit1);
        QVERIFY(iface);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        const QString all = text->text(0, text->characterCount());
        QVERIFY(all.startsWith(QString::fromUtf8(TFrmTips::TipsLines[0])));
        for (const char* line : TFrmTips::TipsLines) {
            QVERIFY2(all.contains(QString::fromUtf8(line)), line);
        }
    }

    // State: start, the push-pin up.
    // Action: click it, then click it again.
    // Expected: a screen reader reads its checked state as it follows; it is
    // not focusable and the focus stays in the input field.
    void pushPinExposesItsState() {
        QVERIFY(Start());
        QToolButton* pin = Main()->spbAlwaysOnTop;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(pin);
        QVERIFY(iface);
        QVERIFY(iface->state().checkable);
        QVERIFY(!iface->state().checked);
        QVERIFY(!iface->state().focusable);
        for (bool expected : {true, false}) {
            QTest::mouseClick(pin, Qt::LeftButton);
            QCOMPARE(pin->isChecked(), expected);
            iface = QAccessible::queryAccessibleInterface(pin);
            QCOMPARE(bool(iface->state().checked), expected);
        }
        QCOMPARE(Main()->focusWidget(), static_cast<QWidget*>(Input()));
    }

    // State: 1+1 and 2+2 calculated (history browsing for the forward step
    // after one step back), then the row's input typed.
    // Action: the row's command.
    // Expected: the answer shown in the result field and announced once,
    // the announcer a shown notification named by the answer.
    void answersAreAnnounced_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<QString>("answer");
        QTest::newRow("enter") << "2+3" << TCommand::Enter << "5";
        QTest::newRow("enter_error") << "1/0" << TCommand::Enter << "Error: Dělení nulou.";
        QTest::newRow("ctrl_enter") << "7*6" << TCommand::CtrlEnter << "42";
        QTest::newRow("equals_button") << "7/2" << TCommand::EqualsButton << "3,5";
        QTest::newRow("history_back") << QString() << TCommand::HistoryBack << "2";
        QTest::newRow("history_forward") << QString() << TCommand::HistoryForward << "4";
    }
    void answersAreAnnounced() {
        QFETCH(QString, typed);
        QFETCH(TCommand, command);
        QFETCH(QString, answer);
        QVERIFY(Start());
        Calculate("1+1");
        Calculate("2+2");
        Key(Qt::Key_Escape);
        if (command == TCommand::HistoryForward) {
            Key(Qt::Key_Left, Qt::AltModifier);
            Key(Qt::Key_Left, Qt::AltModifier);
        }
        Type(typed);
        FRecorder->Clear();
        Run(command);
        QCOMPARE(Result()->Text(), answer);
        QCOMPARE(Announcements(), QStringList{answer});
        ExpectAnnouncing(answer);
    }

    // State: 2+3 calculated.
    // Action: Enter again, then 1/0 and Enter twice.
    // Expected: each answer announced again, the same text included.
    void repeatedAnswersAreAnnouncedAgain() {
        QVERIFY(Start());
        Calculate("2+3");
        FRecorder->Clear();
        Key(Qt::Key_Return);
        Calculate("1/0");
        Key(Qt::Key_Return);
        const QString error = QStringLiteral("Error: Dělení nulou.");
        QCOMPARE(Announcements().size(), 3);
        QCOMPARE(Announcements().last(), error);
        ExpectAnnouncing(error);
    }

    // State: 2+3 calculated and announced.
    // Action: the row's command, which puts no answer into the result field.
    // Expected: nothing announced; an emptied result field takes the
    // announcement back (the announcer hidden); typing goes on and the next
    // answer is announced.
    void otherCommandsAnnounceNothing_data() {
        QTest::addColumn<TCommand>("command");
        QTest::addColumn<bool>("resultKept");
        QTest::newRow("escape") << TCommand::Escape << false;
        QTest::newRow("clear_button") << TCommand::ClearButton << false;
        QTest::newRow("digit") << TCommand::Digit << false;
        QTest::newRow("push_pin_twice") << TCommand::PushPin << true;
        QTest::newRow("tips_button") << TCommand::TipsButton << true;
    }
    void otherCommandsAnnounceNothing() {
        QFETCH(TCommand, command);
        QFETCH(bool, resultKept);
        QVERIFY(Start());
        Calculate("2+3");
        ExpectAnnouncing(QStringLiteral("5"));
        FRecorder->Clear();
        Run(command);
        QCOMPARE(Result()->Text(), resultKept ? QStringLiteral("5") : QString());
        QCOMPARE(Announcements(), QStringList());
        if (!resultKept) {
            QVERIFY(!Announcer()->isVisible());
        }
        Key(Qt::Key_Escape);
        Type("3*3");
        Key(Qt::Key_Return);
        QCOMPARE(Announcements(), QStringList{"9"});
    }

    // State: start.
    // Action: none.
    // Expected: the announcer is hidden, outside the tab order, and the
    // window shows no announcement.
    void announcerStartsHidden() {
        QVERIFY(Start());
        QVERIFY(Announcer());
        QVERIFY(!Announcer()->isVisible());
        QCOMPARE(Announcer()->focusPolicy(), Qt::NoFocus);
        QVERIFY(Announcements().isEmpty());
    }

    // State: 2+3 calculated, "5" announced.
    // Action: take the announcement back.
    // Expected: the window looks the same to the pixel with the announcer
    // shown and hidden: it draws nothing.
    void announcerDrawsNothing() {
        QVERIFY(Start());
        Calculate("2+3");
        ExpectAnnouncing(QStringLiteral("5"));
        const QImage announcing = Main()->grab().toImage();
        Announcer()->Withdraw();
        QVERIFY(!Announcer()->isVisible());
        QCOMPARE(Main()->grab().toImage(), announcing);
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
