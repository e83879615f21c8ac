// The keystroke filter as a pure function: character classes, and the table
// of keystrokes with their outcome.

#include "controls/CalcKeyFilter.h"
#include "tests/controls/KeystrokeRows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharClassTest, EveryByteBelongsToItsClass) {
    const std::string digits = "0123456789";
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        TCharClass expected = ccOther;
        if (digits.find(static_cast<char>(c)) != std::string::npos)
            expected = ccDigit;
        else if (c == '*' || c == '/')
            expected = ccMulDiv;
        else if (c == '+' || c == '-')
            expected = ccAddSub;
        else if (c == '(' || c == ')')
            expected = ccParen;
        else if (c == 8)
            expected = ccBackspace;
        else if (c == ',')
            expected = ccComma;
        SCOPED_TRACE("byte " + std::to_string(b));
        EXPECT_EQ(CharClass(c), expected);
        EXPECT_EQ(IsAllowedChar(c), expected != ccOther);
        EXPECT_EQ(IsOperator(c), expected == ccMulDiv || expected == ccAddSub);
    }
}

class KeystrokeTest : public testing::TestWithParam<KeystrokeRow> {};

TEST_P(KeystrokeTest, PassesOrIsRefused) {
    const KeystrokeRow& row = GetParam();
    EXPECT_EQ(KeyPassesFilter(row.text, row.selStart, TypedChar(row.typed, row.onKeypad)),
              row.passes);
}

INSTANTIATE_TEST_SUITE_P(Rows, KeystrokeTest, testing::ValuesIn(KeystrokeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the keypad's decimal key changes what it types: "." and "," with the
// keypad become ","; every other byte, and every byte off the keypad (the
// main keyboard's point among them), stays as it is.
TEST(TypedCharTest, OnlyTheKeypadDecimalKeyChanges) {
    for (int b = 0; b < 256; ++b) {
        const auto c = static_cast<unsigned char>(b);
        SCOPED_TRACE("byte " + std::to_string(b));
        EXPECT_EQ(TypedChar(c, false), c);
        EXPECT_EQ(TypedChar(c, true), c == '.' || c == ',' ? ',' : c);
    }
}

// Positions the caller could pass outside the text hold no character.
TEST(KeyPassesFilterTest, SelectionStartOutsideTheText) {
    EXPECT_TRUE(KeyPassesFilter("1+", 7, '*')); // nothing before, nothing after
    EXPECT_TRUE(KeyPassesFilter("*5", -3, '*'));
    EXPECT_FALSE(KeyPassesFilter("*5", 0, '*')); // the same text, caret inside
}

} // namespace
