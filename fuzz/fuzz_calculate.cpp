// Calculate on arbitrary bytes, with either decimal mark. The line the window
// would show is always a result text, "Error: " and one of the calculation
// messages, or the error box's text of a conversion error or an overflow.

#include "engine/NumberText.h"
#include "engine/uCalc.h"
#include "fuzz/FuzzInput.h"

#include <cstring>

namespace {

bool IsCalcMessage(const std::string& m) {
    for (const char* known : {CalcMessages::DivisionByZero, CalcMessages::TooManySeparators,
                              CalcMessages::MissingParen, CalcMessages::OtherError,
                              CalcMessages::InvalidExpression})
        if (m == known)
            return true;
#ifdef NUMERKA_HAS_DEPTH_MESSAGE
    if (m == CalcMessages::TooDeep)
        return true;
#endif
    return false;
}

// A result text: optional "-", then digits with at most one DecimalMark, at
// most 15 significant digits, an optional exponent, at most 23 characters.
bool IsResultText(const std::string& t) {
    if (t.empty() || t.size() > 23)
        return false;
    size_t i = t[0] == '-' ? 1 : 0;
    int digits = 0;
    bool mark = false, any = false, leading = true;
    for (; i < t.size() && t[i] != 'E'; ++i) {
        if (t[i] == DecimalMark && !mark) {
            mark = true;
            continue;
        }
        if (t[i] < '0' || t[i] > '9')
            return false;
        any = true;
        if (t[i] != '0')
            leading = false;
        if (!leading)
            ++digits;
    }
    if (!any || digits > 15)
        return false;
    if (i < t.size()) {
        ++i;
        if (i < t.size() && t[i] == '-')
            ++i;
        if (i == t.size())
            return false;
        for (; i < t.size(); ++i)
            if (t[i] < '0' || t[i] > '9')
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;  // long inputs are covered by the tests; keep each run short
    FuzzInput in(data, size);
    DecimalMark = (in.Byte() & 1) ? ',' : '.';
    const std::string expr = in.Rest();
    std::string line;
    try {
        bool isError = false;
        std::string msg, normalized;
        const Extended v = TCalc::Calculate(expr, isError, msg, normalized);
        if (isError) {
            if (!IsCalcMessage(msg))
                FuzzFail("unknown calculation message: " + msg);
            if (v != 0)
                FuzzFail("an error returned a value other than 0");
            line = "Error: " + msg;
        } else {
            line = ResultText(NarrowToDouble(v));
            if (!IsResultText(line))
                FuzzFail("malformed result text: " + line);
        }
    } catch (const EConvertError& e) {
        static const std::string suffix = "' is not a valid floating point value.";
        line = ErrorBoxText(e.Message());
        if (line.size() < suffix.size() + 1 || line[0] != '\'' ||
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
            FuzzFail("malformed conversion error: " + line);
    } catch (const EOverflow& e) {
        line = ErrorBoxText(e.Message());
        if (line != "Floating point overflow.")
            FuzzFail("malformed overflow text: " + line);
    }
    return 0;
}
