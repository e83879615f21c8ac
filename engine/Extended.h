#pragma once
// The extended real all arithmetic runs in, the state of the floating-point
// unit it runs under, and the checked operations: each gives the rounded
// result of one operation, or raises the fault that an infinite result
// stands for (the unit's own traps stay masked).

#include <limits>

// The extended real: x87 80-bit format, 64-bit significand.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "Extended must be the x87 80-bit format (64-bit significand)");

// Puts the floating-point unit into the normal state (64-bit precision, round
// to nearest, faults masked: the arithmetic checks its results instead).
void ResetFloatEnvironment();

// The arithmetic of the calculator: one extended operation, rounded to
// nearest; raises EOverflow when the result is infinite:
// CheckedMul(LDBL_MAX, 2) raises, CheckedMul(LDBL_MIN, LDBL_MIN) == 0 (an
// underflow is silent).
Extended CheckedAdd(Extended a, Extended b);
Extended CheckedSub(Extended a, Extended b);
Extended CheckedMul(Extended a, Extended b);
// The evaluator refuses a zero divisor first; here b == 0 raises EZeroDivide.
Extended CheckedDiv(Extended a, Extended b);

// The final result narrowed to double for display and the clipboard; raises
// EOverflow when the rounded value exceeds the double range:
// NarrowToDouble(1E309L) raises, NarrowToDouble(1E-400L) == 0.
double NarrowToDouble(Extended v);
