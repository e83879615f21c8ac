/*
 * Arithmetic that inspects each result after rounding and turns infinities and NaN into
 * exceptions; only a zero divisor is tested beforehand.
 */
#include "engine/Extended.h"

#include "engine/Exceptions.h"

#include <cfenv>
#include <cfloat>
#include <cmath>

namespace {

[[noreturn]] void RaiseArithmeticFault(Extended r) {
    if (std::isnan(r))
        throw EInvalidOp();
    throw EOverflow();
}

// A finite result passes; an infinity or NaN becomes the fault it stands for.
inline Extended Checked(Extended r) {
    // Written as a negated <= because comparisons with NaN are false, so NaN fails too.
    if (__builtin_expect(!(std::fabs(r) <= LDBL_MAX), 0))
        RaiseArithmeticFault(r);
    return r;
}

} // namespace

void ResetFloatEnvironment() {
    std::fesetenv(FE_DFL_ENV);
}

Extended CheckedAdd(Extended a, Extended b) {
    return Checked(a + b);
}
Extended CheckedSub(Extended a, Extended b) {
    return Checked(a - b);
}
Extended CheckedMul(Extended a, Extended b) {
    return Checked(a * b);
}

Extended CheckedDiv(Extended a, Extended b) {
    if (b == 0)
        throw EZeroDivide();
    return Checked(a / b);
}

double NarrowToDouble(Extended v) {
    const double d = static_cast<double>(v);
    // 1E309L is finite in v but infinite in d, so d is tested; v, not being NaN, then selects
    // EOverflow.
    if (!(std::fabs(d) <= DBL_MAX))
        RaiseArithmeticFault(v);
    return d;
}
