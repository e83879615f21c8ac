// Calculate on arbitrary bytes, with either decimal mark. The line shown for
// an expression (numerka-calc's line, the window's result field or error box)
// is always a result text, "Error: " and one of the calculation messages, or
// the error box's text of a conversion error or an overflow.

#include "cli/NumerkaCalc.h"
#include "engine/NumberText.h"
#include "engine/uCalc.h"
#include "fuzz/FuzzInput.h"

#include <cstring>

namespace {

bool IsCalcMessage(const std::string& m) {
    for (const char* known :
         {CalcMessages::DivisionByZero, CalcMessages::TooManySeparators, CalcMessages::MissingParen,
          CalcMessages::OtherError, CalcMessages::InvalidExpression})
        if (m == known)
            return true;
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

bool IsConvertErrorText(const std::string& line) {
    static const std::string suffix = "' is not a valid floating point value.";
    return line.size() >= suffix.size() + 1 && line[0] == '\'' &&
           line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0; // long inputs are covered by the tests; keep each run short
    FuzzInput in(data, size);
    DecimalMark = (in.Byte() & 1) ? ',' : '.';
    const std::string expr = in.Rest();
    static const std::string ErrorPrefix = "Error: ";
    bool ok = true;
    const std::string line = CalcLine(expr, false, ok);
    if (line.compare(0, ErrorPrefix.size(), ErrorPrefix) == 0) {
        if (ok)
            FuzzFail("an error line counted as a result: " + line);
        if (!IsCalcMessage(line.substr(ErrorPrefix.size())))
            FuzzFail("unknown calculation message: " + line);
        // A calculation error gives the value 0.
        if (TCalc::Calculate(expr).Value != 0)
            FuzzFail("an error returned a value other than 0");
    } else if (ok) {
        if (!IsResultText(line))
            FuzzFail("malformed result text: " + line);
    } else if (line != "Floating point overflow." && !IsConvertErrorText(line)) {
        FuzzFail("malformed fault line: " + line);
    }
    return 0;
}
