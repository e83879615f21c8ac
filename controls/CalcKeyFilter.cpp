#include "controls/CalcKeyFilter.h"

namespace {

// The character at index i of the text, or -1 where the index lies outside it:
// such a position holds no character, belongs to no class and is no operator.
int CharAt(const std::string& text, long i) {
    if (i < 0 || i >= static_cast<long>(text.size()))
        return -1;
    return static_cast<unsigned char>(text[static_cast<size_t>(i)]);
}

bool IsMulDiv(int c) {
    return c >= 0 && CharClass(static_cast<unsigned char>(c)) == ccMulDiv;
}
bool IsAddSub(int c) {
    return c >= 0 && CharClass(static_cast<unsigned char>(c)) == ccAddSub;
}
bool IsOp(int c) {
    return IsMulDiv(c) || IsAddSub(c);
}

} // namespace

TCharClass CharClass(unsigned char c) {
    switch (c) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return ccDigit;
    case '*':
    case '/':
        return ccMulDiv;
    case '+':
    case '-':
        return ccAddSub;
    case '(':
    case ')':
        return ccParen;
    case 8:
        return ccBackspace;
    case ',':
        return ccComma;
    default:
        return ccOther;
    }
}

bool IsAllowedChar(unsigned char c) {
    return CharClass(c) != ccOther;
}

bool IsOperator(unsigned char c) {
    const TCharClass cls = CharClass(c);
    return cls == ccMulDiv || cls == ccAddSub;
}

bool KeyPassesFilter(const std::string& text, int selStart, unsigned char c) {
    if (!IsAllowedChar(c))
        return false;
    if (!IsOperator(c))
        return true; // digits, parentheses, the comma and Backspace always pass

    // With the caret after p characters, the neighbours sit at indices p-2, p-1,
    // p and p+1; with a selection, p is its lower end and the selected
    // characters come first "after" it.
    const long p = selStart;
    const int secondBefore = CharAt(text, p - 2);
    const int before = CharAt(text, p - 1);
    const int after = CharAt(text, p);
    const int secondAfter = CharAt(text, p + 1);

    if (CharClass(c) == ccMulDiv) {
        if (IsOp(before))
            return false;
        // A lone "*" or "/" with the caret in front of it lets a second one through.
        if (IsMulDiv(after) && text.size() >= 2)
            return false;
        if (IsAddSub(after) && IsAddSub(secondAfter))
            return false;
        return true;
    }
    if (IsOp(secondBefore) && IsAddSub(before))
        return false;
    if (IsOp(before) && IsAddSub(after))
        return false;
    if (IsOp(after) && IsAddSub(secondAfter))
        return false;
    return true;
}

unsigned char TypedChar(unsigned char c, bool onKeypad) {
    if (onKeypad && (c == '.' || c == ','))
        return ',';
    return c;
}
