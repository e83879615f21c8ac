// numerka-calc: options, lines and exit status on string streams, then the
// real program through a process (standard input in, lines and status out).

#include "cli/NumerkaCalc.h"
#include "engine/NumberText.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string Overflowing = [] {
    // 10^310: fits the extended range, not the double range.
    std::string text = "10000000000";
    // One factor of 10^10 stands in the text already and the loop adds thirty more, so 31 factors
    // multiply to 10^310.
    for (int i = 1; i < 31; ++i)
        text += "*10000000000";
    return text;
}();

// A number near 10^5000, above the largest 80-bit extended value of about 1.19*10^4932, so the
// text itself fails to convert; the row that uses it expects all 5000 digits quoted back in the
// message.
const std::string Nines(5000, '9');

// The version comes from the project's version in CMake, as the program's does.
const std::string VersionLine = "numerka-calc " NUMERKA_VERSION "\n";

// One call of RunNumerkaCalc with its whole expected result. Args leaves out the program's name,
// which RunProgram puts in front itself when it runs the real program.
struct RunRow {
    const char* Name;
    std::vector<std::string> Args;
    // Left unread once Args holds an expression: arguments_instead_of_input offers "9" here and
    // expects no 9 in the output.
    std::string Input;
    std::string Output;
    // 1 as soon as one line fails, even when later ones succeed: "1/0", an overflow and "5"
    // together give 1. Usage errors have the status 2 and a table of their own.
    int Status;
};

// Rows that use Overflowing, Nines or VersionLine copy them during static initialisation, which
// runs in order of definition, so those constants must stay above this table. The row with a NUL
// byte passes the length 4, because a plain literal would end at the NUL, and splits the literal
// so that "\0" and "3" do not join into one octal escape. With --normalized, a result or an
// "Error:" line is followed by a tab and the rewritten expression, while the overflow line stands
// alone.
const RunRow RunRows[] = {
    {"lines_from_input", {}, "2+3\n7/2\n", "5\n3.5\n", 0},
    {"cr_lf_and_empty_lines_are_zero", {}, "2+3\r\n\r\n\n", "5\n0\n0\n", 0},
    {"last_line_without_newline", {}, "1\n2*3", "1\n6\n", 0},
    {"carriage_return_inside_a_line", {}, "2\r3\n", "Error: Chybný výraz.\n", 1},
    {"carriage_return_without_newline_stays", {}, "2\r", "Error: Chybný výraz.\n", 1},
    {"nul_byte_in_a_line",
     {},
     std::string("2\0"
                 "3\n",
                 4),
     "Error: Chybný výraz.\n",
     1},
    {"empty_input", {}, "", "", 0},
    {"error_and_fault_lines_keep_the_order",
     {},
     "1/0\n" + Overflowing + "\n5\n",
     "Error: Dělení nulou.\nFloating point overflow.\n5\n",
     1},
    {"convert_error_line",
     {},
     Nines + "\n",
     "'" + Nines + "' is not a valid floating point value.\n",
     1},
    {"normalized",
     {"--normalized"},
     "2(3)\n(2)3\n\n1/0\n" + Overflowing + "\n",
     "6\t2*(3)\nError: Chybný výraz.\t(2)3\n0\t0\nError: Dělení nulou.\t1/0\n"
     "Floating point overflow.\n",
     1},
    {"decimal_mark_option", {"--decimal-mark=,"}, "7/2\n1.5+1,5\n", "3,5\n3\n", 0},
    {"arguments_instead_of_input", {"2+3", "-2*3", "--3", ""}, "9\n", "5\n-6\n3\n0\n", 0},
    {"option_after_expressions", {"7/2", "--decimal-mark=,"}, "", "3,5\n", 0},
    {"double_dash_ends_options", {"--", "--help"}, "", "Error: Jiná chyba.\n", 1},
    {"double_dash_alone_reads_input", {"--"}, "4\n", "4\n", 0},
    {"help_wins", {"1/0", "--help"}, "", NumerkaCalcUsage, 0},
    {"version", {"--version"}, "", VersionLine, 0},
    {"version_wins", {"1/0", "--version", "2"}, "", VersionLine, 0},
    {"version_before_help", {"--version", "--help"}, "", VersionLine, 0},
    {"help_before_version", {"--help", "--version"}, "", NumerkaCalcUsage, 0},
    {"double_dash_makes_version_an_expression", {"--", "--version"}, "", "Error: Jiná chyba.\n", 1},
    // Thousands grouped as Czech text groups them read as plain spaces.
    {"no_break_space_in_an_argument", {"1\u00A0250,50*2"}, "", "2501\n", 0},
    {"narrow_no_break_space_in_an_argument", {"1\u202F250,50*2"}, "", "2501\n", 0},
    {"thin_space_in_an_argument", {"1\u2009250,50*2"}, "", "2501\n", 0},
    {"grouping_spaces_in_lines",
     {},
     "1\u00A0250,50*2\n1\u202F250,50*2\r\n1\u2009250,50*2\n1 250,50*2",
     "2501\n2501\n2501\n2501\n",
     0},
    {"grouping_spaces_normalized_away",
     {"--normalized", "--decimal-mark=,", "12\u202F345,5/2"},
     "",
     "6172,75\t12345,5/2\n",
     0},
    {"grouping_space_alone_is_a_space", {"\u00A0"}, "", "Error: Jiná chyba.\n", 1},
    {"figure_space_is_no_grouping_space", {"1\u2007000"}, "", "Error: Chybný výraz.\n", 1},
    // An argument is taken in as a pasted line: the one line break at its
    // very end is dropped; any other line break, and a tab, stays and is
    // reported. A line of the input has lost its own line break already.
    {"final_lf_of_an_argument_dropped", {"12 345,67\n"}, "", "12345.67\n", 0},
    {"final_cr_lf_of_an_argument_dropped", {"2+3\r\n"}, "", "5\n", 0},
    {"line_break_alone_is_empty", {"\n"}, "", "0\n", 0},
    {"two_final_line_breaks_of_an_argument_kept",
     {"2+3\n\n", "2+3\r\n\r\n"},
     "",
     "Error: Chybný výraz.\nError: Chybný výraz.\n",
     1},
    {"inner_line_break_of_an_argument_kept", {"2\n+3"}, "", "Error: Chybný výraz.\n", 1},
    {"tab_of_an_argument_kept",
     {"2+3\t", "2+\t3"},
     "",
     "Error: Chybný výraz.\nError: Jiná chyba.\n",
     1},
    {"empty_line_of_the_input_stays_zero", {}, "2+3\n\n7\r\n\r\n", "5\n0\n7\n0\n", 0},
    {"tab_before_a_line_break_of_the_input_kept", {}, "2+3\t\n", "Error: Chybný výraz.\n", 1},
};

class CliRun : public ::testing::TestWithParam<RunRow> {
protected:
    // As a fixture member the guard is built before the test's body and destroyed after it, so it
    // spans the whole row, including rows that pass --decimal-mark.
    MarkGuard FMark{'.'};
};

TEST_P(CliRun, WritesOneLinePerExpression) {
    const RunRow& row = GetParam();
    std::istringstream in(row.Input);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunNumerkaCalc(row.Args, in, out, err), row.Status);
    EXPECT_EQ(out.str(), row.Output);
    // Lines that fail to calculate belong in out, in order with the results, so err stays empty
    // for rows of status 1 too.
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CliRun, ::testing::ValuesIn(RunRows),
                         [](const ::testing::TestParamInfo<RunRow>& info) {
                             // GoogleTest wants names that are unique within the suite and made of
                             // letters, digits and underscores; a new row's Name has to keep to
                             // that.
                             return std::string(info.param.Name);
                         });

struct UsageRow {
    const char* Name;
    std::vector<std::string> Args;
};

// A mark has to be one byte, no digit, and joined to its option by "=": in mark_without_value the
// "2" that follows is not taken as the mark. In the last row the bad mark wins over --version.
const UsageRow UsageRows[] = {
    {"mark_of_two_bytes", {"--decimal-mark=ab"}},
    {"empty_mark", {"--decimal-mark="}},
    {"digit_mark", {"--decimal-mark=5"}},
    {"mark_without_value", {"--decimal-mark", "2"}},
    {"unknown_option", {"2", "--precision=3"}},
    {"version_with_a_value", {"--version=1"}},
    {"usage_error_before_version", {"--decimal-mark=", "--version"}},
};

class CliUsage : public ::testing::TestWithParam<UsageRow> {
protected:
    MarkGuard FMark{'.'};
};

TEST_P(CliUsage, ExitsWithTwoAndWritesNoResult) {
    // Had the program gone on to calculate, this line would put "1" into out; the empty out below
    // shows that it stopped at the options.
    std::istringstream in("1\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunNumerkaCalc(GetParam().Args, in, out, err), 2);
    EXPECT_EQ(out.str(), "");
    // rfind with position 0 can match at the very start alone, so this tests for a prefix and
    // leaves the rest of the message free.
    EXPECT_EQ(err.str().rfind("numerka-calc: ", 0), 0u) << err.str();
    // A refused option must leave the global mark as it was, also for the callers that run after
    // it in the same process.
    EXPECT_EQ(DecimalMark, '.');
}

INSTANTIATE_TEST_SUITE_P(Cases, CliUsage, ::testing::ValuesIn(UsageRows),
                         [](const ::testing::TestParamInfo<UsageRow>& info) {
                             return std::string(info.param.Name);
                         });

// ---- The real program -----------------------------------------------------------

struct ProcessResult {
    std::string Output;
    std::string Errors;
    // Stays -1 when the temporary files cannot be made, so that it equals none of the statuses the
    // tests expect.
    int Status = -1;
};

// An unnamed temporary file, gone once closed.
using TTempFile = std::unique_ptr<FILE, int (*)(FILE*)>;

TTempFile MakeTempFile() {
    // tmpfile gives null on failure, and unique_ptr does not call fclose for null; RunProgram
    // checks for it before use.
    return TTempFile(std::tmpfile(), &std::fclose);
}

// Everything written to file so far.
std::string ReadAll(FILE* file) {
    std::string bytes;
    // The child wrote through a descriptor that shares its file offset with this FILE, so the
    // offset stands behind the last byte written.
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

// Runs numerka-calc in the C locale with args, input on its standard input.
ProcessResult RunProgram(const std::vector<std::string>& args, const std::string& input) {
    ProcessResult result;
    // Files rather than pipes: the input can be written whole before the child starts and the
    // output read after it ended, with no full pipe to block either side.
    const TTempFile in = MakeTempFile(), out = MakeTempFile(), err = MakeTempFile();
    if (!in || !out || !err) {
        ADD_FAILURE() << "cannot create temporary files";
        return result;
    }
    // The flush moves the bytes out of stdio's buffer into the file, where the child's descriptor
    // can read them. Empty input passes as well, since 0 bytes written equals its size.
    const bool written = std::fwrite(input.data(), 1, input.size(), in.get()) == input.size() &&
                         std::fflush(in.get()) == 0;
    // The offset is shared with the child, which would otherwise start at the end of the file and
    // see no input.
    std::rewind(in.get());
    EXPECT_TRUE(written);

    std::vector<std::string> command{NUMERKA_CALC_PATH};
    command.insert(command.end(), args.begin(), args.end());
    const TProgram calc(std::move(command));
    TChildOptions options;
    options.Hand = {{fileno(in.get()), STDIN_FILENO},
                    {fileno(out.get()), STDOUT_FILENO},
                    {fileno(err.get()), STDERR_FILENO}};
    // The lambda runs in the child, so LC_ALL changes there and not in the test's own process.
    // LC_ALL overrides LANG and LC_NUMERIC, which makes the decimal mark independent of the
    // machine's settings.
    result.Status = RunInChild(
        [&] {
            ::setenv("LC_ALL", "C", 1);
            return calc.Exec();
        },
        options);
    result.Output = ReadAll(out.get());
    result.Errors = ReadAll(err.get());
    return result;
}

TEST(NumerkaCalcProcess, ReadsLinesAndReportsTheStatus) {
    const ProcessResult r =
        RunProgram({"--decimal-mark=,"}, "2+3\r\n7/2\n\n1/0\n" + Overflowing + "\n2(3)");
    // Six lines for six expressions: the empty third line counts as 0, and the last one is
    // calculated though no newline ends it.
    EXPECT_EQ(r.Output, "5\n3,5\n0\nError: Dělení nulou.\nFloating point overflow.\n6\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Errors, "");
}

TEST(NumerkaCalcProcess, TakesArgumentsAndTheLocaleMark) {
    // No mark is given, so the "." comes from the C locale. --normalized applies to the "7/2"
    // before it too, hence the options are read in full before the first result is written.
    const ProcessResult r = RunProgram({"7/2", "--normalized", "2(3)"}, "");
    EXPECT_EQ(r.Output, "3.5\t7/2\n6\t2*(3)\n");
    EXPECT_EQ(r.Status, 0);
}

// Czech grouping spaces as a terminal passes them, in an argument and on a
// line of standard input.
TEST(NumerkaCalcProcess, ReadsCzechGroupingSpaces) {
    // 1250.50*2 is 2501: the comma is read as a decimal mark even where results are written with
    // ".".
    const ProcessResult r = RunProgram({"1\u00A0250,50*2"}, "");
    EXPECT_EQ(r.Output, "2501\n");
    EXPECT_EQ(r.Status, 0);
    const ProcessResult lines = RunProgram({}, "1\u202F250,50*2\n1\u2009250,50*2\n");
    EXPECT_EQ(lines.Output, "2501\n2501\n");
    EXPECT_EQ(lines.Status, 0);
}

// A pasted line as an argument: its line break, LF or CR LF, dropped; two kept.
TEST(NumerkaCalcProcess, DropsTheFinalLineBreakOfAnArgument) {
    const ProcessResult r = RunProgram({"1\u00A0250,50*2\n", "7/2\r\n", "2\n\n"}, "");
    EXPECT_EQ(r.Output, "2501\n3.5\nError: Chybný výraz.\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Errors, "");
}

TEST(NumerkaCalcProcess, PrintsTheVersion) {
    // The input would give a line "2" if it were read; the version has to be the whole output.
    const ProcessResult r = RunProgram({"--version"}, "2\n");
    EXPECT_EQ(r.Output, VersionLine);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Errors, "");
}

TEST(NumerkaCalcProcess, AUsageErrorGoesToStandardError) {
    const ProcessResult r = RunProgram({"--decimal-mark=ab"}, "1\n");
    EXPECT_EQ(r.Output, "");
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Errors.find("--decimal-mark"), std::string::npos) << r.Errors;
}

} // namespace
