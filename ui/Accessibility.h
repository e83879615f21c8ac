#pragma once
// What a screen reader finds in the windows (AT-SPI on Linux). Each window
// describes itself and its controls with the helpers here, handing them the
// widgets and the words; nothing here knows the windows.
//
// Qt joins the accessibility bus only if accessibility is on when the program
// starts (a screen reader running, or QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1); a
// screen reader started later hears nothing from a Numerka already running.

#include <QLabel>
#include <QString>

class QWidget;

// Makes window a frame with the given name and description: Qt gives a plain
// QWidget window the role of a nameless client area ("filler"). Qt keeps the
// first accessible interface it makes for a widget, so a window calls this
// first thing as it is built, before anything can ask for that interface.
void DescribeWindow(QWidget* window, const QString& name, const QString& description);

// Makes panel a panel, where a plain QFrame would be a "frame" inside the
// window's frame. Called as soon as the panel is made, for the same reason.
void DescribePanel(QWidget* panel);

// Names a control, and describes it when description is not empty; without a
// description of its own a control is described by its tooltip. Captions and
// tooltips are left as they are.
void DescribeControl(QWidget* control, const QString& name, const QString& description = QString());

// TAnnouncer: a label that draws nothing, whose text a screen reader speaks
// each time it is announced. Its accessible role is a notification and its
// accessible name is its text. Announce hides it, gives it the text and shows
// it again, so that every announcement (the same text twice included) makes
// its "showing" state change; Orca speaks that as "notification 5". Qt 6.4
// has no announcement event and no live region, and screen readers ignore
// text changes of a control without the focus, such as the result field.
class TAnnouncer : public QLabel {
    Q_OBJECT
public:
    // A hidden label of no size at the parent's top-left corner. It withdraws
    // itself whenever the program hides its window, so that showing the
    // window again does not repeat the last announcement.
    explicit TAnnouncer(QWidget* parent);

    void Announce(const QString& text);
    // Takes the last announcement back without a word (hidden, text kept).
    void Withdraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
