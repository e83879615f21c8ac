#include "session/CalcSession.h"

#include "engine/Answer.h"
#include "engine/Exceptions.h"
#include "engine/InputText.h"

#include <algorithm>
#include <ostream>
#include <typeinfo>

namespace {

const std::string Zero = "0";

} // namespace

void TCalcSession::Record(const std::string& text, TSessionView& view) {
    FHistory.RecordHistory(text);
    view.Recorded.push_back(text);
}

TSessionView TCalcSession::Count(const std::string& input) {
    TSessionView view;
    TAnswer answer;
    try {
        answer = CalculateAnswer(input);
    } catch (const Exception&) {
        // A number the reader refuses or an overflow of the arithmetic:
        // nothing recorded, nothing shown. (An empty input, calculated as
        // "0", never gets here.)
        view.Fault = std::current_exception();
        return view;
    }
    if (input.empty()) {
        view.Input = answer.Expression;
        view.Selection = TInputSelection::All;
    }
    if (answer.IsError()) {
        view.Colour = TAnswerColour::Red;
        view.Answer = answer.Text();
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
        Record(answer.Expression, view);
        view.ClearClipboard = true;
    }
    std::string shown;
    try {
        shown = answer.Text();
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
    text += InputText(clipboard);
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

namespace {

// A fault as the error box sees it: its class and its message.
struct TFaultSeen {
    const std::type_info* Class;
    std::string Message;
};

// The fault's class and message; nothing for a fault of a class not derived
// from std::exception, which is known by itself alone.
std::optional<TFaultSeen> Seen(const std::exception_ptr& fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const Exception& e) {
        return TFaultSeen{&typeid(e), e.Message()}; // Message() keeps NUL bytes
    } catch (const std::exception& e) {
        return TFaultSeen{&typeid(e), e.what()};
    } catch (...) {
        return std::nullopt;
    }
}

bool SameFault(const std::exception_ptr& a, const std::exception_ptr& b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const std::optional<TFaultSeen> seenA = Seen(a);
    const std::optional<TFaultSeen> seenB = Seen(b);
    return seenA && seenB && *seenA->Class == *seenB->Class && seenA->Message == seenB->Message;
}

// text in double quotes, with its quotes, backslashes and control bytes
// escaped, so that a line break or a tab shows: "12\n".
std::string Quoted(const std::string& text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            quoted += "\\x";
            quoted += Hex[byte >> 4];
            quoted += Hex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

const char* Name(TInputSelection selection) {
    switch (selection) {
    case TInputSelection::Kept:
        return "Kept";
    case TInputSelection::All:
        return "All";
    case TInputSelection::AtEnd:
        return "AtEnd";
    }
    return "?";
}

const char* Name(TAnswerColour colour) {
    return colour == TAnswerColour::Red ? "Red" : "Black";
}

} // namespace

bool operator==(const TSessionView& a, const TSessionView& b) {
    const auto& [inputA, selectionA, clearA, clipboardA, colourA, answerA, recordedA, focusA,
                 faultA] = a;
    const auto& [inputB, selectionB, clearB, clipboardB, colourB, answerB, recordedB, focusB,
                 faultB] = b;
    return inputA == inputB && selectionA == selectionB && clearA == clearB &&
           clipboardA == clipboardB && colourA == colourB && answerA == answerB &&
           recordedA == recordedB && focusA == focusB && SameFault(faultA, faultB);
}

bool operator!=(const TSessionView& a, const TSessionView& b) {
    return !(a == b);
}

std::ostream& operator<<(std::ostream& out, const TSessionView& view) {
    const auto& [input, selection, clearClipboard, clipboardText, colour, answer, recorded,
                 focusInput, fault] = view;
    const char* separator = "";
    // Starts the next part: its name after a space.
    const auto part = [&](const char* name) -> std::ostream& {
        out << separator << name;
        separator = " ";
        return out;
    };
    out << '{';
    if (input)
        part("Input ") << Quoted(*input);
    if (selection != TInputSelection::Kept)
        part("Selection ") << Name(selection);
    if (clearClipboard)
        part("ClearClipboard");
    if (clipboardText)
        part("ClipboardText ") << Quoted(*clipboardText);
    if (colour)
        part("Colour ") << Name(*colour);
    if (answer)
        part("Answer ") << Quoted(*answer);
    if (!recorded.empty()) {
        part("Recorded {");
        for (std::size_t i = 0; i < recorded.size(); ++i)
            out << (i == 0 ? "" : ", ") << Quoted(recorded[i]);
        out << '}';
    }
    if (focusInput)
        part("FocusInput");
    if (fault) {
        const std::optional<TFaultSeen> seen = Seen(fault);
        if (seen)
            part("Fault ") << seen->Class->name() << ' ' << Quoted(seen->Message);
        else
            part("Fault (not a std::exception)");
    }
    return out << '}';
}
