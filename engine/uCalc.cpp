#include "engine/uCalc.h"

#include "engine/Digit.h"
#include "engine/Extended.h"

#include <algorithm>

namespace {

constexpr std::size_t NoPosition = static_cast<std::size_t>(-1);

// The first occurrence of the one- or two-byte pattern in text at or after
// from, or NoPosition.
std::size_t FindPattern(const std::string& text, std::size_t from, const char* pattern,
                        std::size_t patternLength) {
    const char* const s = text.data();
    const std::size_t n = text.size();
    const char first = pattern[0];
    if (patternLength == 1) {
        for (std::size_t i = from; i < n; ++i)
            if (s[i] == first)
                return i;
        return NoPosition;
    }
    const char second = pattern[1];
    for (std::size_t i = from; i + 1 < n; ++i)
        if (s[i] == first && s[i + 1] == second)
            return i;
    return NoPosition;
}

// Replaces every non-overlapping occurrence of pattern, scanning from the
// left and going on behind each replacement, so that the inserted text is
// never looked at again in the same pass: "+++" with "++" -> "+" gives "++".
// scratch is a buffer the pass may use (and swap with text).
void ReplaceAll(std::string& text, std::string& scratch, const char* pattern,
                const char* replacement) {
    const std::size_t patternLength = std::char_traits<char>::length(pattern);
    const std::size_t replacementLength = std::char_traits<char>::length(replacement);
    std::size_t at = FindPattern(text, 0, pattern, patternLength);
    if (at == NoPosition)
        return;
    scratch.clear();
    scratch.reserve(text.size() + (replacementLength > patternLength ? text.size() / 2 : 0));
    std::size_t from = 0;
    while (at != NoPosition) {
        scratch.append(text, from, at - from);
        scratch.append(replacement, replacementLength);
        from = at + patternLength;
        at = FindPattern(text, from, pattern, patternLength);
    }
    scratch.append(text, from, std::string::npos);
    text.swap(scratch);
}

} // namespace

TCalc::TCalc(const std::string& expr) {
    SetExpr(expr);
}

void TCalc::SetExpr(const std::string& expr) {
    FExpr = expr;
}

void TCalc::Normalize() {
    static const char* const Replacements[9][2] = {
        {" ", ""},   {"++", "+"}, {"--", "+"},   {"+-", "-"}, {"-+", "-"},
        {"*+", "*"}, {"/+", "/"}, {")(", ")*("}, {"()", ""},
    };
    FWork = FExpr;
    FImpliedStars.clear();
    std::string scratch;
    for (const auto& r : Replacements)
        ReplaceAll(FWork, scratch, r[0], r[1]);
    FWork += '#';
}

Extended TCalc::Operate(char op, Extended a, Extended b) {
    switch (op) {
    case '+':
        return CheckedAdd(a, b);
    case '-':
        return CheckedSub(a, b);
    case '*':
        return CheckedMul(a, b);
    case '/':
        if (b == 0)
            throw TCalcError(CalcMessages::DivisionByZero);
        return CheckedDiv(a, b);
    default:
        return 0;
    }
}

Extended TCalc::Parse() {
    // One frame and at most one implied "*" per "(": reserving once spares
    // the copies of repeated growth on deeply nested input.
    const auto opens = static_cast<std::size_t>(std::count(FWork.begin(), FWork.end(), '('));
    FSuspended.clear();
    FSuspended.reserve(opens);
    FImpliedStars.reserve(opens);
    FImpliedStarPending = false;
    FPos = 0;
    BeginExpression();
    Extended value = 0;
    TStep step = TStep::Factor;
    for (;;) {
        switch (step) {
        case TStep::Factor:
            step = StepFactor(value);
            break;
        case TStep::Term:
            step = StepTerm(value);
            break;
        case TStep::Expression:
            step = StepExpression(value);
            break;
        case TStep::Done:
            return value;
        }
    }
}

// FWork ends with "#", which no step takes, so FPos and every read below
// stay inside the text. The steps are inline so that they fold into the loop
// of Parse, where the value passes between them in a register: passed
// through memory, it made a flat sum a fifth slower.

inline void TCalc::BeginExpression() {
    FFrame = TFrame();
    const char c = FWork[FPos];
    if (c == '+' || c == '-') {
        FFrame.NegateTerm = c == '-';
        ++FPos;
    }
}

inline TCalc::TStep TCalc::StepFactor(Extended& value) {
    // Digits and at most one separator; either separator reads as
    // DecimalMark: 1,5+1.5 is 3.
    const char* const w = FWork.data();
    const std::size_t start = FPos;
    std::size_t end = start;
    std::size_t separator = NoPosition;
    for (;; ++end) {
        const char c = w[end];
        if (IsDigit(c))
            continue;
        if (c != ',' && c != '.')
            break;
        if (separator != NoPosition) {
            FPos = end;
            throw TCalcError(CalcMessages::TooManySeparators);
        }
        separator = end;
    }
    FPos = end;
    if (end == start) {
        if (w[end] != '(')
            throw TCalcError(CalcMessages::OtherError);
        OpenGroup();
        return TStep::Factor;
    }
    if (w[end] == '(') {
        // Recorded, not written into FWork, which would copy the tail.
        FImpliedStars.push_back(end);
        FImpliedStarPending = true;
    }
    if (separator == NoPosition || w[separator] == DecimalMark) {
        value = ReadNumber(w + start, end - start);
    } else {
        FNumber.assign(w + start, end - start);
        FNumber[separator - start] = DecimalMark;
        value = ReadNumber(FNumber);
    }
    return TStep::Term;
}

inline TCalc::TStep TCalc::StepTerm(Extended& value) {
    if (FFrame.NegateFactor)
        value = -value;
    if (FFrame.ProductOp != 0)
        value = Operate(FFrame.ProductOp, FFrame.ProductLeft, value);
    const char op = FImpliedStarPending ? '*' : FWork[FPos];
    if (op != '*' && op != '/')
        return TStep::Expression;
    FFrame.ProductOp = op;
    FFrame.ProductLeft = value;
    // An implied "*" occupies no byte: FPos stays on its "(".
    if (FImpliedStarPending)
        FImpliedStarPending = false;
    else
        ++FPos;
    // Only "-" is a sign here; normalising has already dropped "*+" and "/+".
    FFrame.NegateFactor = FWork[FPos] == '-';
    if (FFrame.NegateFactor)
        ++FPos;
    return TStep::Factor;
}

inline TCalc::TStep TCalc::StepExpression(Extended& value) {
    if (FFrame.SumOp != 0)
        value = Operate(FFrame.SumOp, FFrame.SumLeft, value);
    else if (FFrame.NegateTerm)
        value = -value;
    const char op = FWork[FPos];
    if (op == '+' || op == '-') {
        FFrame.SumOp = op;
        FFrame.SumLeft = value;
        ++FPos;
        // The next term starts a product of its own.
        FFrame.ProductOp = 0;
        FFrame.NegateFactor = false;
        return TStep::Factor;
    }
    if (FSuspended.empty())
        return TStep::Done;
    CloseGroup(value);
    return TStep::Term;
}

inline void TCalc::OpenGroup() {
    FSuspended.push_back(FFrame);
    ++FPos;
    BeginExpression();
}

inline void TCalc::CloseGroup(Extended& value) {
    if (FWork[FPos] != ')')
        throw TCalcError(CalcMessages::MissingParen);
    ++FPos;
    char text[ResultTextCapacity];
    const std::size_t length = ResultTextTo(value, text);
    FFrame = FSuspended.back();
    FSuspended.pop_back();
    value = ReadNumber(text, length);
}

Extended TCalc::Evaluate() {
    Normalize();
    FPos = 0;
    FValue = Parse();
    if (FWork[FPos] != '#')
        throw TCalcError(CalcMessages::InvalidExpression);
    return FValue;
}

std::string TCalc::NormalizedWork() const {
    if (FWork.empty())
        return std::string();
    const std::size_t textLength = FWork.size() - 1;
    std::string text;
    text.reserve(textLength + FImpliedStars.size());
    std::size_t from = 0;
    for (const std::size_t at : FImpliedStars) {
        text.append(FWork, from, at - from);
        text += '*';
        from = at;
    }
    text.append(FWork, from, textLength - from);
    return text;
}

Extended TCalc::Run(const std::string& expr, bool& IsError, std::string& ErrMsg,
                    std::string* NormalizedExpr) {
    // The object copies expr before the outputs are emptied, so a caller may
    // pass the same string as expr and as an output.
    TCalc calc(expr);
    ErrMsg.clear();
    if (NormalizedExpr != nullptr)
        NormalizedExpr->clear();
    try {
        const Extended value = calc.Evaluate();
        IsError = false;
        if (NormalizedExpr != nullptr)
            *NormalizedExpr = calc.NormalizedWork();
        return value;
    } catch (const TCalcError& e) {
        IsError = true;
        ErrMsg = e.FMsg;
        if (NormalizedExpr != nullptr)
            *NormalizedExpr = calc.NormalizedWork();
        return 0;
    }
}

Extended TCalc::Calculate(const std::string& expr, bool& IsError, std::string& ErrMsg,
                          std::string& NormalizedExpr) {
    return Run(expr, IsError, ErrMsg, &NormalizedExpr);
}

Extended TCalc::Calculate(const std::string& expr, bool& IsError, std::string& ErrMsg) {
    // The short form drops the normalised text; it is not even built.
    return Run(expr, IsError, ErrMsg, nullptr);
}

TCalcOutcome TCalc::Calculate(const std::string& expr) {
    TCalcOutcome outcome;
    outcome.Value = Run(expr, outcome.IsError, outcome.ErrMsg, &outcome.NormalizedExpr);
    return outcome;
}
