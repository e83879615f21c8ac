// ResultText -> ReadNumber on arbitrary finite 80-bit values: the text has at
// most 23 characters and 15 significant digits and reads back without fault;
// from 1E-4930 up (where the value read back is not subnormal) the text of the
// value read back is the same text.

#include "engine/Exceptions.h"
#include "engine/NumberText.h"
#include "fuzz/FuzzInput.h"

#include <cmath>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11)
        return 0;
    DecimalMark = (data[0] & 1) ? ',' : '.';
    // x87 layout: 8 bytes significand (bit 63 the explicit integer bit), then
    // sign and 15-bit exponent.
    uint64_t significand;
    uint16_t signExp;
    std::memcpy(&significand, data + 1, 8);
    std::memcpy(&signExp, data + 9, 2);
    const unsigned exponent = signExp & 0x7FFF;
    const bool integerBit = significand >> 63;
    if (exponent == 0x7FFF)
        return 0;  // infinities and NaNs never reach the conversions
    if (integerBit != (exponent != 0))
        return 0;  // unnormals and pseudo-denormals are no valid operands
    Extended v = 0;
    unsigned char raw[sizeof(Extended)] = {};
    std::memcpy(raw, &significand, 8);
    std::memcpy(raw + 8, &signExp, 2);
    std::memcpy(&v, raw, sizeof v);

    const std::string text = ResultText(v);
    if (text.size() > 23)
        FuzzFail("text longer than 23 characters: " + text);
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        if (c == 'E')
            break;
        if (c >= '1' && c <= '9')
            leading = false;
        if (c >= '0' && c <= '9' && !leading)
            ++digits;
    }
    if (digits > 15)
        FuzzFail("more than 15 significant digits: " + text);

    Extended back;
    try {
        back = ReadNumber(text);
    } catch (const std::exception& e) {
        FuzzFail("text does not read back: " + text + ": " + e.what());
    }
    if (std::fabs(v) >= 1E-4930L && ResultText(back) != text)
        FuzzFail("round trip changed " + text + " into " + ResultText(back));
    return 0;
}
