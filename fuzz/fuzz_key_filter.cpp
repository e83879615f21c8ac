// The keystroke filter on random texts, selections and characters never
// crashes; typing only at the end never builds a run of more than two
// operators, and there a "*" or "/" never follows another operator.

#include "controls/CalcKeyFilter.h"
#include "fuzz/FuzzInput.h"

namespace {

void CheckTail(const std::string& text) {
    size_t run = 0;
    for (size_t i = text.size(); i > 0 && IsOperator(text[i - 1]); --i) {
        ++run;
        if (CharClass(text[i - 1]) == ccMulDiv && i >= 2 && IsOperator(text[i - 2]))
            FuzzFail("a '*' or '/' typed after an operator: " + text);
    }
    if (run > 2)
        FuzzFail("a run of more than two operators typed: " + text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();

    if (mode & 1) {
        // Any text, any selection start inside it, any character.
        const std::string text = in.Bytes(in.Byte());
        const int selStart = text.empty() ? 0 : in.Byte() % (text.size() + 1);
        (void)KeyPassesFilter(text, selStart, in.Byte());
        return 0;
    }

    // Typing at the end, from a text that ends in no operator.
    std::string text = in.Bytes(in.Byte() % 16);
    while (!text.empty() && IsOperator(text.back()))
        text.pop_back();
    size_t typed = 0;  // Backspace deletes only what was typed here
    while (!in.Empty()) {
        const unsigned char c = in.Byte();
        if (!KeyPassesFilter(text, static_cast<int>(text.size()), c))
            continue;
        if (c == 8) {
            if (typed == 0)
                continue;
            text.pop_back();
            --typed;
        } else {
            text.push_back(static_cast<char>(c));
            ++typed;
        }
        CheckTail(text);
    }
    return 0;
}
