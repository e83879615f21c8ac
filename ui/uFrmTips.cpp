#include "ui/uFrmTips.h"

#include "settings/SettingsFile.h"
#include "ui/Accessibility.h"
#include "ui/ColourRule.h"
#include "ui/ErrorBox.h"
#include "ui/WindowLook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>

TFrmTips* FrmTips = nullptr;

const char* const TFrmTips::TipsLines[6] = {
    "Enter        - Provede výpočet a výsledek uloží do schránky.",
    "Ctrl + Enter - Přenese výpočet do kolonky pro zadávání řetězce a ",
    "               výsledek uloží do schránky.",
    "Esc          - Vše vynuluje. ",
    "Alt + Left   - Historie zpět.",
    "Alt + Right  - Historie vpřed.",
};

TFrmTips::TFrmTips(TSettingsLocation settingsPath, QWidget* parent)
    : QWidget(parent, FrameFlags() | Qt::WindowStaysOnTopHint),
      FSettingsPath(std::move(settingsPath)) {
    const QString title = QStringLiteral("Numerka - Tipy & Triky");
    DescribeWindow(this, title, QString());
    setObjectName(QStringLiteral("FrmTips"));
    setWindowTitle(title);
    // Hiding or closing this window never ends the program; the main window does.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(PixelFont({QStringLiteral("Tahoma")}, 11));
    setFixedSize(473, 267);
    move(136, 173);

    Panel1 = new QFrame(this);
    DescribePanel(Panel1);
    Panel1->setGeometry(0, 0, 473, 267);
    // The caption of CheckBox1 lies on the panel: the panel's black text.
    Panel1->setPalette(DesignSurface(Panel1->palette()));
    Panel1->setAutoFillBackground(true);

    CheckBox1 = new QCheckBox(QStringLiteral("Příště již nezobrazovat."), Panel1);
    CheckBox1->setFont(PixelFont({QStringLiteral("Arial Unicode MS")}, 12));
    CheckBox1->setPalette(DesignSurfaceControl(CheckBox1->palette()));
    // 148 wide holds the caption in Arial Unicode MS; a wider fallback font
    // (DejaVu Sans) widens the box rather than cut the caption short.
    CheckBox1->setGeometry(9, 236, qMax(148, CheckBox1->sizeHint().width()), 17);

    RichEdit1 = new QPlainTextEdit(Panel1);
    RichEdit1->setGeometry(9, 14, 456, 212);
    RichEdit1->setFont(PixelFont({QStringLiteral("Courier New"), QStringLiteral("monospace")}, 11));
    QStringList lines;
    for (const char* line : TipsLines) {
        lines << QString::fromUtf8(line);
    }
    RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
    RichEdit1->setReadOnly(true);
    // Read-only, yet the text can be selected and copied with the keyboard too.
    RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // The check box is named by its caption.
    DescribeControl(RichEdit1, QStringLiteral("Tipy"));

    setTabOrder(CheckBox1, RichEdit1);
    CheckBox1->setFocus(); // the first control in tab order
    // Key preview: this window sees its controls' keys before they do.
    CheckBox1->installEventFilter(this);
    RichEdit1->installEventFilter(this);

    Guarded(this, [this] { FormCreate(); });
}

void TFrmTips::SaveShowTips() {
    Guarded(nullptr, [this] { FormDestroy(); });
}

void TFrmTips::FormCreate() {
    TIniFile settings(FSettingsPath);
    const bool showTips = settings.ReadBool(SettingKeys::Section, SettingKeys::ShowTips, true);
    if (showTips) {
        show();
    } else {
        CheckBox1->setChecked(true);
    }
}

void TFrmTips::FormDestroy() {
    const bool ticked = CheckBox1->isChecked();
    TIniFile settings(FSettingsPath);
    settings.WriteBool(SettingKeys::Section, SettingKeys::ShowTips, !ticked);
}

void TFrmTips::FormKeyDown(const QKeyEvent* event) {
    // Esc hides the window whatever modifiers are held.
    if (event->key() == Qt::Key_Escape && isVisible()) {
        hide();
    }
}

bool TFrmTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The key is not taken: the control receives it afterwards.
        FormKeyDown(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmTips::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the window itself (no control focused, or passed on by one).
    FormKeyDown(event);
    QWidget::keyPressEvent(event);
}

void TFrmTips::closeEvent(QCloseEvent* event) {
    // Closing a window other than the main window only hides it.
    event->ignore();
    hide();
}
