#pragma once
// TCalc: an arithmetic expression text -> extended real, or a calculation
// error. Normalises the text by a fixed table of replacements, then parses and
// computes by recursive descent over sums, products and factors.

#include "engine/Exceptions.h"
#include "engine/NumberText.h"

#include <string>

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

    // The working text without its end marker (what Calculate reports).
    std::string NormalizedWork() const;

private:
    std::string FExpr;
    int FPos = 1;
    Extended FValue = 0;
    std::string FWork;
};
