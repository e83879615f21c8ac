#pragma once
// TcompCalcEdit: the one-line result field. Right-aligned by default, never
// wraps; Digits limits only what a user could type, text set by the program is
// shown whole however long.

#include <QColor>
#include <QPlainTextEdit>

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TcompCalcEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TcompCalcEdit(QWidget* parent = nullptr);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    quint16 Digits() const { return FDigits; }
    void SetDigits(quint16 value);
    long double Value() const { return FValue; }
    void SetValue(long double value);

    int MaxLength() const { return FMaxLength; }  // equals Digits
    QString Text() const;
    void SetText(const QString& text);
    QColor FontColor() const;
    void SetFontColor(const QColor& color);
    // How many times the display was rebuilt by a property change.
    int RebuildCount() const { return FRebuildCount; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void Rebuild();  // re-applies the display, keeping text and selection

    TAlignment FAlignment = taRightJustify;
    long double FValue = 0;
    quint16 FDigits = 25;
    int FMaxLength = 25;
    int FRebuildCount = 0;
};
