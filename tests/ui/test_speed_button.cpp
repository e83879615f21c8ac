// The push-pin's speed button, headless: its down state plain at a glance
// (sunk, another face, the pin pushed in), however it was reached, and its
// up state back as it was after a second click.

#include "tests/ui/PictureSupport.h"

#include <QApplication>
#include <QTest>

#include <memory>

class TestSpeedButton : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> FWindow;
    TSpeedButton* FButton = nullptr;

    QImage Shot() const { return FButton->grab().toImage(); }

private slots:
    // State: a window with the button as the main window has it: 34 x 24,
    // checkable, never focused, the push-pin at 30 x 20; up.
    void init() {
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(60, 40);
        FButton = new TSpeedButton(FWindow.get());
        FButton->setGeometry(8, 8, 34, 24);
        FButton->setCheckable(true);
        FButton->setFocusPolicy(Qt::NoFocus);
        FButton->setIcon(PushPinIcon(FaceOf(FButton), DownFaceOf(FButton)));
        FButton->setIconSize(QSize(30, 20));
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    void cleanup() { FWindow.reset(); }

    // Action: the row's way of pressing the button in.
    // Expected: at least 150 of its 816 pixels differ from the up look by
    // more than 15 %; the pushed-in pin shows where the standing one showed;
    // the button reports itself checked.
    void downStateIsPlain_data() {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("clicked") << true;
        QTest::newRow("set_by_the_program") << false;
    }
    void downStateIsPlain() {
        QFETCH(bool, byClick);
        const QImage up = Shot();
        QCOMPARE(up.size(), QSize(34, 24));
        const QImage upPin = PushPinPixmap(FaceOf(FButton)).toImage();
        const QImage downPin = PushPinDownPixmap(DownFaceOf(FButton)).toImage();
        QVERIFY(ContainsPicture(up, upPin));
        QVERIFY(!ContainsPicture(up, downPin));

        if (byClick) {
            QTest::mouseClick(FButton, Qt::LeftButton);
        } else {
            FButton->setChecked(true);
        }
        QVERIFY(FButton->isChecked());
        const QImage down = Shot();
        const int differing = PixelsDiffering(up, down, 0.15);
        QVERIFY2(differing >= 150, qPrintable(QStringLiteral("%1 of 816").arg(differing)));
        QVERIFY(ContainsPicture(down, downPin));
        QVERIFY(!ContainsPicture(down, upPin));
        // Sunk: the face a clearly darker shade, a shadow along the top edge.
        const QColor face = FButton->DownFaceColor();
        QCOMPARE(down.pixelColor(5, 20).rgb(), face.rgb());
        QVERIFY(face.lightness() < up.pixelColor(5, 20).lightness() - 38);
        QVERIFY(down.pixelColor(17, 1).lightness() < face.lightness());
    }

    // Action: click the button twice.
    // Expected: up, and drawn exactly as before the first click.
    void secondClickReleases() {
        const QImage before = Shot();
        QTest::mouseClick(FButton, Qt::LeftButton);
        QTest::mouseClick(FButton, Qt::LeftButton);
        QVERIFY(!FButton->isChecked());
        QCOMPARE(Shot(), before);
    }
};

QTEST_MAIN(TestSpeedButton)
#include "test_speed_button.moc"
