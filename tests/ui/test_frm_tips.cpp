// The tips window: its layout and text, ShowTips read at creation and written
// at release, Esc and the close box that only hide it.

#include "tests/ui/UiTestSupport.h"

#include "ui/uFrmTips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

class TestFrmTips : public WindowTest {
    Q_OBJECT

private:
    // The window alone, as the main window holds it.
    std::unique_ptr<TFrmTips> FTips;

    TFrmTips* Create() { return Create(FSettings->Path()); }
    TFrmTips* Create(const std::filesystem::path& path) {
        FTips = std::make_unique<TFrmTips>(TestLocation(path));
        return FTips.get();
    }
    // Released as the main window releases it: hidden, ShowTips saved, destroyed.
    void Release() {
        if (FTips) {
            FTips->hide();
            FTips->SaveShowTips();
            FTips.reset();
        }
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void init() { QVERIFY(PrepareTest()); }

    void cleanup() {
        Release();
        FinishTest();
    }

    void layout() {
        TFrmTips* tips = Create();
        QCOMPARE(tips->windowTitle(), QStringLiteral("Numerka - Tipy & Triky"));
        QCOMPARE(tips->size(), QSize(473, 267));
        QCOMPARE(tips->minimumSize(), QSize(473, 267));
        QCOMPARE(tips->maximumSize(), QSize(473, 267));
        QCOMPARE(tips->pos(), QPoint(136, 173));
        const Qt::WindowFlags flags = tips->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(tips->font().pixelSize(), 11);

        QCOMPARE(tips->Panel1->geometry(), QRect(0, 0, 473, 267));
        QVERIFY(tips->Panel1->autoFillBackground());
        QCOMPARE(tips->grab().toImage().pixelColor(3, 3), QColor(166, 202, 240));

        QCOMPARE(tips->CheckBox1->text(), QStringLiteral("Příště již nezobrazovat."));
        // At 9, 236, 17 high, at least 148 wide and the whole caption readable.
        const QRect box = tips->CheckBox1->geometry();
        QCOMPARE(box.topLeft(), QPoint(9, 236));
        QCOMPARE(box.height(), 17);
        QVERIFY(box.width() >= 148);
        QVERIFY(box.width() >= tips->CheckBox1->sizeHint().width());
        QCOMPARE(tips->CheckBox1->font().pixelSize(), 12);

        QCOMPARE(tips->RichEdit1->geometry(), QRect(9, 14, 456, 212));
        QVERIFY(tips->RichEdit1->isReadOnly());
        QCOMPARE(tips->RichEdit1->font().pixelSize(), 11);
        QVERIFY(QFontInfo(tips->RichEdit1->font()).fixedPitch());
        QVERIFY(tips->RichEdit1->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));

        // The first control in tab order has the focus when the window is active.
        QCOMPARE(tips->focusWidget(), static_cast<QWidget*>(tips->CheckBox1));
        QCOMPARE(tips->CheckBox1->nextInFocusChain(), static_cast<QWidget*>(tips->RichEdit1));
    }

    // The six lines exactly, spaces included: lines 2 and 4 end in one space,
    // line 3 is indented by 15 spaces.
    void keyList() {
        const QString expected =
            QString::fromUtf8("Enter        - Provede výpočet a výsledek uloží do schránky.\n"
                              "Ctrl + Enter - Přenese výpočet do kolonky pro zadávání řetězce a \n"
                              "               výsledek uloží do schránky.\n"
                              "Esc          - Vše vynuluje. \n"
                              "Alt + Left   - Historie zpět.\n"
                              "Alt + Right  - Historie vpřed.");
        QCOMPARE(Create()->RichEdit1->toPlainText(), expected);
    }

    // State: the settings file as the row says.
    // Action: create the window.
    // Expected: shown with the box clear, or hidden with the box ticked.
    void showTipsAtCreation_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no_file_shown") << QByteArray() << true;
        QTest::newRow("showtips_1_shown") << QByteArray("[WindowSetting]\nShowTips=1\n") << true;
        QTest::newRow("showtips_0_hidden_ticked")
            << QByteArray("[WindowSetting]\nShowTips=0\n") << false;
        QTest::newRow("showtips_1_means_true")
            << QByteArray("[WindowSetting]\nShowTips=-1\n") << true;
        QTest::newRow("showtips_true_is_no_integer_the_default_shown")
            << QByteArray("[WindowSetting]\nShowTips=True\n") << true;
    }
    void showTipsAtCreation() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, shown);
        if (!settings.isEmpty()) {
            QVERIFY(FSettings->Write(settings));
        }
        TFrmTips* tips = Create();
        QCOMPARE(tips->isVisible(), shown);
        QCOMPARE(tips->CheckBox1->isChecked(), !shown);
    }

    // State: created from the row's settings; the box set as the row says.
    // Action: release the window.
    // Expected: ShowTips := not ticked; hiding it before changes nothing.
    void releaseWritesShowTips_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("hideFirst");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first_start_box_clear") << QByteArray() << false << false << "ShowTips=1";
        QTest::newRow("box_ticked") << QByteArray() << true << false << "ShowTips=0";
        QTest::newRow("hidden_with_esc_box_clear") << QByteArray() << false << true << "ShowTips=1";
        QTest::newRow("ticked_from_before_unticked")
            << QByteArray("[WindowSetting]\nShowTips=0\n") << false << false << "ShowTips=1";
        QTest::newRow("ticked_from_before_left_ticked")
            << QByteArray("[WindowSetting]\nShowTips=0\n") << true << false << "ShowTips=0";
    }
    void releaseWritesShowTips() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, tick);
        QFETCH(bool, hideFirst);
        QFETCH(QString, expected);
        if (!settings.isEmpty()) {
            QVERIFY(FSettings->Write(settings));
        }
        TFrmTips* tips = Create();
        tips->CheckBox1->setChecked(tick);
        if (hideFirst) {
            tips->show();
            QTest::keyClick(tips->CheckBox1, Qt::Key_Escape);
            QVERIFY(!tips->isVisible());
        }
        Release();
        QCOMPARE(FSettings->Lines(), (QStringList{"[WindowSetting]", expected}));
        QVERIFY(FBoxes->Texts().isEmpty());
    }

    // State: the window shown, the focus on the row's control.
    // Action: Esc, with the row's modifiers.
    // Expected: the window hidden, not destroyed.
    void escHides_data() {
        QTest::addColumn<bool>("inText");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("check_box") << false << int(Qt::NoModifier);
        QTest::newRow("text_field") << true << int(Qt::NoModifier);
        QTest::newRow("shift_esc") << false << int(Qt::ShiftModifier);
        QTest::newRow("ctrl_esc_in_the_text") << true << int(Qt::ControlModifier);
    }
    void escHides() {
        QFETCH(bool, inText);
        QFETCH(int, modifiers);
        TFrmTips* tips = Create();
        QVERIFY(tips->isVisible());
        QWidget* control = inText ? static_cast<QWidget*>(tips->RichEdit1) : tips->CheckBox1;
        QTest::keyClick(control, Qt::Key_Escape, Qt::KeyboardModifiers(modifiers));
        QVERIFY(!tips->isVisible());
        QCOMPARE(FTips.get(), tips); // hidden, not released
        tips->show();
        QVERIFY(tips->isVisible());
    }

    // State: shown.  Action: other keys.  Expected: still shown; the box
    // still toggles with Space.
    void otherKeysLeaveItShown() {
        TFrmTips* tips = Create();
        QTest::keyClick(tips->CheckBox1, Qt::Key_Return);
        QTest::keyClick(tips->CheckBox1, Qt::Key_Space);
        QVERIFY(tips->isVisible());
        QVERIFY(tips->CheckBox1->isChecked());
    }

    // State: shown.  Action: its close box (a close request).
    // Expected: hidden, not destroyed; shown again where it was, box kept.
    void closeBoxOnlyHides() {
        TFrmTips* tips = Create();
        tips->CheckBox1->setChecked(true);
        QVERIFY(!tips->close());
        QVERIFY(!tips->isVisible());
        tips->show();
        QCOMPARE(tips->pos(), QPoint(136, 173));
        QVERIFY(tips->CheckBox1->isChecked());
    }

    // State: the settings path in a folder that does not exist.
    // Action: create and release the window.
    // Expected: created shown (the default); at release one box "Unable to
    // write to <path>." and the release completes.
    void refusedWriteAtRelease() {
        const std::filesystem::path path = FSettings->Unwritable();
        QPointer<TFrmTips> tips = Create(path);
        QVERIFY(tips->isVisible());
        Release();
        QVERIFY(tips.isNull());
        QCOMPARE(FBoxes->Texts(), QStringList{QStringLiteral("Unable to write to %1.")
                                                  .arg(QString::fromStdString(path.string()))});
    }

    // State: ShowTips=0 in the file, the box unticked since; or no folder
    // for the file at all.
    // Action: destroy the window without saving ShowTips (as after the main
    // window's close failed to write).
    // Expected: the destructor writes nothing: no box, the file untouched.
    void destroyingWritesNothing_data() {
        QTest::addColumn<bool>("writable");
        QTest::newRow("file_kept") << true;
        QTest::newRow("no_folder_no_box") << false;
    }
    void destroyingWritesNothing() {
        QFETCH(bool, writable);
        QVERIFY(FSettings->Write("[WindowSetting]\nShowTips=0\n"));
        TFrmTips* tips = Create(writable ? FSettings->Path() : FSettings->Unwritable());
        tips->CheckBox1->setChecked(false);
        FTips.reset();
        QCOMPARE(FSettings->Lines(), (QStringList{"[WindowSetting]", "ShowTips=0"}));
        QVERIFY(FBoxes->Texts().isEmpty());
    }
};

QTEST_MAIN(TestFrmTips)
#include "test_frm_tips.moc"
