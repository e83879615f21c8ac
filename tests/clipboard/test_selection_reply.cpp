// The holder's answer to each target: the type, format and bytes a program
// that pastes receives, or a refusal; the Latin-1 form of a text for STRING
// and TEXT; and texts longer than one request of the server carries.

#include "clipboard/SelectionReply.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Table-driven checks of the functions that build a selection reply. Each table row runs as its
// own case: the fixture hands the row to SelectionReply or Latin1Text and compares the whole
// result with the row's expectation. The expected replies come from the small builders Text,
// Targets and Timestamp, so a row states only what differs. One plain test walks HeldTargets to
// keep the advertised list and the answers in step. This limit, 16777216 bytes, is far above the
// texts in the target table, so no row there is refused for size.
constexpr std::size_t Unlimited = std::size_t(16) << 20;
// Not zero, so the TIMESTAMP row cannot pass on a number that was merely left at zero.
constexpr uint32_t OwnedSince = 123456;

// A text with characters inside and outside Latin-1: "3,5 € é ž".
const std::string Mixed = "3,5 \xE2\x82\xAC \xC3\xA9 \xC5\xBE";
// The 13 bytes of Mixed become 9: the three-byte € and the two-byte ž shrink to one "?" each, and
// C3 A9 becomes the single byte E9.
const std::string MixedLatin1 = "3,5 ? \xE9 ?";

// The type is a parameter of its own because it can differ from the target asked for: TEXT is
// answered with type STRING.
TSelectionReply Text(const char* type, std::string bytes) {
    TSelectionReply reply;
    reply.Type = type;
    reply.Format = 8;
    reply.Bytes = std::move(bytes);
    return reply;
}

struct ReplyRow {
    const char* Name;
    const char* Target;
    std::string Text;
    // An empty optional differs from a reply without bytes: an empty text must still be answered.
    std::optional<TSelectionReply> Expected; // nothing: refused
};

class SelectionReplyTest : public ::testing::TestWithParam<ReplyRow> {};

TEST_P(SelectionReplyTest, AnswersTheTarget) {
    const ReplyRow& row = GetParam();
    EXPECT_EQ(SelectionReply(row.Target, row.Text, OwnedSince, Unlimited), row.Expected);
}

// MULTIPLE belongs in this list although SelectionReply refuses it when asked directly, as the row
// multiple_here_is_refused expects.
TSelectionReply Targets() {
    TSelectionReply reply;
    reply.Type = "ATOM";
    reply.Format = 32;
    reply.Atoms = {"text/plain", "UTF8_STRING", "STRING",   "TEXT",
                   "TARGETS",    "MULTIPLE",    "TIMESTAMP"};
    return reply;
}

TSelectionReply Timestamp() {
    TSelectionReply reply;
    reply.Type = "INTEGER";
    reply.Format = 32;
    reply.Numbers = {OwnedSince};
    return reply;
}

// The lambda turns Name into the case name, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Targets, SelectionReplyTest,
    ::testing::Values(
        ReplyRow{"utf8_string_is_the_text", "UTF8_STRING", "51", Text("UTF8_STRING", "51")},
        ReplyRow{"utf8_string_keeps_every_character", "UTF8_STRING", Mixed,
                 Text("UTF8_STRING", Mixed)},
        ReplyRow{"text_plain_is_the_utf8_text", "text/plain", Mixed, Text("text/plain", Mixed)},
        ReplyRow{"string_is_latin1", "STRING", Mixed, Text("STRING", MixedLatin1)},
        ReplyRow{"text_is_latin1_typed_string", "TEXT", Mixed, Text("STRING", MixedLatin1)},
        ReplyRow{"string_of_a_result", "STRING", "3,5", Text("STRING", "3,5")},
        ReplyRow{"empty_text_is_an_empty_reply", "UTF8_STRING", "", Text("UTF8_STRING", "")},
        ReplyRow{"targets_lists_what_is_answered", "TARGETS", "51", Targets()},
        ReplyRow{"timestamp_is_the_time_of_the_take_over", "TIMESTAMP", "51", Timestamp()},
        ReplyRow{"multiple_here_is_refused", "MULTIPLE", "51", std::nullopt},
        ReplyRow{"compound_text_is_refused", "COMPOUND_TEXT", "51", std::nullopt},
        ReplyRow{"an_image_is_refused", "image/png", "51", std::nullopt},
        ReplyRow{"save_targets_is_refused", "SAVE_TARGETS", "51", std::nullopt},
        ReplyRow{"a_charset_variant_is_refused", "text/plain;charset=utf-8", "51", std::nullopt},
        ReplyRow{"target_names_are_case_sensitive", "utf8_string", "51", std::nullopt},
        ReplyRow{"an_empty_name_is_refused", "", "51", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Name); });

// A name added to HeldTargets without an answer in SelectionReply fails here. The table's cases
// run under the prefix "Targets/", which keeps them apart from this plain test of the same suite
// name.
TEST(SelectionReplyTest, EveryListedTargetButMultipleIsAnswered) {
    for (const std::string& target : HeldTargets()) {
        SCOPED_TRACE(target);
        EXPECT_EQ(SelectionReply(target, "7", OwnedSince, Unlimited).has_value(),
                  target != "MULTIPLE");
    }
}

struct SizeRow {
    const char* Name;
    const char* Target;
    std::size_t TextBytes;
    // The limit is inclusive: 4096 bytes against 4096 are answered, 4097 are refused.
    std::size_t MaxBytes;
    bool Answered;
};

class SelectionReplySizeTest : public ::testing::TestWithParam<SizeRow> {};

TEST_P(SelectionReplySizeTest, RefusesTextsBeyondOneRequest) {
    const SizeRow& row = GetParam();
    // An ASCII digit is the same single byte in UTF-8 and Latin-1, so one expected text serves
    // UTF8_STRING, STRING and TEXT alike.
    const std::string text(row.TextBytes, '7');
    const std::optional<TSelectionReply> reply =
        SelectionReply(row.Target, text, OwnedSince, row.MaxBytes);
    ASSERT_EQ(reply.has_value(), row.Answered);
    // Only format 8 replies carry the text; TARGETS and TIMESTAMP answer in format 32, so their
    // bytes are not compared.
    if (reply && reply->Format == 8) {
        EXPECT_EQ(reply->Bytes, text);
    }
}

// The last two rows pass a text over the limit and still expect an answer, since those replies do
// not contain the text.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SelectionReplySizeTest,
    ::testing::Values(SizeRow{"one_mebibyte_fits", "UTF8_STRING", 1 << 20, Unlimited, true},
                      SizeRow{"exactly_the_limit_fits", "UTF8_STRING", 4096, 4096, true},
                      SizeRow{"one_byte_over_is_refused", "UTF8_STRING", 4097, 4096, false},
                      SizeRow{"string_over_is_refused", "STRING", 4097, 4096, false},
                      SizeRow{"text_over_is_refused", "TEXT", 4097, 4096, false},
                      SizeRow{"targets_answered_whatever_the_text", "TARGETS", 4097, 4096, true},
                      SizeRow{"timestamp_answered_whatever_the_text", "TIMESTAMP", 4097, 4096,
                              true}),
    [](const auto& info) { return std::string(info.param.Name); });

struct Latin1Row {
    const char* Name;
    std::string Utf8;
    std::string Latin1;
};

class Latin1TextTest : public ::testing::TestWithParam<Latin1Row> {};

TEST_P(Latin1TextTest, ConvertsOrMarks) {
    EXPECT_EQ(Latin1Text(GetParam().Utf8), GetParam().Latin1);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Latin1TextTest,
    ::testing::Values(Latin1Row{"ascii_unchanged", "12,5*(3-1)/4", "12,5*(3-1)/4"},
                      Latin1Row{"empty", "", ""},
                      Latin1Row{"tab_and_newline_unchanged", "1\t2\n3", "1\t2\n3"},
                      Latin1Row{"two_byte_latin1_becomes_one_byte", "\xC3\xA9\xC3\xBF\xC2\xA0",
                                "\xE9\xFF\xA0"},
                      Latin1Row{"first_character_past_latin1", "\xC4\x80", "?"},
                      Latin1Row{"czech_letters_outside_latin1", "\xC5\xBElu\xC5\xA5", "?lu?"},
                      Latin1Row{"narrow_no_break_space",
                                "1\xE2\x80\xAF"
                                "000",
                                "1?000"},
                      Latin1Row{"four_byte_character_is_one_mark", "\xF0\x9F\x98\x80!", "?!"},
                      Latin1Row{"stray_continuation_byte",
                                "1\x80"
                                "2",
                                "1?2"},
                      Latin1Row{"cut_off_sequence_each_byte_marked", "\xE2\x82", "??"},
                      Latin1Row{"cut_off_before_an_ascii_byte",
                                "\xE2\x82"
                                "5",
                                "??5"},
                      Latin1Row{"overlong_form_of_a_slash", "\xC0\xAF", "??"},
                      Latin1Row{"overlong_three_byte_form", "\xE0\x80\xAF", "???"},
                      Latin1Row{"surrogate_half", "\xED\xA0\x80", "???"},
                      Latin1Row{"beyond_u10ffff", "\xF4\x90\x80\x80", "????"},
                      Latin1Row{"byte_ff_is_no_lead",
                                "\xFF"
                                "1",
                                "?1"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
