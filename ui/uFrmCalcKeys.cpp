// The main window's key map, in the three steps every key takes: the preview
// (PreviewKey, which sees each key of the window's controls before they do),
// the key-down step (FormKeyDown) and the character step (FormKeyPress).
// Neither step takes the key: the focused control processes it afterwards,
// except for the few keys PreviewKey names.

#include "ui/uFrmCalc.h"

#include "ui/ErrorBox.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter; // the keypad's Enter too
}

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// A focused push button's own keys, which the window does not see: plain
// Enter clicks it, the arrows without Alt move the focus.
bool IsButtonKey(int key, Qt::KeyboardModifiers modifiers) {
    if (IsEnter(key)) {
        return (modifiers & ~Qt::KeypadModifier) == Qt::NoModifier;
    }
    return IsArrow(key) && !modifiers.testFlag(Qt::AltModifier);
}

// Tab and Shift+Tab only move the focus.
bool IsFocusKey(int key, Qt::KeyboardModifiers modifiers) {
    return (key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
           !modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier);
}

// The character a key types, for the character step; null when it types
// none. Enter types a carriage return; with Ctrl it types a line feed instead
// (so Ctrl+Enter runs its own command only), and with Alt nothing. Another
// key types the first character of its text, and nothing with Alt held.
QChar TypedCharacter(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    if (IsEnter(key)) {
        return !modifiers.testFlag(Qt::ControlModifier) && !alt ? QLatin1Char('\r') : QChar();
    }
    return alt || text.isEmpty() ? QChar() : text.at(0);
}

} // namespace

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* focused = qobject_cast<QWidget*>(watched);
        bool taken = false;
        // A handler that raised has ended: its key goes no further.
        if (!Guarded(this,
                     [&] { taken = PreviewKey(focused, static_cast<const QKeyEvent*>(event)); })) {
            taken = true;
        }
        if (taken) {
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmMain::PreviewKey(QWidget* focused, const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool onButton = qobject_cast<QPushButton*>(focused) != nullptr;

    if (onButton && IsButtonKey(key, modifiers)) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            focusNextPrevChild(key == Qt::Key_Down); // Qt's buttons leave these alone
            return true;
        }
        return false; // the button clicks, or moves the focus itself
    }
    if (IsFocusKey(key, modifiers)) {
        return false;
    }

    // The key-down step takes the keys its table says (a handler that raises
    // ends the preview there, and the key is taken then too).
    const bool taken = FormKeyDown(focused, key, modifiers);
    const QChar character = TypedCharacter(key, modifiers, event->text());
    if (!character.isNull()) {
        FormKeyPress(character);
    }

    // Also taken: a modified Enter on a button (it must not click).
    return taken || (IsEnter(key) && onButton);
}

bool TfrmMain::FormKeyDown(QWidget* focused, int key, Qt::KeyboardModifiers modifiers) {
    // The keys the window knows. Each runs its command when the modifiers its
    // row needs are held (others may be held as well); without them, or
    // without a command, the key does nothing. Every other key, Shift and
    // Ctrl on their own included, empties the result field.
    using TCommand = void (*)(TfrmMain & window, QWidget * focused);
    // What the focused control then gets of a key whose command ran.
    enum TAfter {
        Passes, // the control processes the key as well
        Taken,  // the control never sees it: the history steps own the
                // Alt+arrows, which a focused button would take as a move
                // of the focus
    };
    struct TKeyRow {
        int key;
        Qt::KeyboardModifiers needs;
        TCommand command;
        TAfter after;
    };
    static const TKeyRow KnownKeys[] = {
        // Enter without Ctrl: its command comes with its character.
        {Qt::Key_Return, Qt::ControlModifier, [](TfrmMain& w, QWidget*) { w.CtrlEnterCommand(); },
         Passes},
        {Qt::Key_Enter, Qt::ControlModifier, [](TfrmMain& w, QWidget*) { w.CtrlEnterCommand(); },
         Passes},
        {Qt::Key_Alt, Qt::NoModifier, nullptr, Passes},
        {Qt::Key_Escape, Qt::NoModifier, [](TfrmMain& w, QWidget*) { w.btnClearAllClick(); },
         Passes},
        {Qt::Key_Left, Qt::AltModifier, [](TfrmMain& w, QWidget*) { w.HistoryStepBack(); }, Taken},
        {Qt::Key_Right, Qt::AltModifier, [](TfrmMain& w, QWidget*) { w.HistoryStepForward(); },
         Taken},
        {Qt::Key_C, Qt::ControlModifier, [](TfrmMain& w, QWidget* f) { w.CopyCommand(f); }, Passes},
        {Qt::Key_V, Qt::ControlModifier, [](TfrmMain& w, QWidget* f) { w.PasteCommand(f); },
         Passes},
    };
    for (const TKeyRow& row : KnownKeys) {
        if (row.key == key) {
            if (!row.command || (modifiers & row.needs) != row.needs) {
                return false;
            }
            row.command(*this, focused);
            return row.after == Taken;
        }
    }
    ClearResultOnKey(focused);
    return false;
}

void TfrmMain::FormKeyPress(QChar key) {
    if (key == QLatin1Char('\r')) {
        EnterCommand();
    }
}
