#pragma once
// The decimal separator of the process, which both number-text conversions
// and the evaluator's number scan use, and how it is read from the locale.

// The one decimal separator of the process. Default ".".
extern char DecimalMark;

// The decimal separator of the user's locale: its first byte when it is
// exactly one byte long, otherwise ".". "," under cs_CZ.UTF-8, "." under C.
char LocaleDecimalMark();
// DecimalMark := LocaleDecimalMark(). Run at start-up and on a locale change.
void UpdateDecimalMark();
