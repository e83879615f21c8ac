#include "ui/ErrorBox.h"

#include <QMessageBox>

std::function<void(QWidget* parent, const QString& text)> ErrorBoxHook;

namespace {

// text cut in the middle to MaxErrorBoxText characters; never inside a
// surrogate pair.
QString Shortened(const QString& text) {
    if (text.size() <= MaxErrorBoxText) {
        return text;
    }
    qsizetype head = MaxErrorBoxText / 2;
    qsizetype tail = MaxErrorBoxText - head - 1;
    if (text.at(head - 1).isHighSurrogate()) {
        --head;
    }
    if (text.at(text.size() - tail).isLowSurrogate()) {
        --tail;
    }
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

} // namespace

void ShowErrorBox(QWidget* parent, const std::string& message) noexcept {
    try {
        const QString text = Shortened(QString::fromStdString(ErrorBoxText(message)));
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
