#pragma once
// numerka-calc: the calculator for terminals and scripts. One line out per
// expression, in order; the program's main() only wires the standard streams.

#include <iosfwd>
#include <string>
#include <vector>

// The output line for one expression, without its "\n": the result text of
// the value narrowed to double; "Error: " and the calculation error's message;
// or, for a fault from the calculation or the narrowing, the error box's text
// ("Floating point overflow."). With normalized, result and error lines end
// in a tab and the normalised expression. An empty expression is taken as
// "0". ok becomes false on an error or a fault and is left alone otherwise.
//   CalcLine("2(3)", true, ok) == "6\t2*(3)"
//   CalcLine("1/0", false, ok) == "Error: Dělení nulou."  (ok == false)
std::string CalcLine(const std::string& expr, bool normalized, bool& ok);

// Runs the program on args (without the program's name): options first
// (--decimal-mark=C sets DecimalMark to a byte other than a digit, --normalized, --help,
// --version, "--" ends them; --help or --version prints its text and ends the run at once,
// with 0), then one expression per remaining argument or, without any, per line of in
// ("\n" removed with a "\r" just before it). An expression is taken in as the
// window takes a paste (InputText): the spaces that group thousands in Czech
// text (U+00A0, U+202F, U+2009) read as plain spaces, one line break at the
// very end of an argument dropped: "1\u00A0250,50*2" gives 2501, the argument
// "2+3\n" gives 5. Lines go to out, a usage error's
// message to err. Returns the exit status: 0 when every expression gave a
// result, 1 when any gave an error or a fault (or out could not be written),
// 2 for a usage error.
int RunNumerkaCalc(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

// The text --help prints.
extern const char* const NumerkaCalcUsage;

// The line --version prints: the program's name and the project's version,
// "numerka-calc 1.0\n".
extern const char* const NumerkaCalcVersion;
