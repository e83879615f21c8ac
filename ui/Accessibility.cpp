#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace {

// The role a widget was given by DescribeWindow or DescribePanel, kept on the
// widget itself (so it lives and dies with it).
const char* const RoleProperty = "numerkaAccessibleRole";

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
// told apart by their type and the role given them, not by the class name
// Qt passes.
QAccessibleInterface* NumerkaAccessibleFactory(const QString&, QObject* object) {
    if (auto* announcer = qobject_cast<TAnnouncer*>(object)) {
        return new TAccessibleAnnouncer(announcer);
    }
    if (object->isWidgetType()) {
        const QVariant role = object->property(RoleProperty);
        if (role.isValid()) {
            return new QAccessibleWidget(static_cast<QWidget*>(object),
                                         static_cast<QAccessible::Role>(role.toInt()));
        }
    }
    return nullptr;
}

// Installs the factory once per program; further calls do nothing.
void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(NumerkaAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void GiveRole(QWidget* widget, QAccessible::Role role) {
    InstallAccessibleFactory();
    widget->setProperty(RoleProperty, static_cast<int>(role));
}

} // namespace

void DescribeWindow(QWidget* window, const QString& name, const QString& description) {
    GiveRole(window, QAccessible::Window);
    DescribeControl(window, name, description);
}

void DescribePanel(QWidget* panel) {
    GiveRole(panel, QAccessible::Pane);
}

void DescribeControl(QWidget* control, const QString& name, const QString& description) {
    control->setAccessibleName(name);
    if (!description.isEmpty()) {
        control->setAccessibleDescription(description);
    }
}

TAnnouncer::TAnnouncer(QWidget* parent) : QLabel(parent) {
    InstallAccessibleFactory();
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
