#pragma once
// The result outlives the window: at the end of the program, the clipboard's
// text goes to a holder process (clipboard/HolderProcess.h) when the program
// owns the clipboard and nothing else would keep it once the program has gone
// (clipboard/ClipboardKeeper.h). Under a clipboard manager Qt hands the text
// over itself as the application object goes.

#include "clipboard/HolderProcess.h"

#include <functional>
#include <memory>

// How long the end of the program waits at most for the holder, started as
// the close began, to own the clipboard. Until then the program owns it, so
// that no one finds the clipboard empty in between (a clipboard history such
// as parcellite would put an older text back). A holder slower than this
// still takes the clipboard, unless another client has taken it since.
inline constexpr std::chrono::milliseconds HandOverLimit{500};

// Starts the holder when one is needed: at the close, or after the event loop
// when it ended without one; the application object must live. executableName
// is argv[0].
std::unique_ptr<THolderStart> StartClipboardHolder(const char* executableName);

// The holder started at most once in a program's life. The close decides
// whether one is needed, as it begins (the text is final then); the end of
// the program asks only when the close did not run (a termination signal
// ended the event loop). A later call never asks again, also when the first
// found that no holder was needed: the look at the display made when the
// text was final is the one that counts.
class TClipboardHandOver {
public:
    // Starts the holder when one is needed; nothing when none is.
    using TStart = std::function<std::unique_ptr<THolderStart>()>;
    explicit TClipboardHandOver(TStart start) : FStart(std::move(start)) {}

    // The first call starts the holder (or finds that none is needed); every
    // later call does nothing.
    void Start();
    // Waits at most limit for the holder started to own the clipboard: true
    // once it does; false at once when none was started.
    bool WaitHolding(std::chrono::milliseconds limit);

private:
    TStart FStart;
    bool FStarted = false;
    std::unique_ptr<THolderStart> FHolder;
};
