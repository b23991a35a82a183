// The codec log's sink: lines gathered from the libraries' messages, their
// prefix, long messages, threads, and a real encoder's complaint.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include "convert/codec_log.h"

namespace {

// The expected prefix uses this item name, not the class name Fake.
const char* fake_name(void*) { return "fake"; }

// Filled field by field: FFmpeg's later fields stay zero, as its own
// classes leave them.
const AVClass kFakeClass = [] {
    AVClass fake{};
    fake.class_name = "Fake";
    fake.item_name = fake_name;
    fake.version = LIBAVUTIL_VERSION_INT;
    return fake;
}();

// A context whose first field is its class, as FFmpeg's are.
struct FakeContext {
    // The sink reaches the class through the context pointer, so klass must stay the first member.
    const AVClass* klass = &kFakeClass;
};

// No class at all.
struct PlainContext {
    const AVClass* klass = nullptr;
};

// Packs the arguments into a va_list and hands them to the sink at info level, as av_log would.
void log_to_sink(void* context, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    CodecLogCallback(context, AV_LOG_INFO, format, arguments);
    va_end(arguments);
}

std::string prefix()
{
    char text[64];
    // Uses the same %p conversion, so the text matches however the C library writes pointers.
    std::snprintf(text, sizeof text, "[fake @ %p]", static_cast<const void*>(&kFakeClass));
    return text;
}

class CodecLogSink : public testing::Test {
protected:
    void SetUp() override
    {
        CodecLogReset();
        SetCodecLogTarget({&lines, &lock});
    }
    void TearDown() override
    {
        // The target is cleared before the fixture's lines and lock are destroyed, so no later
        // message can reach them.
        SetCodecLogTarget({});
        CodecLogReset();
    }
    std::vector<std::string> lines;
    std::mutex lock;
    FakeContext fake;
    PlainContext plain;
};

TEST_F(CodecLogSink, MessagesGatherIntoPrefixedLines)
{
    log_to_sink(&fake, "bit rate %d ", 64000);
    EXPECT_TRUE(lines.empty());
    log_to_sink(&fake, "too low for %s\n", "mp2");
    log_to_sink(&plain, "no class %d\n", 1);
    log_to_sink(nullptr, "no context\n");
    log_to_sink(nullptr, "starts bare, ");
    // A line's prefix depends on its first fragment, so the bare start keeps this line unprefixed
    // even though its end has a class.
    log_to_sink(&fake, "ends with a class\n");
    EXPECT_EQ(lines, (std::vector<std::string>{prefix() + "bit rate 64000 too low for mp2\n", "no class 1\n",
                                               "no context\n", "starts bare, ends with a class\n"}));
}

TEST_F(CodecLogSink, LongMessagesAreKeptWhole)
{
    const std::string long_text(20000, 'x');
    log_to_sink(&fake, "%s\n", long_text.c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], prefix() + long_text + "\n");
}

TEST_F(CodecLogSink, ResetDropsAnUnfinishedLine)
{
    log_to_sink(&fake, "unfinished ");
    // Reset discards the held fragment, so the next line starts fresh with its own prefix.
    CodecLogReset();
    log_to_sink(&fake, "next\n");
    EXPECT_EQ(lines, std::vector<std::string>{prefix() + "next\n"});
}

TEST_F(CodecLogSink, WithoutATargetNothingIsKept)
{
    SetCodecLogTarget({});
    // Without a target, a finished line is dropped, not kept for the next target.
    log_to_sink(&fake, "lost\n");
    SetCodecLogTarget({&lines, &lock});
    log_to_sink(&fake, "kept\n");
    EXPECT_EQ(lines, std::vector<std::string>{prefix() + "kept\n"});
}

TEST_F(CodecLogSink, ThreadsLoggingAtOnceGiveWholeLines)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i)
                log_to_sink(&fake, "thread %d message %d\n", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(lines.size(), 1600u);
    std::vector<int> next(8, 0);
    for (const std::string& line : lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.c_str() + prefix().size(), "thread %d message %d", &t, &i), 2) << line;
        ASSERT_EQ(line, prefix() + "thread " + std::to_string(t) + " message " + std::to_string(i) + "\n");
        // Threads interleave, but each thread's 200 messages arrive in the order it sent them. The
        // lines are read only after every join.
        EXPECT_EQ(i, next[t]++);
    }
}

TEST_F(CodecLogSink, AnEncoderThatRefusesItsSettingsIsLogged)
{
    av_log_set_callback(CodecLogCallback);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // The encoder refuses a 0 x 0 picture and logs why before avcodec_open2 fails.
    context->width = 0;
    context->height = 0;
    context->time_base = {1, 25};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    EXPECT_LT(avcodec_open2(context, codec, nullptr), 0);
    avcodec_free_context(&context);
    // Restored before the ASSERT below, so that assertion's early return cannot leave the sink
    // installed.
    av_log_set_callback(av_log_default_callback);
    ASSERT_FALSE(lines.empty());
    // rfind at position 0 tests a prefix, because the address after 0x changes between runs.
    EXPECT_EQ(lines[0].rfind("[mpeg1video @ 0x", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].back(), '\n');
}

}  // namespace
