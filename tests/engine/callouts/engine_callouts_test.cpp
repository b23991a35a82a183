/*
 * Checks the engine's host callouts through a ScriptedCallouts instance, which records the message
 * boxes, progress events and message pumps that reach the host and supplies scripted answers.
 * ShowErrorOnce is driven through sequences of texts to show that it compares each text with the
 * remembered LastErrorText and skips only an immediate repeat. GetEngineMessage is checked with
 * the built-in texts and with a replaced text source. EngineMessageBox is checked with and without
 * MessageBoxHook. WordMemcpy and the memcpy hook are checked as byte copies; tests that swap a
 * global hook or source put it back before they end.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/callouts.h"
#include "ui/language_engine_strings.h"
#include "tests/support/scripted_callouts.h"

// A lone empty text shows nothing, so the remembered text starts out empty for each case; an empty
// text after "A" is not a repeat and shows a box.
TEST(ShowErrorOnce, SkipsOnlyARepeatOfTheLastText)
{
    struct Case {
        std::vector<const char*> texts;
        size_t boxes;
    };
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
    LastErrorText.clear();
    ShowErrorOnce("A");
    EXPECT_EQ(host.boxes.size(), 2u);
}

TEST(WordMemcpy, CopiesExactlyNBytes)
{
    // Sizes around word widths, copied to an offset of 4 inside 0xEE guards, so any byte written
    // outside [4, 4 + n) or any wrong return value shows.
    for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 13}) {
        unsigned char source[16];
        for (size_t i = 0; i < sizeof source; ++i)
            source[i] = static_cast<unsigned char>(i + 1);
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
    // Numbers with no text, 99 and 10 alike, give an empty string rather than null.
    EXPECT_STREQ(GetEngineMessage(99), "");
    EXPECT_STREQ(GetEngineMessage(10), "");
}

TEST(GetEngineMessage, ComesFromTheInstalledTextSource)
{
    SetEngineTextSource([](int number) { return "text " + std::to_string(number); });
    EXPECT_STREQ(GetEngineMessage(7), "text 7");
    // With no source every number is empty; installing the language texts afterwards restores the
    // built-in ones for the later tests.
    SetEngineTextSource(nullptr);
    EXPECT_STREQ(GetEngineMessage(5), "");
    InstallEngineLanguageTexts();
    EXPECT_STREQ(GetEngineMessage(5), "Ocurred error while reading DVD video");
}

TEST(ShowErrorOnce, RemembersTextsOfAnyLengthAndTreatsNullAsEmpty)
{
    ScriptedCallouts host;
    // Longer than the 255 characters a fixed buffer would have held.
    const std::string long_text(1000, 'x');
    ShowErrorOnce(long_text.c_str());
    ShowErrorOnce(long_text.c_str());
    const std::string longer = long_text + "y";
    ShowErrorOnce(longer.c_str());
    ASSERT_EQ(host.boxes.size(), 2u);
    EXPECT_EQ(host.boxes[1].text, longer);
    EXPECT_EQ(LastErrorText, longer);

    ShowErrorOnce(nullptr);
    EXPECT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[2].text, "");
    ShowErrorOnce("");
    EXPECT_EQ(host.boxes.size(), 3u);
}

TEST(HookedMessageBox, GoesThroughTheHookWhenSet)
{
    ScriptedCallouts host;
    host.answers = {IDYES};
    // Static because a capturing lambda would not convert to the plain function pointer the hook
    // holds.
    static std::vector<std::string> hooked;
    hooked.clear();
    MessageBoxHook = [](void*, const char* text, const char*, unsigned) -> int {
        hooked.push_back(text);
        return IDNO;
    };
    // The hook's answer, IDNO, wins over the host's scripted IDYES, and no host box is recorded
    // for it.
    EXPECT_EQ(EngineMessageBox(nullptr, "via hook", "Warning", MB_YESNO), IDNO);
    MessageBoxHook = nullptr;
    EXPECT_EQ(EngineMessageBox(nullptr, "direct", "Warning", MB_YESNO), IDYES);
    EXPECT_EQ(hooked, std::vector<std::string>{"via hook"});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "direct");
}

TEST(Callouts, LogLinesAreDroppedAndProgressReachesTheHost)
{
    ScriptedCallouts host;
    // The log line must not become a box; the three progress calls arrive in order as "begin",
    // "step" and "end" entries.
    EngineLogLine("stripper report");
    ScanProgressBegin("Scanning vob file");
    ScanProgressStep("Scanning", 50);
    ScanProgressEnd();
    PumpMessages();
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.progress, (std::vector<std::string>{"begin:Scanning vob file", "step:Scanning:50", "end"}));
    EXPECT_EQ(host.pumps, 1);
}

TEST(MemcpyHook, CopiesBeforeAndAfterInstallation)
{
    // The engine may run before any window exists (tools, tests): the hook
    // starts as a plain copy.
    ASSERT_NE(g_memcpy_hook, nullptr);
    const char source[] = "abcdefgh";
    char destination[9] = {};
    EXPECT_EQ(g_memcpy_hook(destination, source, 9), destination);
    EXPECT_STREQ(destination, "abcdefgh");
    const MemcpyHookFn before = g_memcpy_hook;
    InstallMemcpyHook();
    EXPECT_EQ(g_memcpy_hook, &WordMemcpy);
    // Puts the previous hook back so later tests see the plain copy again.
    g_memcpy_hook = before;
}
