/*
 * Tests the loader of the language files. Text is parsed into a tree of named nodes and typed
 * leaves under root; a Strings node, when present, is reached through strings, and GetString looks
 * keys up there with a default. Most cases load text and compare the flattened tree from dump. A
 * table of one-file cases checks each value syntax both at top level and inside an open section.
 * Further tests cover line endings, UTF-16 input, the line length limit, reported error lines,
 * reloads, the direct value parsers, the embedded file and the engine lookup, which can be
 * switched to another tree.
 */
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "ui/korvo_language.h"
#include "ui/language_engine_strings.h"
#include "ui/language_resource.h"

namespace {

// Takes the text by value, so Load is given a NUL-terminated buffer of its own through data() that
// lives for the call.
bool load(KorvoMultiLanguage& language, std::string text)
{
    return language.Load(text.data());
}

// The tree as one line of text: name=value for leaves, name{...} for nodes,
// "C" before the brace of a Columns node.
std::string dump(const KorvoMultiObj& node)
{
    std::string out;
    // Children are written in their stored order, so the string checks order as well as content:
    // "a.b.c = 1" gives a{b{c=i1;}}. Nodes get no ';' because the continue skips it.
    for (const KorvoMultiProperty* child : node.children) {
        out += child->name.c_str();
        if (child->node) {
            // The dynamic_cast tells a Columns node apart from a plain node. The table expects
            // only the exact spelling Columns to make one: "columns" stays plain.
            if (dynamic_cast<const KorvoMultiColumns*>(child))
                out += "C";
            out += "{";
            // The node flag is trusted here, so a property that has it set must really be a
            // KorvoMultiObj.
            out += dump(*static_cast<const KorvoMultiObj*>(child));
            out += "}";
            continue;
        }
        // Leaves print by the variant's active type: strings quoted, int32 after 'i', double after
        // 'd' through LangValueText (so "1." shows as d1), and anything else as =empty.
        const LangValue& v = child->value;
        if (std::holds_alternative<std::string>(v)) {
            out += "='";
            out += std::get<std::string>(v);
            out += "'";
        } else if (std::holds_alternative<std::int32_t>(v)) {
            out += "=i";
            out += std::to_string(std::get<std::int32_t>(v));
        } else if (std::holds_alternative<double>(v)) {
            out += "=d";
            out += LangValueText(v);
        } else {
            out += "=empty";
        }
        out += ";";
    }
    return out;
}

// One table row; tree is only read when accepted is true.
struct LineCase {
    std::string text;   // the whole file
    bool accepted;
    std::string tree;   // when accepted
};

// Lets gtest name a failing case by its source text instead of dumping the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class LanguageLines : public testing::TestWithParam<LineCase> {};

TEST_P(LanguageLines, StoreTheirValueOrFailWithASyntaxError)
{
    const LineCase& c = GetParam();
    // Each case runs twice: bare, and after ":+S" opens a section that is never closed. The
    // verdict must match both times, and an accepted tree must come back wrapped in S{...}, so
    // values parse the same inside a section.
    for (const std::string prefix : {"", ":+S\n"}) {
        KorvoMultiLanguage language;
        const bool ok = load(language, prefix + c.text);
        ASSERT_EQ(ok, c.accepted) << "prefix '" << prefix << "'";
        if (ok) {
            EXPECT_EQ(language.error, 0);
            const std::string tree = prefix.empty() ? c.tree : "S{" + c.tree + "}";
            EXPECT_EQ(dump(language.root), tree);
        } else {
            // Every rejected table row must give error 2; the line-length test expects 1 for a
            // too-long line.
            EXPECT_EQ(language.error, 2);
            EXPECT_EQ(language.root.children.Count(), 0) << "a failed load keeps no tree";
        }
    }
}

// Some rows show rules not in their text. "x =" and a bare comment store integer 0. Text after a
// closing quote is ignored. A file refuses a minus sign, though the parsers accept one when called
// directly. A second key "x" keeps its first place but takes the last value. "a" cannot become a
// leaf or a section once "a.b.c" made it a node. Reopening ":+A" adds to the same node.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageLines,
    testing::Values(
        LineCase{"x = 42", true, "x=i42;"},
        LineCase{"x = 0x1F", true, "x=i31;"},
        LineCase{"x = 1.5", true, "x=d1.5;"},
        LineCase{"x = .5", true, "x=d0.5;"},
        LineCase{"x = 1.", true, "x=d1;"},
        LineCase{"x = 7 ; note", true, "x=i7;"},
        LineCase{"x =", true, "x=i0;"},
        LineCase{"x = ;only a comment", true, "x=i0;"},
        LineCase{"x = 'it\\'s'", true, "x='it's';"},
        LineCase{"x = 'a\\nb'", true, "x='a\nb';"},
        LineCase{"x = \"\"", true, "x='';"},
        LineCase{"x = 'q' anything after the quote", true, "x='q';"},
        LineCase{"x = 1.5e3", false, ""},
        LineCase{"x = 12ab", false, ""},
        LineCase{"x = -3", false, ""},
        LineCase{"x = 'abc", false, ""},
        LineCase{"x = 1.2.3", false, ""},
        LineCase{"x 5", false, ""},
        LineCase{"a.b.c = 1", true, "a{b{c=i1;}}"},
        LineCase{"a.b.c = 1\na = 2", false, ""},
        LineCase{"a = 1\n:+a", false, ""},
        LineCase{":-\n:-", false, ""},  // one close too many
        LineCase{":+", false, ""},
        LineCase{":+ ;x", false, ""},
        LineCase{":+Name.Sub", false, ""},
        LineCase{"a..b = 1", false, ""},
        LineCase{"a. = 1", false, ""},
        LineCase{"= 1", false, ""},
        LineCase{"?", false, ""},
        // Backslash handling: an escaped backslash before the quote ends the
        // text; a trailing backslash is dropped.
        LineCase{"x = 'C:\\\\'", true, "x='C:\\';"},
        LineCase{"x = 'C:\\\\' ; 'y'", true, "x='C:\\';"},
        LineCase{"x = \"say \\\"hi\\\"\"", true, "x='say \"hi\"';"},
        LineCase{"x = '\\R\\N\\q'", true, "x='\r\nq';"},
        // 32-bit limits: the hexadecimal pattern is kept, a 33rd bit and a
        // decimal past the signed range are refused.
        LineCase{"x = 0xFFFFFFFF", true, "x=i-1;"},
        LineCase{"x = 0x80000000", true, "x=i-2147483648;"},
        LineCase{"x = 0x100000000", false, ""},
        LineCase{"x = 0xFFFFFFFFFFFFFFFFFF", false, ""},
        LineCase{"x = 2147483647", true, "x=i2147483647;"},
        LineCase{"x = 2147483648", false, ""},
        LineCase{"x = 99999999999999999999", false, ""},
        LineCase{"x = 0x", true, "x=i0;"},
        LineCase{"x = 0xg", false, ""},
        LineCase{"; comment\n\t  \n  x\t=\t3", true, "x=i3;"},
        LineCase{"x = 1\nx = 'last'\ny = 2", true, "x='last';y=i2;"},
        LineCase{"Columns.k = 1\ncolumns.k = 2", true, "ColumnsC{k=i1;}columns{k=i2;}"},
        LineCase{":+Columns\n:-\n:+columns", true, "ColumnsC{}columns{}"},
        LineCase{":+A\nx = 1\n:-\n:+A\ny = 2", true, "A{x=i1;y=i2;}"},
        LineCase{":+A\n:+B\nx = 1\n:-\ny = 2", true, "A{B{x=i1;}y=i2;}"}));

// A successful empty load clears the earlier tree and resets strings to null. Load(nullptr) is
// accepted as well, and GetString then returns its default.
TEST(LanguageFile, EmptyAndNullTextsGiveAnEmptyTree)
{
    KorvoMultiLanguage language;
    ASSERT_TRUE(load(language, ":+Strings\n1 = 'one'"));
    EXPECT_TRUE(load(language, ""));
    EXPECT_EQ(language.root.children.Count(), 0);
    EXPECT_EQ(language.strings, nullptr);
    EXPECT_TRUE(language.Load(nullptr));
    EXPECT_STREQ(language.GetString("1", "dflt").c_str(), "dflt");
}

// The section is never closed with ":-", yet the load succeeds and its key resolves across a CRLF
// line end.
TEST(LanguageFile, UnclosedSectionIsAccepted)
{
    KorvoMultiLanguage language;
    EXPECT_TRUE(load(language, ":+Strings\r\n1 = 'one'"));
    EXPECT_STREQ(language.GetString("1", "").c_str(), "one");
}

TEST(LanguageFile, LineOf4096CharactersIsAcceptedAnd4097Fails)
{
    for (size_t length : {4096u, 4097u}) {
        std::string line = "x = '";
        line.append(length - 6, 'a');
        line += "'";
        ASSERT_EQ(line.size(), length);
        KorvoMultiLanguage language;
        const bool ok = load(language, "; first\r\n" + line + "\r\ny = 1");
        EXPECT_EQ(ok, length == 4096);
        EXPECT_EQ(language.error, length == 4096 ? 0 : 1);
        if (!ok) {
            EXPECT_EQ(language.line, 2);
        }
    }
}

TEST(LanguageFile, ReportsTheFailingLineCountingLogicalLines)
{
    KorvoMultiLanguage language;
    // The LFs after a line end are skipped, not counted as lines.
    EXPECT_FALSE(load(language, "a = 1\n\n\nb = 2\r\nc = -1"));
    EXPECT_EQ(language.line, 3);
    EXPECT_EQ(language.error, 2);
}

TEST(LanguageFile, LineEndingsGiveTheSameTree)
{
    const std::string entries[] = {":+Strings", "1 = 'one'", "", "2 = 0x2", "", "", "3 = 3.25", ":-"};
    // Blank entries put empty lines between keys. With \r\n, \n or a lone \r as the end, all three
    // files must give the same tree: a bare CR ends a line, and empty lines add nothing.
    auto join = [&](const std::string& end) {
        std::string out;
        for (const auto& e : entries)
            out += e + end;
        return out;
    };
    KorvoMultiLanguage crlf, lf, cr;
    ASSERT_TRUE(load(crlf, join("\r\n")));
    ASSERT_TRUE(load(lf, join("\n")));
    ASSERT_TRUE(load(cr, join("\r")));
    EXPECT_EQ(dump(crlf.root), "Strings{1='one';2=i2;3=d3.25;}");
    EXPECT_EQ(dump(lf.root), dump(crlf.root));
    EXPECT_EQ(dump(cr.root), dump(crlf.root));

    // One stray CR late in an LF file ends only its own line.
    KorvoMultiLanguage mixed;
    ASSERT_TRUE(load(mixed, ":+Strings\n1 = 'one'\n2 = 0x2\n3 = 3.25\r\n:-\n"));
    EXPECT_EQ(dump(mixed.root), dump(crlf.root));
}

TEST(LanguageFile, Utf16WithByteOrderMarkGivesTheSameTree)
{
    const std::string text = ":+Strings\r\n1 = \"caf\xC3\xA9 \xF0\x9F\x8E\xAC\"\r\n:-\r\n";
    // UTF-16LE of the same text, written by hand: BOM, then units.
    const std::u16string wide = u":+Strings\r\n1 = \"caf\u00e9 \U0001F3AC\"\r\n:-\r\n";
    // The FF FE mark comes first, then each 16-bit unit low byte first. The character outside the
    // basic plane is a surrogate pair in the u"" literal, so the converter must join the pair to
    // match the UTF-8 text.
    std::vector<unsigned char> bytes = {0xFF, 0xFE};
    for (char16_t unit : wide) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    KorvoMultiLanguage narrow, converted;
    ASSERT_TRUE(load(narrow, text));
    ASSERT_TRUE(LoadLanguageBytes(converted, bytes.data(), bytes.size()));
    EXPECT_EQ(dump(converted.root), dump(narrow.root));

    // An odd trailing byte is not a unit; an unpaired surrogate becomes U+FFFD.
    const unsigned char odd[] = {0xFF, 0xFE, 'a', 0, 0x00, 0xD8, 'b', 0, 'c'};
    // The units after the mark are 'a', 0xD800 and 'b'. The 0xD800 is not followed by a low
    // surrogate, and 'c' is the odd trailing byte that is dropped.
    EXPECT_EQ(LanguageTextFromBytes(odd, sizeof odd), "a\xEF\xBF\xBD" "b");
    // Shorter than a mark: taken as it is.
    const unsigned char one[] = {0xFF};
    EXPECT_EQ(LanguageTextFromBytes(one, 1), "\xFF");
    // A zero length gives empty text without reading the byte.
    EXPECT_EQ(LanguageTextFromBytes(one, 0), "");
}

TEST(LanguageFile, DuplicateKeyKeepsItsFirstPositionWithTheLastValue)
{
    KorvoMultiLanguage language;
    // a stays first in the dump, though its last value 'x' replaces the integer 1 and changes the
    // leaf's type with it.
    ASSERT_TRUE(load(language, "a = 1\nb = 2\na = 'x'"));
    EXPECT_EQ(dump(language.root), "a='x';b=i2;");
}

TEST(LanguageFile, ALoadReplacesTheEarlierTreeAndAFailureDropsIt)
{
    KorvoMultiLanguage language;
    ASSERT_TRUE(load(language, ":+Strings\n1 = 'one'"));
    ASSERT_NE(language.strings, nullptr);
    // A tree without a Strings node resets strings to null instead of leaving it on the old tree.
    // A failed load leaves it null too, so GetString falls back to the default.
    ASSERT_TRUE(load(language, ":+Other\n1 = 'x'"));
    EXPECT_EQ(language.strings, nullptr);
    EXPECT_EQ(dump(language.root), "Other{1='x';}");
    EXPECT_FALSE(load(language, ":+Strings\n1 = 'one'\n2 = bad!"));
    EXPECT_EQ(language.strings, nullptr);
    EXPECT_STREQ(language.GetString("1", "dflt").c_str(), "dflt");
}

TEST(LanguageFile, GetStringConvertsValuesAndFallsBack)
{
    KorvoMultiLanguage language;
    // 0x10 comes back as the text "16" and 0.1 as "0.1". "n.x" makes n a node, which GetString
    // answers with empty text, not the default. A missing key or a null key gives the default, and
    // a null default gives empty text.
    ASSERT_TRUE(load(language, ":+Strings\nt = 'text'\ni = 0x10\nd = 0.1\nn.x = 1\n:-"));
    EXPECT_STREQ(language.GetString("t", "").c_str(), "text");
    EXPECT_STREQ(language.GetString("i", "").c_str(), "16");
    EXPECT_STREQ(language.GetString("d", "").c_str(), "0.1");
    EXPECT_STREQ(language.GetString("n", "dflt").c_str(), "");  // a node: its empty value
    EXPECT_STREQ(language.GetString("missing", "dflt").c_str(), "dflt");
    EXPECT_STREQ(language.GetString("missing", nullptr).c_str(), "");
    EXPECT_STREQ(language.GetString(nullptr, "dflt").c_str(), "dflt");

    KorvoMultiLanguage strings_is_a_leaf;
    // A leaf named Strings is not taken as the Strings section, so strings stays null.
    ASSERT_TRUE(load(strings_is_a_leaf, "Strings = 1"));
    EXPECT_EQ(strings_is_a_leaf.strings, nullptr);
}

TEST(LanguageValues, ParsersAcceptASignWhenCalledDirectly)
{
    std::int32_t i = 0;
    double d = 0;
    // Called directly, the parsers take a leading minus, even with a space or tab after it.
    // INT32_MIN fits and one below it does not. The hex parser needs the 0x prefix, and the real
    // parser refuses a second point.
    EXPECT_TRUE(ParseLangDecimal("- 12", i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(ParseLangDecimal("-2147483648", i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(ParseLangDecimal("-2147483649", i));
    EXPECT_TRUE(ParseLangHex("-0x10", i));
    EXPECT_EQ(i, -16);
    EXPECT_TRUE(ParseLangReal("-\t2.5", d));
    EXPECT_EQ(d, -2.5);
    EXPECT_FALSE(ParseLangReal("1.2.3", d));
    EXPECT_FALSE(ParseLangHex("12", i));
    // The expected texts show doubles printed with fifteen significant digits, in exponent form
    // when large (1e20 gives 1e+20); an empty value prints as empty text.
    EXPECT_EQ(LangValueText(LangValue{1.0 / 3}), "0.333333333333333");
    EXPECT_EQ(LangValueText(LangValue{1e20}), "1e+20");
    EXPECT_EQ(LangValueText(LangValue{}), "");
}

TEST(EmbeddedLanguage, HoldsTheSixteenEngineTexts)
{
    KorvoMultiLanguage language;
    // The embedded file must load as one top-level node, which becomes strings and holds 16
    // entries. Key 10 is checked against an empty default, so it passes whether the key is absent
    // or has empty text.
    ASSERT_TRUE(LoadEmbeddedLanguage(language)) << "error " << language.error << " line " << language.line;
    ASSERT_EQ(language.root.children.Count(), 1);
    ASSERT_NE(language.strings, nullptr);
    EXPECT_EQ(language.strings->children.Count(), 16);
    EXPECT_STREQ(language.GetString("5", "").c_str(), "Ocurred error while reading DVD video");
    EXPECT_STREQ(language.GetString("99", "default").c_str(), "default");
    EXPECT_STREQ(language.GetString("10", "").c_str(), "");
    EXPECT_STREQ(language.GetString("4", "").c_str(), "Can't initialize MPEG2 decoder");
    EXPECT_STREQ(language.GetString("17", "").c_str(), "Width or Height cannot be zero.");
    EXPECT_STREQ(language.GetString("14", "").c_str(),
                 "Invalid block found while reading DVD video. Please clean the disc and retry.");
}

TEST(EngineStrings, InstalledTreeWinsOverTheEmbeddedFile)
{
    // EngineStringLookup reads the embedded file until SetEngineLanguage installs another tree.
    // Keys missing from that tree give empty text, not the embedded text, and nullptr brings the
    // embedded texts back. The installed tree is a local, so it is removed before it goes out of
    // scope.
    EXPECT_EQ(EngineStringLookup("9"), "Cannot found sequence header.");
    KorvoMultiLanguage other;
    ASSERT_TRUE(load(other, ":+Strings\n9 = 'translated'"));
    SetEngineLanguage(&other);
    EXPECT_EQ(EngineStringLookup("9"), "translated");
    EXPECT_EQ(EngineStringLookup("5"), "");
    SetEngineLanguage(nullptr);
    EXPECT_EQ(EngineStringLookup("5"), "Ocurred error while reading DVD video");
}

}  // namespace
