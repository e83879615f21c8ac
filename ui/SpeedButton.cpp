#include "ui/SpeedButton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {

// The shades of the down state, as QColor::darker and QColor::lighter take
// them: in percent of the colour they start from (darker(130) divides its
// value by 1.3).
// The face, against the palette's button colour: dark enough to tell down
// from up at a glance, light enough to keep the pin readable.
constexpr int DownFaceDarker = 130;
// The light falling on the face's bottom and right edges.
constexpr int LitEdgeLighter = 125;
// The shadow along its top and left edges, and the fainter one inside it.
constexpr int DeepShadowDarker = 170;
constexpr int ShadowDarker = 125;

} // namespace

QColor TSpeedButton::DownFaceColor() const {
    return DownFaceColor(palette());
}

QColor TSpeedButton::DownFaceColor(const QPalette& palette) {
    return palette.color(QPalette::Button).darker(DownFaceDarker);
}

void TSpeedButton::paintEvent(QPaintEvent* event) {
    if (!isChecked()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.state |= QStyle::State_Sunken | QStyle::State_On;
    option.state &= ~QStyle::State_MouseOver;
    painter.drawPrimitive(QStyle::PE_PanelButtonTool, option);

    // The face inside the frame, in whole pixels of the widget's units so that
    // each band is a whole number of device pixels at any scale: the deep
    // shadow along its top and left edges, a lighter one inside that, and the
    // light falling on its bottom and right edges.
    const QRect face = rect().adjusted(1, 1, -1, -1);
    const QColor faceColor = DownFaceColor();
    painter.fillRect(face, faceColor);
    const QColor light = faceColor.lighter(LitEdgeLighter);
    painter.fillRect(QRect(face.left(), face.bottom(), face.width(), 1), light);
    painter.fillRect(QRect(face.right(), face.top(), 1, face.height()), light);
    const QColor deepShadow = faceColor.darker(DeepShadowDarker);
    painter.fillRect(QRect(face.left(), face.top(), face.width(), 1), deepShadow);
    painter.fillRect(QRect(face.left(), face.top(), 1, face.height()), deepShadow);
    const QColor shadow = faceColor.darker(ShadowDarker);
    painter.fillRect(QRect(face.left() + 1, face.top() + 1, face.width() - 2, 1), shadow);
    painter.fillRect(QRect(face.left() + 1, face.top() + 1, 1, face.height() - 2), shadow);

    // The picture, one pixel down and to the right, as a pressed button shows it.
    QRect picture(QPoint(), iconSize());
    picture.moveCenter(face.center());
    picture.translate(1, 1);
    icon().paint(&painter, picture, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                 QIcon::On);
}
