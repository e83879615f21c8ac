#pragma once
// TSpeedButton: a tool button whose sticky down state shows plainly, as a
// pressed toggle of the classic desktop does. Up, the style draws it as any
// tool button. Down (checked), it is drawn sunk: the style's frame of a
// pressed button, inside it a face of a clearly darker shade with a shadow
// along its top and left edges, and the icon's On picture moved one pixel
// down and to the right. The pointer over the button changes nothing of the
// down look. A screen reader finds what it finds in any checkable tool button.

#include <QToolButton>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

    // The face of the down state: the palette's button colour, darker; the
    // button's own palette, or the one it is about to take.
    QColor DownFaceColor() const;
    static QColor DownFaceColor(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
};
