// The main window and the tips window under the colour schemes people set:
// the contrasts of the typed input, the result, the error, the tips check
// box's caption and the pictures on their buttons, read from the pixels of
// the windows as they are drawn (QWidget::grab). Under Qt's own look (no
// platform theme) every colour stays the design's.

#include "tests/ui/ContrastSupport.h"
#include "tests/ui/MainWindowSupport.h"
#include "tests/ui/PictureSupport.h"

#include "controls/uCompCalcEdit.h"
#include "controls/uCompCalcMemo.h"
#include "ui/WindowLook.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

namespace {

enum class TScheme { Dark, HighContrast };

QPalette PaletteOf(TScheme scheme) {
    return scheme == TScheme::Dark ? DarkerScheme() : HighContrastScheme();
}

TcompCalcEdit* Result() {
    return frmMain->compCalcEdit;
}
// A field's or a caption's text area: inside the field's frame, or the
// caption's part of the check box (right of its indicator).
QRect InsideFrame(const QWidget* field) {
    return field->rect().adjusted(3, 3, -3, -3);
}
QRect CaptionArea(const QCheckBox* box) {
    return box->rect().adjusted(box->height() + 2, 0, 0, 0);
}
double TextContrastOf(QWidget* widget, const QRect& area) {
    return TextContrastIn(widget->grab().toImage().convertToFormat(QImage::Format_RGB32), area);
}

// Whether image shows colour somewhere (exactly).
bool Shows(const QImage& image, const QColor& colour) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (rgb.pixel(x, y) == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

// Calculates text as Enter does.
void Count(const QString& text) {
    frmMain->CompCalcMemo->SetText(text);
    frmMain->EnterCommand();
}

// Opens both windows as start-up does, the tips window shown, and waits
// until the main window is on the screen.
bool OpenWithTips(const TestSettings& settings) {
    if (!settings.Write("[WindowSetting]\nShowTips=1\n")) {
        return false;
    }
    OpenWindows(settings.Path());
    return QTest::qWaitForWindowExposed(frmMain) && FrmTips && FrmTips->isVisible();
}

// Sets the application's palette, as a platform theme does when the
// desktop's scheme changes. The widgets take it from the event queue.
void SetScheme(const QPalette& palette) {
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
}

QString Figure(double contrast) {
    return QString::number(contrast, 'f', 2);
}

} // namespace

Q_DECLARE_METATYPE(TScheme)

class TestColourScheme : public MainWindowTest {
    Q_OBJECT

private:
    QPalette FDesignPalette;

    // Fails unless the text in area of widget reads at 4.5:1 or better.
    static void CheckText(const char* what, QWidget* widget, const QRect& area) {
        const double contrast = TextContrastOf(widget, area);
        qInfo("%s at %s:1", what, qPrintable(Figure(contrast)));
        QVERIFY2(contrast >= TextContrast,
                 qPrintable(QStringLiteral("%1 at %2:1").arg(what, Figure(contrast))));
    }
    // Fails unless button's picture stands out from its face at 3:1 or
    // better; released, with the face all around the picture (no square).
    static void CheckPicture(const char* what, QAbstractButton* button) {
        const TPictureShot shot = GrabPicture(button);
        const double contrast = PictureContrastOf(shot);
        qInfo("%s at %s:1", what, qPrintable(Figure(contrast)));
        QVERIFY2(contrast >= 3,
                 qPrintable(QStringLiteral("%1 at %2:1").arg(what, Figure(contrast))));
        if (!button->isChecked()) {
            QRect picture(QPoint(), button->iconSize());
            picture.moveCenter(button->rect().center());
            for (const QPoint corner : {picture.topLeft(), picture.bottomRight()}) {
                QVERIFY2(!Differ(shot.Shown.pixel(corner), shot.Face.pixel(corner)),
                         qPrintable(QStringLiteral("%1: not the face at its corner").arg(what)));
            }
        }
    }

private slots:
    void init() {
        MainWindowTest::init();
        FDesignPalette = QApplication::palette();
    }
    void cleanup() {
        MainWindowTest::cleanup();
        SetScheme(FDesignPalette);
    }

    // State: the row's scheme set as the program starts, or set while it
    // runs with an error on screen (a desktop switched to a dark scheme).
    // Action: 12,5*(3-1)/4 and 1/0 calculated; the push-pin pressed.
    // Expected: the input, the result, the error and the check box caption
    // read at 4.5:1 or better against what lies behind them; the push-pin,
    // released and pressed, and the "i" stand out from their faces at 3:1 or
    // better, the released pin with no square of its own around it, the
    // pressed one plainly another picture.
    void readableInScheme_data() {
        QTest::addColumn<TScheme>("scheme");
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("dark_at_start") << TScheme::Dark << false;
        QTest::newRow("dark_while_running") << TScheme::Dark << true;
        QTest::newRow("high_contrast_at_start") << TScheme::HighContrast << false;
        QTest::newRow("high_contrast_while_running") << TScheme::HighContrast << true;
    }
    void readableInScheme() {
        QFETCH(TScheme, scheme);
        QFETCH(bool, whileRunning);
        if (!whileRunning) {
            SetScheme(PaletteOf(scheme));
        }
        QVERIFY(OpenWithTips(*FSettings));
        if (whileRunning) {
            Count(QStringLiteral("1/0"));
            SetScheme(PaletteOf(scheme));
            // The error on screen, painted anew.
            QCOMPARE(Result()->Text(), QStringLiteral("Error: Dělení nulou."));
            CheckText("the error on screen", Result(), InsideFrame(Result()));
        }
        Count(QStringLiteral("12,5*(3-1)/4"));
        QCOMPARE(Result()->Text(), QStringLiteral("6,25"));
        CheckText("the input", frmMain->CompCalcMemo, InsideFrame(frmMain->CompCalcMemo));
        CheckText("the result", Result(), InsideFrame(Result()));
        Count(QStringLiteral("1/0"));
        CheckText("the error", Result(), InsideFrame(Result()));
        CheckText("the check box caption", FrmTips->CheckBox1, CaptionArea(FrmTips->CheckBox1));
        CheckPicture("the released push-pin", frmMain->spbAlwaysOnTop);
        CheckPicture("the information sign", frmMain->BitBtn1);
        const QImage released = frmMain->spbAlwaysOnTop->grab().toImage();
        QTest::mouseClick(frmMain->spbAlwaysOnTop, Qt::LeftButton);
        QVERIFY(frmMain->spbAlwaysOnTop->isChecked());
        CheckPicture("the pressed push-pin", frmMain->spbAlwaysOnTop);
        // Pressed, the pin still differs at a glance: as in the design's look,
        // at least 150 of the button's 816 pixels by more than 15 %.
        const int differing =
            PixelsDiffering(released, frmMain->spbAlwaysOnTop->grab().toImage(), 0.15);
        QVERIFY2(differing >= 150, qPrintable(QStringLiteral("%1 of 816").arg(differing)));
    }

    // State: Qt's own look, no platform theme.
    // Action: 12,5*(3-1)/4 and 1/0 calculated; the push-pin pressed.
    // Expected: the design's colours: the sky-blue window and tips panel,
    // the result black and the error pure red on white, the caption black;
    // the pictures in their own colours.
    void designLookWithoutTheme() {
        QVERIFY(OpenWithTips(*FSettings));
        QCOMPARE(frmMain->grab().toImage().pixelColor(2, 2), SkyBlue);
        QCOMPARE(FrmTips->grab().toImage().pixelColor(2, 2), SkyBlue);
        Count(QStringLiteral("12,5*(3-1)/4"));
        QCOMPARE(Result()->FontColor(), Black);
        const QImage result = Result()->grab().toImage();
        QCOMPARE(MostCommonColour(result, InsideFrame(Result())), QColor(Qt::white));
        QVERIFY(Shows(result, Black));
        Count(QStringLiteral("1/0"));
        QCOMPARE(Result()->FontColor(), PureRed);
        QVERIFY(Shows(Result()->grab().toImage(), PureRed));
        const QImage caption = FrmTips->CheckBox1->grab().toImage();
        QCOMPARE(MostCommonColour(caption, CaptionArea(FrmTips->CheckBox1)), SkyBlue);
        QVERIFY(Shows(caption, Black));

        const QImage pin = frmMain->spbAlwaysOnTop->grab().toImage();
        for (const QColor& colour :
             {QColor(200, 24, 24), QColor(120, 10, 10), QColor(255, 150, 150)}) {
            QVERIFY2(Shows(pin, colour), qPrintable(colour.name()));
        }
        const QImage info = frmMain->BitBtn1->grab().toImage();
        QVERIFY(Shows(info, QColor(30, 100, 210)));
        QVERIFY(Shows(info, QColor(Qt::white)));
        QTest::mouseClick(frmMain->spbAlwaysOnTop, Qt::LeftButton);
        const QImage pressed = frmMain->spbAlwaysOnTop->grab().toImage();
        for (const QColor& colour : {QColor(200, 24, 24).darker(120), QColor(200, 24, 24)}) {
            QVERIFY2(Shows(pressed, colour), qPrintable(colour.name()));
        }
    }

    // State: the design's look, a result on screen.
    // Action: the dark scheme set while the program runs, then back.
    // Expected: the result in the field's new text colour, and in black
    // again once the design's look is back.
    void resultFollowsPaletteChanges() {
        QVERIFY(StartWindows(*FSettings));
        Count(QStringLiteral("2+3"));
        QCOMPARE(Result()->FontColor(), Black);
        SetScheme(DarkerScheme());
        QCOMPARE(Result()->FontColor(), QColor(Qt::white));
        QCOMPARE(Result()->palette().color(QPalette::Base), QColor(0x3d3d3d));
        SetScheme(FDesignPalette);
        QCOMPARE(Result()->FontColor(), Black);
        QCOMPARE(Result()->palette().color(QPalette::Base), QColor(Qt::white));
    }
};

QTEST_MAIN(TestColourScheme)
#include "test_colour_scheme.moc"
