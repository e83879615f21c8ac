#pragma once
// The look both windows share: the sky-blue background, fonts sized in pixels
// and the frame (title bar, system menu, minimise and close buttons; no
// maximise button, the windows have a fixed size).

#include <QColor>
#include <QFont>
#include <QStringList>

inline const QColor SkyBlue(166, 202, 240);

// The first of families that is installed, else fontconfig's nearest match
// (DejaVu where Tahoma or Arial Unicode MS are missing), pixelSize pixels high.
inline QFont PixelFont(const QStringList& families, int pixelSize) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    return font;
}

inline Qt::WindowFlags FrameFlags() {
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}
