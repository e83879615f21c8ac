#include "ui/Accessibility.h"

#include "controls/uCompCalcEdit.h"
#include "controls/uCompCalcMemo.h"
#include "ui/uFrmCalc.h"
#include "ui/uFrmTips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The announcer as a screen reader sees it: a notification named by its text.
class TAccessibleAnnouncer : public QAccessibleWidget {
public:
    explicit TAccessibleAnnouncer(TAnnouncer* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<const QLabel*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
};

// Qt asks the factories once per object, for each of its classes from the
// most derived up, and keeps the first interface it gets. The objects are
// told apart by their type, not by the class name Qt passes.
QAccessibleInterface* NumerkaAccessibleFactory(const QString&, QObject* object) {
    if (auto* announcer = qobject_cast<TAnnouncer*>(object)) {
        return new TAccessibleAnnouncer(announcer);
    }
    // Qt gives a plain QWidget window the role of a client area ("filler").
    if (auto* main = qobject_cast<TfrmMain*>(object)) {
        return new QAccessibleWidget(main, QAccessible::Window);
    }
    if (auto* tips = qobject_cast<TFrmTips*>(object)) {
        return new QAccessibleWidget(tips, QAccessible::Window);
    }
    // The tips window's panel would be a "frame" (a QFrame's role) inside the
    // frame of the window; it is a panel.
    if (auto* frame = qobject_cast<QFrame*>(object)) {
        auto* tips = qobject_cast<TFrmTips*>(frame->parent());
        if (tips && tips->Panel1 == frame) {
            return new QAccessibleWidget(frame, QAccessible::Pane);
        }
    }
    return nullptr;
}

} // namespace

void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(NumerkaAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void DescribeMainWindow(TfrmMain& window) {
    window.setAccessibleName(QStringLiteral("Numerka"));
    window.setAccessibleDescription(QStringLiteral("Kalkulačka"));
    window.CompCalcMemo->setAccessibleName(QStringLiteral("Výraz"));
    window.CompCalcMemo->setAccessibleDescription(QStringLiteral("Napište výraz, Enter spočítá"));
    window.btnAnswer->setAccessibleName(QStringLiteral("Spočítat"));
    window.compCalcEdit->setAccessibleName(QStringLiteral("Výsledek"));
    window.compCalcEdit->setAccessibleDescription(QStringLiteral("Výsledek posledního výpočtu"));
    window.btnClearAll->setAccessibleName(QStringLiteral("Vynulovat"));
    window.spbAlwaysOnTop->setAccessibleName(QStringLiteral("Vždy na vrchu"));
    window.BitBtn1->setAccessibleName(QStringLiteral("Tipy a klávesy"));
    window.BitBtn1->setAccessibleDescription(QStringLiteral("Zobrazí nebo skryje okno s tipy"));
}

void DescribeTipsWindow(TFrmTips& window) {
    window.RichEdit1->setAccessibleName(QStringLiteral("Tipy"));
}

TAnnouncer::TAnnouncer(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("Announcer"));
    setGeometry(0, 0, 0, 0); // draws nothing and takes no click
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide(); // explicitly: showing the window does not show it
    window()->installEventFilter(this);
}

void TAnnouncer::Announce(const QString& text) {
    hide();
    setText(text);
    show();
}

void TAnnouncer::Withdraw() {
    hide();
}

bool TAnnouncer::eventFilter(QObject* watched, QEvent* event) {
    // A hide by the window system (minimising) keeps the window visible to
    // Qt and shows no child again; only the program's own hide counts.
    if (watched == window() && event->type() == QEvent::Hide && !event->spontaneous()) {
        Withdraw();
    }
    return QLabel::eventFilter(watched, event);
}
