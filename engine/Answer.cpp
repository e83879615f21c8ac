/*
 * Evaluates once, then formats the kept outcome anew on each Text call.
 */
#include "engine/Answer.h"

#include "engine/NumberText.h"

std::string TAnswer::Text() const {
    if (Outcome.IsError)
        return "Error: " + Outcome.ErrMsg;
    return DisplayText(Outcome.Value);
}

TAnswer CalculateAnswer(const std::string& input) {
    TAnswer answer;
    // An input of spaces alone is not empty and passes unchanged.
    answer.Expression = input.empty() ? "0" : input;
    answer.Outcome = TCalc::Calculate(answer.Expression);
    return answer;
}
