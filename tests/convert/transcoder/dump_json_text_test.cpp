// The tool's JSON strings: a name's own UTF-8 as it is, what JSON requires
// escaped, and bytes that are not UTF-8 as \u00XX of the byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/lumadra-dump/dump_title_json.h"

namespace {

TEST(DumpJsonText, KeepsUtf8AndEscapesTheRest)
{
    struct Case {
        std::string text;
        std::string json;
    };
    const std::vector<Case> cases{
        {"", "\"\""},
        {"plain name.mpg", "\"plain name.mpg\""},
        {"a \"quoted\" \\ name", "\"a \\\"quoted\\\" \\\\ name\""},
        {"tab\there\nline\x01\x1f\x7f", "\"tab\\u0009here\\u000aline\\u0001\\u001f\x7f\""},
        // Two, three and four bytes, at the edges of their ranges.
        {"caf\xc3\xa9 \xc2\x80\xdf\xbf", "\"caf\xc3\xa9 \xc2\x80\xdf\xbf\""},
        {"\xe0\xa0\x80 \xe6\x97\xa5\xe6\x9c\xac \xed\x9f\xbf \xef\xbf\xbf",
         "\"\xe0\xa0\x80 \xe6\x97\xa5\xe6\x9c\xac \xed\x9f\xbf \xef\xbf\xbf\""},
        {"\xf0\x90\x80\x80 \xf0\x9f\x8e\xac \xf4\x8f\xbf\xbf", "\"\xf0\x90\x80\x80 \xf0\x9f\x8e\xac \xf4\x8f\xbf\xbf\""},
        // Latin-1 bytes, a lone continuation byte, overlong forms, a
        // surrogate, past U+10FFFF, bytes no sequence starts with, and
        // sequences cut short (at the end too): each byte on its own.
        {"caf\xe9", "\"caf\\u00e9\""},
        {"\x80x", "\"\\u0080x\""},
        {"\xc0\xaf\xc1\xbf", "\"\\u00c0\\u00af\\u00c1\\u00bf\""},
        {"\xe0\x9f\xbf", "\"\\u00e0\\u009f\\u00bf\""},
        {"\xf0\x8f\xbf\xbf", "\"\\u00f0\\u008f\\u00bf\\u00bf\""},
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
        {"\xf5\x80\xfe\xff", "\"\\u00f5\\u0080\\u00fe\\u00ff\""},
        {"\xe6\x97x\xf0\x9f\x8e", "\"\\u00e6\\u0097x\\u00f0\\u009f\\u008e\""},
        {"\xc3", "\"\\u00c3\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json_text(c.text.c_str()), c.json);
    }
    EXPECT_EQ(json_text(nullptr), "\"\"");
}

TEST(DumpJsonText, ListsTextsInOrder)
{
    EXPECT_EQ(json_text_list({}), "[]");
    EXPECT_EQ(json_text_list({"one", "t\xc3\xa9\"two\""}), "[\"one\", \"t\xc3\xa9\\\"two\\\"\"]");
}

}  // namespace
