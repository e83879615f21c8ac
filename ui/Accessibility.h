#pragma once
// What a screen reader finds in the two windows (AT-SPI on Linux): the names
// and descriptions of the controls, the window role of both windows, and the
// announcer that has each answer of the calculation command spoken.
//
// Qt joins the accessibility bus only if accessibility is on when the program
// starts (a screen reader running, or QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1); a
// screen reader started later hears nothing from a Numerka already running.

#include <QLabel>

class TfrmMain;
class TFrmTips;

// Installs, once per program, the factory that gives both windows the window
// role (a frame titled "Numerka", not a nameless filler), the tips window's
// panel the panel role and the announcer the notification role. Each window
// calls it as it is built, before anything asks for its accessible interface;
// further calls do nothing.
void InstallAccessibleFactory();

// Sets the accessible names and descriptions of the main window and its
// controls. Captions and tooltips are left as they are: a control whose
// description is not set here is described by its tooltip.
void DescribeMainWindow(TfrmMain& window);
// The same for the tips window: its text field is named "Tipy"; the check box
// keeps its caption as its name.
void DescribeTipsWindow(TFrmTips& window);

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
