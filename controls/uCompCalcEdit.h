#pragma once
// TcompCalcEdit: the one-line result field. Right-aligned by default, never
// wraps, scrolls sideways; Digits limits only what a user could type or paste,
// text set by the program is shown whole however long.
//
// Built on QLineEdit, whose own maximum length would also cut text set by the
// program: the field keeps that limit out of QLineEdit and enforces Digits on
// each way a user inserts text (keys, paste, context menu, middle click, drop,
// input method). Digits 0 means no limit.

#include <QColor>
#include <QLineEdit>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TcompCalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TcompCalcEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    quint16 Digits() const { return FDigits; }
    void SetDigits(quint16 value);
    long double Value() const { return FValue; }
    void SetValue(long double value);

    // The typing limit is Digits itself (0: no limit).
    int MaxLength() const { return FDigits; }
    QString Text() const;
    void SetText(const QString& text);
    QColor FontColor() const;
    void SetFontColor(const QColor& color);
    // How many times the display was rebuilt by a property change.
    int RebuildCount() const { return FRebuildCount; }

    // How many more characters a user may insert in place of the selection.
    int Room() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void Rebuild(); // re-applies the display, keeping text and selection
    // Inserts what fits of text in place of the selection, as a user edit.
    void InsertLimited(const QString& text);
    void PasteLimited(bool fromSelection = false);

    TAlignment FAlignment = taRightJustify;
    long double FValue = 0;
    quint16 FDigits = 25;
    int FRebuildCount = 0;
};
