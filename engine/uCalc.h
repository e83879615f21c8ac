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
    // Runs the grammar
    //   Expression := ["+" | "-"] Term {("+" | "-") Term}
    //   Term       := Factor {("*" | "/") ["-"] Factor}
    //   Factor     := Number | "(" Expression ")"
    // over FWork from its start, computing as it goes, and returns the value
    // of the outermost Expression, leaving FPos where it ended. One loop
    // drives the steps below; a group keeps the sum and product around it as
    // a TFrame on FSuspended, not on the call stack, so nesting depth is
    // bounded only by the input. Each step is constant work besides the bytes
    // it consumes, so the time is linear in the length of FWork.
    Extended Parse();

    // The state of one Expression and of the Term in progress inside it.
    // A group suspends the frame around it; its ")" resumes that frame with
    // the group's value as the factor that has ended. In 2-3*-(4+5), at "("
    // the suspended frame is SumOp "-", SumLeft 2, ProductOp "*",
    // ProductLeft 3, NegateFactor.
    struct TFrame {
        Extended SumLeft = 0;      // the left operand of SumOp
        Extended ProductLeft = 0;  // the left operand of ProductOp
        char SumOp = 0;            // "+" or "-" waiting for the term in progress, or 0
        char ProductOp = 0;        // "*" or "/" waiting for the factor in progress, or 0
        bool NegateTerm = false;   // the sum began with "-": its first term is negated
        bool NegateFactor = false; // the factor in progress follows "*-" or "/-"
    };

    // Where the loop of Parse stands in the grammar. Each step gets the value
    // of the construct that has ended, and leaves the next one's there. For
    // 2*(3+4): Factor 2, Term takes "*", Factor opens the group, Factor 3,
    // Term, Expression takes "+", Factor 4, Term, Expression closes the group
    // (7), Term (2*7), Expression, Done.
    enum class TStep {
        Factor,     // a Factor begins at FPos
        Term,       // a Factor has ended at FPos
        Expression, // a Term has ended at FPos
        Done,       // the outermost Expression has ended at FPos
    };

    // An Expression begins at FPos: FFrame starts empty and takes a leading
    // sign, which applies to the whole first term (-2*3 is -(2*3)).
    void BeginExpression();
    // Reads the Factor at FPos. A number sets value and gives Term; digits
    // directly before "(" also record an implied "*" there (2(3) is 2*(3)).
    // A "(" opens a group and gives Factor again, for the group's first
    // factor. Raises "Příliš desetinných čárek." at a second separator in
    // one number and "Jiná chyba." when no digit, separator or "(" stands at
    // FPos.
    TStep StepFactor(Extended& value);
    // Folds the factor in value into the product in progress; a "*" or "/"
    // (written or implied) after it, with an optional "-", gives Factor for
    // the next one, anything else gives Expression. 2*-3 is 2*(-3), 8/4/2 is
    // (8/4)/2.
    TStep StepTerm(Extended& value);
    // Folds the term in value into the sum in progress; a "+" or "-" after
    // it gives Factor for the next term. Otherwise the Expression has ended:
    // the outermost one gives Done, a group's is closed and gives Term.
    TStep StepExpression(Extended& value);
    // "(" at FPos: suspends FFrame on FSuspended and begins the group's
    // Expression behind the "(".
    void OpenGroup();
    // The group's Expression has ended at FPos with its value in value: takes
    // the ")" there, resumes the suspended frame and sets value to the
    // group's value as read back from its 15-digit ResultText, so (1/3)*3 is
    // 3 * 0,333333333333333. Raises "Chybí konec závorky." when no ")" stands
    // at FPos.
    void CloseGroup(Extended& value);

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

    // The parse in progress: the frame of the innermost open Expression, the
    // frames of the Expressions around it (outermost first), and whether the
    // last of FImpliedStars stands at FPos and no Term has taken it yet.
    TFrame FFrame;
    std::vector<TFrame> FSuspended;
    bool FImpliedStarPending = false;
    // A number whose separator is not DecimalMark, rewritten to carry it.
    std::string FNumber;
};
