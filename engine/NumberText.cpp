#include "engine/NumberText.h"

#include "engine/Digit.h"
#include "engine/Exceptions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// The three power tables together reach 10^5119 (10^31 x 10^480 x 10^4608):
// ScalePow10 takes every n from -5120 down to zero, and ReadNumber clamps its
// scale there.
constexpr int ScaleToZeroBound = -5120;

// ReadNumber stops reading exponent digits once the exponent reaches 500:
// 1E499 reads, 1E5000 is refused for its left-over digit.
constexpr int ExponentDigitsStop = 500;

// log10(2) in 16-bit fixed point: 0.30103 x 65536 = 19728.3, rounded down.
// RoundTo15Digits estimates the decimal exponent of a value with binary
// exponent e as floor(e x 19728 / 65536) + 1 and corrects the estimate by
// scaling once more where it was off.
constexpr long Log10Of2Fixed16 = 19728;

// 10^k as an integer, for k <= 19.
constexpr std::uint64_t PowerOfTen(int k) {
    std::uint64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

// Each entry is the extended value nearest to its power of ten (the compiler
// rounds decimal literals correctly; checked bit for bit against exact integer
// rounding). Up to 1e27 they are exact.
const Extended Pow10Units[32] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
};
// 10^(32*j); entry 0 is unused.
const Extended Pow10ThirtyTwos[16] = {
    1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L, 1e384L, 1e416L, 1e448L, 1e480L,
};
// 10^(512*i); entry 0 is unused.
const Extended Pow10Big[10] = {
    1e0L, 1e512L, 1e1024L, 1e1536L, 1e2048L, 1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L,
};

const char DigitPairs[201] = "00010203040506070809"
                             "10111213141516171819"
                             "20212223242526272829"
                             "30313233343536373839"
                             "40414243444546474849"
                             "50515253545556575859"
                             "60616263646566676869"
                             "70717273747576777879"
                             "80818283848586878889"
                             "90919293949596979899";

// The 16-bit sign-and-exponent word of an x87 extended value.
unsigned SignExponent(Extended v) {
    std::uint16_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(&v) + 8, sizeof word);
    return word;
}

// True for the encodings the unit refuses as operands: a non-zero exponent
// field with the explicit integer bit clear (unnormals, pseudo-infinities).
bool IsUnsupported(Extended v) {
    std::uint64_t significand;
    std::memcpy(&significand, &v, sizeof significand);
    return (significand >> 63) == 0;
}

// x rounded to the nearest integer, ties to even, for 0 <= x < 2^63. Adding
// 2^63 leaves exactly one unit per last place, so the addition itself rounds;
// the integer then sits in the low bits of the significand. No library call,
// no change of the rounding mode.
std::uint64_t RoundToInteger(Extended x) {
    const Extended shifted = x + 0x1p63L;
    std::uint64_t significand;
    std::memcpy(&significand, &shifted, sizeof significand);
    return significand - (std::uint64_t(1) << 63);
}

// floor(a / 65536) for any sign of a.
int FloorDiv65536(long a) {
    return static_cast<int>(a >= 0 ? a / 65536 : -((-a + 65535) / 65536));
}

// The decimal form of a finite v with a non-zero exponent field: 15 digits as
// an integer (10^14 <= Digits15 < 10^15, trailing zeros still in place) and the
// exponent X of 0.d1d2... x 10^X.
struct TRounded {
    std::uint64_t Digits15;
    int Exponent;
};

TRounded RoundTo15Digits(Extended v, int binaryExponent) {
    const Extended magnitude = std::fabs(v);
    int x = FloorDiv65536(static_cast<long>(binaryExponent) * Log10Of2Fixed16) + 1;
    std::uint64_t s;
    for (;;) {
        s = RoundToInteger(ScalePow10(magnitude, 18 - x));
        if (s >= PowerOfTen(18)) {
            // The estimate was one too low.
            s = RoundToInteger(static_cast<Extended>(s) / 10);
            ++x;
            break;
        }
        if (s >= PowerOfTen(17))
            break;
        --x; // one too high: scale again
    }
    // d16 alone decides: 5 or more rounds d1..d15 up in magnitude.
    std::uint64_t q = s / 1000;
    if (s % 1000 >= 500)
        ++q;
    if (q == PowerOfTen(15)) {
        q = PowerOfTen(14);
        ++x;
    }
    return {q, x};
}

// Writes the 15 digits of q (10^14 <= q < 10^15) to out; returns the count
// left after trailing zeros are dropped.
int WriteDigits15(std::uint64_t q, char* out) {
    char* p = out + 15;
    while (q >= 100) {
        const unsigned pair = static_cast<unsigned>(q % 100);
        q /= 100;
        p -= 2;
        std::memcpy(p, DigitPairs + 2 * pair, 2);
    }
    // 15 digits leave exactly one after seven pairs.
    *--p = static_cast<char>('0' + q);
    int count = 15;
    while (out[count - 1] == '0')
        --count;
    return count;
}

char* WriteUnsigned(unsigned n, char* out) {
    char tmp[12];
    int len = 0;
    do {
        tmp[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (len > 0)
        *out++ = tmp[--len];
    return out;
}

[[noreturn]] void RaiseConvertError(const char* s, std::size_t len) {
    std::string message;
    message.reserve(len + 40);
    message += '\'';
    message.append(s, len);
    message += "' is not a valid floating point value";
    throw EConvertError(message);
}

// The digit accumulator acc := acc * 10 + digit. While the result stays
// below 2^64 every extended step is exact, so an integer holds the very value
// the extended steps give; from there on each step is one extended multiply
// and one extended add, each rounded.
struct TAccumulator {
    std::uint64_t Whole = 0;
    Extended Acc = 0;
    bool InExtended = false;
    Extended Value() const { return InExtended ? Acc : static_cast<Extended>(Whole); }
};

const char* AccumulateDigits(const char* p, const char* end, TAccumulator& a) {
    constexpr std::uint64_t ExactLimit = (UINT64_MAX - 9) / 10;
    if (!a.InExtended) {
        while (p != end && IsDigit(*p) && a.Whole <= ExactLimit) {
            a.Whole = a.Whole * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        if (p == end || !IsDigit(*p))
            return p;
        a.Acc = static_cast<Extended>(a.Whole);
        a.InExtended = true;
    }
    while (p != end && IsDigit(*p)) {
        a.Acc = a.Acc * 10;
        a.Acc = a.Acc + static_cast<Extended>(*p - '0');
        ++p;
    }
    return p;
}

} // namespace

Extended ScalePow10(Extended x, int n) {
    if (n == 0)
        return x;
    if (n <= ScaleToZeroBound)
        return 0;
    unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    const unsigned k = m % 32;
    const unsigned j = (m / 32) % 16;
    unsigned i = m / 512;
    if (n > 0) {
        x *= Pow10Units[k];
        if (j != 0)
            x *= Pow10ThirtyTwos[j];
        // Only a positive n can reach 5120 and beyond; the result has long
        // overflowed by then, but stays a plain product.
        for (; i > 9; i -= 9)
            x *= Pow10Big[9];
        if (i != 0)
            x *= Pow10Big[i];
    } else {
        x /= Pow10Units[k];
        if (j != 0)
            x /= Pow10ThirtyTwos[j];
        if (i != 0)
            x /= Pow10Big[i];
    }
    return x;
}

namespace {

// The 15-digit decimal form of a value, which ResultText writes.
struct TDigits {
    enum TKind { Zero, NonFinite, Finite } Kind; // Zero also for subnormals
    bool Negative;
    int Exponent; // X of 0.d1d2... x 10^X
    int Count;    // digits left once trailing zeros are dropped
    char Digits[15];
};

TDigits Decompose(Extended v) {
    TDigits d;
    const unsigned signExponent = SignExponent(v);
    const unsigned field = signExponent & 0x7FFF;
    d.Negative = (signExponent & 0x8000) != 0;
    d.Exponent = 0;
    d.Count = 0;
    if (field == 0) {
        d.Kind = TDigits::Zero;
    } else if (field == 0x7FFF || IsUnsupported(v)) {
        d.Kind = TDigits::NonFinite;
    } else {
        d.Kind = TDigits::Finite;
        const TRounded r = RoundTo15Digits(v, static_cast<int>(field) - 16383);
        d.Exponent = r.Exponent;
        d.Count = WriteDigits15(r.Digits15, d.Digits);
    }
    return d;
}

// Never produced by the checked arithmetic; written as "INF", "-INF" or "NAN"
// rather than looped over as a number.
std::size_t WriteNonFinite(Extended v, bool negative, char* out) {
    std::uint64_t significand;
    std::memcpy(&significand, &v, sizeof significand);
    const bool infinite =
        (SignExponent(v) & 0x7FFF) == 0x7FFF && significand == (std::uint64_t(1) << 63);
    const char* text = !infinite ? "NAN" : negative ? "-INF" : "INF";
    const std::size_t len = std::strlen(text);
    std::memcpy(out, text, len);
    return len;
}

// d1[,d2...]E[-]power: 1E15, 1,5E-5.
char* WriteExponentForm(const TDigits& d, char mark, char* p) {
    *p++ = d.Digits[0];
    if (d.Count > 1) {
        *p++ = mark;
        std::memcpy(p, d.Digits + 1, static_cast<std::size_t>(d.Count - 1));
        p += d.Count - 1;
    }
    *p++ = 'E';
    const int power = d.Exponent - 1;
    if (power < 0)
        *p++ = '-';
    return WriteUnsigned(static_cast<unsigned>(power < 0 ? -power : power), p);
}

// Digits with the mark inside or zeros padded after them: 12,5 and 1200.
char* WriteWholeForm(const TDigits& d, char mark, char* p) {
    const int x = d.Exponent;
    if (d.Count <= x) {
        std::memcpy(p, d.Digits, static_cast<std::size_t>(d.Count));
        std::memset(p + d.Count, '0', static_cast<std::size_t>(x - d.Count));
        return p + x;
    }
    std::memcpy(p, d.Digits, static_cast<std::size_t>(x));
    p += x;
    *p++ = mark;
    std::memcpy(p, d.Digits + x, static_cast<std::size_t>(d.Count - x));
    return p + (d.Count - x);
}

// 0, the mark and zeros before the digits: 0,0125.
char* WriteFractionForm(const TDigits& d, char mark, char* p) {
    *p++ = '0';
    *p++ = mark;
    std::memset(p, '0', static_cast<std::size_t>(-d.Exponent));
    p += -d.Exponent;
    std::memcpy(p, d.Digits, static_cast<std::size_t>(d.Count));
    return p + d.Count;
}

} // namespace

std::size_t ResultTextTo(Extended v, char* out) {
    const TDigits d = Decompose(v);
    if (d.Kind == TDigits::Zero) {
        *out = '0';
        return 1;
    }
    if (d.Kind == TDigits::NonFinite)
        return WriteNonFinite(v, d.Negative, out);
    const char mark = DecimalMark;
    char* p = out;
    if (d.Negative)
        *p++ = '-';
    if (d.Exponent > PlainFormMaxExponent || d.Exponent < PlainFormMinExponent)
        p = WriteExponentForm(d, mark, p);
    else if (d.Exponent >= 1)
        p = WriteWholeForm(d, mark, p);
    else
        p = WriteFractionForm(d, mark, p);
    return static_cast<std::size_t>(p - out);
}

std::string ResultText(Extended v) {
    char buffer[ResultTextCapacity];
    return std::string(buffer, ResultTextTo(v, buffer));
}

std::string DisplayText(Extended v) {
    return ResultText(NarrowToDouble(v));
}

Extended ReadNumber(const std::string& s) {
    return ReadNumber(s.data(), s.size());
}

Extended ReadNumber(const char* s, std::size_t len) {
    // Every fault is masked already; overflow shows as an infinity instead of
    // a flag. An infinite accumulator stays infinite under *10 + digit, so
    // one look after the digits catches an overflow that ScalePow10 would
    // otherwise turn into 0 (n <= -5120). No invalid operation can arise: no
    // infinity meets a zero or another infinity here.
    const char* p = s;
    const char* const end = s + len;
    const char mark = DecimalMark;
    while (p != end && *p == ' ')
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    TAccumulator acc;
    const char* const start = p;
    p = AccumulateDigits(p, end, acc);
    bool consumed = p != start;
    std::size_t fractionDigits = 0;
    if (p != end && *p == mark) {
        ++p;
        consumed = true;
        const char* const fractionStart = p;
        p = AccumulateDigits(p, end, acc);
        fractionDigits = static_cast<std::size_t>(p - fractionStart);
    }
    if (!consumed)
        RaiseConvertError(s, len);
    int e = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) {
            negativeExponent = *p == '-';
            ++p;
        }
        while (p != end && IsDigit(*p) && e < ExponentDigitsStop) {
            e = e * 10 + (*p - '0');
            ++p;
        }
        if (negativeExponent)
            e = -e;
    }
    while (p != end && *p == ' ')
        ++p;
    const Extended digits = acc.Value();
    if (p != end || std::isinf(digits))
        RaiseConvertError(s, len);
    // e - f; everything from ScaleToZeroBound down scales to 0 alike.
    long long n = static_cast<long long>(e) - static_cast<long long>(fractionDigits);
    if (n < ScaleToZeroBound)
        n = ScaleToZeroBound;
    Extended r = ScalePow10(digits, static_cast<int>(n));
    if (std::isinf(r))
        RaiseConvertError(s, len);
    return negative ? -r : r;
}
