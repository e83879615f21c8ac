// The main window with big pasted texts: Ctrl+V and Enter show the result or
// the error and the history records them as for any text, the window goes on
// taking keys, and the input field lays out long texts wrapped anywhere while
// normal texts keep their word wrap. (How long each step takes is measured by
// bench/gui, not here.)

#include "tests/ui/MainWindowSupport.h"

#include "controls/uCompCalcEdit.h"
#include "controls/uCompCalcMemo.h"
#include "engine/NumberText.h"
#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextOption>

namespace {

// count terms joined by op: "1+1+...+1".
QString Chain(int count, const QString& term, QChar op) {
    QString text;
    text.reserve(count * (term.size() + 1));
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += op;
        }
        text += term;
    }
    return text;
}

// depth groups around 1, with closing parentheses of them: "((1))".
QString Nested(int depth, int closing) {
    return QString(depth, QLatin1Char('(')) + QLatin1Char('1') + QString(closing, QLatin1Char(')'));
}

} // namespace

class TestBigTexts : public MainWindowTest {
    Q_OBJECT

private:
    TcompCalcMemo* Input() const { return frmMain->CompCalcMemo; }
    TcompCalcEdit* Result() const { return frmMain->compCalcEdit; }
    QStringList History() const { return MainHistory(); }

    // Both windows as start-up creates them, the tips window switched off;
    // true when the main window is active.
    bool Start() { return StartWindows(*FSettings); }

private slots:
    // (initTestCase, init and cleanup: MainWindowTest's.)

    // State: "0" selected in the focused input field, a big text on the
    // clipboard.
    // Action: Ctrl+V, Enter; then "+" and Backspace typed at the end.
    // Expected: the text replaces the "0" whole; the result in black, the
    // text recorded and the result on the clipboard, or the error in red with
    // history and clipboard untouched; no box. The keys after it still edit
    // the text and empty the result field.
    void pasteAndCalculate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("isError");
        QTest::newRow("100_kb_51_200_ones_added")
            << Chain(51200, QStringLiteral("1"), QLatin1Char('+')) << "51200" << false;
        QTest::newRow("100_kb_of_products_in_groups")
            << QStringLiteral("(") + Chain(25000, QStringLiteral("1*1"), QLatin1Char('+')) +
                   QStringLiteral(")/4")
            << "6250" << false;
        QTest::newRow("100_000_nested_groups") << Nested(100000, 100000) << "1" << false;
        QTest::newRow("100_000_groups_one_left_open")
            << Nested(100000, 99999) << "Error: Chybí konec závorky." << true;
        QTest::newRow("100_kb_ending_in_a_division_by_zero")
            << Chain(51199, QStringLiteral("1"), QLatin1Char('+')) + QStringLiteral("/0")
            << "Error: Dělení nulou." << true;
    }
    void pasteAndCalculate() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, isError);
        QVERIFY(Start());
        QCOMPARE(Input()->SelLength(), 1);
        SetClipboard(text);

        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Input()->Text(), text);
        QCOMPARE(Input()->SelStart(), text.size());
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), shown);
        QCOMPARE(Input()->Text(), text);
        if (isError) {
            QCOMPARE(Result()->FontColor(), PureRed);
            QVERIFY(History().isEmpty());
            QCOMPARE(Clipboard(), text);
        } else {
            QCOMPARE(Result()->FontColor(), Black);
            QCOMPARE(History(), QStringList{text});
            QCOMPARE(Clipboard(), shown);
        }
        QVERIFY(FBoxes->Texts().isEmpty());

        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Input()));
        Type('+');
        QCOMPARE(Input()->Text(), text + QLatin1Char('+'));
        QCOMPARE(Result()->Text(), QString());
        Key(Qt::Key_Backspace);
        QCOMPARE(Input()->Text(), text);
    }

    // State: a number of a million digits on the clipboard.
    // Action: Ctrl+V, Enter.
    // Expected: the reader's message in one error box, cut in the middle to
    // the box's limit, its end whole; nothing recorded, the clipboard kept;
    // the window goes on calculating.
    void megabyteNumberShowsTheBox() {
        QVERIFY(Start());
        const QString number(1024 * 1024, QLatin1Char('7'));
        SetClipboard(number);
        Key(Qt::Key_V, Qt::ControlModifier);
        Key(Qt::Key_Return);
        QCOMPARE(FBoxes->Texts().size(), 1);
        const QString& box = FBoxes->Texts().first();
        QCOMPARE(box.size(), MaxErrorBoxText);
        QVERIFY(box.startsWith(QStringLiteral("'777")));
        QVERIFY(box.endsWith(QStringLiteral("777' is not a valid floating point value.")));
        QCOMPARE(box.count(QChar(0x2026)), 1);
        QVERIFY(History().isEmpty());
        QCOMPARE(Clipboard(), number);
        QCOMPARE(Input()->Text(), number);

        Key(Qt::Key_Escape);
        for (char ch : {'6', '/', '4'}) {
            Type(ch);
        }
        Key(Qt::Key_Return);
        QCOMPARE(Result()->Text(), QStringLiteral("1,5"));
    }

    // State: the 100,000 nested groups and then 2+3 calculated.
    // Action: Alt+Left, Alt+Right.
    // Expected: the big text comes back from the history and is calculated
    // again (1), then 2+3 (5); nothing is recorded while browsing.
    void historyStepsOverABigText() {
        QVERIFY(Start());
        const QString nested = Nested(100000, 100000);
        SetClipboard(nested);
        Key(Qt::Key_V, Qt::ControlModifier);
        Key(Qt::Key_Return);
        Key(Qt::Key_Escape);
        for (char ch : {'2', '+', '3'}) {
            Type(ch);
        }
        Key(Qt::Key_Return);
        QCOMPARE(History(), (QStringList{nested, "2+3"}));

        Key(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(Input()->Text(), nested);
        QCOMPARE(Result()->Text(), QStringLiteral("1"));
        Key(Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(Input()->Text(), QStringLiteral("2+3"));
        QCOMPARE(Result()->Text(), QStringLiteral("5"));
        QCOMPARE(History(), (QStringList{nested, "2+3"}));
    }

    // State: the input field as the row leaves it.
    // Action: the row's edit.
    // Expected: texts up to the limit wrap at word boundaries as before; a
    // longer text, however it arrives, wraps anywhere, and the field returns
    // to word wrap once its text is short again.
    void longTextsWrapAnywhere() {
        QVERIFY(Start());
        const int limit = TcompCalcMemo::WordWrapLimit;
        const auto mode = [this] { return Input()->wordWrapMode(); };
        QCOMPARE(mode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        // Ctrl+V of a text just at the limit, then one more digit typed.
        SetClipboard(QString(limit, QLatin1Char('7')));
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Input()->Text().size(), limit);
        QCOMPARE(mode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        Type('7');
        QCOMPARE(mode(), QTextOption::WrapAnywhere);
        Key(Qt::Key_Backspace);
        QCOMPARE(Input()->Text().size(), limit);
        QCOMPARE(mode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        // Ctrl+V of a long text, then Esc.
        SetClipboard(Chain(51200, QStringLiteral("1"), QLatin1Char('+')));
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(mode(), QTextOption::WrapAnywhere);
        Key(Qt::Key_Escape);
        QCOMPARE(Input()->Text(), QStringLiteral("0"));
        QCOMPARE(mode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

        // The edit control's own paste (context menu, middle click).
        Input()->SetSelection(1, 0);
        Input()->paste();
        QCOMPARE(Input()->Text().size(), 1 + 102399);
        QCOMPARE(mode(), QTextOption::WrapAnywhere);

        // The history puts a long text back.
        Key(Qt::Key_Return);
        Key(Qt::Key_Escape);
        Type('2');
        Key(Qt::Key_Return);
        QCOMPARE(mode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        Key(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(Input()->Text().size(), 1 + 102399);
        QCOMPARE(mode(), QTextOption::WrapAnywhere);
    }
};

QTEST_MAIN(TestBigTexts)
#include "test_big_texts.moc"
