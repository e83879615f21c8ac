#include "controls/uCompCalcEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <limits>

namespace {

Qt::Alignment ToQt(TAlignment alignment) {
    switch (alignment) {
    case taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case taRightJustify:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// One line: line breaks in inserted text become nothing.
QString OneLine(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

TcompCalcEdit::TcompCalcEdit(QWidget* parent) : QLineEdit(parent) {
    // QLineEdit cuts even programmatic text at its maximum length (32767 by
    // default); the field's own limit is Digits, enforced on user input only.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setAlignment(ToQt(FAlignment));
    setFrame(true);
}

void TcompCalcEdit::SetAlignment(TAlignment value) {
    if (value == FAlignment)
        return;
    FAlignment = value;
    Rebuild();
}

void TcompCalcEdit::SetDigits(quint16 value) {
    if (value == FDigits)
        return;
    FDigits = value;
    Rebuild();
}

void TcompCalcEdit::SetValue(long double value) {
    if (value == FValue)
        return;
    FValue = value;
    Rebuild();
}

QString TcompCalcEdit::Text() const {
    return text();
}

void TcompCalcEdit::SetText(const QString& text) {
    setText(text);
    // The caret goes to the start, as when an edit control's text is replaced, so a
    // text wider than the field shows its beginning ("Error: ...").
    setCursorPosition(0);
}

QColor TcompCalcEdit::FontColor() const {
    return palette().color(QPalette::Text);
}

void TcompCalcEdit::SetFontColor(const QColor& color) {
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

int TcompCalcEdit::Room() const {
    if (MaxLength() <= 0)
        return std::numeric_limits<int>::max();
    const int kept = text().size() - selectedText().size();
    return std::max(MaxLength() - kept, 0);
}

void TcompCalcEdit::Rebuild() {
    // Text, selection and scroll position live in the QLineEdit itself and
    // survive; only the display settings are applied again.
    setAlignment(ToQt(FAlignment));
    update();
    ++FRebuildCount;
}

void TcompCalcEdit::InsertLimited(const QString& text) {
    if (isReadOnly())
        return;
    const QString line = OneLine(text);
    const int room = Room();
    if (room == 0 && !hasSelectedText())
        return;
    insert(line.left(room));
}

void TcompCalcEdit::PasteLimited(bool fromSelection) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString clip =
        clipboard->text(fromSelection ? QClipboard::Selection : QClipboard::Clipboard);
    if (clip.isEmpty() && !hasSelectedText())
        return;
    InsertLimited(clip);
}

void TcompCalcEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept(); // Enter is not wanted here: no line, no signal
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        PasteLimited();
        event->accept();
        return;
    }
    const QString text = event->text();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool typesText = !text.isEmpty() && text.at(0).isPrint() && mods != Qt::ControlModifier &&
                           mods != (Qt::ControlModifier | Qt::ShiftModifier);
    if (typesText && text.size() > Room()) {
        InsertLimited(text);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TcompCalcEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's own Paste would ignore Digits; it pastes what fits instead. The
    // action is known by its (translated) caption, shortcut text cut off.
    const QString pasteCaption = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (action->text().section(QLatin1Char('\t'), 0, 0) != pasteCaption)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this] { PasteLimited(); });
    }
    menu->popup(event->globalPos());
}

void TcompCalcEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        // Middle click pastes the primary selection; limited like any paste.
        if (rect().contains(event->position().toPoint())) {
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            deselect();
            PasteLimited(true);
        }
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TcompCalcEdit::dropEvent(QDropEvent* event) {
    // A move inside the field keeps its length; anything else adds the dropped
    // text at the drop point without removing the selection.
    const bool moveWithin = event->source() == this && event->dropAction() == Qt::MoveAction;
    if (isReadOnly() || !event->mimeData()->hasText() || moveWithin || MaxLength() <= 0 ||
        OneLine(event->mimeData()->text()).size() <= MaxLength() - text().size()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // Too long: only the part that fits is inserted where it was dropped.
    setCursorPosition(cursorPositionAt(event->position().toPoint())); // deselects
    InsertLimited(event->mimeData()->text());
    event->acceptProposedAction();
}

void TcompCalcEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (isReadOnly() || commit.size() <= Room() + event->replacementLength()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(commit.left(Room() + event->replacementLength()), event->replacementStart(),
                        event->replacementLength());
    QLineEdit::inputMethodEvent(&cut);
    event->accept();
}
