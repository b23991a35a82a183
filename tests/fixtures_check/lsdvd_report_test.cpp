// The report reader itself, on fixed texts.
#include <gtest/gtest.h>

#include "tests/fixtures_check/lsdvd_report.h"

TEST(LsdvdReport, ReadsNestedDictsListsTextsAndNumbers)
{
    // This one input holds a banner before "lsdvd = {", trailing commas, both quote styles and an
    // empty list.
    const LsdvdValue v = parse_lsdvd_report(
        "banner on stdout\nlsdvd = {\n  'track' : [\n    { 'ix' : 1, 'length' : 4.000, 'id' : '0x80', },\n"
        "    { \"ix\" : 2, \"subp\" : [ ], },\n  ],\n}\n");
    ASSERT_EQ(v.kind, LsdvdValue::Kind::Dict);
    ASSERT_EQ(v["track"].size(), 2u);
    EXPECT_EQ(v["track"][0]["ix"].as_int(), 1);
    EXPECT_DOUBLE_EQ(v["track"][0]["length"].number, 4.0);
    // Quoted, so it stays Text with its literal as written, not a number.
    EXPECT_EQ(v["track"][0]["id"].text, "0x80");
    EXPECT_EQ(v["track"][1]["ix"].as_int(), 2);
    EXPECT_EQ(v["track"][1]["subp"].kind, LsdvdValue::Kind::List);
    EXPECT_EQ(v["track"][1]["subp"].size(), 0u);
    // Absent keys and indexes give Missing, never a throw.
    EXPECT_EQ(v["track"][5]["ix"].kind, LsdvdValue::Kind::Missing);
    EXPECT_EQ(v["nothing"][0].kind, LsdvdValue::Kind::Missing);
}

TEST(LsdvdReport, MalformedOrAbsentReportIsMissing)
{
    EXPECT_EQ(parse_lsdvd_report("no report").kind, LsdvdValue::Kind::Missing);
    // Cut off inside the list: the text runs out before "]".
    EXPECT_EQ(parse_lsdvd_report("lsdvd = { 'a' : [ 1, ").kind, LsdvdValue::Kind::Missing);
    // No colon after the key.
    EXPECT_EQ(parse_lsdvd_report("lsdvd = { 'a' 1 }").kind, LsdvdValue::Kind::Missing);
    // The quote opened before a is never closed.
    EXPECT_EQ(parse_lsdvd_report("lsdvd = { 'a : 1 }").kind, LsdvdValue::Kind::Missing);
}
