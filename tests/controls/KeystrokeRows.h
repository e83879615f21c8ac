#pragma once
// Keystrokes on the input field: the text before the keystroke, the caret or
// selection, the typed character and what follows. Shared by the filter's
// table test and the widget test, which replays some rows with real key events.

#include <string>

struct KeystrokeRow {
    const char* name;
    std::string text;    // before the keystroke
    int selStart;        // characters before the caret or the selection
    int selLength;       // 0: no selection
    unsigned char typed; // 8 is Backspace
    bool passes;
    std::string after; // the text once the edit control has had the key
};

inline const KeystrokeRow KeystrokeRows[] = {
    {"operator after digits", "12", 2, 0, '*', true, "12*"},
    {"mul-div after mul-div", "12*", 3, 0, '/', false, "12*"},
    {"mul-div after add-sub", "12+", 3, 0, '*', false, "12+"},
    {"sign after mul-div", "12*", 3, 0, '-', true, "12*-"},
    {"third operator of a run", "12*-", 4, 0, '-', false, "12*-"},
    {"second sign", "12-", 3, 0, '+', true, "12-+"},
    {"third sign", "12-+", 4, 0, '-', false, "12-+"},
    {"sign between operator and sign", "12-+", 3, 0, '-', false, "12-+"},
    {"mul-div into empty text", "", 0, 0, '*', true, "*"},
    {"mul-div before a lone mul-div", "*", 0, 0, '*', true, "**"},
    {"mul-div before mul-div and digit", "*5", 0, 0, '*', false, "*5"},
    {"mul-div before two signs", "+-5", 0, 0, '*', false, "+-5"},
    {"mul-div before one sign", "+5", 0, 0, '*', true, "*+5"},
    {"sign before mul-div and digit", "2*3", 1, 0, '+', true, "2+*3"},
    {"sign before mul-div and sign", "2*-3", 1, 0, '+', false, "2*-3"},
    {"sign between mul-div and sign", "5/+2", 2, 0, '-', false, "5/+2"},
    {"selected mul-div counts as after", "2*3", 1, 1, '/', false, "2*3"},
    {"sign replaces selected mul-div", "2*3", 1, 1, '+', true, "2+3"},
    {"sign replaces all", "0", 0, 1, '-', true, "-"},
    {"sign after parenthesis", "(", 1, 0, '-', true, "(-"},
    {"backspace after operator", "5*", 2, 0, 8, true, "5"},
    {"point dropped", "5", 1, 0, '.', false, "5"},
    {"space dropped", "5", 1, 0, ' ', false, "5"},
    {"carriage return dropped", "5", 1, 0, 13, false, "5"},
    {"line feed dropped", "5", 1, 0, 10, false, "5"},
    {"ctrl+c dropped", "5", 1, 0, 3, false, "5"},
    {"ctrl+v dropped", "5", 1, 0, 22, false, "5"},
    {"ctrl+x dropped", "5", 1, 0, 24, false, "5"},
    {"ctrl+z dropped", "5", 1, 0, 26, false, "5"},
    {"letter dropped", "5", 1, 0, 'x', false, "5"},
    {"non-ascii dropped", "5", 1, 0, 0xE1, false, "5"},
    // Beyond the worked examples: the same rules in other places.
    {"one-char selection: second after lies behind it", "2+-3", 1, 1, '*', false, "2+-3"},
    {"one-char selection before a digit", "2-3", 1, 1, '*', true, "2*3"},
    {"second selected char is the second after", "2+-3", 1, 2, '*', false, "2+-3"},
    {"mul-div before mul-div mid-text", "1*2", 1, 0, '/', false, "1*2"},
    {"digit between operators", "1*-", 2, 0, '7', true, "1*7-"},
    {"parenthesis after a run", "1*-", 3, 0, '(', true, "1*-("},
    {"comma after a run", "1*-", 3, 0, ',', true, "1*-,"},
    {"backspace at start", "+-", 0, 0, 8, true, "+-"},
    {"non-ascii before is no operator", "5\xE1", 2, 0, '*', true, "5\xE1*"},
    {"sign at start before sign", "-5", 0, 0, '+', true, "+-5"},
    {"sign at start before two signs", "-+5", 0, 0, '+', false, "-+5"},
};
