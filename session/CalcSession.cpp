#include "session/CalcSession.h"

#include "engine/Exceptions.h"
#include "engine/InputText.h"
#include "engine/NumberText.h"
#include "engine/uCalc.h"

#include <algorithm>

namespace {

const std::string Zero = "0";
const std::string ErrorPrefix = "Error: ";

} // namespace

void TCalcSession::Record(const std::string& text, TSessionView& view) {
    FHistory.RecordHistory(text);
    view.Recorded.push_back(text);
}

TSessionView TCalcSession::Count(const std::string& input) {
    TSessionView view;
    if (input.empty()) {
        view.Input = Zero;
        view.Selection = TInputSelection::All;
    }
    const std::string& expression = input.empty() ? Zero : input;

    TCalcOutcome outcome;
    try {
        outcome = TCalc::Calculate(expression);
    } catch (const Exception&) {
        // A number the reader refuses or an overflow of the arithmetic:
        // nothing recorded, nothing shown.
        view.Fault = std::current_exception();
        return view;
    }
    if (outcome.IsError) {
        view.Colour = TAnswerColour::Red;
        view.Answer = ErrorPrefix + outcome.ErrMsg;
        view.IsError = true;
        return view;
    }

    // A result is recorded, and goes to the clipboard, only outside history
    // browsing. It is narrowed to double once, for the clipboard and the
    // field alike; where that narrowing fails (1E310 fits the extended range
    // only) decides what the fault leaves behind. Outside browsing the
    // clipboard takes the result before the field does: the input stays
    // recorded, the clipboard emptied, the field keeps its text and colour.
    // While browsing the field is turned black for the result before its text
    // is written: it keeps its old text, in black.
    const bool browsing = FHistory.HistoryBrowsing();
    if (!browsing) {
        Record(expression, view);
        view.ClearClipboard = true;
    }
    std::string shown;
    try {
        shown = DisplayText(outcome.Value);
    } catch (const Exception&) {
        if (browsing)
            view.Colour = TAnswerColour::Black;
        view.Fault = std::current_exception();
        return view;
    }
    if (!browsing)
        view.ClipboardText = shown;
    view.Colour = TAnswerColour::Black;
    view.Answer = shown;
    return view;
}

TSessionView TCalcSession::Enter(const std::string& input) {
    FHistory.Reset();
    TSessionView view = Count(input);
    view.FocusInput = !view.Fault;
    return view;
}

TSessionView TCalcSession::Equals(const std::string& input) {
    TSessionView view = Count(input);
    // The button turns the field black before it calculates: what Count
    // leaves uncoloured (a fault) stays black.
    if (!view.Colour)
        view.Colour = TAnswerColour::Black;
    view.FocusInput = !view.Fault;
    return view;
}

TSessionView TCalcSession::CarryOn(const std::string& answer) {
    TSessionView view;
    view.Input = answer;
    if (!FHistory.HistoryBrowsing())
        Record(answer, view);
    view.FocusInput = true;
    view.Selection = TInputSelection::AtEnd;
    return view;
}

TSessionView TCalcSession::CtrlEnter(const std::string& input) {
    FHistory.Reset();
    TSessionView view = Count(input);
    if (view.Fault)
        return view;
    // Count's answer is what the result field now shows, and CarryOn takes it.
    const TSessionView carried = CarryOn(*view.Answer);
    view.Input = carried.Input;
    view.Selection = carried.Selection;
    view.Recorded.insert(view.Recorded.end(), carried.Recorded.begin(), carried.Recorded.end());
    view.FocusInput = true;
    return view;
}

TSessionView TCalcSession::StepBack() {
    return ShowEntry(FHistory.StepBack());
}

TSessionView TCalcSession::StepForward() {
    return ShowEntry(FHistory.StepForward());
}

TSessionView TCalcSession::ShowEntry(const std::optional<std::string>& entry) {
    if (!entry)
        return TSessionView();
    TSessionView view = Count(*entry);
    if (!view.Input)
        view.Input = *entry;
    if (!view.Fault) {
        view.Selection = TInputSelection::AtEnd;
        view.FocusInput = true;
    }
    return view;
}

TSessionView TCalcSession::Clear() {
    TSessionView view;
    view.Input = Zero;
    view.Selection = TInputSelection::All;
    view.Colour = TAnswerColour::Black;
    view.Answer = std::string();
    view.FocusInput = true;
    return view;
}

TSessionView TCalcSession::Paste(const std::string& input, std::size_t selStart,
                                 std::size_t selLength, TFocus focus,
                                 const std::string& clipboard) {
    std::string text = input;
    if (focus == TFocus::Input) {
        const std::size_t start = std::min(selStart, text.size());
        text.erase(start, std::min(selLength, text.size() - start));
    }
    // Appended at the end, not at the caret, and not filtered.
    text += WithPlainSpaces(clipboard);
    TSessionView view;
    view.Input = std::move(text);
    view.Selection = TInputSelection::AtEnd;
    return view;
}

TSessionView TCalcSession::Copy(TFocus focus, const std::string& input, const std::string& answer) {
    TSessionView view;
    if (focus == TFocus::Input)
        view.ClipboardText = input;
    else if (focus == TFocus::Result)
        view.ClipboardText = answer;
    return view;
}
