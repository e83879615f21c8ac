// ResultText and the decimal form it writes, ReadNumber, ScalePow10,
// DisplayText and the error box text.

#include "engine/Exceptions.h"
#include "engine/NumberText.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

namespace {

// ---- ResultText ------------------------------------------------------------

struct TextRow {
    const char* Name;
    Extended Value;
    const char* Text; // with "," as DecimalMark
};

// The double just under 0.0001 is about 0.99999999999999991E-4. Rounded to 15 digits it becomes
// 0.0001 again, so it needs the plain form and not 1E-4. It stays above TextRows, which copies its
// value during initialization.
const double LargestDoubleBelow0_0001 = std::nextafter(0.0001, 0.0);

// The rows fix three rules. A value is rounded to 15 significant digits, halves away from zero:
// 100000000000000.5 has 5 as its sixteenth digit and ends in 001. The form is chosen after
// rounding: 999999999999999.5 carries to 10^15 and is written 1E15. Decimal exponents from -4 to
// 14 are written plainly and the others with E, without trailing zeros in the fraction. Extended
// subnormals and negative zero are written as 0, without a sign.
const TextRow TextRows[] = {
    {"one_third_double", 1.0 / 3.0, "0,333333333333333"},
    {"two_thirds_double", 2.0 / 3.0, "0,666666666666667"},
    {"ten_pow15", 1e15L, "1E15"},
    {"ten_pow14", 1e14L, "100000000000000"},
    {"fifteen_nines", 999999999999999.0L, "999999999999999"},
    {"fifteen_nines_and_half", 999999999999999.5L, "1E15"},
    {"half_at_digit16", 100000000000000.5L, "100000000000001"},
    {"negative_half_at_digit16", -100000000000000.5L, "-100000000000001"},
    {"five_at_digit16", 1000000000000005.0L, "1,00000000000001E15"},
    {"eighteen_digits", 123456789012345678.0L, "1,23456789012346E17"},
    {"fraction", 12345.678L, "12345,678"},
    {"negative_two_and_half", -2.5L, "-2,5"},
    {"ten_thousandth", 0.0001L, "0,0001"},
    {"fifteen_hundred_thousandths", 0.00015L, "0,00015"},
    {"largest_double_below_ten_thousandth", LargestDoubleBelow0_0001, "0,0001"},
    {"hundred_thousandth", 0.00001L, "1E-5"},
    {"fifteen_millionths", 0.000015L, "1,5E-5"},
    {"millionth", 0.000001L, "1E-6"},
    {"ten_pow100", 1e100L, "1E100"},
    {"zero", 0.0L, "0"},
    {"negative_zero", -0.0L, "0"},
    {"largest_double", DBL_MAX, "1,79769313486232E308"},
    {"smallest_normal_double", DBL_MIN, "2,2250738585072E-308"},
    {"smallest_subnormal_double", std::numeric_limits<double>::denorm_min(),
     "4,94065645841247E-324"},
    {"largest_extended", LDBL_MAX, "1,18973149535723E4932"},
    // d16 alone decides: digits after it play no part.
    {"digit16_four_then_nines", 1000000000000004.99L, "1E15"},
    {"digit16_four_then_five", 1000000000000004.5L, "1E15"},
    // Scaled by the first estimate this is 1000000000000004995: one digit too
    // many; divided by ten it rounds to ...500, and d16 = 5 rounds up.
    {"rounded_again_after_the_estimate_correction", 1000000000000004.995L, "1,00000000000001E15"},
    {"extended_subnormal", std::numeric_limits<Extended>::denorm_min(), "0"},
    {"negative_extended_subnormal", -LDBL_MIN / 4, "0"},
    {"smallest_normal_extended", LDBL_MIN, "3,36210314311209E-4932"},
    {"plain_with_zeros_padded", 1.5e14L, "150000000000000"},
    {"negative_exponent_form", -1.5e-5L, "-1,5E-5"},
};

// Works on its own copy, so the table text stays as it is. With a comma as the mark the text comes
// back unchanged.
std::string WithMark(std::string text, char mark) {
    for (char& c : text)
        if (c == ',')
            c = mark;
    return text;
}

class ResultTextTable : public ::testing::TestWithParam<std::tuple<TextRow, char>> {};

TEST_P(ResultTextTable, WritesTheTableText) {
    const auto& [row, mark] = GetParam();
    // ResultText writes whatever DecimalMark holds at the call, so the guard has to be in place
    // first.
    MarkGuard guard(mark);
    EXPECT_EQ(ResultText(row.Value), WithMark(row.Text, mark));
}

// Every text written for a finite value reads back, and the value read back
// writes the same text again unless it came back subnormal (written as 0):
// 3,36210314311209E-4932 is just below the smallest normal extended value.
TEST_P(ResultTextTable, ReadsBackToTheSameText) {
    const auto& [row, mark] = GetParam();
    MarkGuard guard(mark);
    const std::string text = ResultText(row.Value);
    Extended back = 0;
    // The text is read under the same mark it was written with. A refusal ends the test here, as
    // there would be no value to write again.
    ASSERT_NO_THROW(back = ReadNumber(text)) << text;
    // Zero is tested apart because it lies below LDBL_MIN too, yet belongs to the plain round
    // trip: "0" reads as 0 and is written "0".
    if (std::fabs(back) >= LDBL_MIN || back == 0)
        EXPECT_EQ(ResultText(back), text);
    else
        EXPECT_EQ(ResultText(back), "0");
}

INSTANTIATE_TEST_SUITE_P(Values, ResultTextTable,
                         ::testing::Combine(::testing::ValuesIn(TextRows),
                                            ::testing::Values(',', '.')),
                         [](const ::testing::TestParamInfo<ResultTextTable::ParamType>& info) {
                             // Each row runs once per mark, and test names within a suite must be
                             // unique, hence the suffix.
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) == ',' ? "_comma" : "_point");
                         });

// 10^k prints as 1Ek (or plainly) over the whole extended range: the first
// estimate of the decimal exponent is corrected in both directions.
TEST(ResultText, EveryPowerOfTenPrintsAsItself) {
    MarkGuard guard(',');
    // At the low end 10^-4931 is still a normal value. 10^-4932 would lie below LDBL_MIN, about
    // 3.36E-4932, and be written as 0.
    for (int k = -4931; k <= 4931; ++k) {
        const Extended v = ScalePow10(1, k);
        // The expected text is built without any floating-point work: k = 3 gives "1000", k = -1
        // gives "0,1" with no zero after the mark, k = -4 gives "0,0001", and k = -5 is the first
        // to need "1E-5".
        std::string expected;
        if (k >= 0 && k <= 14)
            expected = "1" + std::string(static_cast<std::size_t>(k), '0');
        else if (k >= -4 && k < 0)
            expected = "0," + std::string(static_cast<std::size_t>(-k - 1), '0') + "1";
        else
            expected = "1E" + std::to_string(k);
        // Stops at the first exponent that fails, as one wrong step could otherwise report
        // thousands of them.
        ASSERT_EQ(ResultText(v), expected) << "k = " << k;
        // Just below the power, by far less than half a unit of digit 15.
        ASSERT_EQ(ResultText(v * (1 - 0x1p-60L)), expected) << "k = " << k;
    }
}

// The longest text has a sign, one digit, the mark, 14 more digits, E, the exponent's sign and
// four exponent digits: 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23.
TEST(ResultText, NeverLongerThan23Characters) {
    MarkGuard guard(',');
    EXPECT_EQ(ResultText(-1.23456789012345e-4000L), "-1,23456789012345E-4000");
    EXPECT_EQ(ResultText(-1.23456789012345e-4000L).size(), 23u);
}

TEST(ResultText, ResultTextToWritesTheSameTextWithoutATerminator) {
    MarkGuard guard(',');
    // One byte more than the function may use. The extra byte holds a marker that changes if
    // anything is written just past the capacity.
    char buffer[ResultTextCapacity + 1];
    buffer[ResultTextCapacity] = 'x';
    const std::size_t length = ResultTextTo(-1.5e-5L, buffer);
    // The rest of the buffer is uninitialized and no terminator is promised, so the text must be
    // cut by the returned length, here 7.
    EXPECT_EQ(std::string(buffer, length), "-1,5E-5");
    EXPECT_EQ(buffer[ResultTextCapacity], 'x');
}

// ---- The decimal form ResultText writes -----------------------------------

// The decimal form a ResultText text shows ("," as DecimalMark), read back
// from the text alone: the sign, the exponent X of 0.d1d2... x 10^X and the
// digits without leading or trailing zeros ("-2,5" -> {true, 1, "25"},
// "0,0001" -> {false, -3, "1"}, "1E15" -> {false, 16, "1"}).
struct ShownForm {
    // Zero is the default state: no digits and exponent 0.
    bool Negative = false;
    int Exponent = 0;
    std::string Digits;
};

// Takes the text apart without ReadNumber, so a fault in the reader cannot hide one in the writer.
// "-1,5E-5" gives the sign, mantissa "1,5" and power -5; one digit stands before the mark, so the
// exponent is 1 - 5 = -4, and 0.15 x 10^-4 is the value.
ShownForm FormShownBy(const std::string& text) {
    ShownForm form;
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        form.Negative = true;
        ++at;
    }
    const std::size_t e = text.find('E');
    // The second argument is a length counted from the first mantissa character, so the sign's
    // width is taken off. Without an E, npos takes the rest of the text.
    const std::string mantissa = text.substr(at, e == std::string::npos ? e : e - at);
    const int power = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
    const std::size_t mark = mantissa.find(',');
    // Counts the digits before the mark, which is the exponent of 0.d1d2... as long as the first
    // digit is not zero. Without a mark the whole mantissa counts.
    int whole = static_cast<int>(mark == std::string::npos ? mantissa.size() : mark);
    std::string digits;
    for (char c : mantissa)
        if (c != ',')
            digits += c;
    // Dropping a leading zero moves the first digit one place nearer the mark or further behind
    // it. "0,0001" starts with 1 digit before the mark and loses four zeros, which gives 1 - 4 =
    // -3.
    while (!digits.empty() && digits.front() == '0') {
        digits.erase(0, 1);
        --whole;
    }
    // Trailing zeros go without touching the count, since the first digit keeps its place:
    // "100000000000000" becomes "1" with 15.
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    // All digits were zeros, so the exponent is set rather than counted. The sign is kept, so that
    // a "-0" would fail the rows that expect no sign.
    if (digits.empty())
        return ShownForm{form.Negative, 0, ""};
    form.Exponent = whole + power;
    form.Digits = digits;
    return form;
}

struct FormRow {
    const char* Name;
    Extended Value;
    bool Negative;
    int Exponent;
    const char* Digits;
};

// The exponent belongs to 0.d1d2..., one more than in the E form: 1E15 is 0.1 x 10^16. A negative
// subnormal expects no sign because its text is a bare 0.
const FormRow FormRows[] = {
    {"zero", 0.0L, false, 0, ""},
    {"negative_zero_is_not_negative", -0.0L, false, 0, ""},
    {"extended_subnormal", -std::numeric_limits<Extended>::denorm_min(), false, 0, ""},
    {"negative_two_and_half", -2.5L, true, 1, "25"},
    {"ten_pow15", 1e15L, false, 16, "1"},
    {"carry_out_of_digit1", 999999999999999.5L, false, 16, "1"},
    {"ten_thousandth", 0.0001L, false, -3, "1"},
    {"eighteen_digits", 123456789012345678.0L, false, 18, "123456789012346"},
    {"one_third", 1.0L / 3, false, 0, "333333333333333"},
};

class DecimalFormTable : public ::testing::TestWithParam<FormRow> {};

TEST_P(DecimalFormTable, ResultTextShowsSignExponentAndDigits) {
    const FormRow& row = GetParam();
    // FormShownBy knows only the comma; a point would be taken into the digits.
    MarkGuard guard(',');
    const std::string text = ResultText(row.Value);
    const ShownForm form = FormShownBy(text);
    EXPECT_EQ(form.Negative, row.Negative) << text;
    EXPECT_EQ(form.Exponent, row.Exponent) << text;
    EXPECT_EQ(form.Digits, row.Digits) << text;
}

INSTANTIATE_TEST_SUITE_P(Values, DecimalFormTable, ::testing::ValuesIn(FormRows),
                         [](const ::testing::TestParamInfo<FormRow>& info) {
                             return std::string(info.param.Name);
                         });

// ---- ScalePow10 ------------------------------------------------------------

TEST(ScalePow10, ZeroLeavesTheValue) {
    // The largest finite value would overflow at any real scaling up, so it shows that exponent 0
    // changes nothing.
    EXPECT_EQ(ScalePow10(LDBL_MAX, 0), LDBL_MAX);
}

TEST(ScalePow10, FromMinus5120DownTheResultIsZeroWhateverTheValue) {
    EXPECT_EQ(ScalePow10(LDBL_MAX, -5120), 0);
    EXPECT_EQ(ScalePow10(LDBL_MAX, -1000000), 0);
    // Infinity divided by any finite power stays infinite. A result of 0 means the exponent alone
    // decides, before any division.
    EXPECT_EQ(ScalePow10(std::numeric_limits<Extended>::infinity(), -5120), 0);
    // 5119 = 31 + 32*15 + 512*9 is still divided out: about 1.19E4932 / 10^5119 is near 10^-187,
    // well inside the range.
    EXPECT_NE(ScalePow10(LDBL_MAX, -5119), 0);
}

// 10^27 is 2^27 * 5^27, and 5^27 = 7450580596923828125 fits the 64-bit significand. So the running
// power stays exact up to k = 27. The last pass also computes 10^28, which nothing uses.
TEST(ScalePow10, ExactUpTo10Pow27) {
    Extended power = 1;
    for (int k = 0; k <= 27; ++k) {
        EXPECT_EQ(ScalePow10(3, k), 3 * power) << "k = " << k;
        // A negative exponent has to divide by the power. Multiplying by a rounded 10^-k could
        // miss 1 by the last bit.
        EXPECT_EQ(ScalePow10(power, -k), 1) << "k = " << k;
        power *= 10;
    }
}

TEST(ScalePow10, UsesTheThreeTablesInOrder) {
    // 10^4918 = 10^22 * 10^(32*9) * 10^(512*9): three roundings, in this order.
    EXPECT_EQ(ScalePow10(7, 4918), 7 * 1e22L * 1e288L * 1e4608L);
    // The divisions must stay separate and in this order: dividing once by the product of the
    // powers would round differently and could change the last bit.
    EXPECT_EQ(ScalePow10(7, -4918), 7 / 1e22L / 1e288L / 1e4608L);
}

// ---- ReadNumber ------------------------------------------------------------

struct ReadRow {
    const char* Name;
    std::string Text;
    // The mark set for this row; the text is read against it and no other.
    char Mark;
    Extended Value;
};

// The values are compared exactly, so the route to them matters. The digits are gathered as one
// integer and scaled once: "1234567890,123456789" is 1234567890123456789 / 10^9, a single
// rounding, which equals the literal. For 1E499 the scaling itself rounds more than once, so the
// expected value comes from ScalePow10 and not from a literal. An E without digits counts as
// exponent 0, and a number too small for the type reads as 0 without a fault.
const ReadRow ReadRows[] = {
    {"integer", "5", ',', 5},
    {"trailing_mark", "5,", ',', 5},
    {"leading_mark", ",5", ',', 0.5L},
    {"mark_alone", ",", ',', 0},
    {"leading_and_trailing_zeros", "007,50", ',', 7.5L},
    {"negative_group_text", "-5", ',', -5},
    {"exponent_group_text", "1,5E-5", ',', 1.5e-5L},
    {"large_group_text", "1E20", ',', 1e20L},
    {"spaces_around", "  5  ", ',', 5},
    {"plus_sign", "+5", ',', 5},
    {"exponent_letter_without_digits", "5E", ',', 5},
    {"exponent_sign_without_digits", "5e+", ',', 5},
    {"lower_case_exponent", "25e-1", ',', 2.5L},
    {"exponent499", "1E499", ',', ScalePow10(1, 499)},
    {"exponent_with_leading_zeros", "1E0499", ',', ScalePow10(1, 499)},
    {"mark_followed_by5200_zeros_and_one", "," + std::string(5200, '0') + "1", ',', 0},
    {"point_mark", "2.5", '.', 2.5L},
    {"nineteen_digits_exact", "9223372036854775807", ',', 9223372036854775807.0L},
    {"one_tenth_correctly_rounded", "0,1", ',', 0.1L},
    {"twenty_seven_fraction_digits", "," + std::string(26, '0') + "1", ',', 1e-27L},
    {"nineteen_digits_across_the_mark", "1234567890,123456789", ',', 1234567890.123456789L},
    {"below_the_range_is_zero", "," + std::string(4960, '0') + "1", ',', 0},
};

class ReadNumberTable : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadNumberTable, ReadsTheValue) {
    const ReadRow& row = GetParam();
    MarkGuard guard(row.Mark);
    EXPECT_EQ(ReadNumber(row.Text), row.Value);
}

INSTANTIATE_TEST_SUITE_P(Values, ReadNumberTable, ::testing::ValuesIn(ReadRows),
                         [](const ::testing::TestParamInfo<ReadRow>& info) {
                             return std::string(info.param.Name);
                         });

TEST(ReadNumber, MinusZeroIsNegativeZero) {
    const Extended v = ReadNumber("-0");
    EXPECT_EQ(v, 0);
    // Negative zero compares equal to 0, so only the sign bit can tell them apart.
    EXPECT_TRUE(std::signbit(v));
}

TEST(ReadNumber, FourThousandNineHundredThirtyTwoNinesRead) {
    // 4932 nines are just under 10^4932 and fit below LDBL_MAX, about 1.19E4932; one more nine is
    // refused in RefusalRows. Gathering so many digits rounds many times, hence a ratio with a
    // tolerance.
    const Extended v = ReadNumber(std::string(4932, '9'));
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(static_cast<double>(v / 1e4932L), 1.0, 1e-15);
}

TEST(ReadNumber, NearTheBottomOfTheRangeComesBackSubnormal) {
    MarkGuard guard(',');
    // The 1 is the 4941st digit after the mark. 10^-4941 lies below LDBL_MIN but above the
    // smallest subnormal, about 3.6E-4951, so it must be neither 0 nor refused.
    const Extended v = ReadNumber("," + std::string(4940, '0') + "1");
    EXPECT_GT(v, 0);
    EXPECT_LT(v, LDBL_MIN);
}

TEST(ReadNumber, Exponent499IsCloseTo10Pow499) {
    // The tolerance is smaller than the distance from 1 to the next double, so the ratio has to
    // narrow to exactly 1. The extended quotient may still be off in its last bits.
    EXPECT_NEAR(static_cast<double>(ReadNumber("1E499") / 1e499L), 1.0, 1e-17);
}

struct RefusalRow {
    const char* Name;
    std::string Text;
    char Mark;
};

// An exponent is read digit by digit until it reaches 500. In 1E5000 the digits 5, 0, 0 make 500
// and the last 0 is left over, so the text is refused, and so is 1E-5000 although its value would
// be 0. In 1E4999 the count is 499 before the last digit, so the exponent is read whole and the
// value then overflows. Spaces around a number are accepted, tabs are not.
const RefusalRow RefusalRows[] = {
    {"empty", "", ','},
    {"spaces_only", "   ", ','},
    {"plus_alone", "+", ','},
    {"minus_alone", "-", ','},
    {"inf", "INF", ','},
    {"nan", "NAN", ','},
    {"exponent_reading_stops_at500", "1E5000", ','},
    {"negative_exponent_reading_stops_at500", "1E-5000", ','},
    {"trailing_tab", "1\t", ','},
    {"leading_tab", "\t1", ','},
    {"two_marks", "1,2,3", ','},
    {"comma_when_mark_is_point", "2,5", '.'},
    {"exponent_without_mantissa", "E5", ','},
    {"inner_space", "1 2", ','},
    {"nul_byte", std::string("1\0", 2), ','},
    {"nines4933", std::string(4933, '9'), ','},
    {"nines5000", std::string(5000, '9'), ','},
    // The digits taken as an integer overflow although the number is small.
    {"mark_then4933_nines", "," + std::string(4933, '9'), ','},
    // The accumulator overflows; the scale of 10^-5200 would make it 0.
    {"one_mark5200_zeros", "1," + std::string(5200, '0'), ','},
    {"value_above_the_range", "1E4999", ','},
};

class ReadNumberRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(ReadNumberRefusal, RaisesConvertErrorQuotingTheText) {
    const RefusalRow& row = GetParam();
    MarkGuard guard(row.Mark);
    // The message quotes the text as given, spaces included. Joining std::string values keeps the
    // NUL byte of the nul_byte row, which a C string would end at.
    ExpectFault<EConvertError>([&] { ReadNumber(row.Text); },
                               "'" + row.Text + "' is not a valid floating point value");
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadNumberRefusal, ::testing::ValuesIn(RefusalRows),
                         [](const ::testing::TestParamInfo<RefusalRow>& info) {
                             return std::string(info.param.Name);
                         });

// ---- The shown text: ResultText of the value narrowed to double ----------------

struct DisplayRow {
    const char* Name;
    Extended Value;
    const char* Text; // with "," as DecimalMark
};

// Where the double's own rounding shows through, the shown text follows it.
const DisplayRow DisplayRows[] = {
    {"one_third", 1.0L / 3, "0,333333333333333"},
    {"whole", 14.0L, "14"},
    {"negative_fraction", -2.5L, "-2,5"},
    {"largest_double", static_cast<Extended>(DBL_MAX), "1,79769313486232E308"},
    {"double_subnormal_keeps_its_own_digits", 1e-320L, "9,99988867182683E-321"},
    {"below_the_double_range_shows_zero", 1e-400L, "0"},
    {"sixteenth_digit_rounds_in_extended_first", 0.1L + 0x1p-60L, "0,1"},
};

class DisplayTextTable : public ::testing::TestWithParam<DisplayRow> {
protected:
    // Built anew for each test before its body runs, so the rows can be written with a comma.
    MarkGuard FMark{','};
};

TEST_P(DisplayTextTable, IsTheResultTextOfTheNarrowedValue) {
    const DisplayRow& row = GetParam();
    EXPECT_EQ(DisplayText(row.Value), row.Text);
    // Ties the table to its rule: the same text must come from narrowing by hand. The cast needs
    // no overflow check because the rows stay within the double range.
    EXPECT_EQ(DisplayText(row.Value), ResultText(static_cast<double>(row.Value)));
}

INSTANTIATE_TEST_SUITE_P(Values, DisplayTextTable, ::testing::ValuesIn(DisplayRows),
                         [](const ::testing::TestParamInfo<DisplayRow>& info) {
                             return std::string(info.param.Name);
                         });

TEST(DisplayText, BeyondTheDoubleRangeRaisesOverflow) {
    // ResultText writes the extended value; the shown text cannot.
    EXPECT_EQ(ResultText(1e310L), "1E310");
    ExpectFault<EOverflow>([] { DisplayText(1e310L); }, "Floating point overflow");
    // The negative side is tested too, since the range check has to look at the magnitude.
    ExpectFault<EOverflow>([] { DisplayText(-1e310L); }, "Floating point overflow");
}

// ---- Error box text --------------------------------------------------------

struct BoxRow {
    const char* Name;
    const char* Message;
    const char* Text;
};

// The last byte is compared with the full stop, 0x2E, and a stop is added only above it. The minus
// (0x2D) and the closing parenthesis (0x29) lie below and stay bare, a full stop is not doubled,
// and the slash (0x2F) is the first byte to get one. An empty message has no last byte and stays
// empty.
const BoxRow BoxRows[] = {
    {"overflow", "Floating point overflow", "Floating point overflow."},
    {"convert_error", "'INF' is not a valid floating point value",
     "'INF' is not a valid floating point value."},
    {"empty", "", ""},
    {"ends_in_full_stop", "Done.", "Done."},
    {"ends_in_minus_below_full_stop", "a-", "a-"},
    {"ends_in_parenthesis_below_full_stop", "(a)", "(a)"},
    {"ends_in_slash_above_full_stop", "a/", "a/."},
    {"ends_in_digit", "Code 7", "Code 7."},
    {"ends_in_utf8_letter", "Dělení nulou", "Dělení nulou."},
};

class ErrorBoxTextTable : public ::testing::TestWithParam<BoxRow> {};

TEST_P(ErrorBoxTextTable, AddsAFullStopByTheLastByte) {
    EXPECT_EQ(ErrorBoxText(GetParam().Message), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxTextTable, ::testing::ValuesIn(BoxRows),
                         [](const ::testing::TestParamInfo<BoxRow>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
