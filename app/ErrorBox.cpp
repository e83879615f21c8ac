#include "app/ErrorBox.h"

#include <QMessageBox>

std::function<void(QWidget* parent, const QString& text)> ErrorBoxHook;

void ShowErrorBox(QWidget* parent, const std::string& message) noexcept {
    try {
        const QString text = QString::fromStdString(ErrorBoxText(message));
        if (ErrorBoxHook) {
            ErrorBoxHook(parent, text);
            return;
        }
        QMessageBox::critical(parent, QStringLiteral("Numerka"), text, QMessageBox::Ok);
    } catch (...) {
        // Not even the box could be shown; the handler has ended all the same
        // and the program goes on.
    }
}
