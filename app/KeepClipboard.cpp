#include "app/KeepClipboard.h"

#include "clipboard/ClipboardKeeper.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

std::unique_ptr<THolderStart> StartClipboardHolder(const char* executableName) {
    // On Wayland itself the compositor keeps the clipboard.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !clipboard->ownsClipboard()) {
        return nullptr;
    }
    xcb_connection_t* connection = x11->connection();
    const TClipboardDesktop desktop = ReadClipboardDesktop(connection);
    if (ClipboardKeeper(desktop.ManagerRuns, desktop.WindowManager) != TClipboardKeeper::Holder) {
        return nullptr;
    }
    // The program's own window must still own the clipboard: Qt may not
    // have heard yet that another client took it.
    const uint32_t from = OwnClipboardWindow(connection);
    const QByteArray text = clipboard->text().toUtf8();
    if (from == 0 || text.isEmpty() || std::size_t(text.size()) > MaxHeldTextBytes) {
        return nullptr;
    }
    return THolderStart::Start("/proc/self/exe", executableName, text.toStdString(), from);
}

void TClipboardHandOver::Start() {
    if (std::exchange(FStarted, true)) {
        return;
    }
    FHolder = FStart();
}

bool TClipboardHandOver::WaitHolding(std::chrono::milliseconds limit) {
    return FHolder && FHolder->WaitHolding(limit);
}
