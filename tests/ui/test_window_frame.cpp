// The windows' frame: the buttons both windows ask the window manager for, and
// the stay-on-top style switched in place on the window the user sees.

#include "ui/StayOnTop.h"
#include "ui/WindowLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <vector>

Q_DECLARE_METATYPE(std::vector<bool>)

class TestWindowFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // The title bar with the system menu, minimise and close; no maximise
    // button, since both windows have a fixed size.
    void frameAsksForNoMaximiseButton() {
        const Qt::WindowFlags flags = FrameFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        // Without this hint Qt would add every button of a normal window.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));
    }

    // State: a window of the frame's flags, shown and active with the focus
    // on its field, or not yet shown (no native window).
    // Action: the row's stay-on-top requests in turn.
    // Expected: after each, the style asked for and the frame's other flags
    // as they were; a shown window keeps its native window, its place, its
    // activation and its focus (a new native window would leave Qt's
    // widgets with no active window); a window not shown is not made.
    void styleChangesInPlace_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<std::vector<bool>>("requests");
        QTest::newRow("shown_on") << true << std::vector<bool>{true};
        QTest::newRow("shown_on_then_off") << true << std::vector<bool>{true, false};
        QTest::newRow("shown_on_twice") << true << std::vector<bool>{true, true};
        QTest::newRow("shown_off_while_off") << true << std::vector<bool>{false};
        QTest::newRow("not_shown_on_then_off") << false << std::vector<bool>{true, false};
        QTest::newRow("not_shown_on") << false << std::vector<bool>{true};
    }
    void styleChangesInPlace() {
        QFETCH(bool, shown);
        QFETCH(std::vector<bool>, requests);
        QWidget window(nullptr, FrameFlags());
        window.setFixedSize(300, 40);
        auto* field = new QLineEdit(&window);
        window.move(120, 80);
        WId native = 0;
        if (shown) {
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            field->setFocus();
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
            native = window.winId();
        }
        const QPoint place = window.pos();
        for (bool onTop : requests) {
            SetStayOnTop(&window, onTop);
            Qt::WindowFlags expected = FrameFlags();
            expected.setFlag(Qt::WindowStaysOnTopHint, onTop);
            QCOMPARE(window.windowFlags(), expected);
            QCOMPARE(window.pos(), place);
            if (shown) {
                QCOMPARE(window.windowHandle()->flags(), expected);
                QCOMPARE(window.winId(), native);
                QVERIFY(window.isVisible());
                QCOMPARE(QApplication::activeWindow(), &window);
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
            } else {
                QVERIFY(!window.testAttribute(Qt::WA_WState_Created));
                QVERIFY(!window.isVisible());
            }
        }
        if (!shown) {
            // Made later, the window has the style last asked for.
            window.show();
            QCOMPARE(window.windowHandle()->flags(), window.windowFlags());
        }
    }
};

QTEST_MAIN(TestWindowFrame)
#include "test_window_frame.moc"
