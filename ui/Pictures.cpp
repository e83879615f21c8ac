#include "ui/Pictures.h"

#include "ui/WindowLook.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor DarkBlue(16, 52, 112);

} // namespace

QPixmap ProductPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal pen = qMax<qreal>(1.0, s / 16);
    const QRectF tile(pen / 2, pen / 2, s - pen, s - pen);
    p.setPen(QPen(DarkBlue, pen));
    p.setBrush(SkyBlue);
    p.drawRoundedRect(tile, s / 5, s / 5);
    // The equals sign: two bars, centred.
    p.setPen(Qt::NoPen);
    p.setBrush(DarkBlue);
    const qreal barWidth = s * 0.56;
    const qreal barHeight = qMax<qreal>(2.0, s * 0.12);
    const qreal gap = qMax<qreal>(2.0, s * 0.12);
    const qreal left = (s - barWidth) / 2;
    const qreal top = (s - 2 * barHeight - gap) / 2;
    p.drawRect(QRectF(left, top, barWidth, barHeight));
    p.drawRect(QRectF(left, top + barHeight + gap, barWidth, barHeight));
    return pixmap;
}

QIcon ProductIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        icon.addPixmap(ProductPixmap(size));
    }
    return icon;
}

QPixmap PushPinPixmap() {
    QPixmap pixmap(30, 20);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red(200, 24, 24);
    const QColor darkRed(120, 10, 10);
    // Needle.
    p.setPen(QPen(QColor(110, 110, 110), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 10), QPointF(11, 10));
    p.setPen(QPen(darkRed, 1));
    p.setBrush(red);
    // Plate next to the needle, the waist, and the round head.
    p.drawRoundedRect(QRectF(10.5, 3.5, 3, 13), 1, 1);
    p.drawRect(QRectF(13.5, 7.5, 6, 5));
    p.drawRoundedRect(QRectF(19.5, 4.5, 8, 11), 2.5, 2.5);
    // A highlight on the head.
    p.setPen(QPen(QColor(255, 150, 150), 1));
    p.drawLine(QPointF(21.5, 6.5), QPointF(21.5, 13.5));
    return pixmap;
}

QPixmap InfoPixmap() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 60, 150), 1));
    p.setBrush(QColor(30, 100, 210));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.5, 2.5, 3, 3));   // the dot
    p.drawRect(QRectF(6.75, 6.5, 2.5, 6.5)); // the stem
    p.drawRect(QRectF(5.5, 12, 5, 1.25));    // its foot
    return pixmap;
}
