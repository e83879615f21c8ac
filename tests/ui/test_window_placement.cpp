// Where the main window goes on today's screens: the rule as a table over
// screens of every kind (one and two, panels, negative coordinates, frames
// larger than a screen), then the main window itself started from saved
// positions on a headless platform with two screens of different sizes.

#include "tests/ui/MainWindowSupport.h"

#include "ui/WindowPlacement.h"
#include "ui/uFrmCalc.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

Q_DECLARE_METATYPE(TScreens)

namespace {

// The headless platform's screens in the main window's rows: the primary
// screen A, 1280 x 1024, and to its right B, 1920 x 1080 (taller, so there is
// no screen below A's bottom edge between y 1024 and 1080).
const QRect ScreenA(0, 0, 1280, 1024);
const QRect ScreenB(1280, 0, 1920, 1080);

QByteArray TwoScreens() {
    return R"({"screens": [
        {"name": "A", "x": 0, "y": 0, "width": 1280, "height": 1024},
        {"name": "B", "x": 1280, "y": 0, "width": 1920, "height": 1080}]})";
}

TScreens One(const QRect& area) {
    return TScreens{{area}, 0};
}

// A frame of the main window's size at scale 1 under openbox (897 x 40 and
// its decorations).
const QSize Frame(899, 61);

} // namespace

class TestWindowPlacement : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(QGuiApplication::screens().size(), 2);
    }
    void init() { QVERIFY(PrepareTest()); }
    void cleanup() {
        ReleaseWindows();
        FinishTest();
    }

    // State: the row's screens (each one's available area) and a frame saved
    // at a place. Action: place it. Expected: the row's top-left corner.
    void placeFrame_data() {
        QTest::addColumn<TScreens>("screens");
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");

        const QRect full(0, 0, 1920, 1080);
        const QRect small(0, 0, 800, 600);
        // One screen.
        QTest::newRow("on_the_screen_stays")
            << One(full) << QPoint(200, 200) << Frame << QPoint(200, 200);
        QTest::newRow("touching_all_edges_stays")
            << One(QRect(0, 0, 899, 61)) << QPoint(0, 0) << Frame << QPoint(0, 0);
        QTest::newRow("flush_with_the_bottom_right_corner_stays")
            << One(full) << QPoint(1021, 1019) << Frame << QPoint(1021, 1019);
        QTest::newRow("one_pixel_past_the_right_edge")
            << One(full) << QPoint(1022, 500) << Frame << QPoint(1021, 500);
        QTest::newRow("one_pixel_past_the_bottom_edge")
            << One(full) << QPoint(500, 1020) << Frame << QPoint(500, 1019);
        QTest::newRow("closed_on_a_large_screen_started_on_a_small_one")
            << One(small) << QPoint(2000, 1400) << Frame << QPoint(0, 539);
        QTest::newRow("default_place_at_192_dpi_on_1920_x_1080")
            << One(QRect(0, 0, 960, 540)) << QPoint(200, 200) << QSize(899, 51) << QPoint(61, 200);
        QTest::newRow("above_and_left_of_the_screen")
            << One(full) << QPoint(-300, -20) << Frame << QPoint(0, 0);
        QTest::newRow("largest_position")
            << One(full) << QPoint(INT_MAX, INT_MAX) << Frame << QPoint(1021, 1019);
        QTest::newRow("smallest_position")
            << One(full) << QPoint(INT_MIN, INT_MIN) << Frame << QPoint(0, 0);
        // Panels: the available area leaves them out.
        QTest::newRow("under_a_top_panel")
            << One(QRect(0, 32, 1920, 1048)) << QPoint(300, 10) << Frame << QPoint(300, 32);
        QTest::newRow("behind_a_bottom_panel")
            << One(QRect(0, 0, 1920, 1040)) << QPoint(300, 1000) << Frame << QPoint(300, 979);
        QTest::newRow("beside_a_dock_on_the_left")
            << One(QRect(64, 0, 1856, 1080)) << QPoint(10, 300) << Frame << QPoint(64, 300);
        QTest::newRow("between_panels_stays")
            << One(QRect(64, 32, 1856, 1008)) << QPoint(64, 32) << Frame << QPoint(64, 32);
        // Frames larger than the screen.
        QTest::newRow("wider_starts_at_the_left_edge")
            << One(small) << QPoint(-50, 100) << Frame << QPoint(0, 100);
        QTest::newRow("wider_and_right_of_it_starts_at_the_left_edge")
            << One(small) << QPoint(300, 100) << Frame << QPoint(0, 100);
        QTest::newRow("taller_keeps_its_title_bar_on_the_screen")
            << One(small) << QPoint(100, 300) << QSize(400, 700) << QPoint(100, 0);
        QTest::newRow("larger_both_ways")
            << One(small) << QPoint(300, 300) << QSize(1000, 700) << QPoint(0, 0);
        QTest::newRow("taller_than_the_room_under_a_top_panel")
            << One(QRect(0, 32, 800, 568)) << QPoint(100, -40) << QSize(400, 700)
            << QPoint(100, 32);
        QTest::newRow("no_screens_stays")
            << TScreens{} << QPoint(5000, -7000) << Frame << QPoint(5000, -7000);

        // Two screens: the primary one first, a second to its left (negative
        // coordinates) and 1024 high.
        const TScreens leftOfPrimary{{full, QRect(-1280, 0, 1280, 1024)}, 0};
        QTest::newRow("on_the_screen_with_negative_coordinates_stays")
            << leftOfPrimary << QPoint(-1000, 100) << Frame << QPoint(-1000, 100);
        QTest::newRow("across_both_mostly_on_the_left_one")
            << leftOfPrimary << QPoint(-700, 100) << Frame << QPoint(-899, 100);
        QTest::newRow("across_both_mostly_on_the_primary")
            << leftOfPrimary << QPoint(-100, 100) << Frame << QPoint(0, 100);
        QTest::newRow("across_both_half_and_half_goes_to_the_first_listed")
            << leftOfPrimary << QPoint(-450, 100) << QSize(900, 61) << QPoint(0, 100);
        QTest::newRow("below_the_shorter_screen_touching_none_goes_to_the_primary")
            << leftOfPrimary << QPoint(-1000, 1030) << Frame << QPoint(0, 1019);
        QTest::newRow("off_both_goes_to_the_primary")
            << leftOfPrimary << QPoint(5000, 5000) << Frame << QPoint(1021, 1019);
        QTest::newRow("off_both_goes_to_the_primary_listed_second")
            << TScreens{{QRect(-1280, 0, 1280, 1024), full}, 1} << QPoint(-3000, -3000) << Frame
            << QPoint(0, 0);
        QTest::newRow("mostly_on_a_screen_that_is_not_the_primary")
            << TScreens{{QRect(-1280, 0, 1280, 1024), full}, 1} << QPoint(-1300, 500) << Frame
            << QPoint(-1280, 500);
        // Stacked: a second screen above the primary one.
        const TScreens abovePrimary{{full, QRect(0, -1080, 1920, 1080)}, 0};
        QTest::newRow("across_the_seam_mostly_below")
            << abovePrimary << QPoint(100, -30) << Frame << QPoint(100, 0);
        QTest::newRow("across_the_seam_mostly_above")
            << abovePrimary << QPoint(100, -31) << Frame << QPoint(100, -61);
    }
    void placeFrame() {
        QFETCH(TScreens, screens);
        QFETCH(QPoint, saved);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        QCOMPARE(PlaceFrame(saved, size, screens), expected);
    }

    void platformsThatKnowWindowPositions_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("known");
        QTest::newRow("x11") << "xcb" << true;
        QTest::newRow("headless") << "offscreen" << true;
        QTest::newRow("wayland") << "wayland" << false;
        QTest::newRow("wayland_with_egl") << "wayland-egl" << false;
        QTest::newRow("wayland_brcm") << "wayland-brcm" << false;
    }
    void platformsThatKnowWindowPositions() {
        QFETCH(QString, platform);
        QFETCH(bool, known);
        QCOMPARE(PlatformKnowsWindowPositions(platform), known);
    }

    // State: the settings file holds the row's position; two screens, A
    // (1280 x 1024, primary) and B to its right (1920 x 1080); the headless
    // platform gives the window a frame of 2 pixels each side (901 x 44).
    // Action: start, then close.
    // Expected: the whole frame on the row's screen, at the row's place; the
    // settings file untouched until the close, which writes that place.
    void mainWindowStartsOnTodaysScreens_data() {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QPoint>("expected");
        QTest::addColumn<QRect>("screen");
        QTest::newRow("on_a_stays") << QPoint(200, 200) << QPoint(200, 200) << ScreenA;
        QTest::newRow("on_b_stays") << QPoint(1500, 300) << QPoint(1500, 300) << ScreenB;
        QTest::newRow("across_mostly_on_b") << QPoint(1000, 100) << QPoint(1280, 100) << ScreenB;
        QTest::newRow("across_mostly_on_a") << QPoint(700, 100) << QPoint(379, 100) << ScreenA;
        QTest::newRow("far_out_to_the_primary")
            << QPoint(5000, 4000) << QPoint(379, 980) << ScreenA;
        QTest::newRow("left_of_every_screen") << QPoint(-3000, 32) << QPoint(0, 32) << ScreenA;
        QTest::newRow("partly_above_a") << QPoint(300, -20) << QPoint(300, 0) << ScreenA;
        QTest::newRow("partly_below_b") << QPoint(1500, 1070) << QPoint(1500, 1036) << ScreenB;
        QTest::newRow("below_a_where_no_screen_is")
            << QPoint(100, 1030) << QPoint(100, 980) << ScreenA;
        // The client area alone fits A; its frame sticks out by 4 pixels.
        QTest::newRow("only_the_frame_sticks_out")
            << QPoint(383, 500) << QPoint(379, 500) << ScreenA;
        QTest::newRow("largest_values") << QPoint(INT_MAX, INT_MAX) << QPoint(379, 980) << ScreenA;
    }
    void mainWindowStartsOnTodaysScreens() {
        QFETCH(QPoint, saved);
        QFETCH(QPoint, expected);
        QFETCH(QRect, screen);
        const QByteArray settings = QStringLiteral("[WindowSetting]\nLeftPossitions=%1\n"
                                                   "TopPossitions=%2\nStayOnTop=0\nShowTips=0\n")
                                        .arg(saved.x())
                                        .arg(saved.y())
                                        .toUtf8();
        QVERIFY(FSettings->Write(settings));
        const QStringList before = FSettings->Lines();

        OpenWindows(FSettings->Path());
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
        QTRY_COMPARE(frmMain->pos(), expected);
        const QRect frame = frmMain->frameGeometry();
        QCOMPARE(frame.size(), QSize(901, 44));
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height())));
        QCOMPARE(FSettings->Lines(), before);

        QVERIFY(frmMain->close());
        QCOMPARE(
            FSettings->Lines(),
            (QStringList{"[WindowSetting]", QStringLiteral("LeftPossitions=%1").arg(expected.x()),
                         QStringLiteral("TopPossitions=%1").arg(expected.y()), "StayOnTop=0",
                         "ShowTips=0"}));
        QVERIFY(FBoxes->Texts().isEmpty());
    }
};

int main(int argc, char* argv[]) {
    // Every case runs on the two screens above.
    QTemporaryDir folder;
    QFile config(folder.filePath(QStringLiteral("screens.json")));
    if (!folder.isValid() || !config.open(QIODevice::WriteOnly) ||
        config.write(TwoScreens()) != TwoScreens().size()) {
        return 1;
    }
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    TestWindowPlacement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_placement.moc"
