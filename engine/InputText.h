#pragma once
// Text that reaches the calculator from outside (a paste into the window,
// numerka-calc's arguments and lines), made ready for the evaluator.

#include <string>
#include <string_view>

// text as the calculator takes it in, two changes made and every other byte
// kept (texts are UTF-8; malformed UTF-8 is kept too: a lone byte 0xA0 is not
// a character):
// - each space that Czech text groups thousands with is written as the plain
//   space, which the evaluator removes: the no-break space U+00A0 (office
//   programs, banks), the narrow no-break space U+202F (the cs_CZ locale's own
//   grouping) and the thin space U+2009;
// - one line break, LF or CR LF, at the very end is dropped, as a terminal's
//   line or many programs' copies end in one. A text that ends in two line
//   breaks is no single line and keeps both; any other line break, a lone CR
//   and a tab stay, and the evaluator reports them.
//   InputText("1\u00A0250,50*2") == "1 250,50*2"    (which gives 2501)
//   InputText("12\u202F345\r\n") == "12 345"
//   InputText("1\u2007000") == "1\u2007000"       (the figure space stays)
//   InputText("12\n\n") == "12\n\n", InputText("1\n2\n") == "1\n2"
std::string InputText(std::string_view text);
