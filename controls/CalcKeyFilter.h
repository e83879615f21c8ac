#pragma once
// The input field's keystroke filter as pure functions of the text before the
// keystroke, the selection start and the typed character. Qt-free.
//
// Texts are byte strings, one byte per character of the field; a character
// that is not ASCII is passed as any byte above 127 (it belongs to no class).

#include <string>

enum TCharClass { ccDigit, ccMulDiv, ccAddSub, ccParen, ccBackspace, ccComma, ccOther };

TCharClass CharClass(unsigned char c);
bool IsAllowedChar(unsigned char c);
bool IsOperator(unsigned char c);

// True when the typed character c goes on to the edit control; false when the
// filter drops it. selStart: characters before the caret, or before the
// selection's lower end; with a selection, the selected characters are the
// ones "after" the caret.
//   KeyPassesFilter("12*", 3, '/') == false
//   KeyPassesFilter("*", 0, '*') == true   (a one-character text)
bool KeyPassesFilter(const std::string& text, int selStart, unsigned char c);

// The character a key types into the field, before the filter judges it. The
// numeric keypad's decimal key types the decimal comma whatever the keyboard
// layout gives it (most layouts, the Czech one among them, give it a point,
// which the filter refuses); every other character stays as it is, the main
// keyboard's point included.
//   TypedChar('.', true) == ','    (the keypad's decimal key)
//   TypedChar('.', false) == '.'   (the main keyboard's point: refused)
//   TypedChar('5', true) == '5'
unsigned char TypedChar(unsigned char c, bool onKeypad);
