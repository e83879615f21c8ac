#pragma once
// TCalc: an arithmetic expression text -> extended real, or a calculation
// error. Normalises the text by a fixed table of replacements, then parses and
// computes by descent over sums, products and factors, computing as it goes.

#include "engine/Exceptions.h"
#include "engine/NumberText.h"

#include <cstddef>
#include <string>
#include <vector>

// The calculation error, carrying one of the fixed Czech messages.
class TCalcError : public Exception {
public:
    explicit TCalcError(const std::string& msg) : Exception(msg), FMsg(msg) {}
    std::string FMsg;
};

namespace CalcMessages {
inline constexpr const char* DivisionByZero = "Dělení nulou.";
inline constexpr const char* TooManySeparators = "Příliš desetinných čárek.";
inline constexpr const char* MissingParen = "Chybí konec závorky.";
inline constexpr const char* OtherError = "Jiná chyba.";
inline constexpr const char* InvalidExpression = "Chybný výraz.";
} // namespace CalcMessages

// One calculation as a value: what the long Calculate form reports through
// its output parameters, for callers that want it in one piece.
//   TCalc::Calculate("2(3)") -> {6, false, "", "2*(3)"}
//   TCalc::Calculate("1/0")  -> {0, true, "Dělení nulou.", "1/0"}
struct TCalcOutcome {
    Extended Value = 0;
    bool IsError = false;
    std::string ErrMsg;         // the calculation error's message, or ""
    std::string NormalizedExpr; // the normalised text, implied "*" written in
};

class TCalc {
public:
    explicit TCalc(const std::string& expr);
    void SetExpr(const std::string& expr);

    // Normalises FExpr into FWork, parses and returns the value. Raises
    // TCalcError on a calculation error; EConvertError and EOverflow pass.
    Extended Evaluate();

    // Evaluates expr once. A TCalcError comes back as IsError and ErrMsg with
    // a result of 0; every other fault passes to the caller.
    static Extended Calculate(const std::string& expr, bool& IsError, std::string& ErrMsg,
                              std::string& NormalizedExpr);
    static Extended Calculate(const std::string& expr, bool& IsError, std::string& ErrMsg);
    // The long form's results as one value; faults pass to the caller alike.
    static TCalcOutcome Calculate(const std::string& expr);

    // The working text without its end marker, every implied "*" written in
    // (what Calculate reports as NormalizedExpr): for 2(3) it is 2*(3).
    std::string NormalizedWork() const;

private:
    // FWork := FExpr with the nine replacements applied, each once and in
    // order, then the end marker "#". Each pass is one linear scan.
    void Normalize();
    // Expression, Term and Factor as one loop: a group pushes the suspended
    // state of its enclosing sum and product onto a stack in memory instead
    // of the call stack, so nesting depth is bounded only by the input.
    // Leaves FPos where parsing stopped and returns the value.
    Extended Parse();
    // One two-operand operation; "/" with a zero right operand raises
    // "Dělení nulou.", an infinite result EOverflow.
    static Extended Operate(char op, Extended a, Extended b);
    static Extended Run(const std::string& expr, bool& IsError, std::string& ErrMsg,
                        std::string* NormalizedExpr);

    std::string FExpr;
    std::size_t FPos = 0; // scan position in FWork, from 0
    Extended FValue = 0;
    // The normalised text and "#". An implied "*" is not written into it:
    // inserting would copy the tail each time. Its position is recorded in
    // FImpliedStars (ascending) and NormalizedWork() writes it in.
    std::string FWork;
    std::vector<std::size_t> FImpliedStars;
};
