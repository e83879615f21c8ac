// The painted pictures at the scales of high-DPI screens (1.25, 1.5, 2): the
// icons of the buttons and of the windows give pixmaps of the device pixels
// they are shown at, each painted at that size rather than blown up from a
// small pixmap.

#include "tests/ui/PictureSupport.h"
#include "tests/ui/UiTestSupport.h"

#include "ui/Pictures.h"
#include "ui/uFrmCalc.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class TestPictures : public WindowTest {
    Q_OBJECT

private:
    // The face of a light button, where no window gives one.
    static inline const QColor LightFace{239, 239, 239};

    // The picture painted directly at ratio, as a button of face (down:
    // downFace) wants it.
    static QPixmap Painted(const QString& picture, qreal ratio, const QColor& face = LightFace,
                           const QColor& downFace = LightFace) {
        if (picture == QLatin1String("push_pin")) {
            return PushPinPixmap(face, ratio);
        }
        if (picture == QLatin1String("push_pin_down")) {
            return PushPinDownPixmap(downFace, ratio);
        }
        return InfoPixmap(face, ratio);
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { QVERIFY(PrepareTest()); }
    void cleanup() {
        delete frmMain;
        frmMain = nullptr;
        FinishTest();
    }

    // State: the main window built.
    // Action: ask the button's icon for its picture at the row's scale (for
    // the push-pin down, the icon's On state).
    // Expected: a pixmap of the scaled size in device pixels, with the scale
    // as its device pixel ratio, the same to the pixel as the picture
    // painted at that scale.
    void buttonIconsAtScale_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("push_pin_at_1") << "push_pin" << QSize(30, 20) << 1.0 << QSize(30, 20);
        QTest::newRow("push_pin_at_1_25") << "push_pin" << QSize(30, 20) << 1.25 << QSize(38, 25);
        QTest::newRow("push_pin_at_1_5") << "push_pin" << QSize(30, 20) << 1.5 << QSize(45, 30);
        QTest::newRow("push_pin_at_2") << "push_pin" << QSize(30, 20) << 2.0 << QSize(60, 40);
        QTest::newRow("push_pin_down_at_1")
            << "push_pin_down" << QSize(30, 20) << 1.0 << QSize(30, 20);
        QTest::newRow("push_pin_down_at_1_5")
            << "push_pin_down" << QSize(30, 20) << 1.5 << QSize(45, 30);
        QTest::newRow("push_pin_down_at_2")
            << "push_pin_down" << QSize(30, 20) << 2.0 << QSize(60, 40);
        QTest::newRow("info_sign_at_1") << "info_sign" << QSize(16, 16) << 1.0 << QSize(16, 16);
        QTest::newRow("info_sign_at_1_25") << "info_sign" << QSize(16, 16) << 1.25 << QSize(20, 20);
        QTest::newRow("info_sign_at_1_5") << "info_sign" << QSize(16, 16) << 1.5 << QSize(24, 24);
        QTest::newRow("info_sign_at_2") << "info_sign" << QSize(16, 16) << 2.0 << QSize(32, 32);
    }
    void buttonIconsAtScale() {
        QFETCH(QString, picture);
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(QSize, pixels);
        frmMain = new TfrmMain(TestLocation(FSettings->Path()));
        const bool pin = picture.startsWith(QLatin1String("push_pin"));
        const QIcon icon = pin ? frmMain->spbAlwaysOnTop->icon() : frmMain->BitBtn1->icon();
        const QIcon::State state =
            picture == QLatin1String("push_pin_down") ? QIcon::On : QIcon::Off;
        const QPixmap pixmap = icon.pixmap(size, ratio, QIcon::Normal, state);
        QCOMPARE(pixmap.size(), pixels);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        auto* pinButton = static_cast<TSpeedButton*>(frmMain->spbAlwaysOnTop);
        const QImage painted =
            Painted(picture, ratio, pin ? FaceOf(pinButton) : FaceOf(frmMain->BitBtn1),
                    DownFaceOf(pinButton))
                .toImage();
        QCOMPARE(pixmap.toImage().convertToFormat(painted.format()), painted);
    }

    // State: none.
    // Action: paint a picture at the row's scale.
    // Expected: the scaled size in device pixels, the scale as its device
    // pixel ratio, and above 1 more detail than the 1:1 picture blown up.
    void picturesPaintedAtScale_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("push_pin_at_1_5") << "push_pin" << 1.5 << QSize(45, 30);
        QTest::newRow("push_pin_at_2") << "push_pin" << 2.0 << QSize(60, 40);
        QTest::newRow("push_pin_down_at_2") << "push_pin_down" << 2.0 << QSize(60, 40);
        QTest::newRow("info_sign_at_1_5") << "info_sign" << 1.5 << QSize(24, 24);
        QTest::newRow("info_sign_at_2") << "info_sign" << 2.0 << QSize(32, 32);
    }
    void picturesPaintedAtScale() {
        QFETCH(QString, picture);
        QFETCH(qreal, ratio);
        QFETCH(QSize, pixels);
        const QPixmap painted = Painted(picture, ratio);
        QCOMPARE(painted.size(), pixels);
        QCOMPARE(painted.devicePixelRatio(), ratio);
        const QImage blownUp = Painted(picture, 1)
                                   .toImage()
                                   .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(painted.toImage().convertToFormat(blownUp.format()) != blownUp);
    }

    // The push-pin at scale 2 keeps the button's face around it and its red
    // head where the 30 x 20 picture has them.
    void pushPinAtScale2() {
        const QImage pin = PushPinPixmap(LightFace, 2).toImage();
        QCOMPARE(pin.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(pin.pixelColor(59, 39).alpha(), 0);
        QCOMPARE(pin.pixelColor(48, 20), QColor(200, 24, 24)); // the pin's head
    }

    // The push-pin pushed in, seen from above: no needle where the standing
    // pin has it, the head in the middle, and the rest clear for the sunk
    // button's face, at 1 and at 2.
    void pushPinDownShowsNoNeedle_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("at_1") << 1.0;
        QTest::newRow("at_2") << 2.0;
    }
    void pushPinDownShowsNoNeedle() {
        QFETCH(qreal, ratio);
        const QImage up = PushPinPixmap(LightFace, ratio).toImage();
        const QImage down = PushPinDownPixmap(LightFace.darker(130), ratio).toImage();
        const QPoint needle = QPoint(5, 10) * ratio;
        QVERIFY(up.pixelColor(needle).alpha() > 128); // the standing pin's needle
        QCOMPARE(down.pixelColor(needle).alpha(), 0);
        QCOMPARE(down.pixelColor(QPoint(0, 0)).alpha(), 0);
        const QColor head = down.pixelColor(QPoint(15, 10) * ratio);
        QCOMPARE(head.alpha(), 255);
        QVERIFY(head.red() > 150 && head.green() < 80 && head.blue() < 80);
    }

    // State: the main window built.
    // Action: ask its icon for the row's size at the row's scale.
    // Expected: the scaled size in device pixels, painted at that size (the
    // same as the icon asked for that many pixels at scale 1).
    void productIconAtScale_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("pixels");
        QTest::newRow("16_at_1_25") << 16 << 1.25 << 20;
        QTest::newRow("16_at_1_5") << 16 << 1.5 << 24;
        QTest::newRow("16_at_2") << 16 << 2.0 << 32;
        QTest::newRow("32_at_1_5") << 32 << 1.5 << 48;
        QTest::newRow("64_at_2") << 64 << 2.0 << 128;
    }
    void productIconAtScale() {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        QFETCH(int, pixels);
        frmMain = new TfrmMain(TestLocation(FSettings->Path()));
        const QIcon icon = frmMain->windowIcon();
        const QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
        QCOMPARE(pixmap.size(), QSize(pixels, pixels));
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        QImage shown = pixmap.toImage();
        shown.setDevicePixelRatio(1);
        const QImage direct = icon.pixmap(QSize(pixels, pixels), 1.0).toImage();
        QCOMPARE(shown.convertToFormat(direct.format()), direct);
        for (int listed : {16, 24, 32, 48, 64}) {
            QVERIFY(icon.availableSizes().contains(QSize(listed, listed)));
        }
    }
};

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
