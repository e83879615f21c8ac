#include "ui/ColourRule.h"

#include "ui/WindowLook.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QColor PureRed(255, 0, 0);

// The WCAG 2 relative luminance of an 8-bit sRGB colour, 0 to 1.
double RelativeLuminance(const QColor& colour) {
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

// The colour of hue and saturation at HSL lightness, as 8-bit RGB.
QColor AtLightness(float hue, float saturation, float lightness) {
    const QColor rgb = QColor::fromHslF(hue, saturation, std::clamp(lightness, 0.0f, 1.0f)).toRgb();
    return QColor(rgb.red(), rgb.green(), rgb.blue());
}

// Steps of HSL lightness tried: finer than one step of an 8-bit channel.
constexpr int LightnessSteps = 1024;

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double first = RelativeLuminance(a);
    const double second = RelativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor NearestReadable(const QColor& wanted, const QColor& background, double ratio) {
    const QColor start = wanted.toRgb();
    if (ContrastRatio(start, background) >= ratio) {
        return QColor(start.red(), start.green(), start.blue());
    }
    const QColor hsl = start.toHsl();
    const float hue = std::max(0.0f, hsl.hslHueF()); // a grey has none (-1)
    const float saturation = hsl.hslSaturationF();
    const float lightness = hsl.lightnessF();
    for (int step = 1; step <= LightnessSteps; ++step) {
        const float change = float(step) / LightnessSteps;
        const QColor darker = AtLightness(hue, saturation, lightness - change);
        const QColor lighter = AtLightness(hue, saturation, lightness + change);
        const double darkerRatio = ContrastRatio(darker, background);
        const double lighterRatio = ContrastRatio(lighter, background);
        if (darkerRatio >= ratio || lighterRatio >= ratio) {
            return darkerRatio >= lighterRatio ? darker : lighter;
        }
    }
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

TAnswerPaint AnswerPaint(TAnswerColour colour, const QPalette& field) {
    const QColor background = field.color(QPalette::Active, QPalette::Base);
    QColor paint = field.color(QPalette::Active, QPalette::Text);
    if (colour == TAnswerColour::Red) {
        const bool readsAsOnWhite =
            ContrastRatio(PureRed, background) >= ContrastRatio(PureRed, Qt::white);
        paint = readsAsOnWhite ? PureRed : NearestReadable(PureRed, background, TextContrast);
    }
    return {paint, ContrastRatio(paint, background)};
}

QPalette DesignSurface(QPalette theme) {
    // Only the two roles are set on the surface, whatever theme had set: the
    // rest are resolved anew from the application's palette at each change.
    theme.setResolveMask(0);
    theme.setColor(QPalette::Window, SkyBlue);
    theme.setColor(QPalette::WindowText, Qt::black);
    return theme;
}

QPalette DesignSurfaceControl(QPalette theme) {
    QPalette control = DesignSurface(std::move(theme));
    control.setColor(QPalette::Base, Qt::white);
    control.setColor(QPalette::Text, Qt::black);
    return control;
}
