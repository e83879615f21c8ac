/*
 * Supplies test data only: a function that builds one sample text, and two constant tables of C
 * strings that the including tests walk through. The read rows ask for keys of the sample, so its
 * lines and those rows must change together. The write rows carry their own text before and after
 * and do not depend on the sample. In both tables names match without regard to case, and the
 * first matching section and key win.
 */
#pragma once
// The INI syntax rows shared by the tests of the text rules (over strings)
// and of the store (over files): what a read finds, what a write makes.

#include <string>

// A file with the syntax a user or another program may leave behind.
inline std::string SyntaxSample(const std::string& eol) {
    // The order matters. "leftpossitions=99" has to follow the line with 17 to show that the first
    // key wins, and the second "[windowsetting]" has to come after "[Other]" to show that a
    // repeated section is not searched.
    const char* lines[] = {
        "; a comment line",
        "Orphan=before any section",
        "[ WindowSetting ]",
        "  LeftPossitions  =  17  ",
        "leftpossitions=99",
        "\tTabbed\t=\tv\t",
        "Quoted=\"  spaced  \"",
        "Single='x'",
        "Mismatch=\"x'",
        "Lone=\"",
        ";TopPossitions=5",
        "   ; ShowTips=0",
        "Bare",
        "Empty=",
        "Eq=a=b",
        "[unclosed",
        "",
        "[Other] trailing text",
        "TopPossitions=3",
        "[windowsetting]",
        "StayOnTop=1",
    };
    std::string s;
    // The last line gets its line end too. Passing "\n" or "\r\n" gives the same lines in either
    // style, so the expected values need not change.
    for (const char* line : lines)
        s += std::string(line) + eol;
    return s;
}

// One lookup in the sample text. Section and Key are what the caller asks for, so they may differ
// from the file in case and in outer blanks.
struct ReadCase {
    const char* Name;
    const char* Section;
    const char* Key;
    // Empty both for a missing key and for a key without a value; a row cannot tell the two apart.
    const char* Expected;
};

// "TopPossitions" shows how sections stay apart: in "WindowSetting" it is only a comment and gives
// "", although "[Other]" holds the value 3. Quotes go only as a matching pair, so "x" in single
// quotes gives x, while a lone quote stays.
inline const ReadCase kReadCases[] = {
    {"blanks_around_name_and_value", "WindowSetting", "LeftPossitions", "17"},
    {"names_in_other_case", "WINDOWSETTING", "leftPOSSITIONS", "17"},
    {"requested_names_trimmed", " WindowSetting ", " LeftPossitions ", "17"},
    {"tabs_around_name_and_value", "WindowSetting", "Tabbed", "v"},
    {"double_quotes_stripped", "WindowSetting", "Quoted", "  spaced  "},
    {"single_quotes_stripped", "WindowSetting", "Single", "x"},
    {"unmatched_quotes_kept", "WindowSetting", "Mismatch", "\"x'"},
    {"one_quote_kept", "WindowSetting", "Lone", "\""},
    {"commented_key_is_no_key", "WindowSetting", "TopPossitions", ""},
    {"indented_comment_is_no_key", "WindowSetting", "ShowTips", ""},
    {"line_without_equals_is_empty_key", "WindowSetting", "Bare", ""},
    {"empty_value", "WindowSetting", "Empty", ""},
    {"value_keeps_later_equals", "WindowSetting", "Eq", "a=b"},
    {"unclosed_bracket_is_no_section", "WindowSetting", "[unclosed", ""},
    {"header_with_text_after_bracket", "Other", "TopPossitions", "3"},
    {"repeated_section_ignored", "WindowSetting", "StayOnTop", ""},
    {"key_before_any_section", "WindowSetting", "Orphan", ""},
    {"missing_section", "Missing", "LeftPossitions", ""},
    {"missing_key", "WindowSetting", "Missing", ""},
    {"empty_key", "WindowSetting", "", ""},
};

// One write, compared byte for byte through the whole text. The texts are C strings, so a row
// cannot contain a NUL byte.
struct WriteCase {
    const char* Name;
    // Null stands for no file at all, the empty string for a file of length zero.
    const char* Before;
    const char* Section;
    const char* Key;
    const char* Value;
    const char* After;
};

// Only the value and the blanks behind it are replaced: "  Key =  old value  " becomes "  Key =
// 7", with the blanks before the value kept. A new key goes behind the last line of its section
// that is not blank, with the line end the file uses. An unterminated last line is ended before
// anything is appended, and a lone "\r" is completed to "\r\n", but replacing a value in such a
// line leaves its end as it was.
inline const WriteCase kWriteCases[] = {
    {"new_file", nullptr, "WindowSetting", "ShowTips", "1", "[WindowSetting]\nShowTips=1\n"},
    {"empty_file", "", "WindowSetting", "ShowTips", "1", "[WindowSetting]\nShowTips=1\n"},
    {"only_the_value_changes", "[S]\r\n  Key =  old value  \r\nNext=1\r\n", "S", "Key", "7",
     "[S]\r\n  Key =  7\r\nNext=1\r\n"},
    {"names_in_other_case", "[windowsetting]\nleftpossitions=5\n", "WindowSetting",
     "LeftPossitions", "-3", "[windowsetting]\nleftpossitions=-3\n"},
    {"quoted_value_replaced", "[S]\nKey=\"5\"\n", "S", "Key", "7", "[S]\nKey=7\n"},
    {"line_without_equals", "[S]\nKey  \nB=1\n", "S", "Key", "7", "[S]\nKey=7\nB=1\n"},
    {"unterminated_key_line", "[S]\nKey=5", "S", "Key", "7", "[S]\nKey=7"},
    {"first_of_repeated_keys", "[S]\nKey=1\nKEY=2\n", "S", "key", "7", "[S]\nKey=7\nKEY=2\n"},
    {"first_of_repeated_sections", "[S]\nA=1\n[T]\n[s]\nKey=2\n", "S", "Key", "7",
     "[S]\nA=1\nKey=7\n[T]\n[s]\nKey=2\n"},
    {"key_appended_before_blank_lines", "[S]\nA=1\n\n\n[T]\nB=2\n", "S", "Key", "7",
     "[S]\nA=1\nKey=7\n\n\n[T]\nB=2\n"},
    {"key_appended_after_comment_in_section", "[S]\nA=1\n; note\n\n[T]\n", "S", "Key", "7",
     "[S]\nA=1\n; note\nKey=7\n\n[T]\n"},
    {"commented_key_not_updated", "[S]\n;Key=5\n", "S", "Key", "7", "[S]\n;Key=5\nKey=7\n"},
    {"key_appended_to_empty_section", "[S]\n[T]\n", "S", "Key", "7", "[S]\nKey=7\n[T]\n"},
    {"key_appended_to_unterminated_header", "[S]", "S", "Key", "7", "[S]\nKey=7\n"},
    {"key_appended_to_unterminated_last_line", "[S]\nA=1", "S", "Key", "7", "[S]\nA=1\nKey=7\n"},
    {"key_appended_with_crlf", "[S]\r\nA=1\r\n\r\n[T]\r\n", "S", "Key", "7",
     "[S]\r\nA=1\r\nKey=7\r\n\r\n[T]\r\n"},
    {"section_appended", "; settings\n[T]\nB=2\n", "S", "Key", "7",
     "; settings\n[T]\nB=2\n[S]\nKey=7\n"},
    {"key_before_any_section_not_updated", "Key=5\n", "S", "Key", "7", "Key=5\n[S]\nKey=7\n"},
    {"section_appended_with_crlf", "[T]\r\nB=2\r\n", "S", "Key", "7",
     "[T]\r\nB=2\r\n[S]\r\nKey=7\r\n"},
    {"section_appended_after_unterminated_line", "[T]\nB=2", "S", "Key", "7",
     "[T]\nB=2\n[S]\nKey=7\n"},
    {"section_appended_after_cut_off_crlf", "[T]\r\nB=2\r", "S", "Key", "7",
     "[T]\r\nB=2\r\n[S]\r\nKey=7\r\n"},
    {"key_appended_after_cut_off_crlf", "[S]\r\nA=1\r", "S", "Key", "7", "[S]\r\nA=1\r\nKey=7\r\n"},
    {"value_before_cut_off_crlf", "[S]\r\nKey=1\r", "S", "Key", "7", "[S]\r\nKey=7\r"},
    {"section_appended_after_blank_lines", "[T]\n\n\n", "S", "Key", "7", "[T]\n\n\n[S]\nKey=7\n"},
    {"byte_order_mark_kept", "\xEF\xBB\xBF[S]\nKey=1\n", "S", "Key", "7",
     "\xEF\xBB\xBF[S]\nKey=7\n"},
    {"other_bytes_kept_exactly", "\x01\xFF z\n[S]\nKey=1\n\t[T]\n\x80=\x81\n", "S", "Key", "7",
     "\x01\xFF z\n[S]\nKey=7\n\t[T]\n\x80=\x81\n"},
};
