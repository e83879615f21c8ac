// The one-line result field: text set by the program is shown whole, Digits
// limits only what a user types or pastes, and the property setters rebuild
// the display only on a real change.

#include "controls/uCompCalcEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

const QString ErrorText = QStringLiteral("Error: Příliš desetinných čárek.");

// Where the caret is drawn, in the field's coordinates. QLineEdit settles its
// horizontal offset while painting, so the field is painted first.
QRect CaretRect(QLineEdit& edit) {
    edit.repaint();
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

} // namespace

class TestCalcEdit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TcompCalcEdit> edit;

    void ShowAtMainWindowSize() {
        edit->resize(235, 24);
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit.get()));
        edit->activateWindow();
        edit->setFocus();
    }

private slots:
    void init() { edit = std::make_unique<TcompCalcEdit>(); }
    void cleanup() { edit.reset(); }

    void constructedDefaults() {
        QCOMPARE(edit->Alignment(), taRightJustify);
        QCOMPARE(edit->Digits(), quint16(25));
        QCOMPARE(edit->MaxLength(), 25);
        QCOMPARE(edit->Value(), 0.0L);
        QCOMPARE(edit->Text(), QString());
        QCOMPARE(edit->RebuildCount(), 0);
        QVERIFY(edit->alignment() & Qt::AlignRight);
    }

    // State: as on the main window, Digits 16 and read-only.
    // Action: the 32-character error text is set.
    // Expected: all of it is kept and shown right-aligned on one line.
    void longProgramTextShownWhole() {
        edit->SetDigits(16);
        edit->setReadOnly(true);
        ShowAtMainWindowSize();
        QCOMPARE(ErrorText.size(), 32);

        edit->SetText(ErrorText);

        QCOMPARE(edit->Text(), ErrorText);
        QVERIFY(edit->alignment() & Qt::AlignRight);
        edit->selectAll();
        QCOMPARE(edit->selectedText(), ErrorText);
    }

    void longProgramTextBeyondQtsDefaultLimit() {
        const QString longText(40000, QLatin1Char('9'));
        edit->SetText(longText);
        QCOMPARE(edit->Text().size(), 40000);
    }

    // A short result stands at the right edge; changing Alignment on the shown
    // field moves the text that is already there.
    void alignmentChangeAfterShow() {
        ShowAtMainWindowSize();
        edit->SetText(QStringLiteral("14"));
        edit->setCursorPosition(0);
        const int right = CaretRect(*edit).center().x();
        QVERIFY2(right > edit->width() / 2, qPrintable(QString::number(right)));

        edit->SetAlignment(taCenter);
        QCOMPARE(edit->RebuildCount(), 1);
        const int center = CaretRect(*edit).center().x();

        edit->SetAlignment(taLeftJustify);
        const int left = CaretRect(*edit).center().x();

        QVERIFY2(left < center && center < right,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(left).arg(center).arg(right)));
        QVERIFY(left < edit->width() / 4);
        QVERIFY(qAbs(center - edit->width() / 2) < edit->width() / 8);
        QCOMPARE(edit->Text(), QStringLiteral("14"));
    }

    // Each setter: an equal value changes nothing; a new value rebuilds the
    // display once and keeps text and selection.
    void settersRebuildOnlyOnChange_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("rebuilds");

        QTest::newRow("alignment_right_again") << "Alignment" << double(taRightJustify) << 0;
        QTest::newRow("alignment_centre") << "Alignment" << double(taCenter) << 1;
        QTest::newRow("digits_25_again") << "Digits" << 25.0 << 0;
        QTest::newRow("digits_30") << "Digits" << 30.0 << 1;
        QTest::newRow("value_0_again") << "Value" << 0.0 << 0;
        QTest::newRow("value_1_5") << "Value" << 1.5 << 1;
        QTest::newRow("value_minus_0_equals_0") << "Value" << -0.0 << 0;
    }

    void settersRebuildOnlyOnChange() {
        QFETCH(QString, property);
        QFETCH(double, value);
        QFETCH(int, rebuilds);

        ShowAtMainWindowSize();
        edit->SetText(QStringLiteral("123,45"));
        edit->setSelection(1, 3);

        if (property == QLatin1String("Alignment"))
            edit->SetAlignment(TAlignment(int(value)));
        else if (property == QLatin1String("Digits"))
            edit->SetDigits(quint16(value));
        else
            edit->SetValue(value);

        QCOMPARE(edit->RebuildCount(), rebuilds);
        QCOMPARE(edit->Text(), QStringLiteral("123,45"));
        QCOMPARE(edit->selectionStart(), 1);
        QCOMPARE(edit->selectedText(), QStringLiteral("23,"));
    }

    void valueIsHeldNotShown() {
        edit->SetText(QStringLiteral("7"));
        edit->SetValue(3.25L);
        QCOMPARE(edit->Value(), 3.25L);
        QCOMPARE(edit->Text(), QStringLiteral("7"));
        QCOMPARE(edit->RebuildCount(), 1);
    }

    // Digits 30: typing stops at 30 characters, a longer program text stays whole.
    void digitsLimitsTypingOnly() {
        edit->SetDigits(30);
        QCOMPARE(edit->MaxLength(), 30);
        ShowAtMainWindowSize();

        // Action: 35 digits typed.
        QTest::keyClicks(edit.get(), QString(35, QLatin1Char('5')));
        QCOMPARE(edit->Text(), QString(30, QLatin1Char('5')));

        // Action: the program sets 40 characters, then the user types one more.
        const QString longText(40, QLatin1Char('8'));
        edit->SetText(longText);
        QCOMPARE(edit->Text(), longText);
        QTest::keyClick(edit.get(), Qt::Key_1);
        QCOMPARE(edit->Text(), longText);

        // Deleting still works on the long text.
        QTest::keyClick(edit.get(), Qt::Key_End);
        QTest::keyClick(edit.get(), Qt::Key_Backspace);
        QCOMPARE(edit->Text().size(), 39);
    }

    // Pasting inserts only what fits, in place of the selection.
    void pasteInsertsWhatFits_data() {
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QString>("after");

        QTest::newRow("room_for_three") << 5 << "12" << 2 << 0 << "34567"
                                        << "12345";
        QTest::newRow("selection_frees_room") << 5 << "12345" << 1 << 3 << "abcd"
                                              << "1abc5";
        QTest::newRow("full_field") << 5 << "12345" << 5 << 0 << "6"
                                    << "12345";
        QTest::newRow("line_breaks_removed") << 9 << "" << 0 << 0 << "1\n2\r\n3"
                                             << "123";
        QTest::newRow("digits_0_no_limit") << 0 << "1" << 1 << 0 << "234567890"
                                           << "1234567890";
    }

    void pasteInsertsWhatFits() {
        QFETCH(int, digits);
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, clip);
        QFETCH(QString, after);

        edit->SetDigits(quint16(digits));
        ShowAtMainWindowSize();
        edit->SetText(text);
        edit->setSelection(selStart, selLength);
        QGuiApplication::clipboard()->setText(clip);

        QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);

        QCOMPARE(edit->Text(), after);
    }

    // The context menu's Paste is held to Digits like the keyboard's.
    void contextMenuPasteInsertsWhatFits() {
        edit->SetDigits(4);
        ShowAtMainWindowSize();
        edit->SetText(QStringLiteral("12"));
        edit->setCursorPosition(2);
        QGuiApplication::clipboard()->setText(QStringLiteral("3456"));

        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    edit->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(edit.get(), &menuEvent);
        QMenu* menu = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                menu = m;
        QVERIFY(menu);
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QLatin1String("&Paste")))
                paste = action;
        QVERIFY(paste);
        paste->trigger();
        menu->close();

        QCOMPARE(edit->Text(), QStringLiteral("1234"));
    }

    // An input method's committed text is held to Digits too.
    void inputMethodCommitInsertsWhatFits() {
        edit->SetDigits(4);
        ShowAtMainWindowSize();
        edit->SetText(QStringLiteral("12"));
        edit->setCursorPosition(2);

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("3456"));
        QApplication::sendEvent(edit.get(), &commit);

        QCOMPARE(edit->Text(), QStringLiteral("1234"));
    }

    // A text wider than the field shows its beginning.
    void wideTextShowsItsStart() {
        ShowAtMainWindowSize();
        edit->SetText(QStringLiteral("Error: ") + QString(60, QLatin1Char('x')));
        const int start = CaretRect(*edit).center().x();
        QVERIFY2(start >= 0 && start < edit->width() / 4, qPrintable(QString::number(start)));
    }

    // Read-only on the main window, yet focusable and selectable; Enter adds
    // nothing and Ctrl+C copies the selection.
    void readOnlyButSelectable() {
        edit->setReadOnly(true);
        ShowAtMainWindowSize();
        edit->SetText(QStringLiteral("3,14159"));
        QVERIFY(edit->focusPolicy() & Qt::TabFocus);
        QVERIFY(edit->hasFocus());

        QTest::keyClicks(edit.get(), QStringLiteral("77"));
        QTest::keyClick(edit.get(), Qt::Key_Return);
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        QTest::keyClick(edit.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->Text(), QStringLiteral("3,14159"));

        edit->setSelection(0, 4);
        QTest::keyClick(edit.get(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("3,14"));
    }

    // The error colour reaches the screen, not just the palette.
    void fontColourIsPainted() {
        ShowAtMainWindowSize();
        edit->SetText(QStringLiteral("Error: 8888"));
        edit->SetFontColor(QColor(255, 0, 0));
        QCOMPARE(edit->FontColor(), QColor(255, 0, 0));

        const QImage image = edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        QVERIFY2(red > 10, qPrintable(QString::number(red)));
    }
};

QTEST_MAIN(TestCalcEdit)
#include "test_calc_edit.moc"
