#pragma once
// Shared by the picture tests: the faces the pictures are painted for,
// finding a painted picture in a screenshot, and telling how far two
// screenshots differ.

#include "ui/Pictures.h"
#include "ui/SpeedButton.h"

#include <QAbstractButton>
#include <QImage>

#include <algorithm>
#include <cstdlib>

// The face button's picture is painted for, up; and a speed button's down.
inline QColor FaceOf(const QAbstractButton* button) {
    return ButtonFace(button, button->palette());
}
inline QColor DownFaceOf(const TSpeedButton* button) {
    return button->DownFaceColor();
}

// Whether picture appears somewhere in image, pixel for pixel wherever the
// picture is opaque (its anti-aliased rim blends with what lies beneath).
inline bool ContainsPicture(const QImage& image, const QImage& picture) {
    const QImage haystack = image.convertToFormat(QImage::Format_ARGB32);
    const QImage needle = picture.convertToFormat(QImage::Format_ARGB32);
    auto matchesAt = [&](int left, int top) {
        for (int y = 0; y < needle.height(); ++y) {
            for (int x = 0; x < needle.width(); ++x) {
                const QRgb wanted = needle.pixel(x, y);
                if (qAlpha(wanted) == 255 && haystack.pixel(left + x, top + y) != wanted) {
                    return false;
                }
            }
        }
        return true;
    };
    for (int top = 0; top + needle.height() <= haystack.height(); ++top) {
        for (int left = 0; left + needle.width() <= haystack.width(); ++left) {
            if (matchesAt(left, top)) {
                return true;
            }
        }
    }
    return false;
}

// How many pixels of two images of one size differ by more than fraction of
// the full range in one of their colour channels, as ImageMagick's
// "compare -fuzz" counts them for these pictures; -1 when the sizes differ.
inline int PixelsDiffering(const QImage& a, const QImage& b, double fraction) {
    if (a.size() != b.size()) {
        return -1;
    }
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    const int limit = static_cast<int>(fraction * 255);
    int count = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            const int difference =
                std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
            count += difference > limit ? 1 : 0;
        }
    }
    return count;
}
