#include "ui/StayOnTop.h"

#include <QWidget>
#include <QWindow>

void SetStayOnTop(QWidget* window, bool onTop) {
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == onTop) {
        return;
    }
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (QWindow* native = window->windowHandle()) {
        // The widget's record of its flags, then the window's: the platform
        // window takes the new flags as they are (xcb sends the state request
        // while the window is mapped, and sets it as it maps the window).
        window->overrideWindowFlags(flags);
        native->setFlags(flags);
    } else {
        window->setWindowFlags(flags); // no native window yet: nothing to re-create
    }
}
