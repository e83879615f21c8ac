// The extended type's checked arithmetic, narrowing to double and the state of
// the floating-point unit.

#include "engine/Exceptions.h"
#include "engine/Extended.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>

namespace {

// ---- Checked arithmetic and narrowing ---------------------------------------

TEST(CheckedArithmetic, AnInfiniteResultRaisesOverflow) {
    ExpectFault<EOverflow>([] { CheckedMul(LDBL_MAX, 2); }, "Floating point overflow");
    ExpectFault<EOverflow>([] { CheckedAdd(LDBL_MAX, LDBL_MAX); }, "Floating point overflow");
    ExpectFault<EOverflow>([] { CheckedSub(-LDBL_MAX, LDBL_MAX); }, "Floating point overflow");
    ExpectFault<EOverflow>([] { CheckedDiv(LDBL_MAX, 0.5L); }, "Floating point overflow");
}

TEST(CheckedArithmetic, FiniteResultsAreThePlainOperations) {
    EXPECT_EQ(CheckedAdd(0.1L, 0.2L), 0.1L + 0.2L);
    EXPECT_EQ(CheckedSub(1, 1e-30L), 1 - 1e-30L);
    EXPECT_EQ(CheckedMul(LDBL_MAX, 1), LDBL_MAX);
    EXPECT_EQ(CheckedDiv(1, 3), 1.0L / 3);
    // Underflow is silent.
    EXPECT_EQ(CheckedMul(LDBL_MIN, LDBL_MIN), 0);
}

TEST(CheckedArithmetic, DivisionByZeroRaisesZeroDivide) {
    ExpectFault<EZeroDivide>([] { CheckedDiv(1, 0); }, "Floating point division by zero");
}

TEST(NarrowToDouble, OverflowBeyondTheDoubleRange) {
    ExpectFault<EOverflow>([] { NarrowToDouble(1e309L); }, "Floating point overflow");
    ExpectFault<EOverflow>([] { NarrowToDouble(-1e309L); }, "Floating point overflow");
    // Rounds up past the largest double.
    ExpectFault<EOverflow>([] { NarrowToDouble(static_cast<Extended>(DBL_MAX) * (1 + 0x1p-53L)); },
                           "Floating point overflow");
}

TEST(NarrowToDouble, InRangeAndBelowTheRangeNarrowWithoutFault) {
    EXPECT_EQ(NarrowToDouble(static_cast<Extended>(DBL_MAX)), DBL_MAX);
    EXPECT_EQ(NarrowToDouble(1.0L / 3), 1.0 / 3);
    EXPECT_EQ(NarrowToDouble(1e-320L), 1e-320);
    EXPECT_EQ(NarrowToDouble(1e-400L), 0.0);
}

// ---- The floating-point unit's state -----------------------------------------

// The x87 control word: bits 0-5 mask the faults, 8-9 set the precision
// (11: 64 bits), 10-11 the rounding (00: to nearest).
unsigned short ControlWord() {
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

void LoadControlWord(unsigned short word) {
    __asm__ volatile("fldcw %0" : : "m"(word));
}

// Puts the unit back as it found it, whatever the test left behind.
class FloatEnvironment : public ::testing::Test {
protected:
    void SetUp() override { std::fegetenv(&FSaved); }
    void TearDown() override { std::fesetenv(&FSaved); }

private:
    std::fenv_t FSaved;
};

TEST_F(FloatEnvironment, ResetRestoresPrecisionRoundingAndMasks) {
    // State: double precision, rounding up, the overflow fault unmasked, as a
    // library might leave the unit (flags cleared first: a pending one would
    // fault as soon as its trap is unmasked).
    std::feclearexcept(FE_ALL_EXCEPT);
    LoadControlWord(static_cast<unsigned short>((ControlWord() & ~0x0F08) | 0x0A00));
    std::fesetround(FE_UPWARD);
    ResetFloatEnvironment();
    EXPECT_EQ(ControlWord() & 0x0F3F, 0x033F);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    // 64-bit precision keeps the last bit of the significand; to nearest, a
    // tie below it goes to the even neighbour, 1.
    volatile Extended one = 1;
    EXPECT_EQ(one + 0x1p-63L, 1 + 0x1p-63L);
    EXPECT_EQ(one + 0x1p-64L, 1.0L);
    // Overflow is masked: an infinity, for the checked operations to find.
    volatile Extended largest = LDBL_MAX;
    EXPECT_TRUE(std::isinf(largest * 2));
    ExpectFault<EOverflow>([&] { CheckedMul(largest, 2); }, "Floating point overflow");
}

} // namespace
