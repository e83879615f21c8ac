#pragma once
// Shared by the colour tests: contrasts read from the pixels of a grabbed
// widget, as a person sees them, and the palettes of the schemes people set.

#include "ui/ColourRule.h"

#include <QAbstractButton>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

// The colour most pixels of area have: the background of a text.
inline QColor MostCommonColour(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xff000000u];
        }
    }
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return QColor::fromRgb(most);
}

// The contrast of the text in area against the area's background (its most
// common colour): the contrast of the text's own colour, which anti-aliased
// edges only approach, as the fifth strongest pixel reaches it (so that one
// stray pixel does not count); 1 when no text is there.
inline double TextContrastIn(const QImage& image, const QRect& area) {
    const QColor background = MostCommonColour(image, area);
    std::vector<double> contrasts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            contrasts.push_back(ContrastRatio(image.pixelColor(x, y), background));
        }
    }
    constexpr std::size_t Strongest = 5;
    if (contrasts.size() < Strongest) {
        return 1;
    }
    std::nth_element(contrasts.begin(), contrasts.begin() + (Strongest - 1), contrasts.end(),
                     std::greater<>());
    return contrasts[Strongest - 1];
}

// Whether two pixels differ by more than 16 of 255 in a channel.
inline bool Differ(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > 16 || std::abs(qGreen(a) - qGreen(b)) > 16 ||
           std::abs(qBlue(a) - qBlue(b)) > 16;
}

// A button's picture as it shows, and the face behind it: the button
// grabbed, and grabbed again without its icon.
struct TPictureShot {
    QImage Shown;
    QImage Face;
};
inline TPictureShot GrabPicture(QAbstractButton* button) {
    TPictureShot shot;
    shot.Shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QIcon icon = button->icon();
    button->setIcon(QIcon());
    shot.Face = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setIcon(icon);
    return shot;
}

// How a picture stands out from the face behind it: the median contrast of
// its pixels (those that differ from the face) against the face's pixel at
// the same place; 1 when no pixel differs.
inline double PictureContrastOf(const TPictureShot& shot) {
    std::vector<double> contrasts;
    for (int y = 0; y < shot.Shown.height(); ++y) {
        for (int x = 0; x < shot.Shown.width(); ++x) {
            const QRgb shown = shot.Shown.pixel(x, y);
            const QRgb face = shot.Face.pixel(x, y);
            if (Differ(shown, face)) {
                contrasts.push_back(ContrastRatio(QColor::fromRgb(shown), QColor::fromRgb(face)));
            }
        }
    }
    if (contrasts.empty()) {
        return 1;
    }
    std::nth_element(contrasts.begin(), contrasts.begin() + contrasts.size() / 2, contrasts.end());
    return contrasts[contrasts.size() / 2];
}

// The palettes of the rows. Light: Qt's own, with no platform theme (the
// design's look). Dark: qt6ct's "darker" scheme. High contrast: white on
// black.
inline QPalette DarkerScheme() {
    QPalette palette(QColor(0xffffff), QColor(0x424245), QColor(0x979797), QColor(0x302f2e),
                     QColor(0x4a4947), QColor(0xffffff), QColor(0xffffff), QColor(0x3d3d3d),
                     QColor(0x222020));
    palette.setColor(QPalette::Midlight, QColor(0x5e5c5b));
    palette.setColor(QPalette::ButtonText, QColor(0xffffff));
    palette.setColor(QPalette::Shadow, QColor(0xe7e4e0));
    palette.setColor(QPalette::Highlight, QColor(0x12608a));
    palette.setColor(QPalette::HighlightedText, QColor(0xf9f9f9));
    palette.setColor(QPalette::AlternateBase, QColor(0x5c5b5a));
    return palette;
}
inline QPalette HighContrastScheme() {
    QPalette palette(Qt::white, Qt::black, Qt::white, QColor(0x808080), QColor(0x404040), Qt::white,
                     Qt::white, Qt::black, Qt::black);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x00ffff));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    return palette;
}
