#pragma once
// TcompCalcMemo: the expression input field. A plain-text edit with the
// keystroke filter of CalcKeyFilter.h in front of its own key handling.

#include <QPlainTextEdit>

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
    int SelStart() const;   // lower end of the selection, or the caret
    int SelLength() const;
    void SetSelection(int start, int length);  // caret at start + length
    void SelectAll();

signals:
    // Raised for each character that passes the filter, before the edit
    // control inserts it (the field's key-press event).
    void KeyPressed(QChar key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
