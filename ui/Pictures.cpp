#include "ui/Pictures.h"

#include "ui/ColourRule.h"
#include "ui/WindowLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

#include <functional>
#include <utility>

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

namespace {

// The ratio at which a picture of designSize fills pixelSize.
qreal RatioFor(QSize designSize, QSize pixelSize) {
    return qMin(qreal(pixelSize.width()) / designSize.width(),
                qreal(pixelSize.height()) / designSize.height());
}

// A picture painted anew for each size it is asked for. Qt asks an icon for
// its size times the screen's device pixel ratio (60 x 40 for the 30 x 20 pin
// at scale 2) and shows the pixmap at that ratio: painted at that size, the
// picture has one painted pixel per screen pixel. A picture may have a second
// look for the On state (a checked button); without one, both states show
// the same.
class TPaintedIconEngine final : public QIconEngine {
public:
    // Paint: the picture painted to fill pixelSize, keeping its shape.
    using TPaint = std::function<QPixmap(QSize pixelSize)>;

    TPaintedIconEngine(TPaint paint, QSize shape, QList<QSize> sizes, TPaint paintOn = nullptr)
        : FPaint(paint), FPaintOn(paintOn ? std::move(paintOn) : paint), FShape(shape),
          FSizes(std::move(sizes)) {}

    // The largest size of the picture's shape that fits into size, rounded:
    // 60 x 40 for the 30 x 20 pin in 60 x 60, 38 x 25 in 38 x 25.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        return FShape * RatioFor(FShape, size);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (actualSize(size, mode, state).isEmpty()) {
            return QPixmap();
        }
        QPixmap pixmap = state == QIcon::On ? FPaintOn(size) : FPaint(size);
        pixmap.setDevicePixelRatio(1);
        if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
            // Disabled, active and selected looks as the style makes them of
            // any icon.
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated =
                QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull()) {
                pixmap = generated;
            }
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap pixmap = this->pixmap(rect.size() * ratio, mode, state);
        pixmap.setDevicePixelRatio(ratio);
        QRect target(QPoint(), pixmap.deviceIndependentSize().toSize());
        target.moveCenter(rect.center());
        painter->drawPixmap(target, pixmap);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return FSizes; }

    QIconEngine* clone() const override { return new TPaintedIconEngine(*this); }

    QString key() const override { return QStringLiteral("TPaintedIconEngine"); }

private:
    TPaint FPaint;
    TPaint FPaintOn;
    QSize FShape;
    QList<QSize> FSizes;
};

const QSize PinSize(30, 20);
const QSize InfoSize(16, 16);

// The push-pin's and the information sign's colours, as the design has them
// on a light button.
const QColor PinRed(200, 24, 24);
const QColor PinDarkRed(120, 10, 10);
const QColor PinLight(255, 150, 150);
const QColor PinNeedle(110, 110, 110);
const QColor InfoRim(0, 60, 150);
const QColor InfoDisc(30, 100, 210);

// A part of a picture that meets the face: its design colour, or the nearest
// shade of it that stands out from the face.
QColor OnFace(const QColor& design, const QColor& face) {
    return NearestReadable(design, face, PictureContrast);
}

// An empty picture of size at a device pixel ratio: size times the ratio in
// device pixels (rounded), filled with background, to be painted in the
// picture's own units (the painter scales them to the device pixels).
QPixmap Canvas(QSize size, qreal devicePixelRatio, const QColor& background) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(background);
    return pixmap;
}

} // namespace

QIcon ProductIcon() {
    return QIcon(new TPaintedIconEngine(
        [](QSize pixelSize) { return ProductPixmap(qMin(pixelSize.width(), pixelSize.height())); },
        QSize(1, 1), {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
}

QColor ButtonFace(const QAbstractButton* button, const QPalette& palette) {
    QImage face(button->size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(palette.color(QPalette::Window));
    QPainter p(&face);
    QStyle* style = button->style();
    QPalette active = palette;
    active.setCurrentColorGroup(QPalette::Active);
    const QStyle::State up = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Active;
    if (qobject_cast<const QToolButton*>(button)) {
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.palette = active;
        option.state = up;
        option.subControls = QStyle::SC_ToolButton;
        option.toolButtonStyle = Qt::ToolButtonIconOnly;
        style->drawComplexControl(QStyle::CC_ToolButton, &option, &p, button);
    } else {
        QStyleOptionButton option;
        option.initFrom(button);
        option.palette = active;
        option.state = up;
        style->drawControl(QStyle::CE_PushButtonBevel, &option, &p, button);
    }
    p.end();
    return face.pixelColor(face.rect().center());
}

QPixmap PushPinPixmap(const QColor& face, qreal devicePixelRatio) {
    QPixmap pixmap = Canvas(PinSize, devicePixelRatio, Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Needle.
    p.setPen(QPen(OnFace(PinNeedle, face), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 10), QPointF(11, 10));
    p.setPen(QPen(OnFace(PinDarkRed, face), 1));
    p.setBrush(OnFace(PinRed, face));
    // Plate next to the needle, the waist, and the round head.
    p.drawRoundedRect(QRectF(10.5, 3.5, 3, 13), 1, 1);
    p.drawRect(QRectF(13.5, 7.5, 6, 5));
    p.drawRoundedRect(QRectF(19.5, 4.5, 8, 11), 2.5, 2.5);
    // A highlight on the head.
    p.setPen(QPen(PinLight, 1));
    p.drawLine(QPointF(21.5, 6.5), QPointF(21.5, 13.5));
    return pixmap;
}

QPixmap PushPinDownPixmap(const QColor& downFace, qreal devicePixelRatio) {
    QPixmap pixmap = Canvas(PinSize, devicePixelRatio, Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(15, 10);
    // The plate, pressed flat against the board, with the shadow of its rim.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(centre + QPointF(0.75, 0.75), 8.5, 8.5);
    const QColor plate = OnFace(PinRed.darker(120), downFace);
    p.setPen(QPen(OnFace(PinDarkRed, downFace), 1));
    p.setBrush(plate);
    p.drawEllipse(centre, 8, 8);
    // The round head on it, seen from above, a shade lighter than the plate,
    // and the light on its top left.
    p.setBrush(plate.lighter(120));
    p.drawEllipse(centre, 4.5, 4.5);
    p.setPen(Qt::NoPen);
    p.setBrush(PinLight);
    p.drawEllipse(centre + QPointF(-1.75, -1.75), 1.5, 1.5);
    return pixmap;
}

QIcon PushPinIcon(const QColor& face, const QColor& downFace) {
    return QIcon(new TPaintedIconEngine(
        [face](QSize pixelSize) { return PushPinPixmap(face, RatioFor(PinSize, pixelSize)); },
        PinSize, {PinSize},
        [downFace](QSize pixelSize) {
            return PushPinDownPixmap(downFace, RatioFor(PinSize, pixelSize));
        }));
}

QPixmap InfoPixmap(const QColor& face, qreal devicePixelRatio) {
    QPixmap pixmap = Canvas(InfoSize, devicePixelRatio, Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor disc = OnFace(InfoDisc, face);
    p.setPen(QPen(OnFace(InfoRim, face), 1));
    p.setBrush(disc);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(NearestReadable(Qt::white, disc, PictureContrast)); // the "i" on the disc
    p.drawEllipse(QRectF(6.5, 2.5, 3, 3));                         // the dot
    p.drawRect(QRectF(6.75, 6.5, 2.5, 6.5));                       // the stem
    p.drawRect(QRectF(5.5, 12, 5, 1.25));                          // its foot
    return pixmap;
}

QIcon InfoIcon(const QColor& face) {
    return QIcon(new TPaintedIconEngine(
        [face](QSize pixelSize) { return InfoPixmap(face, RatioFor(InfoSize, pixelSize)); },
        InfoSize, {InfoSize}));
}
