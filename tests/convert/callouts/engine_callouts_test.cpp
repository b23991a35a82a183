/*
 * Tests engine callouts through a ScriptedCallouts host that records each message box.
 * ShowErrorOnce must skip only a repeat of the last text it showed, kept in LastErrorText.
 * WordMemcpy must copy exactly n bytes and nothing around them, and GetEngineMessage must map
 * numbers to texts.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/callouts.h"
#include "tests/support/scripted_callouts.h"

TEST(ShowErrorOnce, SkipsOnlyARepeatOfTheLastText)
{
    struct Case {
        std::vector<const char*> texts;
        size_t boxes;
    };
    // {""} alone expects no box, while an empty text between two "A"s expects one, making three.
    const Case cases[] = {
        {{"A", "A"}, 1},
        {{"A", "B", "A"}, 3},
        {{""}, 0},
        {{"A", "", "A"}, 3},
    };
    for (const Case& c : cases) {
        ScriptedCallouts host;
        for (const char* text : c.texts)
            ShowErrorOnce(text);
        EXPECT_EQ(host.boxes.size(), c.boxes);
        for (const auto& box : host.boxes) {
            EXPECT_EQ(box.caption, "Lumadra Error");
            EXPECT_EQ(box.type, unsigned(MB_ICONERROR | MB_OK));
        }
    }
}

TEST(ShowErrorOnce, ShowsAnOldTextAgainAfterTheMemoryIsCleared)
{
    ScriptedCallouts host;
    ShowErrorOnce("A");
    ShowErrorOnce("A");
    // Clearing the global memory makes the next "A" no longer a repeat.
    LastErrorText.clear();
    ShowErrorOnce("A");
    EXPECT_EQ(host.boxes.size(), 2u);
}

TEST(WordMemcpy, CopiesExactlyNBytes)
{
    for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 13}) {
        unsigned char source[16];
        for (size_t i = 0; i < sizeof source; ++i)
            source[i] = static_cast<unsigned char>(i + 1);
        // The copy targets offset 4, so 0xEE guard bytes before and after it catch any write
        // outside the n bytes; n up to 13 covers whole words and short tails.
        unsigned char destination[16 + 8];
        std::memset(destination, 0xEE, sizeof destination);
        void* result = WordMemcpy(destination + 4, source, n);
        EXPECT_EQ(result, destination + 4);
        for (size_t i = 0; i < sizeof destination; ++i) {
            bool inside = i >= 4 && i < 4 + n;
            EXPECT_EQ(destination[i], inside ? source[i - 4] : 0xEE) << "n=" << n << " i=" << i;
        }
    }
}

TEST(GetEngineMessage, ReturnsNumberedTextsAndEmptyForUnknown)
{
    EXPECT_STREQ(GetEngineMessage(5), "Ocurred error while reading DVD video");
    EXPECT_STREQ(GetEngineMessage(15), "Failed to open IFO");
    // Numbers without a text, here 99 and 10, give an empty string rather than null.
    EXPECT_STREQ(GetEngineMessage(99), "");
    EXPECT_STREQ(GetEngineMessage(10), "");
}
