#include "controls/uCompCalcMemo.h"

#include "controls/CalcKeyFilter.h"
#include "engine/InputText.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>

namespace {

unsigned char FilterByte(QChar ch) {
    const char16_t u = ch.unicode();
    return u < 128 ? static_cast<unsigned char>(u) : static_cast<unsigned char>(0x80);
}

// Keys that stand for a control character of their own: the filter drops them.
bool IsControlCharKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// The text a key types into the field: the keypad's decimal key types the
// decimal comma, whichever of "." and "," the keyboard layout gives it.
QString TypedText(const QKeyEvent& event) {
    QString text = event.text();
    if (text.size() == 1 && text.at(0).unicode() < 128) {
        const unsigned char typed = TypedChar(static_cast<unsigned char>(text.at(0).unicode()),
                                              event.modifiers().testFlag(Qt::KeypadModifier));
        text[0] = QChar(char16_t(typed));
    }
    return text;
}

// Qt's codes for keys that type no character (Delete, arrows, Home, End,
// function keys, modifiers alone) start here; Key_unknown, which carries text
// composed elsewhere, is the exception.
constexpr int FirstSpecialKey = Qt::Key_Escape;

} // namespace

TcompCalcMemo::TcompCalcMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on, as in any one-line field; it types nothing.
    setTabChangesFocus(true);
    // Dropped text would arrive neither typed nor through the window's paste.
    setAcceptDrops(false);
    // A thin inner margin, as an edit control has, so that one line of a 15-pixel
    // font fits a field 24 pixels high.
    document()->setDocumentMargin(1);
    // Every edit, however made, leaves the wrap mode fitting the new length.
    connect(this, &QPlainTextEdit::textChanged, this,
            [this] { FitWrapMode(document()->characterCount() - 1); });
}

void TcompCalcMemo::FitWrapMode(qsizetype length) {
    const QTextOption::WrapMode mode = length > WordWrapLimit
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}

std::string TcompCalcMemo::FilterText(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar ch : text)
        bytes.push_back(static_cast<char>(FilterByte(ch)));
    return bytes;
}

QString TcompCalcMemo::Text() const {
    return toPlainText();
}

void TcompCalcMemo::SetText(const QString& text) {
    if (text.size() > WordWrapLimit)
        FitWrapMode(text.size()); // before the long text is laid out
    setPlainText(text);
}

int TcompCalcMemo::SelStart() const {
    return textCursor().selectionStart();
}

int TcompCalcMemo::SelLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

void TcompCalcMemo::SetSelection(int start, int length) {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    const int size = cursor.position();
    start = std::clamp(start, 0, size);
    const int end = std::clamp(start + std::max(length, 0), start, size);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TcompCalcMemo::SelectAll() {
    selectAll();
}

bool TcompCalcMemo::WouldAccept(QChar ch) const {
    return KeyPassesFilter(FilterText(toPlainText()), SelStart(), FilterByte(ch));
}

void TcompCalcMemo::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);

    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Backspace) {
        // Backspace always passes; Ctrl+Backspace types DEL (127) and Alt+Backspace
        // types nothing, so neither deletes here.
        if (mods == Qt::NoModifier) {
            emit KeyPressed(QChar(8));
            QPlainTextEdit::keyPressEvent(event);
        } else {
            event->accept();
        }
        return;
    }
    if (IsControlCharKey(key)) {
        event->accept(); // carriage return, line feed, escape: no line break
        return;
    }
    if (key >= FirstSpecialKey && key != Qt::Key_unknown) {
        QPlainTextEdit::keyPressEvent(event); // Delete, arrows, Home, End, ...
        return;
    }
    // A character key. With Ctrl (Ctrl+letter types a control character) or with
    // Alt or Meta alone it types nothing into the field; Ctrl+Alt is AltGr.
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    if (ctrl != alt || (mods & Qt::MetaModifier)) {
        event->accept();
        return;
    }
    const QString text = TypedText(*event);
    if (text.isEmpty()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    if (text.size() == 1) {
        if (!WouldAccept(text.at(0))) {
            event->accept(); // refused: text, caret and selection stay
            return;
        }
        emit KeyPressed(text.at(0));
        if (text == event->text()) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
        // The edit control inserts the character the key types here, not the
        // one the keyboard layout gave it.
        QKeyEvent typed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                        event->nativeVirtualKey(), event->nativeModifiers(), text,
                        event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&typed);
        event->setAccepted(typed.isAccepted());
        return;
    }
    TypeFiltered(text);
    event->accept();
}

void TcompCalcMemo::insertFromMimeData(const QMimeData* source) {
    // A paste from the context menu or a middle click. It takes the text in
    // as the window's paste does (grouping spaces plain, a final line break
    // dropped), and the wrap mode is switched before a long text arrives.
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData plain;
    plain.setText(QString::fromStdString(InputText(source->text().toStdString())));
    FitWrapMode(document()->characterCount() - 1 + plain.text().size());
    QPlainTextEdit::insertFromMimeData(&plain);
}

void TcompCalcMemo::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    if (commit.isEmpty() && event->replacementLength() == 0) {
        QPlainTextEdit::inputMethodEvent(event); // pre-edit text only
        return;
    }
    // The pre-edit text goes on as it is; the committed text is typed through
    // the filter. Requests to replace text around the caret are not followed.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preedit);
    TypeFiltered(commit);
    event->accept();
}

// Several characters delivered at once: each one is judged against the text
// as the characters before it left it, and inserted or dropped on its own.
void TcompCalcMemo::TypeFiltered(const QString& text) {
    if (isReadOnly())
        return;
    for (const QChar ch : text) {
        if (!WouldAccept(ch))
            continue;
        emit KeyPressed(ch);
        QTextCursor cursor = textCursor();
        if (ch.unicode() == 8) {
            if (!cursor.hasSelection())
                cursor.deletePreviousChar();
            else
                cursor.removeSelectedText();
        } else {
            cursor.insertText(QString(ch));
        }
        setTextCursor(cursor);
    }
    ensureCursorVisible();
}
