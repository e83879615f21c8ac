#pragma once
// TCalcSession: the calculator's working state without its window. It holds
// the history with its browsing state (History, HistoryPos, HistoryBrowsing)
// and turns each of the window's commands into a TSessionView: plain values
// that say what the input field, the result field, the clipboard and the
// focus become. The window gives it the texts its controls hold and applies
// what comes back; the session touches no control. Qt-free; texts are UTF-8.
//
//   TCalcSession s;
//   s.Enter("2+3")      -> Answer "5" in black, Recorded {"2+3"}, the
//                          clipboard emptied and given "5", focus to the input
//   s.Enter("1/0")      -> Answer "Error: Dělení nulou." in red; nothing
//                          recorded, the clipboard untouched
//   s.CtrlEnter("2*4")  -> as Enter, then Input "8" with the caret at its end,
//                          Recorded {"2*4", "8"}
//   s.StepBack()        -> Input "5" (the entry before the newest), its answer
//                          calculated again, nothing recorded

#include "engine/History.h"

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The result field's text colour.
enum class TAnswerColour {
    Black, // a result, or nothing calculated
    Red,   // "Error: " and a calculation error's message
};

// The input field's caret and selection after a command.
enum class TInputSelection {
    Kept,  // as the field's own editing, or its new text, left them
    All,   // the whole text selected: the next typed key replaces it
    AtEnd, // the caret behind the last character, nothing selected
};

// Which control has the focus when a command runs.
enum class TFocus { Input, Result, Other };

// What one command makes of the window. Each part that is absent (or false)
// leaves its control as it was. The window applies the parts in the order
// they are listed and raises Fault last.
struct TSessionView {
    // The input field's new whole text.
    std::optional<std::string> Input;
    TInputSelection Selection = TInputSelection::Kept;
    // The clipboard: emptied when ClearClipboard, then given ClipboardText
    // when there is one; a window applies the two as one step, the text
    // replacing what was there, so that no one sees it empty in between.
    bool ClearClipboard = false;
    std::optional<std::string> ClipboardText;
    // The result field's text colour, and its new text: the answer of a
    // calculation, which a screen reader is told, or "" (the field emptied,
    // silently). Red always comes with a calculation error's Answer ("Error: "
    // and its message).
    std::optional<TAnswerColour> Colour;
    std::optional<std::string> Answer;
    // The texts the command recorded in the history, in order.
    std::vector<std::string> Recorded;
    // The input field takes the focus.
    bool FocusInput = false;
    // A fault that ended the command where it arose: EConvertError for a
    // number the reader refuses, EOverflow from the arithmetic or from the
    // narrowing to double. The parts above are what the command had done by
    // then; raised last, it reaches the error box.
    std::exception_ptr Fault;
};

// Two views do the same to the window: every part alike, and a Fault of the
// same class with the same message (or none in both). Each part is compared,
// and printed, by name: a part added to the view must be added to both, or
// they do not compile.
bool operator==(const TSessionView& a, const TSessionView& b);
bool operator!=(const TSessionView& a, const TSessionView& b);
// The view as one line for a test's message, each part that is set by name:
//   {Input "5" Selection AtEnd Colour Black Answer "5" Recorded {"2+3"}}
std::ostream& operator<<(std::ostream& out, const TSessionView& view);

class TCalcSession {
public:
    // The recorded texts and the browsing state.
    const THistory& CalcHistory() const { return FHistory; }
    // The history empty again, not browsing: as the window is created, and
    // as it closes.
    void ResetHistory() { FHistory = THistory(); }

    // The calculation command on the input field's text. An empty input
    // becomes "0", selected. Then the value's text in black, or the
    // calculation error in red; a result outside history browsing is also
    // recorded and put on the emptied clipboard. The focus stays put.
    TSessionView Count(const std::string& input);
    // Enter: ends browsing, Count, the focus to the input field.
    TSessionView Enter(const std::string& input);
    // The "=" button: the result field black first, Count, the focus to the
    // input field. Browsing goes on: while browsing nothing is recorded and
    // the clipboard is left alone.
    TSessionView Equals(const std::string& input);
    // The result into the input field: answer (the result field's text,
    // whatever it holds: a result, an "Error: " text or nothing) becomes the
    // input, recorded unless browsing, with the caret at its end and the focus.
    TSessionView CarryOn(const std::string& answer);
    // Ctrl+Enter: ends browsing, Count, then CarryOn of its answer.
    TSessionView CtrlEnter(const std::string& input);
    // Alt+Left and Alt+Right: the entry one older or one newer becomes the
    // input and is calculated (browsing: nothing recorded, the clipboard left
    // alone), with the caret at its end and the focus. At the oldest or
    // newest entry, nothing at all (an empty view).
    TSessionView StepBack();
    TSessionView StepForward();
    // "C" and Esc: "0" selected in the focused input field, the result field
    // empty and black. The history is kept.
    TSessionView Clear();
    // Ctrl+V: with the focus in the input field its selection (selLength
    // bytes from selStart) is deleted first; then, wherever the focus is, the
    // clipboard's text is appended at the end, unfiltered but taken in as
    // InputText takes it (the spaces that group thousands in Czech text read
    // as plain spaces, one line break at its very end dropped), and the caret
    // goes to the end.
    //   Paste("12+34", 0, 2, TFocus::Input, "*5") -> Input "+34*5"
    //   Paste("12", 2, 0, TFocus::Result, "\u202F500\n") -> Input "12 500"
    TSessionView Paste(const std::string& input, std::size_t selStart, std::size_t selLength,
                       TFocus focus, const std::string& clipboard);
    // Ctrl+C: the whole text of the focused field (input or result) on the
    // clipboard, not its selection; with another control focused, nothing.
    TSessionView Copy(TFocus focus, const std::string& input, const std::string& answer);

private:
    // The entry a history step gives, calculated as the new input.
    TSessionView ShowEntry(const std::optional<std::string>& entry);
    void Record(const std::string& text, TSessionView& view);

    THistory FHistory;
};
