// The answer a user sees for an input, as the window and numerka-calc both
// show it: an empty input calculated as "0", "Error: " and the message for a
// calculation error, a value's DisplayText (narrowed to double); the faults
// of the calculation raised at once, that of the narrowing by Text().

#include "engine/Answer.h"

#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AnswerRow {
    const char* Name;
    std::string Input;
    std::string Expression; // what was calculated
    bool IsError;
    std::string Text;
    std::string Normalized;
};

const AnswerRow AnswerRows[] = {
    {"empty_becomes_zero", "", "0", false, "0", "0"},
    {"a_space_is_no_empty_input", " ", " ", true, "Error: Jiná chyba.", ""},
    {"value_with_the_decimal_mark", "7/2", "7/2", false, "3,5", "7/2"},
    {"value_in_15_digits", "1/3", "1/3", false, "0,333333333333333", "1/3"},
    {"value_in_the_exponent_form", "999999999999999,5", "999999999999999,5", false, "1E15",
     "999999999999999,5"},
    // The text of the value narrowed to double: the extended quotient's
    // ResultText is 0,048780487804878, the nearest double's ends in 81.
    {"value_narrowed_to_double_first", "2/41", "2/41", false, "0,0487804878048781", "2/41"},
    {"implied_star_normalised", "2(3)", "2(3)", false, "6", "2*(3)"},
    {"division_by_zero", "1/0", "1/0", true, "Error: Dělení nulou.", "1/0"},
    {"missing_parenthesis", "(2", "(2", true, "Error: Chybí konec závorky.", "(2"},
    {"left_over_text", "2+3\n", "2+3\n", true, "Error: Chybný výraz.", "2+3\n"},
};

class AnswerTable : public ::testing::TestWithParam<AnswerRow> {
protected:
    MarkGuard FMark{','};
};

TEST_P(AnswerTable, ShowsTheCalculation) {
    const AnswerRow& row = GetParam();
    const TAnswer answer = CalculateAnswer(row.Input);
    EXPECT_EQ(answer.Expression, row.Expression);
    EXPECT_EQ(answer.IsError(), row.IsError);
    EXPECT_EQ(answer.Outcome.IsError, row.IsError);
    EXPECT_EQ(answer.Text(), row.Text);
    EXPECT_EQ(answer.Outcome.NormalizedExpr, row.Normalized);
}

INSTANTIATE_TEST_SUITE_P(Rows, AnswerTable, ::testing::ValuesIn(AnswerRows),
                         [](const ::testing::TestParamInfo<AnswerRow>& info) {
                             return std::string(info.param.Name);
                         });

// 10^310 fits the extended range, not the double range: calculated, its
// text raises.
TEST(Answer, AValueBeyondDoubleRaisesOnlyForItsText) {
    MarkGuard mark(',');
    const std::string expr = Repeat("10000000000*", 30) + "10000000000";
    const TAnswer answer = CalculateAnswer(expr);
    EXPECT_EQ(answer.Expression, expr);
    EXPECT_FALSE(answer.IsError());
    ExpectFault<EOverflow>([&] { answer.Text(); }, "Floating point overflow");
}

// The calculation's own faults come out of CalculateAnswer itself.
TEST(Answer, TheCalculationsFaultsPass) {
    MarkGuard mark(',');
    const std::string nines(5000, '9');
    ExpectFault<EConvertError>([&] { CalculateAnswer(nines); },
                               "'" + nines + "' is not a valid floating point value");
    const std::string huge = "1" + std::string(3000, '0');
    ExpectFault<EOverflow>([&] { CalculateAnswer(huge + "*" + huge); }, "Floating point overflow");
}

} // namespace
