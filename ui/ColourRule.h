#pragma once
// The one colour rule of both windows: every text and picture takes its
// colour from the same source as the surface behind it.
// - The design's own surfaces, the sky blue of the main window and of the
//   tips panel, carry the design's black window text under every theme
//   (DesignSurface), and a control drawn straight on them, the tips check
//   box, is the design's own too (DesignSurfaceControl).
// - The fields follow the theme: the result field's "black" is the field's
//   own text colour, and its error red is the design's pure red wherever that
//   reads at least as well as on the design's white field, else the nearest
//   red that reads well on the field (AnswerPaint).
// - The pictures stand out from their button's face (PictureContrast).
// Contrast is the WCAG 2 ratio of relative luminances, from 1 (the same
// luminance) to 21 (black on white).

#include "session/CalcSession.h"

#include <QColor>
#include <QPalette>

// The least contrast of a text against its background that reads well (the
// WCAG 2 level AA for normal text).
inline constexpr double TextContrast = 4.5;
// The contrast the pictures are drawn to against their button's face, where
// 3:1 is the least a picture needs: the margin covers a style whose face runs
// in a gradient around the colour it is measured at.
inline constexpr double PictureContrast = 3.5;

// The WCAG 2 contrast ratio of two opaque colours, the same either way round:
//   ContrastRatio(Qt::black, Qt::white) == 21
//   ContrastRatio(QColor(255, 0, 0), Qt::white) == 3.998 (4.0:1)
//   ContrastRatio(QColor(255, 0, 0), Qt::black) == 5.25
double ContrastRatio(const QColor& a, const QColor& b);

// The colour nearest to wanted, of its hue and saturation but lighter or
// darker (its HSL lightness changed the least), that reaches ratio against
// background; wanted itself when it does already. Where neither way reaches
// ratio, the end (black or white) that comes closest. The result is a plain
// 8-bit RGB colour, as it is painted:
//   NearestReadable(QColor(255, 0, 0), QColor(128, 128, 128), 4.5) == QColor(58, 0, 0)
QColor NearestReadable(const QColor& wanted, const QColor& background, double ratio);

// The colour the result field paints its text in, and that colour's contrast
// against the field's background.
struct TAnswerPaint {
    QColor Colour;
    double Contrast = 0;
};

// The answer's colour on a field of palette (its Base behind its Text), in
// the palette's active group:
// - Black: the field's own Text colour, black on the design's white field.
// - Red: the design's pure red (255, 0, 0) where it reads at least as well
//   as on white (3.998:1), as on white or on black; elsewhere the nearest red
//   of that hue that reaches TextContrast:
//     Red on QColor(61, 61, 61) -> QColor(255, 129, 129), 4.505:1.
TAnswerPaint AnswerPaint(TAnswerColour colour, const QPalette& field);

// A design surface's palette over theme: the window background sky blue and
// the text painted on it (WindowText, a check box's caption) black, in every
// colour group, and only these two roles set (QPalette::resolveMask): the
// roles of the fields and buttons on it (Base, Text, Button, ButtonText) stay
// the theme's and follow its changes, so that the fields inherit the theme's
// pairs.
QPalette DesignSurface(QPalette theme);

// The palette of a control drawn straight on a design surface, with no field
// of its own (the tips window's check box), over theme: the surface's sky
// blue and black text, and the design's white box with black text for
// whatever of it a style paints as a field (some styles paint a check box's
// caption in the Text colour, and its box in Base). Only these roles set.
QPalette DesignSurfaceControl(QPalette theme);
