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
    std::string after;     // the text once the edit control has had the key
    bool onKeypad = false; // typed with a key of the numeric keypad
};

inline const KeystrokeRow KeystrokeRows[] = {
    {"operator_after_digits", "12", 2, 0, '*', true, "12*"},
    {"mul_div_after_mul_div", "12*", 3, 0, '/', false, "12*"},
    {"mul_div_after_add_sub", "12+", 3, 0, '*', false, "12+"},
    {"sign_after_mul_div", "12*", 3, 0, '-', true, "12*-"},
    {"third_operator_of_a_run", "12*-", 4, 0, '-', false, "12*-"},
    {"second_sign", "12-", 3, 0, '+', true, "12-+"},
    {"third_sign", "12-+", 4, 0, '-', false, "12-+"},
    {"sign_between_operator_and_sign", "12-+", 3, 0, '-', false, "12-+"},
    {"mul_div_into_empty_text", "", 0, 0, '*', true, "*"},
    {"mul_div_before_a_lone_mul_div", "*", 0, 0, '*', true, "**"},
    {"mul_div_before_mul_div_and_digit", "*5", 0, 0, '*', false, "*5"},
    {"mul_div_before_two_signs", "+-5", 0, 0, '*', false, "+-5"},
    {"mul_div_before_one_sign", "+5", 0, 0, '*', true, "*+5"},
    {"sign_before_mul_div_and_digit", "2*3", 1, 0, '+', true, "2+*3"},
    {"sign_before_mul_div_and_sign", "2*-3", 1, 0, '+', false, "2*-3"},
    {"sign_between_mul_div_and_sign", "5/+2", 2, 0, '-', false, "5/+2"},
    {"selected_mul_div_counts_as_after", "2*3", 1, 1, '/', false, "2*3"},
    {"sign_replaces_selected_mul_div", "2*3", 1, 1, '+', true, "2+3"},
    {"sign_replaces_all", "0", 0, 1, '-', true, "-"},
    {"sign_after_parenthesis", "(", 1, 0, '-', true, "(-"},
    {"backspace_after_operator", "5*", 2, 0, 8, true, "5"},
    {"point_dropped", "5", 1, 0, '.', false, "5"},
    {"space_dropped", "5", 1, 0, ' ', false, "5"},
    {"carriage_return_dropped", "5", 1, 0, 13, false, "5"},
    {"line_feed_dropped", "5", 1, 0, 10, false, "5"},
    {"ctrl_c_dropped", "5", 1, 0, 3, false, "5"},
    {"ctrl_v_dropped", "5", 1, 0, 22, false, "5"},
    {"ctrl_x_dropped", "5", 1, 0, 24, false, "5"},
    {"ctrl_z_dropped", "5", 1, 0, 26, false, "5"},
    {"letter_dropped", "5", 1, 0, 'x', false, "5"},
    {"non_ascii_dropped", "5", 1, 0, 0xE1, false, "5"},
    // Beyond the worked examples: the same rules in other places.
    {"one_char_selection_second_after_lies_behind_it", "2+-3", 1, 1, '*', false, "2+-3"},
    {"one_char_selection_before_a_digit", "2-3", 1, 1, '*', true, "2*3"},
    {"second_selected_char_is_the_second_after", "2+-3", 1, 2, '*', false, "2+-3"},
    {"mul_div_before_mul_div_mid_text", "1*2", 1, 0, '/', false, "1*2"},
    {"digit_between_operators", "1*-", 2, 0, '7', true, "1*7-"},
    {"parenthesis_after_a_run", "1*-", 3, 0, '(', true, "1*-("},
    {"comma_after_a_run", "1*-", 3, 0, ',', true, "1*-,"},
    {"backspace_at_start", "+-", 0, 0, 8, true, "+-"},
    {"non_ascii_before_is_no_operator", "5\xE1", 2, 0, '*', true, "5\xE1*"},
    {"sign_at_start_before_sign", "-5", 0, 0, '+', true, "+-5"},
    {"sign_at_start_before_two_signs", "-+5", 0, 0, '+', false, "-+5"},
    // The keypad's decimal key types the comma, whether the layout gives it a
    // point or a comma; the keypad's other keys type what they show.
    {"keypad_point_types_comma", "12", 2, 0, '.', true, "12,", true},
    {"keypad_comma_types_comma", "12", 2, 0, ',', true, "12,", true},
    {"keypad_point_replaces_selection", "1+2", 1, 1, '.', true, "1,2", true},
    {"keypad_digit", "12", 2, 0, '5', true, "125", true},
    {"keypad_operator_still_filtered", "12+", 3, 0, '*', false, "12+", true},
};
