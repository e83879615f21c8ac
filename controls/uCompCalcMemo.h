#pragma once
// TcompCalcMemo: the expression input field. A plain-text edit with the
// keystroke filter of CalcKeyFilter.h in front of its own key handling.
//
// Only characters typed into the field pass the filter; text set by the
// program (SetText, the window's paste command) arrives unfiltered. Every key
// chord that would type a control character (Enter, Ctrl+Enter, Esc, Ctrl+A to
// Ctrl+Z, Ctrl+Backspace, ...) is dropped, so the field never breaks a line and
// never copies, pastes, cuts or undoes from the keyboard by itself; keys that
// type nothing (Delete, arrows, Home, End, Shift+Insert) keep their usual work.
// The numeric keypad's decimal key types the decimal comma (TypedChar).

#include <QPlainTextEdit>

#include <string>

class QInputMethodEvent;
class QMimeData;

class TcompCalcMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TcompCalcMemo(QWidget* parent = nullptr);

    // The field's text as the filter sees it: one byte per character, every
    // character above 127 mapped to a byte above 127.
    static std::string FilterText(const QString& text);

    // Whole text and selection, for the window's commands.
    QString Text() const;
    void SetText(const QString& text);
    int SelStart() const; // lower end of the selection, or the caret
    int SelLength() const;
    void SetSelection(int start, int length); // caret at start + length
    void SelectAll();

    // True when the character ch, typed now, would go on to the edit control.
    bool WouldAccept(QChar ch) const;

    // Texts up to this many characters wrap at word boundaries (a word wider
    // than the field breaks anywhere); longer ones, pasted for the most part,
    // wrap anywhere: Qt measures an unbreakable run such as "1+1+...+1" to its
    // end again for every line, which makes one key in a 100 KB text cost
    // seconds, while wrapping anywhere lays it out in linear time.
    static constexpr int WordWrapLimit = 8192;

signals:
    // Raised for each character that passes the filter, before the edit
    // control inserts it (the field's key-press event).
    void KeyPressed(QChar key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The field's own paste (context menu, middle click) inserts at the caret,
    // unfiltered, taken in as the window's paste takes it (InputText): the
    // spaces that group thousands in Czech text (U+00A0, U+202F, U+2009) read
    // as plain spaces, one line break at the very end dropped.
    void insertFromMimeData(const QMimeData* source) override;
    // Text committed by an input method goes through the filter one character
    // at a time, as if each character had been typed.
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void TypeFiltered(const QString& text);
    // The wrap mode for a text of length characters. Switched to wrapping
    // anywhere before a long text arrives and back to word wrap only after the
    // text has become short, so a long text is never laid out word-wrapped.
    void FitWrapMode(qsizetype length);
};
