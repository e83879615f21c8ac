// The session without a window: each command on the texts the window would
// hand over, after the commands a row runs first, gives exactly the view of
// the row (input, selection, clipboard, result field and its colour, what is
// recorded, focus, fault) and leaves the history and browsing as the row says.

#include "session/CalcSession.h"

#include "engine/Exceptions.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// ---- The commands, as the window hands them over -----------------------------

enum class TCommand { Count, Enter, Equals, CarryOn, CtrlEnter, Back, Forward, Clear, Paste, Copy };

// One command held as data, so that a table row can list commands before any session exists.
// Perform reads only the members its command uses; the others stay at their defaults.
struct Action {
    TCommand Command = TCommand::Count;
    std::string Text;             // the input field's text; the answer for CarryOn
    TFocus Focus = TFocus::Input; // Paste and Copy
    // Offsets count UTF-8 bytes, not letters: in "Dělení" the letter ě takes the two bytes from
    // offset 1, so start 1 and length 2 remove exactly that letter.
    std::size_t SelStart = 0;     // Paste: the selection, in bytes
    std::size_t SelLength = 0;
    std::string Other; // the clipboard (Paste), the result field (Copy)
};

// One command on text; the other parts as the command needs them.
Action Command(TCommand command, const std::string& text = std::string()) {
    Action action;
    action.Command = command;
    action.Text = text;
    return action;
}
// Like the builders below, this only stores its arguments; a session is touched when Perform runs
// the action. Of the commands that calculate, this one expects no focus move in its rows.
Action Count(const std::string& input) {
    return Command(TCommand::Count, input);
}
// The rows expect Enter to end browsing before it calculates. After a step back, the edited
// "1+1*3" is therefore recorded as a new newest entry and its result 4 goes to the clipboard.
Action Enter(const std::string& input) {
    return Command(TCommand::Enter, input);
}
// Unlike Enter, this keeps browsing on. The same "1+1*3" after a step back shows 4, but neither
// the history nor the clipboard changes; outside browsing it records as Enter does.
Action Equals(const std::string& input) {
    return Command(TCommand::Equals, input);
}
// Nothing is calculated here: the text goes to the input field as it is and, outside browsing,
// into the history. An empty text becomes an entry of its own, which a later step back calculates
// as "0".
Action CarryOn(const std::string& answer) {
    return Command(TCommand::CarryOn, answer);
}
// This can record twice, first the input and then the carried answer: "2+3" gives the entries
// "2+3" and "5". A failing "1/0" is not recorded itself, only the error text carried from it.
Action CtrlEnter(const std::string& input) {
    return Command(TCommand::CtrlEnter, input);
}
// No text is needed, as the session takes it from its own history. The first step goes to the
// entry before the newest, so a list with one entry has nowhere to go and the view stays blank.
Action Back() {
    return Command(TCommand::Back);
}
// Moves towards the newest entry: after two steps back from "3+3" to "1+1", it shows "2+2". At the
// newest entry it changes nothing.
Action Forward() {
    return Command(TCommand::Forward);
}
// The place in the history outlives this command. With three entries, a step back to "2+2", a
// clear and another step back show "1+1", not "2+2" again.
Action Clear() {
    return Command(TCommand::Clear);
}
// The start and the length have the same type, so swapping them still compiles; keep the order of
// TCalcSession::Paste. The selection counts only with the focus in the input field: 0 and 2 on
// "12+34" with "*5" give "+34*5" there, but "12+34*5" with the focus elsewhere.
Action Paste(const std::string& input, std::size_t selStart, std::size_t selLength, TFocus focus,
             const std::string& clipboard) {
    Action action = Command(TCommand::Paste, input);
    action.SelStart = selStart;
    action.SelLength = selLength;
    action.Focus = focus;
    action.Other = clipboard;
    return action;
}
// Both field texts are always handed over and the focus picks one. With "12+34" and "46", the
// input field copies the first, the result field the second, and any other focus copies nothing.
Action Copy(TFocus focus, const std::string& input, const std::string& answer) {
    Action action = Command(TCommand::Copy, input);
    action.Focus = focus;
    action.Other = answer;
    return action;
}

// Used for the preparing commands and for the one under test, so both take the same path into the
// session. The switch names each TCommand and has no default, which lets a compiler warn when a
// new command lacks its case.
TSessionView Perform(TCalcSession& session, const Action& a) {
    switch (a.Command) {
    case TCommand::Count:
        return session.Count(a.Text);
    case TCommand::Enter:
        return session.Enter(a.Text);
    case TCommand::Equals:
        return session.Equals(a.Text);
    case TCommand::CarryOn:
        return session.CarryOn(a.Text);
    case TCommand::CtrlEnter:
        return session.CtrlEnter(a.Text);
    case TCommand::Back:
        return session.StepBack();
    case TCommand::Forward:
        return session.StepForward();
    case TCommand::Clear:
        return session.Clear();
    case TCommand::Paste:
        return session.Paste(a.Text, a.SelStart, a.SelLength, a.Focus, a.Other);
    case TCommand::Copy:
        return session.Copy(a.Focus, a.Text, a.Other);
    }
    // Reached only by a value without a case above. A new command must get its case, because this
    // blank view equals what the rows that expect no change ask for.
    return TSessionView();
}

// ---- The view a row expects, built part by part ------------------------------

struct Expected {
    TSessionView View;

    Expected& Input(const std::string& text, TInputSelection selection = TInputSelection::Kept) {
        View.Input = text;
        View.Selection = selection;
        return *this;
    }
    Expected& Selection(TInputSelection selection) {
        View.Selection = selection;
        return *this;
    }
    Expected& Shows(const std::string& answer) {
        View.Colour = TAnswerColour::Black;
        View.Answer = answer;
        return *this;
    }
    Expected& Error(const std::string& message) {
        View.Colour = TAnswerColour::Red;
        View.Answer = "Error: " + message;
        return *this;
    }
    Expected& Black() {
        View.Colour = TAnswerColour::Black;
        return *this;
    }
    // The clipboard emptied and given text, as a calculation does it.
    Expected& OnClipboard(const std::string& text) {
        View.ClearClipboard = true;
        View.ClipboardText = text;
        return *this;
    }
    Expected& ClipboardEmptied() {
        View.ClearClipboard = true;
        return *this;
    }
    // The clipboard given text, as a copy does it.
    Expected& Copies(const std::string& text) {
        View.ClipboardText = text;
        return *this;
    }
    Expected& Records(const Texts& texts) {
        View.Recorded = texts;
        return *this;
    }
    Expected& Focus() {
        View.FocusInput = true;
        return *this;
    }
    // The fault: a view's Fault equals it when it is of exactly its class
    // with exactly its message.
    template <class E> Expected& Raises(const E& fault) {
        View.Fault = std::make_exception_ptr(fault);
        return *this;
    }
};

// Used on its own in a row, this says that the command gives a view with nothing in it.
Expected View() {
    return Expected();
}

// One scenario on a new session: Before runs, then Do, whose view is held against Result, and last
// the history and the browsing state are compared. Rows share no session, so their order does not
// matter.
struct SessionRow {
    const char* Name;
    std::vector<Action> Before; // run first; their views are not looked at
    Action Do;
    Expected Result;
    Texts History; // afterwards, oldest first
    bool Browsing; // afterwards
};

// 10^310: fits the extended range, not the double range, so only the
// narrowing to double overflows.
const std::string NarrowingOverflow = Repeat("10000000000*", 30) + "10000000000";
// 10^3000 * 10^3000: beyond the extended range, the arithmetic overflows.
const std::string ArithmeticOverflow = "1" + std::string(3000, '0') + "*1" + std::string(3000, '0');
// Too many digits to read.
const std::string Nines(5000, '9');
// Built from Nines, so it must stay below it: globals of one source file are initialised in the
// order of their definitions. The rows further down copy these strings and rely on the same order.
const std::string NinesMessage = "'" + Nines + "' is not a valid floating point value";

const std::string DivisionByZero = "Dělení nulou.";
// The message as the result field shows it, needed where that text turns up as input or as a
// history entry. It must stay equal to what Error builds from DivisionByZero. Calculated again,
// this text gives a different error, "Jiná chyba.".
const std::string DivisionByZeroText = "Error: Dělení nulou.";

using S = TInputSelection;

const SessionRow SessionRows[] = {
    // -- Count: the calculation command alone, which moves no focus
    {"count_empty_input_becomes_zero_selected",
     {},
     Count(""),
     View().Input("0", S::All).Shows("0").OnClipboard("0").Records({"0"}),
     {"0"},
     false},
    {"count_result_recorded_and_on_the_clipboard",
     {},
     Count("7/2"),
     View().Shows("3,5").OnClipboard("3,5").Records({"7/2"}),
     {"7/2"},
     false},
    {"count_error_in_red_records_nothing",
     {Enter("2")},
     Count("1/0"),
     View().Error(DivisionByZero),
     {"2"},
     false},
    {"count_unreadable_number_only_raises",
     {Enter("2")},
     Count(Nines),
     View().Raises(EConvertError(NinesMessage)),
     {"2"},
     false},
    {"count_arithmetic_overflow_only_raises",
     {},
     Count(ArithmeticOverflow),
     View().Raises(EOverflow()),
     {},
     false},
    // Outside browsing the clipboard takes the result first: the input is
    // recorded, the clipboard emptied, the field untouched.
    {"count_narrowing_overflow_records_and_empties_the_clipboard",
     {},
     Count(NarrowingOverflow),
     View().ClipboardEmptied().Records({NarrowingOverflow}).Raises(EOverflow()),
     {NarrowingOverflow},
     false},
    // While browsing the field has turned black before the narrowing fails.
    {"step_to_a_narrowing_overflow_leaves_the_field_black",
     {Enter(NarrowingOverflow), Enter("2+2"), Enter("1/0")},
     Back(),
     View().Input(NarrowingOverflow).Black().Raises(EOverflow()),
     {NarrowingOverflow, "2+2"},
     true},

    // -- Enter
    {"enter_records_and_takes_the_focus",
     {},
     Enter("2(3+4)"),
     View().Shows("14").OnClipboard("14").Records({"2(3+4)"}).Focus(),
     {"2(3+4)"},
     false},
    {"enter_ends_browsing_and_records_the_edited_text",
     {Enter("1+1"), Enter("2+2"), Back()},
     Enter("1+1*3"),
     View().Shows("4").OnClipboard("4").Records({"1+1*3"}).Focus(),
     {"1+1", "2+2", "1+1*3"},
     false},
    {"enter_the_same_text_on_a_full_list_leaves_three",
     {Enter("1+1"), Enter("2+2"), Enter("3+3"), Enter("4+4")},
     Enter("4+4"),
     View().Shows("8").OnClipboard("8").Records({"4+4"}).Focus(),
     {"2+2", "3+3", "4+4"},
     false},
    {"enter_fault_leaves_the_focus",
     {},
     Enter(Nines),
     View().Raises(EConvertError(NinesMessage)),
     {},
     false},

    // -- "=": black first, browsing goes on
    {"equals_while_browsing_records_nothing",
     {Enter("1+1"), Enter("2+2"), Back()},
     Equals("1+1*3"),
     View().Shows("4").Focus(),
     {"1+1", "2+2"},
     true},
    {"equals_outside_browsing_records",
     {},
     Equals("6/3"),
     View().Shows("2").OnClipboard("2").Records({"6/3"}).Focus(),
     {"6/3"},
     false},
    {"equals_error_in_red", {}, Equals("1/0"), View().Error(DivisionByZero).Focus(), {}, false},
    {"equals_fault_leaves_the_field_black",
     {},
     Equals(Nines),
     View().Black().Raises(EConvertError(NinesMessage)),
     {},
     false},
    {"equals_narrowing_overflow_leaves_the_field_black",
     {},
     Equals(NarrowingOverflow),
     View().Black().ClipboardEmptied().Records({NarrowingOverflow}).Raises(EOverflow()),
     {NarrowingOverflow},
     false},

    // -- Ctrl+Enter: Enter, then the answer carried into the input field
    {"ctrl_enter_carries_the_result_on",
     {Enter("1+1"), Enter("2+2"), Enter("3+3")},
     CtrlEnter("2+3"),
     View().Input("5", S::AtEnd).Shows("5").OnClipboard("5").Records({"2+3", "5"}).Focus(),
     {"2+2", "3+3", "2+3", "5"},
     false},
    {"ctrl_enter_carries_an_error_text_and_records_it",
     {},
     CtrlEnter("1/0"),
     View()
         .Input(DivisionByZeroText, S::AtEnd)
         .Error(DivisionByZero)
         .Records({DivisionByZeroText})
         .Focus(),
     {DivisionByZeroText},
     false},
    // The "0" selected for the empty input gives way to the carried answer.
    {"ctrl_enter_on_an_empty_input",
     {},
     CtrlEnter(""),
     View().Input("0", S::AtEnd).Shows("0").OnClipboard("0").Records({"0", "0"}).Focus(),
     {"0"},
     false},
    {"ctrl_enter_ends_browsing_even_when_it_faults",
     {Enter("1+1"), Enter("2+2"), Back()},
     CtrlEnter(Nines),
     View().Raises(EConvertError(NinesMessage)),
     {"1+1", "2+2"},
     false},

    // -- The result into the input field on its own
    {"carry_on_records_outside_browsing",
     {},
     CarryOn("5"),
     View().Input("5", S::AtEnd).Records({"5"}).Focus(),
     {"5"},
     false},
    {"carry_on_while_browsing_records_nothing",
     {Enter("1+1"), Enter("2+2"), Back()},
     CarryOn("2"),
     View().Input("2", S::AtEnd).Focus(),
     {"1+1", "2+2"},
     true},
    {"carry_on_an_empty_result_field",
     {},
     CarryOn(""),
     View().Input("", S::AtEnd).Records({""}).Focus(),
     {""},
     false},

    // -- The history steps: calculated again, nothing recorded
    {"back_on_an_empty_history_does_nothing", {}, Back(), View(), {}, false},
    {"back_with_one_entry_does_nothing", {Enter("1+1")}, Back(), View(), {"1+1"}, false},
    {"forward_at_the_newest_entry_does_nothing",
     {Enter("1+1"), Enter("2+2")},
     Forward(),
     View(),
     {"1+1", "2+2"},
     false},
    {"back_shows_the_entry_before_the_newest",
     {Enter("1+1"), Enter("2+2"), Enter("3+3")},
     Back(),
     View().Input("2+2", S::AtEnd).Shows("4").Focus(),
     {"1+1", "2+2", "3+3"},
     true},
    {"back_stops_at_the_oldest_entry",
     {Enter("1+1"), Enter("2+2"), Back()},
     Back(),
     View(),
     {"1+1", "2+2"},
     true},
    {"forward_after_two_steps_back",
     {Enter("1+1"), Enter("2+2"), Enter("3+3"), Back(), Back()},
     Forward(),
     View().Input("2+2", S::AtEnd).Shows("4").Focus(),
     {"1+1", "2+2", "3+3"},
     true},
    {"back_to_a_recorded_error_text",
     {CtrlEnter("1/0"), Enter("2")},
     Back(),
     View().Input(DivisionByZeroText, S::AtEnd).Error("Jiná chyba.").Focus(),
     {DivisionByZeroText, "2"},
     true},
    // An empty entry (a carried empty field) is calculated as "0".
    {"back_to_an_empty_entry",
     {CarryOn(""), Enter("2")},
     Back(),
     View().Input("0", S::AtEnd).Shows("0").Focus(),
     {"", "2"},
     true},
    {"clear_leaves_browsing_and_the_next_step_goes_on",
     {Enter("1+1"), Enter("2+2"), Enter("3+3"), Back(), Clear()},
     Back(),
     View().Input("1+1", S::AtEnd).Shows("2").Focus(),
     {"1+1", "2+2", "3+3"},
     true},

    // -- "C" and Esc
    {"clear_empties_the_result_in_black",
     {Enter("8-2"), Enter("1/0")},
     Clear(),
     View().Input("0", S::All).Shows("").Focus(),
     {"8-2"},
     false},

    // -- Ctrl+V: appended at the end, the caret behind it
    {"paste_with_the_caret_in_the_middle",
     {},
     Paste("12+34", 2, 0, TFocus::Input, "*5"),
     View().Input("12+34*5", S::AtEnd),
     {},
     false},
    {"paste_deletes_the_selection_first",
     {},
     Paste("12+34", 0, 2, TFocus::Input, "*5"),
     View().Input("+34*5", S::AtEnd),
     {},
     false},
    {"paste_with_the_focus_elsewhere_keeps_the_selection",
     {},
     Paste("12+34", 0, 2, TFocus::Result, "-1"),
     View().Input("12+34-1", S::AtEnd),
     {},
     false},
    {"paste_on_a_button_keeps_the_selection",
     {},
     Paste("12+34", 0, 2, TFocus::Other, "-1"),
     View().Input("12+34-1", S::AtEnd),
     {},
     false},
    {"paste_is_not_filtered",
     {},
     Paste("12+34", 5, 0, TFocus::Input, "1.5 x"),
     View().Input("12+341.5 x", S::AtEnd),
     {},
     false},
    {"paste_reads_a_no_break_space_as_a_space",
     {},
     Paste("0", 0, 1, TFocus::Input, "1\u00A0250,50*2"),
     View().Input("1 250,50*2", S::AtEnd),
     {},
     false},
    {"paste_reads_a_narrow_no_break_space_as_a_space",
     {},
     Paste("0", 0, 1, TFocus::Input, "1\u202F250,50*2"),
     View().Input("1 250,50*2", S::AtEnd),
     {},
     false},
    {"paste_reads_a_thin_space_as_a_space",
     {},
     Paste("0", 0, 1, TFocus::Input, "1\u2009250,50*2"),
     View().Input("1 250,50*2", S::AtEnd),
     {},
     false},
    // A pasted line: the one line break at its very end dropped; any other
    // line break and a tab kept.
    {"paste_drops_a_final_lf",
     {},
     Paste("0", 0, 1, TFocus::Input, "12\u00A0345,67\n"),
     View().Input("12 345,67", S::AtEnd),
     {},
     false},
    {"paste_drops_a_final_cr_lf",
     {},
     Paste("12", 2, 0, TFocus::Input, "+3\r\n"),
     View().Input("12+3", S::AtEnd),
     {},
     false},
    {"paste_drops_a_final_lf_with_the_focus_elsewhere",
     {},
     Paste("12", 0, 2, TFocus::Result, "+3\n"),
     View().Input("12+3", S::AtEnd),
     {},
     false},
    {"paste_keeps_two_final_line_breaks",
     {},
     Paste("12", 2, 0, TFocus::Input, "+3\n\n"),
     View().Input("12+3\n\n", S::AtEnd),
     {},
     false},
    {"paste_keeps_an_inner_line_break",
     {},
     Paste("12", 2, 0, TFocus::Input, "+3\n4"),
     View().Input("12+3\n4", S::AtEnd),
     {},
     false},
    {"paste_keeps_a_tab",
     {},
     Paste("12", 2, 0, TFocus::Input, "+3\t"),
     View().Input("12+3\t", S::AtEnd),
     {},
     false},
    // Typed or kept, a line break or a tab is the evaluator's to report.
    {"enter_reports_a_kept_line_break",
     {},
     Enter("12+3\n\n"),
     View().Error("Chybný výraz.").Focus(),
     {},
     false},
    {"enter_reports_a_final_lf",
     {},
     Enter("12+3\n"),
     View().Error("Chybný výraz.").Focus(),
     {},
     false},
    {"enter_reports_a_tab", {}, Enter("12+\t3"), View().Error("Jiná chyba.").Focus(), {}, false},
    {"paste_selection_of_a_two_byte_letter",
     {},
     Paste("Dělení", 1, 2, TFocus::Input, "x"),
     View().Input("Dleníx", S::AtEnd),
     {},
     false},
    {"paste_selection_past_the_end_is_cut_to_the_text",
     {},
     Paste("12", 1, 99, TFocus::Input, "3"),
     View().Input("13", S::AtEnd),
     {},
     false},
    {"paste_empty_clipboard_moves_the_caret_to_the_end",
     {},
     Paste("12", 0, 0, TFocus::Input, ""),
     View().Input("12", S::AtEnd),
     {},
     false},

    // -- Ctrl+C: the focused field's whole text, the clipboard not emptied first
    {"copy_from_the_input_field",
     {},
     Copy(TFocus::Input, "12+34", "46"),
     View().Copies("12+34"),
     {},
     false},
    {"copy_from_the_result_field",
     {},
     Copy(TFocus::Result, "12+34", "46"),
     View().Copies("46"),
     {},
     false},
    {"copy_on_a_button_copies_nothing", {}, Copy(TFocus::Other, "12+34", "46"), View(), {}, false},
};

class SessionTable : public ::testing::TestWithParam<SessionRow> {
protected:
    // Fixes the mark to a comma before the test body creates its session. The rows depend on it,
    // as 7/2 is expected as "3,5".
    MarkGuard FMark{','};
};

TEST_P(SessionTable, GivesTheView) {
    const SessionRow& row = GetParam();
    TCalcSession session;
    for (const Action& before : row.Before)
        Perform(session, before);
    // The whole view, every part of it and its fault's class and message.
    EXPECT_EQ(Perform(session, row.Do), row.Result.View);

    EXPECT_EQ(session.CalcHistory().History(), row.History);
    EXPECT_EQ(session.CalcHistory().HistoryBrowsing(), row.Browsing);
}

INSTANTIATE_TEST_SUITE_P(Rows, SessionTable, ::testing::ValuesIn(SessionRows),
                         [](const ::testing::TestParamInfo<SessionRow>& info) {
                             // GoogleTest builds the test's name from this, so each row name must
                             // be unique and consist of letters, digits and underscores.
                             return std::string(info.param.Name);
                         });

// ResetHistory, as the window's creation and close use it: the list empty,
// the cursor at 1, not browsing.
TEST(CalcSession, ResetHistoryEmptiesTheListAndEndsBrowsing) {
    MarkGuard mark(',');
    TCalcSession session;
    for (const char* text : {"1+1", "2+2", "3+3"})
        session.Enter(text);
    session.StepBack();
    session.StepBack();
    ASSERT_EQ(session.CalcHistory().HistoryPos(), 3);
    session.ResetHistory();
    EXPECT_TRUE(session.CalcHistory().History().empty());
    EXPECT_EQ(session.CalcHistory().HistoryPos(), 1);
    EXPECT_FALSE(session.CalcHistory().HistoryBrowsing());
    EXPECT_EQ(session.StepBack(), TSessionView());
}

// ---- The view's equality and its printer ----------------------------------------

const std::string BadNumber = "'x' is not a valid floating point value";

// A view with every part set, each time with a fault object of its own.
TSessionView Full() {
    TSessionView view;
    view.Input = "12\n";
    view.Selection = TInputSelection::AtEnd;
    view.ClearClipboard = true;
    view.ClipboardText = "5";
    view.Colour = TAnswerColour::Red;
    view.Answer = "Error: \"x\"";
    view.Recorded = {"a", "b"};
    view.FocusInput = true;
    view.Fault = std::make_exception_ptr(EConvertError(BadNumber));
    return view;
}

struct PartRow {
    const char* Name;
    void (*Change)(TSessionView& view);
};

const PartRow PartRows[] = {
    {"input", [](TSessionView& v) { v.Input = "12"; }},
    {"input_absent", [](TSessionView& v) { v.Input.reset(); }},
    {"selection", [](TSessionView& v) { v.Selection = TInputSelection::All; }},
    {"clear_clipboard", [](TSessionView& v) { v.ClearClipboard = false; }},
    {"clipboard_text", [](TSessionView& v) { v.ClipboardText = ""; }},
    {"colour", [](TSessionView& v) { v.Colour = TAnswerColour::Black; }},
    {"colour_absent", [](TSessionView& v) { v.Colour.reset(); }},
    {"answer", [](TSessionView& v) { v.Answer = "5"; }},
    {"recorded", [](TSessionView& v) { v.Recorded.pop_back(); }},
    {"focus", [](TSessionView& v) { v.FocusInput = false; }},
    {"fault_absent", [](TSessionView& v) { v.Fault = nullptr; }},
    {"fault_message",
     [](TSessionView& v) { v.Fault = std::make_exception_ptr(EConvertError("'y'")); }},
    // The exact class counts: the base class with the same message is another fault.
    {"fault_class",
     [](TSessionView& v) { v.Fault = std::make_exception_ptr(Exception(BadNumber)); }},
    {"fault_not_our_own", [](TSessionView& v) { v.Fault = std::make_exception_ptr(42); }},
};

class ViewEquality : public ::testing::TestWithParam<PartRow> {};

// State: two views with every part alike.  Action: one part changed in one.
// Expected: they differ, both ways round.
TEST_P(ViewEquality, EachPartCounts) {
    TSessionView changed = Full();
    GetParam().Change(changed);
    EXPECT_FALSE(Full() == changed);
    EXPECT_FALSE(changed == Full());
    EXPECT_TRUE(Full() != changed);
}

INSTANTIATE_TEST_SUITE_P(Parts, ViewEquality, ::testing::ValuesIn(PartRows),
                         [](const ::testing::TestParamInfo<PartRow>& info) {
                             return std::string(info.param.Name);
                         });

// Faults alike are the same class with the same message, whichever objects
// they are; a fault of a class not derived from std::exception only equals
// itself.
TEST(SessionView, FaultsAlikeAreEqual) {
    EXPECT_EQ(Full(), Full());
    EXPECT_FALSE(Full() != Full());
    EXPECT_EQ(TSessionView(), TSessionView());
    TSessionView foreign;
    foreign.Fault = std::make_exception_ptr(42);
    EXPECT_EQ(foreign, foreign);
    TSessionView other;
    other.Fault = std::make_exception_ptr(42);
    EXPECT_NE(foreign, other);
}

std::string Printed(const TSessionView& view) {
    std::ostringstream out;
    out << view;
    return out.str();
}

// The printer names each part that is set, with control bytes escaped.
TEST(SessionView, PrintsEachPartThatIsSet) {
    EXPECT_EQ(Printed(TSessionView()), "{}");
    EXPECT_EQ(Printed(Full()),
              std::string("{Input \"12\\n\" Selection AtEnd ClearClipboard ClipboardText \"5\" "
                          "Colour Red Answer \"Error: \\\"x\\\"\" Recorded {\"a\", \"b\"} "
                          "FocusInput Fault ") +
                  typeid(EConvertError).name() + " \"" + BadNumber + "\"}");
    TSessionView view;
    view.Input = std::string("\t\r\x01", 3);
    view.Fault = std::make_exception_ptr(42);
    EXPECT_EQ(Printed(view), "{Input \"\\t\\r\\x01\" Fault (not a std::exception)}");
}

} // namespace
