#include "cli/NumerkaCalc.h"

#include "engine/Answer.h"
#include "engine/DecimalMark.h"
#include "engine/Digit.h"
#include "engine/Exceptions.h"
#include "engine/InputText.h"

#include <istream>
#include <ostream>

const char* const NumerkaCalcUsage =
    "Usage: numerka-calc [--decimal-mark=C] [--normalized] [EXPR ...]\n"
    "       numerka-calc --help | --version\n"
    "Evaluates each EXPR or, when there is none, each line of standard input, and\n"
    "writes one line per expression: the result, \"Error: \" and the calculation\n"
    "error, or the message of a fault. An empty expression counts as 0. Spaces\n"
    "are ignored, also the no-break and thin spaces that group thousands in Czech\n"
    "text (U+00A0, U+202F, U+2009).\n"
    "\n"
    "  --decimal-mark=C  read and write C (one byte, not a digit) as the decimal\n"
    "                    mark instead of the locale's\n"
    "  --normalized      add a tab and the normalised expression to each result\n"
    "                    and error line\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "  --                take every following argument as an expression\n"
    "\n"
    "An argument such as -2*3 or --3 is an expression, not an option.\n"
    "Exit status: 0 when every expression gave a result, 1 when any gave an error\n"
    "or a fault, 2 for a usage error.\n";

// NUMERKA_VERSION must expand to a string literal: the compiler joins it to its neighbours.
const char* const NumerkaCalcVersion = "numerka-calc " NUMERKA_VERSION "\n";

std::string CalcLine(const std::string& expr, bool normalized, bool& ok) {
    try {
        const TAnswer answer = CalculateAnswer(expr);
        std::string line = answer.Text();
        if (answer.IsError())
            ok = false;
        if (normalized) {
            line += '\t';
            line += answer.Outcome.NormalizedExpr;
        }
        return line;
    } catch (const Exception& e) {
        ok = false;
        return ErrorBoxText(e.Message());
    }
}

namespace {

// "--" followed by a letter: meant as an option. "--3" and "-2" are
// expressions.
bool LooksLikeOption(const std::string& arg) {
    // The size test comes first so that arg[2] exists. One dash is not enough: "-x" is taken as an
    // expression.
    return arg.size() > 2 && arg[0] == '-' && arg[1] == '-' &&
           ((arg[2] >= 'a' && arg[2] <= 'z') || (arg[2] >= 'A' && arg[2] <= 'Z'));
}

int UsageError(std::ostream& err, const std::string& message) {
    err << "numerka-calc: " << message << "\nTry 'numerka-calc --help'.\n";
    return 2;
}

} // namespace

int RunNumerkaCalc(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
    static const std::string MarkOption = "--decimal-mark=";
    bool normalized = false;
    bool markGiven = false;
    char mark = DecimalMark;
    std::vector<const std::string*> expressions;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded) {
            expressions.push_back(&arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            out << NumerkaCalcUsage;
            out.flush();
            return out ? 0 : 1;
        } else if (arg == "--version") {
            out << NumerkaCalcVersion;
            out.flush();
            return out ? 0 : 1;
        } else if (arg == "--normalized") {
            normalized = true;
        } else if (arg.compare(0, MarkOption.size(), MarkOption) == 0) {
            if (arg.size() != MarkOption.size() + 1)
                return UsageError(err, "--decimal-mark needs exactly one byte, as in "
                                       "--decimal-mark=,");
            mark = arg.back();
            // A digit as mark would make every number text ambiguous: the
            // group 1/4 would come back from "05025" as 5025.
            if (IsDigit(mark))
                return UsageError(err, "the decimal mark cannot be a digit");
            markGiven = true;
        } else if (LooksLikeOption(arg)) {
            return UsageError(err, "unknown option '" + arg + "'");
        } else {
            expressions.push_back(&arg);
        }
    }
    if (markGiven)
        DecimalMark = mark;

    // Each expression is taken in as the window takes a paste: the spaces that
    // group thousands in Czech text are plain spaces ("1 250,50" with U+00A0),
    // and an argument's one line break at its very end is dropped (a line of
    // the input has lost its own already).
    bool ok = true;
    if (!expressions.empty()) {
        for (const std::string* expr : expressions)
            out << CalcLine(InputText(*expr), normalized, ok) << '\n';
    } else {
        std::string line;
        while (std::getline(in, line)) {
            // At the end of the input getline finds no "\n": the last line
            // keeps a "\r" of its own.
            if (!in.eof() && !line.empty() && line.back() == '\r')
                line.pop_back();
            out << CalcLine(InputText(line), normalized, ok) << '\n';
        }
    }
    out.flush();
    if (!out) {
        err << "numerka-calc: cannot write the results\n";
        return 1;
    }
    return ok ? 0 : 1;
}
