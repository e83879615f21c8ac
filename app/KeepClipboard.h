#pragma once
// The result outlives the window: at the end of the program, the clipboard's
// text goes to a holder process (clipboard/HolderProcess.h) when the program
// owns the clipboard and nothing else would keep it once the program has gone
// (clipboard/ClipboardKeeper.h). Under a clipboard manager Qt hands the text
// over itself as the application object goes.

#include "clipboard/HolderProcess.h"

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
