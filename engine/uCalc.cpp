#include "engine/uCalc.h"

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

// What the enclosing sum and product were doing when a group began, packed
// into one byte; their left operands, when they have one, go to a separate
// stack of values.
enum : unsigned char {
    SumPlus = 1,        // a "+" waits for the term in progress
    SumMinus = 2,       // a "-" waits for the term in progress
    SumNegateFirst = 4, // the sum began with "-": its first term is negated
    ProductTimes = 8,   // a "*" waits for the factor in progress
    ProductDivide = 16, // a "/" waits for the factor in progress
    ProductNegate = 32, // the factor in progress followed "*-" or "/-"
};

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
    // FWork ends with "#", which no rule steps over, so every read below
    // stays inside the text.
    const char* const w = FWork.data();
    const char mark = DecimalMark;
    std::size_t pos = 0;
    struct WriteBack {
        std::size_t& field;
        const std::size_t& local;
        ~WriteBack() { field = local; }
    } writeBack{FPos, pos};

    // The sum in progress: the operator waiting for the current term and its
    // left operand, and whether the first term is to be negated.
    char sumOp = 0;
    Extended sumLeft = 0;
    bool negateFirst = false;
    // The product in progress, likewise, and whether the current factor
    // follows "*-" or "/-".
    char productOp = 0;
    Extended productLeft = 0;
    bool negateFactor = false;
    // An implied "*" stands at pos, before the "(" there.
    bool impliedStar = false;
    Extended value = 0;

    // One level per "(" at most; reserving once spares the copies of
    // repeated growth on deeply nested input.
    const auto opens = static_cast<std::size_t>(std::count(FWork.begin(), FWork.end(), '('));
    std::vector<unsigned char> levels;
    std::vector<Extended> levelValues;
    levels.reserve(opens);
    levelValues.reserve(opens);
    FImpliedStars.reserve(opens);
    std::string number;
    char groupText[ResultTextCapacity];

    enum class Step { Expression, Term, Factor, FactorDone };
    Step step = Step::Expression;
    for (;;) {
        switch (step) {
        case Step::Expression: {
            // A leading sign applies to the whole first term: -2*3 is -(2*3).
            sumOp = 0;
            negateFirst = false;
            const char c = w[pos];
            if (c == '+' || c == '-') {
                negateFirst = c == '-';
                ++pos;
            }
        }
            [[fallthrough]];
        case Step::Term:
            productOp = 0;
            negateFactor = false;
            [[fallthrough]];
        case Step::Factor: {
            // Digits and at most one separator; either separator is read as
            // DecimalMark.
            const std::size_t start = pos;
            std::size_t separator = NoPosition;
            for (;;) {
                const char c = w[pos];
                if (IsDigit(c)) {
                    ++pos;
                } else if (c == ',' || c == '.') {
                    if (separator != NoPosition)
                        throw TCalcError(CalcMessages::TooManySeparators);
                    separator = pos;
                    ++pos;
                } else if (c == '(' && pos != start) {
                    // Digits before "(": the implied "*" ends the number.
                    FImpliedStars.push_back(pos);
                    impliedStar = true;
                    break;
                } else {
                    break;
                }
            }
            if (pos == start) {
                if (w[pos] != '(')
                    throw TCalcError(CalcMessages::OtherError);
                // A group: suspend the sum and the product around it.
                ++pos;
                unsigned char level = 0;
                if (sumOp != 0) {
                    level |= sumOp == '+' ? SumPlus : SumMinus;
                    levelValues.push_back(sumLeft);
                } else if (negateFirst) {
                    level |= SumNegateFirst;
                }
                if (productOp != 0) {
                    level |= productOp == '*' ? ProductTimes : ProductDivide;
                    levelValues.push_back(productLeft);
                }
                if (negateFactor)
                    level |= ProductNegate;
                levels.push_back(level);
                step = Step::Expression;
                continue;
            }
            if (separator == NoPosition || w[separator] == mark) {
                value = ReadNumber(w + start, pos - start);
            } else {
                number.assign(w + start, pos - start);
                number[separator - start] = mark;
                value = ReadNumber(number);
            }
        }
            [[fallthrough]];
        case Step::FactorDone: {
            if (negateFactor)
                value = -value;
            if (productOp != 0)
                value = Operate(productOp, productLeft, value);
            // Only "-" is a sign directly after "*" or "/".
            const char c = impliedStar ? '*' : w[pos];
            if (c == '*' || c == '/') {
                productOp = c;
                productLeft = value;
                if (impliedStar)
                    impliedStar = false;
                else
                    ++pos;
                negateFactor = w[pos] == '-';
                if (negateFactor)
                    ++pos;
                step = Step::Factor;
                continue;
            }
            // The term is complete.
            if (sumOp != 0)
                value = Operate(sumOp, sumLeft, value);
            else if (negateFirst)
                value = -value;
            const char d = w[pos];
            if (d == '+' || d == '-') {
                sumOp = d;
                sumLeft = value;
                ++pos;
                step = Step::Term;
                continue;
            }
            // The sum is complete.
            if (levels.empty())
                return value;
            if (w[pos] != ')')
                throw TCalcError(CalcMessages::MissingParen);
            ++pos;
            // The group's value re-enters through its 15-digit text.
            const std::size_t length = ResultTextTo(value, groupText);
            const unsigned char level = levels.back();
            levels.pop_back();
            negateFactor = (level & ProductNegate) != 0;
            productOp = (level & ProductTimes) ? '*' : (level & ProductDivide) ? '/' : 0;
            if (productOp != 0) {
                productLeft = levelValues.back();
                levelValues.pop_back();
            }
            sumOp = (level & SumPlus) ? '+' : (level & SumMinus) ? '-' : 0;
            negateFirst = (level & SumNegateFirst) != 0;
            if (sumOp != 0) {
                sumLeft = levelValues.back();
                levelValues.pop_back();
            }
            value = ReadNumber(groupText, length);
            step = Step::FactorDone;
            continue;
        }
        }
    }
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
