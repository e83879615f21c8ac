#pragma once
// Text that reaches the calculator from outside (a paste into the window,
// numerka-calc's arguments and lines), made ready for the evaluator.

#include <string>
#include <string_view>

// text with each space that Czech text groups thousands with written as the
// plain space, which the evaluator removes: the no-break space U+00A0 (office
// programs, banks), the narrow no-break space U+202F (the cs_CZ locale's own
// grouping) and the thin space U+2009. Texts are UTF-8; every other byte stays
// as it is, also in malformed UTF-8 (a lone byte 0xA0 is not a character).
//   WithPlainSpaces("1\u00A0250,50*2") == "1 250,50*2"    (which gives 2501)
//   WithPlainSpaces("12\u202F345") == "12 345"
//   WithPlainSpaces("1\u2007000") == "1\u2007000"       (the figure space stays)
std::string WithPlainSpaces(std::string_view text);
