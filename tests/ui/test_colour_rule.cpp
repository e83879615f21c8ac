// The colour rule as a table: a palette and the colour the session gives the
// result field in, the colour painted and its contrast against the field out.
// The expected reds were worked out apart from the program, with Python's
// colorsys and the WCAG 2 formulas.

#include "ui/ColourRule.h"
#include "ui/WindowLook.h"

#include <QTest>

namespace {

// A palette of a window of window colour with windowText on it, and of
// fields of base with text on them.
QPalette Scheme(const QColor& window, const QColor& windowText, const QColor& base,
                const QColor& text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, windowText);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, windowText);
    return palette;
}

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor PureRed(255, 0, 0);

// The schemes of the rows. Light: Qt's own look, the design's. Dark: qt6ct's
// "darker" colours. High contrast: white on black.
const QPalette Light = Scheme(QColor(239, 239, 239), Black, White, Black);
const QPalette Dark = Scheme(QColor(0x22, 0x20, 0x20), White, QColor(0x3d, 0x3d, 0x3d), White);
const QPalette HighContrast = Scheme(Black, White, Black, White);
const QPalette DarkFieldOnLightWindow =
    Scheme(QColor(239, 239, 239), Black, QColor(0x30, 0x30, 0x30), QColor(0xe0, 0xe0, 0xe0));
// A field of base under the light scheme.
QPalette LightWith(const QColor& base) {
    QPalette palette = Light;
    palette.setColor(QPalette::Base, base);
    return palette;
}

} // namespace

Q_DECLARE_METATYPE(TAnswerColour)

class TestColourRule : public QObject {
    Q_OBJECT

private slots:
    // The WCAG ratio, worked out by hand: white and black 21, pure red on
    // white 3.998 and on black 5.25, the same either way round, 1 for one
    // colour.
    void contrastRatio_data() {
        QTest::addColumn<QColor>("first");
        QTest::addColumn<QColor>("second");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black_on_white") << Black << White << 21.0;
        QTest::newRow("white_on_black") << White << Black << 21.0;
        QTest::newRow("pure_red_on_white") << PureRed << White << 3.998;
        QTest::newRow("pure_red_on_black") << PureRed << Black << 5.252;
        QTest::newRow("one_colour") << QColor(90, 120, 30) << QColor(90, 120, 30) << 1.0;
        QTest::newRow("mid_grey_on_white") << QColor(128, 128, 128) << White << 3.949;
    }
    void contrastRatio() {
        QFETCH(QColor, first);
        QFETCH(QColor, second);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(ContrastRatio(first, second) - ratio) < 0.001,
                 qPrintable(QString::number(ContrastRatio(first, second), 'f', 4)));
    }

    // Action: the answer painted on the row's field in the row's colour.
    // Expected: the row's colour, and its contrast against the field.
    void answerPaint_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<TAnswerColour>("colour");
        QTest::addColumn<QColor>("painted");
        QTest::addColumn<double>("contrast");
        // Black: the field's own text colour.
        QTest::newRow("light_black") << Light << TAnswerColour::Black << Black << 21.0;
        QTest::newRow("dark_black") << Dark << TAnswerColour::Black << White << 10.862;
        QTest::newRow("high_contrast_black")
            << HighContrast << TAnswerColour::Black << White << 21.0;
        QTest::newRow("dark_field_on_light_window_black")
            << DarkFieldOnLightWindow << TAnswerColour::Black << QColor(0xe0, 0xe0, 0xe0) << 9.998;
        // Red: pure red where it reads at least as on white, else the
        // nearest red of its hue that reaches 4.5:1.
        QTest::newRow("light_red") << Light << TAnswerColour::Red << PureRed << 3.998;
        QTest::newRow("dark_red_lighter")
            << Dark << TAnswerColour::Red << QColor(255, 129, 129) << 4.505;
        QTest::newRow("high_contrast_red")
            << HighContrast << TAnswerColour::Red << PureRed << 5.252;
        QTest::newRow("dark_field_on_light_window_red_lighter")
            << DarkFieldOnLightWindow << TAnswerColour::Red << QColor(255, 98, 98) << 4.510;
        QTest::newRow("black_field_red")
            << LightWith(Black) << TAnswerColour::Red << PureRed << 5.252;
        QTest::newRow("white_field_red")
            << LightWith(White) << TAnswerColour::Red << PureRed << 3.998;
        QTest::newRow("mid_grey_field_red_darker")
            << LightWith(QColor(128, 128, 128)) << TAnswerColour::Red << QColor(58, 0, 0) << 4.506;
        QTest::newRow("light_grey_field_red_darker")
            << LightWith(QColor(200, 200, 200)) << TAnswerColour::Red << QColor(173, 0, 0) << 4.520;
        QTest::newRow("near_black_field_keeps_pure_red")
            << LightWith(QColor(0x20, 0x20, 0x20)) << TAnswerColour::Red << PureRed << 4.075;
    }
    void answerPaint() {
        QFETCH(QPalette, palette);
        QFETCH(TAnswerColour, colour);
        QFETCH(QColor, painted);
        QFETCH(double, contrast);
        const TAnswerPaint paint = AnswerPaint(colour, palette);
        QCOMPARE(paint.Colour, painted);
        QVERIFY2(qAbs(paint.Contrast - contrast) < 0.001,
                 qPrintable(QString::number(paint.Contrast, 'f', 4)));
    }

    // The nearest readable shade: the wanted colour itself where it reads;
    // else one that reaches the ratio while the next shade towards the wanted
    // colour does not; a grey stays grey.
    void nearestReadable_data() {
        QTest::addColumn<QColor>("wanted");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::newRow("reads_already") << QColor(200, 24, 24) << White << 3.5;
        QTest::newRow("red_on_dark_button") << QColor(200, 24, 24) << QColor(80, 80, 82) << 3.5;
        QTest::newRow("dark_red_on_dark_button")
            << QColor(120, 10, 10) << QColor(80, 80, 82) << 3.5;
        QTest::newRow("grey_needle_on_dark_button")
            << QColor(110, 110, 110) << QColor(80, 80, 82) << 3.5;
        QTest::newRow("white_on_light_blue") << White << QColor(120, 170, 240) << 3.5;
        QTest::newRow("blue_on_black") << QColor(30, 100, 210) << Black << 4.5;
    }
    void nearestReadable() {
        QFETCH(QColor, wanted);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        const QColor found = NearestReadable(wanted, background, ratio);
        QVERIFY(ContrastRatio(found, background) >= ratio);
        if (ContrastRatio(wanted, background) >= ratio) {
            QCOMPARE(found, wanted);
            return;
        }
        const float hue = qMax(0.0f, wanted.hslHueF());
        // Its hue and saturation kept, as far as 8-bit channels can.
        QVERIFY(qAbs(qMax(0.0f, found.hslHueF()) - hue) * 360 < 1);
        QVERIFY(qAbs(found.hslSaturationF() - wanted.hslSaturationF()) < 0.02);
        // A shade 1 % of lightness closer to the wanted colour does not reach the ratio.
        const float step = found.lightnessF() > wanted.lightnessF() ? -0.01f : 0.01f;
        const QColor closer =
            QColor::fromHslF(hue, wanted.hslSaturationF(), found.lightnessF() + step).toRgb();
        QVERIFY(ContrastRatio(closer, background) < ratio);
    }

    // A design surface keeps the theme's fields and buttons, and has the
    // design's sky blue with black text on it, in every colour group.
    void designSurface() {
        const QPalette surface = DesignSurface(Dark);
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(surface.color(group, QPalette::Window), SkyBlue);
            QCOMPARE(surface.color(group, QPalette::WindowText), Black);
            for (QPalette::ColorRole role :
                 {QPalette::Base, QPalette::Text, QPalette::Button, QPalette::ButtonText}) {
                QCOMPARE(surface.color(group, role), Dark.color(group, role));
            }
        }
        QVERIFY(ContrastRatio(Black, SkyBlue) >= TextContrast);
        // Only the two roles set: the rest follow the theme as it changes.
        QPalette twoRoles;
        twoRoles.setColor(QPalette::Window, SkyBlue);
        twoRoles.setColor(QPalette::WindowText, Black);
        QCOMPARE(surface.resolveMask(), twoRoles.resolveMask());
    }

    // A control straight on a design surface (a check box) is the design's
    // own: the surface's colours, and a white box with black text, whatever
    // the theme's fields are; the buttons stay the theme's.
    void designSurfaceControl() {
        const QPalette control = DesignSurfaceControl(Dark);
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(control.color(group, QPalette::Window), SkyBlue);
            QCOMPARE(control.color(group, QPalette::WindowText), Black);
            QCOMPARE(control.color(group, QPalette::Base), White);
            QCOMPARE(control.color(group, QPalette::Text), Black);
            QCOMPARE(control.color(group, QPalette::Button), Dark.color(group, QPalette::Button));
        }
    }
};

QTEST_MAIN(TestColourRule)
#include "test_colour_rule.moc"
