#pragma once
// The result outlives the window: at the end of the program, the clipboard's
// text goes to a holder process (clipboard/HolderProcess.h) when the program
// owns the clipboard and nothing else would keep it once the program has gone
// (clipboard/ClipboardKeeper.h). Under a clipboard manager Qt hands the text
// over itself as the application object goes.

#include "clipboard/HolderProcess.h"

#include <memory>

// How long the end of the program waits at most for the holder to own the
// clipboard. It starts in a few milliseconds, while the program still tears
// its windows down; until it owns the clipboard, the program does.
inline constexpr std::chrono::milliseconds HandOverLimit{1000};

// Starts the holder when one is needed; call it after the event loop, while
// the application object lives. executableName is argv[0].
std::unique_ptr<THolderStart> StartClipboardHolder(const char* executableName);
