#pragma once
// The default error box, and the guard that every event handler which may
// raise runs in: Qt must not see an exception cross its event loop.

#include "engine/Exceptions.h"

#include <QString>

#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>

class QWidget;

// A modal box titled "Numerka" with the error icon, one OK button and the text
// ErrorBoxText(message): ShowErrorBox(w, "Floating point overflow") shows
// "Floating point overflow.". Never raises.
// A text longer than MaxErrorBoxText characters (a number of a million digits
// in the reader's message) is shown cut in the middle, its start and its end
// joined by "…", MaxErrorBoxText characters in all: Qt's label takes seconds
// to lay out a megabyte of text, and the box shows only the start of it anyway.
void ShowErrorBox(QWidget* parent, const std::string& message) noexcept;
inline constexpr int MaxErrorBoxText = 65536;

// When set, ShowErrorBox hands the box's text to it instead of showing the box
// (tests capture the box this way rather than block on it).
extern std::function<void(QWidget* parent, const QString& text)> ErrorBoxHook;

// Runs one event handler. An exception that leaves it ends it where it arose
// and is shown in the default error box; the program goes on. True when the
// handler ran to its end.
template <class F> bool Guarded(QWidget* parent, F&& handler) noexcept {
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const Exception& e) {
        ShowErrorBox(parent, e.Message());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(parent, "Out of memory");
    } catch (const std::exception& e) {
        ShowErrorBox(parent, e.what());
    } catch (...) {
        ShowErrorBox(parent, "Unknown error");
    }
    return false;
}
