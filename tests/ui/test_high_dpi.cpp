// The main window on a screen scaled by 2 (QT_SCALE_FACTOR=2, as a high-DPI
// screen has it): twice the pixels in each direction, and the buttons'
// pictures painted at the screen's resolution, not blown up.

#include "tests/ui/MainWindowSupport.h"
#include "tests/ui/PictureSupport.h"

#include "ui/Pictures.h"
#include "ui/uFrmCalc.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class TestHighDpi : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setQuitOnLastWindowClosed(false);
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
    }
    void init() { QVERIFY(PrepareTest()); }
    void cleanup() {
        ReleaseWindows();
        FinishTest();
    }

    // State: the main window shown at scale 2.
    // Action: take its picture.
    // Expected: 897 x 40 in its own units, 1794 x 80 device pixels.
    void windowAtScale2() {
        QVERIFY(StartWindows(*FSettings));
        QCOMPARE(frmMain->size(), QSize(897, 40));
        QCOMPARE(frmMain->devicePixelRatioF(), 2.0);
        const QPixmap shot = frmMain->grab();
        QCOMPARE(shot.size(), QSize(1794, 80));
        QCOMPARE(shot.devicePixelRatio(), 2.0);
    }

    // State: the main window shown at scale 2 (for "push_pin_down", the
    // push-pin clicked down).
    // Action: take the picture of the row's button.
    // Expected: it shows the row's picture painted at scale 2, pixel for pixel.
    void buttonsShowSharpPictures_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("push_pin") << "spbAlwaysOnTop";
        QTest::newRow("push_pin_down") << "spbAlwaysOnTop down";
        QTest::newRow("info_sign") << "BitBtn1";
    }
    void buttonsShowSharpPictures() {
        QFETCH(QString, button);
        QVERIFY(StartWindows(*FSettings));
        const bool pin = button.startsWith(QLatin1String("spbAlwaysOnTop"));
        const bool down = button.endsWith(QLatin1String(" down"));
        if (down) {
            QTest::mouseClick(frmMain->spbAlwaysOnTop, Qt::LeftButton);
            QVERIFY(frmMain->spbAlwaysOnTop->isChecked());
        }
        QWidget* control = pin ? static_cast<QWidget*>(frmMain->spbAlwaysOnTop)
                               : static_cast<QWidget*>(frmMain->BitBtn1);
        const QImage shot = control->grab().toImage();
        QCOMPARE(shot.size(), QSize(68, 48));
        auto* speedButton = static_cast<TSpeedButton*>(frmMain->spbAlwaysOnTop);
        const QImage picture = (down  ? PushPinDownPixmap(DownFaceOf(speedButton), 2)
                                : pin ? PushPinPixmap(FaceOf(speedButton), 2)
                                      : InfoPixmap(FaceOf(frmMain->BitBtn1), 2))
                                   .toImage();
        QVERIFY(ContainsPicture(shot, picture));
    }

    // State: the main window shown at scale 2.
    // Action: click the push-pin.
    // Expected: at least 600 of the doubled button's 3264 device pixels
    // (150 of 816, four times) differ from the up look by more than 15 %.
    void pushPinDownIsPlainAtScale2() {
        QVERIFY(StartWindows(*FSettings));
        const QImage up = frmMain->spbAlwaysOnTop->grab().toImage();
        QTest::mouseClick(frmMain->spbAlwaysOnTop, Qt::LeftButton);
        const QImage down = frmMain->spbAlwaysOnTop->grab().toImage();
        QCOMPARE(down.size(), QSize(68, 48));
        const int differing = PixelsDiffering(up, down, 0.15);
        QVERIFY2(differing >= 600, qPrintable(QStringLiteral("%1 of 3264").arg(differing)));
    }

    // State: the main window at scale 2.
    // Action: ask its icon for 32 pixels, as the window system does.
    // Expected: 64 device pixels, painted at 64.
    void windowIconAtScale2() {
        QVERIFY(StartWindows(*FSettings));
        const QPixmap icon = frmMain->windowIcon().pixmap(QSize(32, 32));
        QCOMPARE(icon.size(), QSize(64, 64));
        QImage shown = icon.toImage();
        shown.setDevicePixelRatio(1);
        const QImage direct = frmMain->windowIcon().pixmap(QSize(64, 64), 1.0).toImage();
        QCOMPARE(shown.convertToFormat(direct.format()), direct);
    }
};

int main(int argc, char* argv[]) {
    // Every case runs on a screen scaled by 2.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHighDpi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_high_dpi.moc"
