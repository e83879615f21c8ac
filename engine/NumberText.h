#pragma once
// Decimal text of numbers: ResultText (extended real -> 15-digit text),
// ReadNumber (text -> extended real), the power-of-ten scaling both use, and
// DisplayText, the line a user sees for a result. Both conversions write and
// read DecimalMark as their one separator.

#include "engine/DecimalMark.h"
#include "engine/Extended.h"

#include <cstddef>
#include <string>

// x scaled by 10^n through the three power tables (10^k for k < 32,
// 10^(32j) for j < 16, 10^(512i)), one rounded extended operation per table:
// ScalePow10(7, 4918) == 7 * 1e22L * 1e288L * 1e4608L, ScalePow10(7, -2) ==
// 7 / 1e2L. n <= -5120 gives 0 whatever x is.
Extended ScalePow10(Extended x, int n);

// ResultText writes a value's decimal form, 0.d1d2d3... x 10^X with 15
// significant digits rounded half up as d16 decides (-2.5 is -0.25 x 10^1).
// These are the exponents X that it writes plainly; beyond either bound it
// writes the exponent form. They are the general
// format's rule at 15 digits (C's "%.15G"): the exponent form when the power
// X - 1 is below -4 or at least the 15 digits of the precision.
// Up to 15 whole digits: 999999999999999 (X = 15) is plain, 1E15 (X = 16) is not.
inline constexpr int PlainFormMaxExponent = 15;
// Up to three zeros after the mark: 0,0001 (X = -3) is plain, 1E-5 (X = -4) is not.
inline constexpr int PlainFormMinExponent = -3;

// General format, at most 15 significant digits, DecimalMark as separator:
// ResultText(999999999999999.5L) == "1E15", ResultText(0.00001L) == "1E-5",
// ResultText(-2.5L) == "-2,5" with "," as DecimalMark. Raises nothing; an
// infinity or NaN (which the checked arithmetic never yields) is written as
// "INF", "-INF" or "NAN".
std::string ResultText(Extended v);

// ResultText(v) written into out, which holds at least ResultTextCapacity
// bytes; returns its length. Allocates nothing (no terminating NUL).
// The longest text has 23 bytes, a sign, 15 digits, the mark, "E", the
// exponent's sign and four exponent digits: ResultText(-1.23456789012345E-4000L)
// == "-1,23456789012345E-4000"; the capacity rounds that up to a power of two.
inline constexpr std::size_t ResultTextCapacity = 32;
std::size_t ResultTextTo(Extended v, char* out);

// Digit-wise reading of a number text: spaces, a sign, digits with at most one
// DecimalMark, an optional exponent (its digits stop at 500), spaces. Raises
// EConvertError "'<s>' is not a valid floating point value" for an invalid
// text, including one whose digits taken as an integer overflow. With ","
// as DecimalMark: ReadNumber("007,50") == 7.5, ReadNumber("5E") == 5,
// ReadNumber(",") == 0; "1E5000", "INF" and "2.5" are refused.
Extended ReadNumber(const std::string& s);
// The same for the len bytes at s (NUL bytes are ordinary characters).
Extended ReadNumber(const char* s, std::size_t len);

// The text a user sees for a result, in the window, on the clipboard and from
// numerka-calc: the result text of the value narrowed to double. Raises
// EOverflow when the narrowing fails: DisplayText(1E310L) raises, although
// ResultText(1E310L) == "1E310"; DisplayText(1.0L / 3) == "0,333333333333333"
// with "," as DecimalMark.
std::string DisplayText(Extended v);
