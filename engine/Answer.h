#pragma once
// The answer a user sees for an input, in the window's result field and from
// numerka-calc alike: an empty input is calculated as "0", a calculation
// error is shown as "Error: " and its message, a value as its DisplayText.
//
//   CalculateAnswer("")          -> Expression "0", Text() == "0"
//   CalculateAnswer("7/2")       -> Text() == "3,5"   (with "," as DecimalMark)
//   CalculateAnswer("1/0")       -> IsError(), Text() == "Error: Dělení nulou."
//   a value of 10^310            -> Text() raises EOverflow: no double holds it

#include "engine/uCalc.h"

#include <string>

// One calculation as a user sees it. The text is asked for apart from the
// calculation, since a value may yet fail to narrow to double: the window
// records a result before it shows it, and a failed narrowing leaves it
// recorded.
struct TAnswer {
    // What was calculated: the input, or "0" for an empty input.
    std::string Expression;
    // The calculation's value, error and normalised text.
    TCalcOutcome Outcome;

    // The calculation ended in a calculation error.
    bool IsError() const { return Outcome.IsError; }
    // The line shown: "Error: " and the calculation error's message, or the
    // value's DisplayText, which raises EOverflow when the value does not
    // narrow to double.
    std::string Text() const;
};

// The answer to input. Raises what the calculation raises: EConvertError for
// a number the reader refuses, EOverflow from the arithmetic.
TAnswer CalculateAnswer(const std::string& input);
