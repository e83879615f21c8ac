// The input field with real key events: the filter sits in front of the edit
// control's own handling, and control characters never reach it.

#include "controls/uCompCalcMemo.h"
#include "tests/controls/KeystrokeRows.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <cstring>
#include <memory>

namespace {

QString Q(const std::string& text) {
    return QString::fromLatin1(text.data(), int(text.size()));
}

const KeystrokeRow& Row(const char* name) {
    for (const KeystrokeRow& row : KeystrokeRows)
        if (std::strcmp(row.name, name) == 0)
            return row;
    qFatal("no keystroke row named %s", name);
}

} // namespace

class TestCalcMemo : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TcompCalcMemo> memo;

    // State: the field shows text with the caret after selStart characters and
    // selLength characters selected after it.
    void Prepare(const QString& text, int selStart, int selLength) {
        memo->SetText(text);
        memo->SetSelection(selStart, selLength);
        QCOMPARE(memo->SelStart(), selStart);
        QCOMPARE(memo->SelLength(), selLength);
    }

private slots:
    void init() {
        memo = std::make_unique<TcompCalcMemo>();
        memo->resize(482, 24);
        memo->show();
        QVERIFY(QTest::qWaitForWindowExposed(memo.get()));
        memo->activateWindow();
        memo->setFocus();
    }
    void cleanup() { memo.reset(); }

    void settingsOfTheField() {
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!memo->isReadOnly());
    }

    // At the main window's size and font, one line shows whole; a longer
    // expression wraps inside the field instead of scrolling sideways.
    void oneLineFitsAndLongTextWraps() {
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(15);
        memo->setFont(font);
        memo->SetText(QStringLiteral("0"));
        QCOMPARE(memo->verticalScrollBar()->maximum(), 0);
        QVERIFY(memo->cursorRect().top() >= 0);
        QVERIFY(memo->cursorRect().bottom() < memo->viewport()->height());

        memo->SetText(QString(200, QLatin1Char('7')));
        QCOMPARE(memo->blockCount(), 1);
        QVERIFY(memo->document()->firstBlock().layout()->lineCount() > 1);
        QVERIFY(!memo->horizontalScrollBar()->isVisible());
        QVERIFY(!memo->verticalScrollBar()->isVisible());
    }

    void typedCharacter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("inserted"); // what the key-press signal carries

        // Rows of the keystroke table, typed as the keyboard delivers them.
        const struct {
            const char* row;
            int key;
            const char* inserted = nullptr; // unless the character typed
        } typed[] = {
            {"operator_after_digits", Qt::Key_Asterisk},
            {"mul_div_after_mul_div", Qt::Key_Slash},
            {"sign_after_mul_div", Qt::Key_Minus},
            {"third_sign", Qt::Key_Minus},
            {"mul_div_before_a_lone_mul_div", Qt::Key_Asterisk},
            {"selected_mul_div_counts_as_after", Qt::Key_Slash},
            {"sign_replaces_selected_mul_div", Qt::Key_Plus},
            {"sign_replaces_all", Qt::Key_Minus},
            {"backspace_after_operator", Qt::Key_Backspace},
            {"point_dropped", Qt::Key_Period},
            {"space_dropped", Qt::Key_Space},
            // The keypad's decimal key as X11 delivers it: KP_Decimal as a
            // point, KP_Separator as a comma, both with the keypad modifier.
            {"keypad_point_types_comma", Qt::Key_Period, ","},
            {"keypad_comma_types_comma", Qt::Key_Comma},
            {"keypad_point_replaces_selection", Qt::Key_Period, ","},
            {"keypad_digit", Qt::Key_5},
            {"keypad_operator_still_filtered", Qt::Key_Asterisk},
        };
        for (const auto& t : typed) {
            const KeystrokeRow& r = Row(t.row);
            const QString keyText =
                r.typed == 8 ? QString(QChar(u'\b')) : QString(QChar(char16_t(r.typed)));
            const int modifiers = r.onKeypad ? Qt::KeypadModifier : Qt::NoModifier;
            QTest::newRow(r.name) << Q(r.text) << r.selStart << r.selLength << t.key << keyText
                                  << modifiers << r.passes << Q(r.after)
                                  << (t.inserted ? QString::fromLatin1(t.inserted) : keyText);
        }
    }

    void typedCharacter() {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(int, key);
        QFETCH(QString, keyText);
        QFETCH(int, modifiers);
        QFETCH(bool, passes);
        QFETCH(QString, after);
        QFETCH(QString, inserted);

        Prepare(text, selStart, selLength);
        QSignalSpy pressed(memo.get(), &TcompCalcMemo::KeyPressed);

        QTest::sendKeyEvent(QTest::Click, memo.get(), Qt::Key(key), keyText,
                            Qt::KeyboardModifiers(modifiers));

        QCOMPARE(memo->Text(), after);
        if (passes) {
            QCOMPARE(pressed.count(), 1);
            QCOMPARE(pressed.at(0).at(0).value<QChar>(), inserted.at(0));
        } else {
            // A refused character leaves caret and selection exactly as they were.
            QCOMPARE(pressed.count(), 0);
            QCOMPARE(memo->SelStart(), selStart);
            QCOMPARE(memo->SelLength(), selLength);
        }
    }

    // Keys that would make the edit control act on its own: none of them changes
    // text, caret or selection, and none raises the key-press signal.
    void controlKeysDoNothing_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");

        QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad_enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("shift_enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
        QTest::newRow("ctrl_enter") << int(Qt::Key_Return) << int(Qt::ControlModifier);
        QTest::newRow("esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("ctrl_v") << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("ctrl_c") << int(Qt::Key_C) << int(Qt::ControlModifier);
        QTest::newRow("ctrl_x") << int(Qt::Key_X) << int(Qt::ControlModifier);
        QTest::newRow("ctrl_z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
        QTest::newRow("ctrl_a") << int(Qt::Key_A) << int(Qt::ControlModifier);
        QTest::newRow("ctrl_backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier);
        QTest::newRow("alt_5") << int(Qt::Key_5) << int(Qt::AltModifier);
    }

    void controlKeysDoNothing() {
        QFETCH(int, key);
        QFETCH(int, modifiers);

        // State: "12+34" with "+3" selected, something else on the clipboard, and
        // an edit to undo.
        Prepare("12+3", 4, 0);
        QTest::keyClick(memo.get(), Qt::Key_4);
        QCOMPARE(memo->Text(), QStringLiteral("12+34"));
        memo->SetSelection(2, 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        QSignalSpy pressed(memo.get(), &TcompCalcMemo::KeyPressed);

        // Action: the key with the text QTest gives it, then the same key with no
        // text at all, as some platforms deliver chords.
        for (const bool withText : {true, false}) {
            if (withText) {
                QTest::keyClick(memo.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            } else {
                QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
                QApplication::sendEvent(memo.get(), &press);
            }

            // Expected: nothing pasted, cut, undone, selected or broken into lines.
            QCOMPARE(memo->Text(), QStringLiteral("12+34"));
            QCOMPARE(memo->SelStart(), 2);
            QCOMPARE(memo->SelLength(), 2);
            QCOMPARE(memo->blockCount(), 1);
            QCOMPARE(pressed.count(), 0);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("99"));
        }
    }

    // Keys that type no character go to the edit control unchanged.
    void editingKeysPassUnfiltered() {
        // State: "1+-2", caret after "1".
        Prepare("1+-2", 1, 0);
        QSignalSpy pressed(memo.get(), &TcompCalcMemo::KeyPressed);

        // Action: Delete, End, Shift+Left.
        QTest::keyClick(memo.get(), Qt::Key_Delete);
        QCOMPARE(memo->Text(), QStringLiteral("1-2"));
        QTest::keyClick(memo.get(), Qt::Key_End);
        QTest::keyClick(memo.get(), Qt::Key_Left, Qt::ShiftModifier);

        // Expected: deleted, caret moved and a selection made, no key-press signal.
        QCOMPARE(memo->SelStart(), 2);
        QCOMPARE(memo->SelLength(), 1);
        QCOMPARE(pressed.count(), 0);

        // Deleting brought "+" next to "-" as typing never could; Backspace still works.
        Prepare("1+*2", 2, 0);
        QTest::keyClick(memo.get(), Qt::Key_Backspace);
        QCOMPARE(memo->Text(), QStringLiteral("1*2"));
    }

    // Typing a whole expression key by key: refused keys simply vanish.
    void typingARun() {
        // State: empty field. Action: type "12*/-+3".
        Prepare(QString(), 0, 0);
        QSignalSpy pressed(memo.get(), &TcompCalcMemo::KeyPressed);
        QTest::keyClicks(memo.get(), QStringLiteral("12*/-+3"));
        // Expected: "/" and "+" are ignored.
        QCOMPARE(memo->Text(), QStringLiteral("12*-3"));
        QCOMPARE(pressed.count(), 5);
    }

    // Several characters delivered at once are judged one at a time, each
    // against the text the ones before it left.
    void severalCharactersAtOnce_data() {
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("input_method_commit") << true;
        QTest::newRow("key_event_with_several_characters") << false;
    }

    void severalCharactersAtOnce() {
        QFETCH(bool, inputMethod);

        // State: "7" all selected.
        Prepare(QStringLiteral("7"), 0, 1);
        QSignalSpy pressed(memo.get(), &TcompCalcMemo::KeyPressed);

        // Action: "1+*2." arrives in one piece.
        const QString text = QStringLiteral("1+*2.");
        if (inputMethod) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(memo.get(), &commit);
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(memo.get(), &press);
        }

        // Expected: "7" replaced; "*" after "+" and the point dropped.
        QCOMPARE(memo->Text(), QStringLiteral("1+2"));
        QCOMPARE(pressed.count(), 3);
        QCOMPARE(memo->SelStart(), 3);
    }

    // Text set by the program is not filtered.
    void programTextIsNotFiltered() {
        memo->SetText(QStringLiteral("1.5 ** x"));
        QCOMPARE(memo->Text(), QStringLiteral("1.5 ** x"));
    }

    // State: the row's text, caret and selection; the row's text on the clipboard.
    // Action: the field's own paste (its context menu's Paste; a middle click
    // inserts through the same way).
    // Expected: the clipboard text at the caret, in place of the selection,
    // unfiltered, with the spaces that group thousands in Czech text read as
    // plain spaces: the field holds no such space afterwards.
    void ownPasteReadsGroupingSpaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no_break_space")
            << "12" << 2 << 0 << QString::fromUtf8("\u00A0500") << "12 500";
        QTest::newRow("narrow_no_break_space")
            << "1+" << 2 << 0 << QString::fromUtf8("1\u202F250,5") << "1+1 250,5";
        QTest::newRow("thin_space_over_the_selection")
            << "0" << 0 << 1 << QString::fromUtf8("1\u2009000") << "1 000";
        QTest::newRow("at_the_caret_not_at_the_end")
            << "12" << 1 << 0 << QString::fromUtf8("\u202F") << "1 2";
        QTest::newRow("other_characters_unfiltered")
            << "12" << 2 << 0 << QString::fromUtf8("x.\u2007") << QString::fromUtf8("12x.\u2007");
    }
    void ownPasteReadsGroupingSpaces() {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        Prepare(text, selStart, selLength);
        QGuiApplication::clipboard()->setText(clipboard);
        memo->paste();
        // The document itself, not its plain text, in which Qt writes every
        // no-break space as a space.
        QCOMPARE(memo->document()->toRawText(), expected);
        QCOMPARE(memo->Text(), expected);
    }

    // State: "12" with the caret as the row says; the row's text on the
    // clipboard.  Action: the field's own paste.
    // Expected: one line break (LF or CR LF) at the very end of the pasted
    // text dropped, the field a single line, the caret behind the text; two
    // line breaks, an inner one or a tab kept.
    void ownPasteDropsOneFinalLineBreak_data() {
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("final_lf_dropped") << 2 << "+3\n"
                                          << "12+3" << 1 << 4;
        QTest::newRow("final_cr_lf_dropped") << 2 << "+3\r\n"
                                             << "12+3" << 1 << 4;
        QTest::newRow("final_lf_dropped_at_the_caret") << 1 << "+3\n"
                                                       << "1+32" << 1 << 3;
        QTest::newRow("two_line_breaks_kept") << 2 << "+3\n\n"
                                              << "12+3\n\n"
                                              << 3 << 6;
        QTest::newRow("inner_line_break_kept") << 2 << "\n+3"
                                               << "12\n+3" << 2 << 5;
        QTest::newRow("tab_kept") << 2 << "+3\t"
                                  << "12+3\t" << 1 << 5;
    }
    void ownPasteDropsOneFinalLineBreak() {
        QFETCH(int, caret);
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        QFETCH(int, lines);
        QFETCH(int, caretAfter);
        Prepare(QStringLiteral("12"), caret, 0);
        QGuiApplication::clipboard()->setText(clipboard);
        memo->paste();
        QCOMPARE(memo->Text(), expected);
        QCOMPARE(memo->document()->blockCount(), lines);
        QCOMPARE(memo->SelStart(), caretAfter);
    }

    // State: "12".  Action: a text dropped on the field.
    // Expected: refused; text only arrives typed or pasted.
    void droppedTextIsRefused() {
        Prepare(QStringLiteral("12"), 2, 0);
        QMimeData mime;
        mime.setText(QString::fromUtf8("3\u202F000"));
        const QPoint place(5, 5);
        QDragEnterEvent enter(place, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(place), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(memo->viewport(), &drop);
        QCOMPARE(memo->Text(), QStringLiteral("12"));
    }

    void selectionSetting_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");

        QTest::newRow("inside") << 1 << 2 << 1 << 2;
        QTest::newRow("caret_only") << 3 << 0 << 3 << 0;
        QTest::newRow("length_past_the_end") << 2 << 99 << 2 << 3;
        QTest::newRow("start_past_the_end") << 9 << 1 << 5 << 0;
        QTest::newRow("negative_start") << -2 << 1 << 0 << 1;
    }

    void selectionSetting() {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, selStart);
        QFETCH(int, selLength);

        memo->SetText(QStringLiteral("12345"));
        memo->SetSelection(start, length);
        QCOMPARE(memo->SelStart(), selStart);
        QCOMPARE(memo->SelLength(), selLength);
        QCOMPARE(memo->textCursor().position(), selStart + selLength);
    }

    void filterTextKeepsPositions() {
        const std::string bytes = TcompCalcMemo::FilterText(QStringLiteral("1č+ř"));
        QCOMPARE(bytes.size(), size_t(4));
        QCOMPARE(bytes[0], '1');
        QVERIFY(static_cast<unsigned char>(bytes[1]) > 127);
        QCOMPARE(bytes[2], '+');
        QVERIFY(static_cast<unsigned char>(bytes[3]) > 127);
    }
};

QTEST_MAIN(TestCalcMemo)
#include "test_calc_memo.moc"
