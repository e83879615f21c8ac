// Text from outside: the spaces Czech text groups thousands with become the
// plain space, one line break at the very end is dropped; every other byte
// stays.

#include "engine/InputText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct InputRow {
    const char* Name;
    std::string Text;
    std::string Expected;
};

const InputRow InputRows[] = {
    {"no_break_space", "1\u00A0250,50*2", "1 250,50*2"},
    {"narrow_no_break_space", "1\u202F250,50*2", "1 250,50*2"},
    {"thin_space", "1\u2009250,50*2", "1 250,50*2"},
    {"every_group_of_a_number", "1\u202F234\u202F567,5", "1 234 567,5"},
    {"the_three_side_by_side", "\u00A0\u202F\u2009", "   "},
    {"at_both_ends", "\u20097\u00A0", " 7 "},
    {"plain_text_unchanged", "12,5*(3-1)/4", "12,5*(3-1)/4"},
    {"plain_space_unchanged", "1 250", "1 250"},
    {"empty", "", ""},
    // Other spaces are no thousands separators of Czech text: they stay, and
    // the evaluator refuses them as before.
    {"figure_space_stays", "1\u2007000", "1\u2007000"},
    {"hair_space_stays", "1\u200A000", "1\u200A000"},
    {"em_space_stays", "1\u2003000", "1\u2003000"},
    {"ideographic_space_stays", "1\u3000000", "1\u3000000"},
    {"tab_stays", "1\t000", "1\t000"},
    {"czech_letters_stay", "Dělení", "Dělení"},
    // Characters whose UTF-8 shares bytes with the spaces': the whole
    // sequence decides.
    {"copyright_sign_stays", "\u00A9", "\u00A9"},
    {"en_dash_stays", "2\u20133", "2\u20133"},
    {"subscript_nine_stays", "\u2089", "\u2089"},
    {"per_mille_sign_stays", "5\u2030", "5\u2030"},
    // Malformed UTF-8 is not read as a space.
    {"lone_latin1_no_break_byte",
     "1\xA0"
     "250",
     "1\xA0"
     "250"},
    {"cut_two_byte_space_at_the_end", "12\xC2", "12\xC2"},
    {"cut_three_byte_space_at_the_end", "12\xE2\x80", "12\xE2\x80"},
    {"broken_lead_before_a_space", "\xE2\u00A05", "\xE2 5"},
    {"nul_bytes_kept",
     std::string("1\0\u00A0"
                 "2",
                 5),
     std::string("1\0 2", 4)},
    // A pasted line: the one line break that ends it is dropped.
    {"final_lf_dropped", "12 345,67\n", "12 345,67"},
    {"final_cr_lf_dropped", "12 345,67\r\n", "12 345,67"},
    {"final_lf_after_a_grouping_space", "12\u202F345\n", "12 345"},
    {"a_line_break_alone_dropped", "\n", ""},
    {"a_cr_lf_alone_dropped", "\r\n", ""},
    {"tab_before_the_final_lf_stays", "12\t\n", "12\t"},
    {"inner_lf_stays_the_final_one_dropped", "1\n2\n", "1\n2"},
    // Any other line break stays, for the evaluator to report.
    {"two_final_lfs_kept", "12\n\n", "12\n\n"},
    {"two_final_cr_lfs_kept", "12\r\n\r\n", "12\r\n\r\n"},
    {"lf_then_cr_lf_kept", "12\n\r\n", "12\n\r\n"},
    {"two_line_breaks_alone_kept", "\n\n", "\n\n"},
    {"inner_lf_kept", "1\n2", "1\n2"},
    {"inner_cr_lf_kept", "1\r\n2", "1\r\n2"},
    {"leading_lf_kept", "\n12", "\n12"},
    {"lf_before_a_final_space_kept", "12\n ", "12\n "},
    {"final_lone_cr_kept", "12\r", "12\r"},
    {"cr_before_the_final_cr_lf_kept", "12\r\r\n", "12\r"},
    {"final_tab_kept", "12\t", "12\t"},
};

class InputTextTable : public ::testing::TestWithParam<InputRow> {};

TEST_P(InputTextTable, TakesTheTextIn) {
    EXPECT_EQ(InputText(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, InputTextTable, ::testing::ValuesIn(InputRows),
                         [](const ::testing::TestParamInfo<InputRow>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
