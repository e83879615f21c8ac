#pragma once
// Shared by the picture tests: finding a painted picture in a screenshot.

#include <QImage>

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
