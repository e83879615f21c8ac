#pragma once
// TFrmTips: the small always-on-top window that lists the main window's keys.
// Shown at start unless the user ticked "do not show again" in an earlier run
// (ShowTips in the settings file); Esc and its close box only hide it. The
// main window owns it and releases it (TfrmMain::AdoptTips).

#include "settings/SettingsLocation.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QPlainTextEdit;

class TFrmTips : public QWidget {
    Q_OBJECT
public:
    // Builds the window at 136, 173 and runs FormCreate: reads ShowTips from
    // the settings file and shows the window at once when it is true.
    explicit TFrmTips(TSettingsLocation settingsPath, QWidget* parent = nullptr);
    // Writes nothing: the owner saves ShowTips before it releases the window.
    ~TFrmTips() override = default;

    // Runs FormDestroy, which writes ShowTips := not ticked. Called by the
    // owner as it releases the window, after hiding it and before destroying
    // it. A refused write shows the error box, and the caller goes on.
    void SaveShowTips();

    // The six lines of the key list, exactly as shown.
    static const char* const TipsLines[6];

    // The controls, by their designer names.
    QFrame* Panel1 = nullptr;            // the sky-blue panel filling the window
    QCheckBox* CheckBox1 = nullptr;      // "Příště již nezobrazovat." (do not show again)
    QPlainTextEdit* RichEdit1 = nullptr; // the key list: plain text, read-only

protected:
    void closeEvent(QCloseEvent* event) override; // the close box only hides
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void FormKeyDown(const QKeyEvent* event);

    TSettingsLocation FSettingsPath; // the file, and where its writers take turns
};

// The one tips window, owned by the main window: set as the main window
// adopts it, cleared as it releases it.
extern TFrmTips* FrmTips;
