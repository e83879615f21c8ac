// The evaluator: values, calculation errors with the normalised text, the
// faults that pass through Calculate, every byte value, deep nesting and long
// inputs.

#include "engine/Exceptions.h"
#include "engine/NumberText.h"
#include "engine/uCalc.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One expression that must evaluate without error, with what it must show. Each row serves all
// three forms of Calculate, so a new row needs no code of its own.
struct ValueRow {
    // Becomes the tail of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* Name;
    std::string Expr;
    const char* Text; // with "," as DecimalMark
    // The expression after the sign and bracket rewriting and with its implied "*" written in. It
    // is given even where nothing changes.
    std::string Normalized;
};

// Rewriting runs in a fixed order, which the sign rows pin down: in "2---3" the first "--" becomes
// "+", leaving "2+-3", then "+-" becomes "-", leaving "2-3", which is -1. An implied "*" ranks no
// higher than a written one: "1/2(3)" is (1/2)*3 = 1,5, not 1/6. A group hands on its text in 15
// digits, so "(1/3)*3" falls just short of 1. That text may be in exponent form, although an
// exponent typed in an expression is a fault.
const ValueRow ValueRows[] = {
    {"product_before_sum", "2+3*4", "14", "2+3*4"},
    {"group_first", "(2+3)*4", "20", "(2+3)*4"},
    {"leading_minus_negates_the_term", "-2*3", "-6", "-2*3"},
    {"minus_after_times", "2*-3", "-6", "2*-3"},
    {"minus_after_divide", "2/-4", "-0,5", "2/-4"},
    {"double_minus_at_start", "--3", "3", "+3"},
    {"plus_at_start", "+5", "5", "+5"},
    {"minus_minus", "2--3", "5", "2+3"},
    {"plus_minus", "2+-3", "-1", "2-3"},
    {"minus_plus", "2-+3", "-1", "2-3"},
    {"times_plus", "2*+3", "6", "2*3"},
    {"divide_plus", "2/+4", "0,5", "2/4"},
    {"three_minus", "2---3", "-1", "2-3"},
    {"implied_before_group", "2(3)", "6", "2*(3)"},
    {"implied_between_groups", "(2)(3)", "6", "(2)*(3)"},
    {"implied_after_fraction", "2,5(2)", "5", "2,5*(2)"},
    {"implied_twice", "2(3)(4)", "24", "2*(3)*(4)"},
    {"implied_nested", "3(2(1))", "6", "3*(2*(1))"},
    {"empty_pair_removed", "2()", "2", "2"},
    {"space_removed", "2 3", "23", "23"},
    {"empty_pair_joins_digits", "2()3", "23", "23"},
    {"both_separators", "1,5+1.5", "3", "1,5+1.5"},
    {"separator_alone", ",", "0", ","},
    {"separator_after_plus", "2+,", "2", "2+,"},
    {"separators_at_either_end", "5,+,5", "5,5", "5,+,5"},
    {"hash_ends_the_expression", "2#5", "2", "2#5"},
    {"negated_group", "-(2+3)", "-5", "-(2+3)"},
    {"group_text_with_minus", "2-(-3)", "5", "2-(-3)"},
    {"group_through_its_text", "(1/3)*3", "0,999999999999999", "(1/3)*3"},
    {"no_group_full_precision", "1/3*3", "1", "1/3*3"},
    {"sums_from_the_left", "1-2-3", "-4", "1-2-3"},
    {"quotients_from_the_left", "8/4/2", "1", "8/4/2"},
    {"minus_before_later_term", "-2-3", "-5", "-2-3"},
    {"minus_after_times_before_group", "2*-(1+2)", "-6", "2*-(1+2)"},
    {"group_text_in_exponent_form", "(1000000*1000000*1000000)*2", "2E18",
     "(1000000*1000000*1000000)*2"},
    {"small_group_text_in_exponent_form", "(0,00001)*3", "3E-5", "(0,00001)*3"},
    {"one_third", "1/3", "0,333333333333333", "1/3"},
    {"double_group", "((2))", "2", "((2))"},
    // A group suspends the leading sign, the pending sum and the pending
    // product with its "*-"; its ")" resumes all of them.
    {"leading_minus_and_minus_after_times_around_groups", "-(2)*-(3)", "6", "-(2)*-(3)"},
    {"pending_difference_and_quotient_around_groups", "2-(3)*-(4)/(-2)", "-4", "2-(3)*-(4)/(-2)"},
    {"implied_times_after_a_pending_divide", "1/2(3)", "1,5", "1/2*(3)"},
    {"product_of_groups_from_the_left", "1/(2)(3)", "1,5", "1/(2)*(3)"},
};

class CalcValues : public ::testing::TestWithParam<ValueRow> {
protected:
    // Built afresh with the fixture for each row and destroyed after the test body, so the mark
    // holds while DisplayText runs and a failing row can't leave it changed for later tests.
    MarkGuard FMark{','};
};

TEST_P(CalcValues, GiveTheValueAndTheNormalisedText) {
    const ValueRow& row = GetParam();
    // The outputs start with values that the test doesn't expect, so a Calculate that left one of
    // them unwritten would fail here.
    bool isError = true;
    std::string message = "stale";
    std::string normalized = "stale";
    const Extended v = TCalc::Calculate(row.Expr, isError, message, normalized);
    EXPECT_FALSE(isError);
    EXPECT_EQ(message, "");
    // The value is compared by its shown text, since a result such as 1/3 has no exact literal to
    // compare with.
    EXPECT_EQ(DisplayText(v), row.Text);
    EXPECT_EQ(normalized, row.Normalized);

    // The short form gives the same.
    bool shortError = true;
    std::string shortMessage = "stale";
    // Exact equality is right here: both calls do the same arithmetic on the same text, so even
    // the last bit has to agree.
    EXPECT_EQ(TCalc::Calculate(row.Expr, shortError, shortMessage), v);
    EXPECT_FALSE(shortError);
    EXPECT_EQ(shortMessage, "");

    // So does the outcome value.
    const TCalcOutcome outcome = TCalc::Calculate(row.Expr);
    EXPECT_EQ(outcome.Value, v);
    EXPECT_FALSE(outcome.IsError);
    EXPECT_EQ(outcome.ErrMsg, "");
    EXPECT_EQ(outcome.NormalizedExpr, row.Normalized);
}

INSTANTIATE_TEST_SUITE_P(Examples, CalcValues, ::testing::ValuesIn(ValueRows),
                         [](const ::testing::TestParamInfo<ValueRow>& info) {
                             return std::string(info.param.Name);
                         });

// One expression that must fail as a calculation error. The message tells which fault was met
// first, and the normalised text shows how far the parser had come.
struct ErrorRow {
    const char* Name;
    // A std::string and not a char pointer, because the nul_byte row holds a NUL in the middle and
    // passes its length, 3, explicitly. Its literal is split in two so that the "3" isn't read as
    // part of the octal escape.
    std::string Expr;
    const char* Message;
    std::string Normalized;
};

// "2----3" fails because its two "--" each become "+" after the pass that joins "++" has already
// run: "2++3" stays, and the second "+" begins no factor. In "1/0(" the implied "*" is already in
// the text when the pending division is carried out, so the result is "1/0*(" with the division
// fault, and the open group is never reached.
const ErrorRow ErrorRows[] = {
    {"four_minus", "2----3", CalcMessages::OtherError, "2++3"},
    {"three_plus_leave_two", "+++5", CalcMessages::OtherError, "++5"},
    // ")(" is replaced before "()" is removed.
    {"empty_pair_between_groups", "(2)()(3)", CalcMessages::OtherError, "(2)**(3)"},
    {"number_after_group", "(2)3", CalcMessages::InvalidExpression, "(2)3"},
    {"two_separators", "1,2,3", CalcMessages::TooManySeparators, "1,2,3"},
    {"two_separators_in_group", "1,2(3,4.5)", CalcMessages::TooManySeparators, "1,2*(3,4.5)"},
    {"missing_paren", "(1+2", CalcMessages::MissingParen, "(1+2"},
    {"missing_paren_after_implied", "2(3", CalcMessages::MissingParen, "2*(3"},
    {"extra_paren", "1+2)", CalcMessages::InvalidExpression, "1+2)"},
    {"divide_by_zero", "1/0", CalcMessages::DivisionByZero, "1/0"},
    {"divide_by_zero_group", "1/(2-2)", CalcMessages::DivisionByZero, "1/(2-2)"},
    {"divide_by_negative_zero", "1/-0", CalcMessages::DivisionByZero, "1/-0"},
    {"leading_times", "*2", CalcMessages::OtherError, "*2"},
    {"times_divide", "2*/3", CalcMessages::OtherError, "2*/3"},
    {"open_group_at_end", "2*(", CalcMessages::OtherError, "2*("},
    {"implied_open_group_at_end", "2(", CalcMessages::OtherError, "2*("},
    {"letters", "abc", CalcMessages::OtherError, "abc"},
    {"empty", "", CalcMessages::OtherError, ""},
    {"spaces_only", "   ", CalcMessages::OtherError, ""},
    {"tab_stops", "2\t+3", CalcMessages::InvalidExpression, "2\t+3"},
    {"exponent_letter_is_no_part_of_a_number", "1e5", CalcMessages::InvalidExpression, "1e5"},
    // Which fault is met first: a number is scanned whole before it is used,
    // and a group's ")" is looked for before the group's value is used.
    {"separators_before_division_by_zero", "1/0,0,0", CalcMessages::TooManySeparators, "1/0,0,0"},
    {"division_by_zero_after_the_implied_times", "1/0(", CalcMessages::DivisionByZero, "1/0*("},
    {"missing_paren_before_division_by_zero", "1/(0", CalcMessages::MissingParen, "1/(0"},
    {"separators_inside_open_groups", "((1,2,3", CalcMessages::TooManySeparators, "((1,2,3"},
    {"missing_paren_of_the_outer_group", "((1+2)", CalcMessages::MissingParen, "((1+2)"},
    // Implied "*" are written in only as far as parsing went.
    {"no_implied_times_behind_the_end", "2(3)4(5)", CalcMessages::InvalidExpression, "2*(3)4(5)"},
    {"no_implied_times_behind_a_fault", "2(1,2,3(4)", CalcMessages::TooManySeparators,
     "2*(1,2,3(4)"},
    {"nul_byte",
     std::string("2\0"
                 "3",
                 3),
     CalcMessages::InvalidExpression,
     std::string("2\0"
                 "3",
                 3)},
};

class CalcErrors : public ::testing::TestWithParam<ErrorRow> {
protected:
    MarkGuard FMark{','};
};

// A calculation error doesn't leave Calculate as an exception: it sets the flag and the message,
// returns 0 and still delivers the normalised text. Callers must therefore look at the flag, as 0
// is also a proper result.
TEST_P(CalcErrors, ComeBackAsFlagAndMessage) {
    const ErrorRow& row = GetParam();
    bool isError = false;
    std::string message;
    std::string normalized = "stale";
    const Extended v = TCalc::Calculate(row.Expr, isError, message, normalized);
    EXPECT_TRUE(isError);
    EXPECT_EQ(message, row.Message);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(normalized, row.Normalized);

    bool shortError = false;
    std::string shortMessage;
    EXPECT_EQ(TCalc::Calculate(row.Expr, shortError, shortMessage), 0);
    EXPECT_TRUE(shortError);
    EXPECT_EQ(shortMessage, row.Message);

    const TCalcOutcome outcome = TCalc::Calculate(row.Expr);
    EXPECT_EQ(outcome.Value, 0);
    EXPECT_TRUE(outcome.IsError);
    EXPECT_EQ(outcome.ErrMsg, row.Message);
    EXPECT_EQ(outcome.NormalizedExpr, row.Normalized);
}

// Evaluate itself raises the error; Calculate is the one that catches it.
TEST_P(CalcErrors, EvaluateRaisesTCalcError) {
    const ErrorRow& row = GetParam();
    TCalc calc(row.Expr);
    // ExpectFault compares the exact type, so raising a class derived from TCalcError would fail
    // too.
    ExpectFault<TCalcError>([&] { calc.Evaluate(); }, row.Message);
    try {
        // Evaluates the same object once more to read FMsg itself, which ExpectFault doesn't look
        // at: it compares Message().
        calc.Evaluate();
    } catch (const TCalcError& e) {
        EXPECT_EQ(e.FMsg, row.Message);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CalcErrors, ::testing::ValuesIn(ErrorRows),
                         [](const ::testing::TestParamInfo<ErrorRow>& info) {
                             return std::string(info.param.Name);
                         });

// DecimalMark decides only how results are written. Both "," and "." are read as separators
// whichever mark is set, so "1,5+1.5" is 3 here as well.
TEST(Calc, WithAPointMarkBothSeparatorsStillRead) {
    MarkGuard guard('.');
    bool isError = true;
    std::string message;
    EXPECT_EQ(DisplayText(TCalc::Calculate("1,5+1.5", isError, message)), "3");
    EXPECT_EQ(DisplayText(TCalc::Calculate("7/2", isError, message)), "3.5");
    EXPECT_EQ(DisplayText(TCalc::Calculate("(1/3)*3", isError, message)), "0.999999999999999");
    EXPECT_FALSE(isError);
}

TEST(Calc, AGroupKeepsOnlyWhatItsTextKeeps) {
    MarkGuard guard(',');
    bool isError = true;
    std::string message;
    EXPECT_EQ(TCalc::Calculate("1/3*3", isError, message), 1);
    // The group's value is written as 0,333333333333333 and read back before the multiplication,
    // so the expected value is built from that same text. Without the group, 1/3 keeps its full
    // precision and the product rounds to exactly 1.
    EXPECT_EQ(TCalc::Calculate("(1/3)*3", isError, message), 3 * ReadNumber("0,333333333333333"));
    EXPECT_NE(TCalc::Calculate("(1/3)*3", isError, message), 1);
}

TEST(Calc, OutputsMayBeTheInputString) {
    std::string text = "2(3)";
    bool isError = true;
    std::string message;
    // The expression and the normalised output are the same string here, so Calculate must not
    // write the output while it still needs the input.
    EXPECT_EQ(TCalc::Calculate(text, isError, message, text), 6);
    EXPECT_EQ(text, "2*(3)");
}

TEST(Calc, OneObjectEvaluatesAgainAfterSetExpr) {
    TCalc calc("2(3)");
    EXPECT_EQ(calc.Evaluate(), 6);
    // SetExpr has to replace all that the first run left behind: the scan position, the value and
    // the working text.
    calc.SetExpr("4(5)");
    EXPECT_EQ(calc.Evaluate(), 20);
    // Read after Evaluate, because the implied "*" is written in during parsing.
    EXPECT_EQ(calc.NormalizedWork(), "4*(5)");
}

// ---- Faults that pass through Calculate --------------------------------------

std::string Product(const std::string& factor, int count) {
    // Begins with one factor and adds "*" and a factor for each further one, so a count of 3 gives
    // two "*". A count below 1 still gives one factor.
    std::string text = factor;
    for (int i = 1; i < count; ++i)
        text += "*" + factor;
    return text;
}

// Leaving the number range is no calculation error: it passes through Calculate as an exception,
// and the flag and message say nothing about it.
TEST(CalcFaults, AProductBeyondTheExtendedRangeRaisesOverflow) {
    // 10^4940 > the largest extended, about 1.19E4932.
    const std::string expr = Product("10000000000", 494);
    bool isError = false;
    std::string message;
    ExpectFault<EOverflow>([&] { TCalc::Calculate(expr, isError, message); },
                           "Floating point overflow");
    ExpectFault<EOverflow>([&] { TCalc::Calculate("-" + expr, isError, message); },
                           "Floating point overflow");
}

TEST(CalcFaults, AResultBeyondTheDoubleRangeOverflowsOnlyWhenNarrowed) {
    bool isError = true;
    std::string message;
    // 31 factors of 10^10 make 10^310, which an Extended holds but a double, ending near 1.8E308,
    // does not. ResultText works on the wide value and succeeds; DisplayText raises the same
    // overflow as NarrowToDouble.
    const Extended v = TCalc::Calculate(Product("10000000000", 31), isError, message);
    EXPECT_FALSE(isError);
    EXPECT_EQ(ResultText(v), "1E310");
    ExpectFault<EOverflow>([&] { NarrowToDouble(v); }, "Floating point overflow");
    ExpectFault<EOverflow>([&] { DisplayText(v); }, "Floating point overflow");
    ExpectFault<EOverflow>([&] { DisplayText(-v); }, "Floating point overflow");

    // One factor fewer gives 10^300, within the double range, so the same route to the display
    // succeeds.
    const Extended fits = TCalc::Calculate(Product("10000000000", 30), isError, message);
    EXPECT_EQ(DisplayText(fits), "1E300");
}

TEST(CalcFaults, ANumberBeyondTheExtendedRangeRaisesConvertError) {
    MarkGuard guard(',');
    const std::string nines(5000, '9');
    bool isError = false;
    std::string message;
    // The fault comes from converting the number's text, before any addition, so the message
    // quotes the 5000 nines without the "1+".
    ExpectFault<EConvertError>([&] { TCalc::Calculate("1+" + nines, isError, message); },
                               "'" + nines + "' is not a valid floating point value");
}

TEST(CalcFaults, TheConvertErrorQuotesTheScannedNumberWithDecimalMark) {
    MarkGuard guard('.');
    // 4933 nines come to almost 10^4933, about eight times the largest extended, so the conversion
    // fails whatever the fraction. The "," typed after them comes back as "." in the message,
    // since the scanned text is given the current mark before it is converted.
    const std::string nines(4933, '9');
    bool isError = false;
    std::string message;
    ExpectFault<EConvertError>([&] { TCalc::Calculate(nines + ",5", isError, message); },
                               "'" + nines + ".5' is not a valid floating point value");
}

TEST(CalcFaults, TheNextCalculationRunsNormallyAfterAFault) {
    bool isError = true;
    std::string message;
    // What the outputs hold after an exception isn't checked; isError is looked at only after a
    // call that returned. The exact 1 from "1/3*3" then shows that the overflow didn't disturb the
    // arithmetic.
    EXPECT_THROW(TCalc::Calculate(Product("10000000000", 494), isError, message), EOverflow);
    EXPECT_EQ(TCalc::Calculate("1/3*3", isError, message), 1);
    EXPECT_FALSE(isError);
    EXPECT_EQ(TCalc::Calculate("2+3*4", isError, message), 14);
}

// ---- Every byte value ---------------------------------------------------------

// A byte that no rule lists stops the scan where it stands: between two
// digits the expression ends early ("Chybný výraz."), at the start no factor
// begins ("Jiná chyba."). "#" ends the expression only by its position.
TEST(CalcBytes, EveryUnlistedByteStopsTheScan) {
    // The space and "#" are listed although they are no part of a number or operator: a space is
    // removed beforehand, and "#" ends the expression. NUL isn't in the list, so byte 0 is tested
    // like the others.
    const std::string listed = "0123456789,.+-*/() #";
    bool isError = false;
    std::string message;
    std::string normalized;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (listed.find(c) != std::string::npos)
            continue;
        SCOPED_TRACE("byte " + std::to_string(b));
        const std::string between = std::string("2") + c + "3";
        TCalc::Calculate(between, isError, message, normalized);
        EXPECT_TRUE(isError);
        EXPECT_EQ(message, CalcMessages::InvalidExpression);
        EXPECT_EQ(normalized, between);

        // The one-character string is needed: c + "3" alone would be pointer arithmetic, not
        // joining text.
        TCalc::Calculate(std::string(1, c) + "3", isError, message);
        EXPECT_TRUE(isError);
        EXPECT_EQ(message, CalcMessages::OtherError);
    }
}

TEST(CalcBytes, TheEndMarkerInsideTheTextEndsTheExpression) {
    bool isError = true;
    std::string message;
    std::string normalized;
    EXPECT_EQ(TCalc::Calculate("2#3", isError, message, normalized), 2);
    EXPECT_FALSE(isError);
    EXPECT_EQ(normalized, "2#3");
    // Inside a group the marker stands where ")" is looked for, so the same "#" that ends "2#3"
    // normally leaves the group unclosed.
    EXPECT_EQ(TCalc::Calculate("(2#3)", isError, message), 0);
    EXPECT_EQ(message, CalcMessages::MissingParen);
}

// ---- Deep nesting and long inputs (results only; time is in bench/) -------------

// Calculate with "," as DecimalMark; Text is the shown result when there is
// no error.
struct Evaluation : TCalcOutcome {
    std::string Text;
};

Evaluation Evaluated(const std::string& expr) {
    MarkGuard guard(',');
    Evaluation e;
    // Assigns only the base part of e, so Text stays empty unless the next step fills it, and it
    // remains empty after an error.
    static_cast<TCalcOutcome&>(e) = TCalc::Calculate(expr);
    if (!e.IsError)
        e.Text = DisplayText(e.Value);
    return e;
}

TEST(CalcNesting, AMillionOpenParenthesesAlone) {
    // An evaluator that called itself for each group would need a million stack frames here. The
    // fault is the missing factor at the end, not the missing ")", because a group's content is
    // wanted first.
    const std::string expr(1000000, '(');
    const Evaluation o = Evaluated(expr);
    EXPECT_TRUE(o.IsError);
    EXPECT_EQ(o.ErrMsg, CalcMessages::OtherError);
    EXPECT_EQ(o.NormalizedExpr, expr);
}

TEST(CalcNesting, AMillionOpenParenthesesBeforeANumber) {
    // With a number inside, the innermost group has its value, and the first thing missing is its
    // ")".
    const Evaluation o = Evaluated(std::string(1000000, '(') + "1");
    EXPECT_TRUE(o.IsError);
    EXPECT_EQ(o.ErrMsg, CalcMessages::MissingParen);
}

TEST(CalcNesting, AMillionClosedGroups) {
    // The 7 passes through its text once for each of the million groups and must come out
    // unchanged.
    const std::string expr = std::string(1000000, '(') + "7" + std::string(1000000, ')');
    const Evaluation o = Evaluated(expr);
    EXPECT_FALSE(o.IsError);
    EXPECT_EQ(o.Text, "7");
    EXPECT_EQ(o.NormalizedExpr, expr);
}

TEST(CalcNesting, AHundredThousandImpliedProducts) {
    const std::size_t n = 100000;
    const Evaluation o = Evaluated(Repeat("1(", n) + "1" + std::string(n, ')'));
    EXPECT_FALSE(o.IsError);
    EXPECT_EQ(o.Text, "1");
    EXPECT_EQ(o.NormalizedExpr, Repeat("1*(", n) + "1" + std::string(n, ')'));
}

// The suspended sums and products come back with their operators, left
// operands and signs: 1-(1-(1-...)) alternates between 1 and 0, -(-(...))
// flips the sign, 2/(2/(...)) alternates between 2 and 1, 1+1*(1+1*(...))
// counts the levels.
TEST(CalcNesting, SuspendedOperationsResumeInOrder) {
    // An even depth, on which the expected values rest: 1-(1) is 0 and 1-(1-(1)) is 1, so n levels
    // give 1 and n + 1 give 0. In the same way 2/(2) is 1 and 2/(2/(2)) is 2.
    const std::size_t n = 100000;
    EXPECT_EQ(Evaluated(Repeat("1-(", n) + "1" + std::string(n, ')')).Text, "1");
    EXPECT_EQ(Evaluated(Repeat("1-(", n + 1) + "1" + std::string(n + 1, ')')).Text, "0");
    EXPECT_EQ(Evaluated(Repeat("-(", n + 1) + "3" + std::string(n + 1, ')')).Text, "-3");
    EXPECT_EQ(Evaluated(Repeat("2/(", n) + "2" + std::string(n, ')')).Text, "2");
    EXPECT_EQ(Evaluated(Repeat("2/(", n + 1) + "2" + std::string(n + 1, ')')).Text, "1");
    // The innermost 1 gains 1 at each of the 100000 levels, hence 100001.
    EXPECT_EQ(Evaluated(Repeat("1+1*(", n) + "1" + std::string(n, ')')).Text, "100001");
    // From the inside out: 5+2*-(1) is 3, 5+2*-(3) is -1, and 5+2*-(-1) is 7. Losing a suspended
    // minus at any level would change the result.
    EXPECT_EQ(Evaluated("5+2*-(5+2*-(5+2*-(1)))").Text, "7");
}

TEST(CalcLongInput, AMegabyteOfImpliedProductsStaysLinear) {
    const std::size_t n = 500000;
    const std::string expr = Repeat("2(", n);
    // Half a million "*" have to be written into the text. Inserting each in place would move the
    // rest of the string every time, and the work would grow with the square of the length.
    const Evaluation o = Evaluated(expr);
    EXPECT_TRUE(o.IsError);
    EXPECT_EQ(o.ErrMsg, CalcMessages::OtherError);
    EXPECT_EQ(o.NormalizedExpr, Repeat("2*(", n));
}

TEST(CalcLongInput, AMegabyteFlatSum) {
    const std::size_t n = 500000;
    // n - 1 additions after the first 1, so the sum is n itself, and the text is 999999 bytes
    // long.
    const Evaluation o = Evaluated("1" + Repeat("+1", n - 1));
    EXPECT_FALSE(o.IsError);
    EXPECT_EQ(o.Text, "500000");
}

TEST(CalcLongInput, AMegabyteOfSignRunsCollapsesOnce) {
    // Each "---" goes to "+-" in the third pass and to "-" in the fourth.
    const std::size_t n = 300000;
    // Each "---1" subtracts 1, so the result is 1 - 300000 = -299999, while the text shrinks from
    // 1200001 to 600001 characters.
    const Evaluation o = Evaluated("1" + Repeat("---1", n));
    EXPECT_FALSE(o.IsError);
    EXPECT_EQ(o.Text, "-299999");
    EXPECT_EQ(o.NormalizedExpr, "1" + Repeat("-1", n));
}

} // namespace
