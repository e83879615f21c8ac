#include "ui/uFrmCalc.h"

#include "controls/uCompCalcEdit.h"
#include "controls/uCompCalcMemo.h"
#include "settings/SettingsFile.h"
#include "ui/Accessibility.h"
#include "ui/ColourRule.h"
#include "ui/ErrorBox.h"
#include "ui/Pictures.h"
#include "ui/SpeedButton.h"
#include "ui/StayOnTop.h"
#include "ui/WindowLook.h"
#include "ui/WindowPlacement.h"
#include "ui/uFrmTips.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QPushButton>
#include <QRect>
#include <QToolButton>

TfrmMain* frmMain = nullptr;

namespace {

// Texts cross to the engine as UTF-8 bytes.
std::string ToBytes(const QString& text) {
    return text.toUtf8().toStdString();
}
QString FromBytes(const std::string& text) {
    return QString::fromStdString(text);
}

// The window's one row of controls, left to right: each control as wide as
// it is, one gap between neighbours, the first at the left margin. The input
// field 482, "=" 34, the result field 235, "C", the push-pin and the tips
// button 34 each: "=" at 496, the result field at 536, the last at 857.
constexpr int RowLeft = 8;
constexpr int RowTop = 8;
constexpr int RowHeight = 24;
constexpr int RowGap = 6;
constexpr int InputWidth = 482;
constexpr int ResultWidth = 235;
constexpr int ButtonWidth = 34;

// The places of the row's controls, handed out left to right.
class TControlRow {
public:
    // The place of the next control, width wide.
    QRect Next(int width) {
        const QRect place(FX, RowTop, width, RowHeight);
        FX += width + RowGap;
        return place;
    }

private:
    int FX = RowLeft;
};

// The row's next control, a button in the buttons' font.
template <class TButton>
TButton* RowButton(QWidget* parent, TControlRow& row, const QFont& font, const QString& caption,
                   const QString& toolTip) {
    auto* button = new TButton(parent);
    button->setGeometry(row.Next(ButtonWidth));
    button->setFont(font);
    button->setText(caption);
    button->setToolTip(toolTip);
    return button;
}

} // namespace

TfrmMain::TfrmMain(TSettingsLocation settingsPath, QWidget* parent)
    : QWidget(parent, FrameFlags()), FSettingsPath(std::move(settingsPath)) {
    DescribeWindow(this, QStringLiteral("Numerka"), QStringLiteral("Kalkulačka"));
    BuildLayout();
    DescribeControl(CompCalcMemo, QStringLiteral("Výraz"),
                    QStringLiteral("Napište výraz, Enter spočítá"));
    DescribeControl(btnAnswer, QStringLiteral("Spočítat"));
    DescribeControl(compCalcEdit, QStringLiteral("Výsledek"),
                    QStringLiteral("Výsledek posledního výpočtu"));
    DescribeControl(btnClearAll, QStringLiteral("Vynulovat"));
    DescribeControl(spbAlwaysOnTop, QStringLiteral("Vždy na vrchu"));
    DescribeControl(BitBtn1, QStringLiteral("Tipy a klávesy"),
                    QStringLiteral("Zobrazí nebo skryje okno s tipy"));
    FAnnouncer = new TAnnouncer(this);
    ConnectControls();
    Guarded(this, [this] { FormCreate(); });
}

TfrmMain::~TfrmMain() {
    ReleaseTips(false);
    if (frmMain == this) {
        frmMain = nullptr;
    }
}

void TfrmMain::BuildLayout() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Numerka"));
    // The tips window, created next, takes the product icon from the application.
    QApplication::setWindowIcon(ProductIcon());
    setWindowIcon(QApplication::windowIcon());
    setFixedSize(897, 40);
    setPalette(DesignSurface(palette()));
    setAutoFillBackground(true);
    setFont(PixelFont({QStringLiteral("Tahoma")}, 11));

    const QFont fieldFont = PixelFont({QStringLiteral("Tahoma")}, 15);
    const QFont buttonFont = PixelFont({QStringLiteral("Arial Unicode MS")}, 15);

    TControlRow row;
    CompCalcMemo = new TcompCalcMemo(this);
    CompCalcMemo->setGeometry(row.Next(InputWidth));
    CompCalcMemo->setFont(fieldFont);

    btnAnswer = RowButton<QPushButton>(this, row, buttonFont, QStringLiteral("="),
                                       QStringLiteral("Spočítat ( Enter )"));

    compCalcEdit = new TcompCalcEdit(this);
    compCalcEdit->setGeometry(row.Next(ResultWidth));
    compCalcEdit->SetAlignment(taRightJustify);
    compCalcEdit->SetDigits(16);
    compCalcEdit->setReadOnly(true);
    compCalcEdit->setFont(fieldFont);

    btnClearAll = RowButton<QPushButton>(this, row, buttonFont, QStringLiteral("C"),
                                         QStringLiteral("Vynulovat ( Esc )"));

    spbAlwaysOnTop = RowButton<TSpeedButton>(this, row, buttonFont, QString(),
                                             QStringLiteral("Vždy na vrchu (Stay on top)"));
    spbAlwaysOnTop->setCheckable(true);
    spbAlwaysOnTop->setFocusPolicy(Qt::NoFocus);
    spbAlwaysOnTop->setIconSize(QSize(30, 20));

    BitBtn1 = RowButton<QPushButton>(this, row, buttonFont, QString(), QString());
    BitBtn1->setIconSize(QSize(16, 16));
    PaintColours();
}

void TfrmMain::PaintColours() {
    // Read from the window's palette: the controls inherit it (they set none
    // of the roles read here), and are handed a new one only after the
    // window has seen its change.
    const QPalette colours = palette();
    PaintAnswerColour();
    spbAlwaysOnTop->setIcon(
        PushPinIcon(ButtonFace(spbAlwaysOnTop, colours), TSpeedButton::DownFaceColor(colours)));
    BitBtn1->setIcon(InfoIcon(ButtonFace(BitBtn1, colours)));
}

void TfrmMain::PaintAnswerColour() {
    compCalcEdit->SetFontColor(AnswerPaint(FAnswerColour, palette()).Colour);
}

void TfrmMain::ConnectControls() {
    // A focused push button clicks on Enter (Qt does so for auto-default buttons).
    for (QPushButton* button : {btnAnswer, btnClearAll, BitBtn1}) {
        button->setAutoDefault(true);
    }

    connect(btnAnswer, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { btnAnswerClick(); }); });
    connect(btnClearAll, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { btnClearAllClick(); }); });
    connect(spbAlwaysOnTop, &QToolButton::clicked, this,
            [this] { Guarded(this, [this] { spbAlwaysOnTopClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { Guarded(this, [this] { BitBtn1Click(); }); });
    // An emptied result field takes its announcement back, silently.
    connect(compCalcEdit, &QLineEdit::textChanged, FAnnouncer, [this](const QString& text) {
        if (text.isEmpty()) {
            FAnnouncer->Withdraw();
        }
    });

    // Key preview: the window sees every key of its controls before they do.
    for (QWidget* control : std::initializer_list<QWidget*>{CompCalcMemo, btnAnswer, compCalcEdit,
                                                            btnClearAll, spbAlwaysOnTop, BitBtn1}) {
        control->installEventFilter(this);
    }
}

void TfrmMain::FormCreate() {
    FTipsFocusCount = 0; // (the history is made empty with the window)
    {
        TIniFile settings(FSettingsPath);
        const int32_t left = settings.ReadInteger(SettingKeys::Section, SettingKeys::Left, 200);
        const int32_t top = settings.ReadInteger(SettingKeys::Section, SettingKeys::Top, 200);
        const bool onTop = settings.ReadBool(SettingKeys::Section, SettingKeys::StayOnTop, false);
        FReadPosition = QPoint(left, top);
        // Onto today's screens. The window manager's frame is not known
        // before the window is shown: this first look takes the frame as Qt
        // knows it now, the client area alone, the least it can be, so that a
        // window that fits is never moved. PlaceOnceFramed looks again with
        // the whole frame.
        move(PlaceFrame(FReadPosition, frameGeometry().size(), TodaysScreens()));
        FPlaceOnceFramed = PlatformKnowsWindowPositions(QGuiApplication::platformName());
        spbAlwaysOnTop->setChecked(onTop);
        spbAlwaysOnTopClick();
    }
    CompCalcMemo->SetText(QStringLiteral("0"));
    CompCalcMemo->SelectAll();
    compCalcEdit->SetText(QString());
    setTabOrder(CompCalcMemo, btnAnswer);
    setTabOrder(btnAnswer, compCalcEdit);
    setTabOrder(compCalcEdit, btnClearAll);
    setTabOrder(btnClearAll, BitBtn1);
    CompCalcMemo->setFocus();
}

void TfrmMain::Count() {
    Apply(FSession.Count(InputBytes()));
}

void TfrmMain::btnAnswerClick() {
    Apply(FSession.Equals(InputBytes()));
}

void TfrmMain::btnAnswerPlusClick() {
    Apply(FSession.CarryOn(ToBytes(compCalcEdit->Text())));
}

void TfrmMain::EnterCommand() {
    Apply(FSession.Enter(InputBytes()));
}

void TfrmMain::CtrlEnterCommand() {
    Apply(FSession.CtrlEnter(InputBytes()));
}

void TfrmMain::btnClearAllClick() {
    Apply(FSession.Clear());
}

void TfrmMain::spbAlwaysOnTopClick() {
    SetStayOnTop(this, spbAlwaysOnTop->isChecked());
    if (FTips) {
        SetStayOnTop(FTips.get(), true);
    }
}

void TfrmMain::BitBtn1Click() {
    if (FTips) {
        FTips->setVisible(!FTips->isVisible());
    }
}

void TfrmMain::HistoryStepBack() {
    Apply(FSession.StepBack());
}

void TfrmMain::HistoryStepForward() {
    Apply(FSession.StepForward());
}

std::string TfrmMain::InputBytes() const {
    return ToBytes(CompCalcMemo->Text());
}

TFocus TfrmMain::FocusOf(const QWidget* focused) const {
    if (focused == CompCalcMemo) {
        return TFocus::Input;
    }
    return focused == compCalcEdit ? TFocus::Result : TFocus::Other;
}

void TfrmMain::Apply(const TSessionView& view) {
    if (view.Input) {
        CompCalcMemo->SetText(FromBytes(*view.Input));
    }
    switch (view.Selection) {
    case TInputSelection::Kept:
        break;
    case TInputSelection::All:
        CompCalcMemo->SelectAll();
        break;
    case TInputSelection::AtEnd:
        CompCalcMemo->SetSelection(CompCalcMemo->Text().length(), 0);
        break;
    }
    // Emptied and given a text in one step: on X11 a clipboard left empty in
    // between is one that a clipboard history (Diodon) fills at once with its
    // last entry, whose newer time then keeps the text out.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (view.ClipboardText) {
        clipboard->setText(FromBytes(*view.ClipboardText));
    } else if (view.ClearClipboard) {
        clipboard->clear();
    }
    if (view.Colour) {
        FAnswerColour = *view.Colour;
        PaintAnswerColour();
    }
    if (view.Answer) {
        const QString answer = FromBytes(*view.Answer);
        compCalcEdit->SetText(answer);
        if (!answer.isEmpty()) {
            FAnnouncer->Announce(answer);
        }
    }
    if (view.FocusInput) {
        CompCalcMemo->setFocus();
    }
    if (view.Fault) {
        std::rethrow_exception(view.Fault); // to the error box, through Guarded
    }
}

void TfrmMain::FormActivate() {
    // The tips window takes the focus once: at the first activation at which
    // it is visible.
    if (FTipsFocusCount == 0 && FTips && FTips->isVisible()) {
        FTips->activateWindow(); // it stays on top, so it is in front already
        ++FTipsFocusCount;
    }
}

bool TfrmMain::event(QEvent* event) {
    // Once built: BuildLayout's own setPalette comes before the controls exist.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) &&
        BitBtn1) {
        PaintColours();
    }
    if (event->type() == QEvent::WindowActivate) {
        Guarded(this, [this] { FormActivate(); });
    }
    if (FPlaceOnceFramed &&
        (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate)) {
        PlaceOnceFramed(event->type() == QEvent::WindowActivate);
    }
    return QWidget::event(event);
}

void TfrmMain::PlaceOnceFramed(bool activated) {
    const QSize frame = frameGeometry().size();
    if (frame == size() && !activated) {
        return; // not framed yet (a window manager that draws no frame: at the activation)
    }
    FPlaceOnceFramed = false;
    const QPoint place = PlaceFrame(pos(), frame, TodaysScreens());
    if (place != pos()) {
        move(place);
    }
}

void TfrmMain::ClearResultOnKey(QWidget* focused) {
    if (focused != compCalcEdit) {
        compCalcEdit->SetText(QString());
    }
}

void TfrmMain::CopyCommand(QWidget* focused) {
    Apply(FSession.Copy(FocusOf(focused), InputBytes(), ToBytes(compCalcEdit->Text())));
}

void TfrmMain::PasteCommand(QWidget* focused) {
    // The selection's place in the UTF-8 text the session works on.
    const QString text = CompCalcMemo->Text();
    const int start = CompCalcMemo->SelStart();
    const int length = CompCalcMemo->SelLength();
    const std::size_t startBytes = ToBytes(text.left(start)).size();
    const std::size_t lengthBytes = ToBytes(text.mid(start, length)).size();
    Apply(FSession.Paste(ToBytes(text), startBytes, lengthBytes, FocusOf(focused),
                         ToBytes(QGuiApplication::clipboard()->text())));
}

void TfrmMain::FormClose() {
    // A refused write ends the writes there and the box says so. The user
    // must still be able to end the program: the close goes on, and the tips
    // window is released without trying the file again, so that one box is
    // all the user sees.
    const bool written = Guarded(this, [this] { SaveWindowSettings(); });
    ReleaseTips(written);
    FSession.ResetHistory();
}

void TfrmMain::SaveWindowSettings() {
    const bool onTop = spbAlwaysOnTop->isChecked();
    // Where the platform does not tell the window where it is (Wayland), the
    // position read at start goes back unchanged: nothing is lost.
    const QPoint place =
        PlatformKnowsWindowPositions(QGuiApplication::platformName()) ? pos() : FReadPosition;
    TIniFile settings(FSettingsPath);
    settings.WriteInteger(SettingKeys::Section, SettingKeys::Left, place.x());
    settings.WriteInteger(SettingKeys::Section, SettingKeys::Top, place.y());
    settings.WriteBool(SettingKeys::Section, SettingKeys::StayOnTop, onTop);
}

void TfrmMain::AdoptTips(std::unique_ptr<TFrmTips> tips) {
    ReleaseTips(true); // one tips window: one adopted before goes first
    FTips = std::move(tips);
    FrmTips = FTips.get();
}

void TfrmMain::ReleaseTips(bool saveShowTips) {
    const std::unique_ptr<TFrmTips> tips = std::move(FTips);
    FrmTips = nullptr;
    if (!tips) {
        return;
    }
    tips->hide();
    if (saveShowTips) {
        tips->SaveShowTips();
    }
} // destroyed here, as tips goes

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!FClosed) {
        FClosed = true;
        emit CloseBegins();
        FormClose();
    }
    event->accept();
}
