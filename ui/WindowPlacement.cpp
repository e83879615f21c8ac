#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace {

// One side of a frame or an area, in 64 bits: a saved 32-bit position plus a
// size does not fit into an int (nor, then, into a QRect).
struct TSpan {
    int64_t Start;
    int64_t Length;
    int64_t End() const { return Start + Length; }
};

int64_t Overlap(TSpan a, TSpan b) {
    return std::max<int64_t>(0, std::min(a.End(), b.End()) - std::max(a.Start, b.Start));
}

bool Holds(TSpan area, TSpan frame) {
    return frame.Start >= area.Start && frame.End() <= area.End();
}

// The least move of frame along one side that puts it on area; one longer
// than area starts where area starts.
int64_t Fit(TSpan frame, TSpan area) {
    if (frame.Length >= area.Length) {
        return area.Start;
    }
    return std::clamp(frame.Start, area.Start, area.End() - frame.Length);
}

TSpan Across(const QRect& area) {
    return {area.x(), area.width()};
}
TSpan Down(const QRect& area) {
    return {area.y(), area.height()};
}

} // namespace

TScreens TodaysScreens() {
    TScreens screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary) {
            screens.Primary = int(screens.Areas.size());
        }
        screens.Areas.append(screen->availableGeometry());
    }
    return screens;
}

QPoint PlaceFrame(QPoint topLeft, QSize frameSize, const TScreens& screens) {
    const TSpan across{topLeft.x(), frameSize.width()};
    const TSpan down{topLeft.y(), frameSize.height()};
    if (screens.Areas.isEmpty()) {
        return topLeft;
    }
    int target = -1;
    int64_t most = 0;
    for (int i = 0; i < screens.Areas.size(); ++i) {
        const QRect& area = screens.Areas[i];
        if (Holds(Across(area), across) && Holds(Down(area), down)) {
            return topLeft;
        }
        const int64_t held = Overlap(Across(area), across) * Overlap(Down(area), down);
        if (held > most) {
            most = held;
            target = i;
        }
    }
    if (target < 0) {
        const bool known = screens.Primary >= 0 && screens.Primary < screens.Areas.size();
        target = known ? screens.Primary : 0;
    }
    const QRect& area = screens.Areas[target];
    // Both fit into an int: each lies within the area.
    return QPoint(int(Fit(across, Across(area))), int(Fit(down, Down(area))));
}

bool PlatformKnowsWindowPositions(const QString& platformName) {
    return !platformName.startsWith(QLatin1String("wayland"));
}
