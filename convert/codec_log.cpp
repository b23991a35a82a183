/*
 * Gathers FFmpeg's log messages into whole lines and hands each finished line to a target list
 * under that list's own lock. One process-wide state, made on first use, holds the target, the
 * line being built and whether the next message starts a new line. SetCodecLogTarget chooses where
 * lines go, CodecLogCallback builds and delivers them, and CodecLogReset drops a half-built line
 * between conversions. Every entry point takes the state's mutex first.
 */
#include "convert/codec_log.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The sink's state, for the program. One lock guards the gathering and the
// append: FFmpeg may call from several threads at once.
struct SinkState {
    // Taken by each of the three entry points before any member is read or written.
    std::mutex lock;
    CodecLogTarget target;
    // True when the next message begins a new line; each message sets it from whether its own
    // format held a line feed.
    bool line_start = true;
    // The line being built: the "[name @ ...]" prefix, if any, then each message's text in turn.
    std::string gathered;
};

// A function-local static, made on the first call; C++ makes that first construction happen once
// even when several threads call at the same time.
SinkState& sink()
{
    static SinkState state;
    return state;
}

// printf-style formatting of any length (a fixed buffer would overflow on
// long option dumps).
void append_formatted(std::string& out, const char* format, va_list arguments)
{
    // First attempt into a stack buffer; vsnprintf returns the length the whole text needs,
    // without the terminator, even when it did not fit.
    char small[512];
    va_list copy;
    // A va_list can be walked once only, so each vsnprintf pass gets its own copy and the second
    // pass can read the arguments again.
    va_copy(copy, arguments);
    const int size = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (size < 0)
        return;
    if (static_cast<std::size_t>(size) < sizeof small) {
        out.append(small, static_cast<std::size_t>(size));
        return;
    }
    // Room for the terminator vsnprintf writes, then cut off again. Example: a 700-character
    // message fills 511 bytes of `small` and returns 700; `big` gets 701 bytes and is resized to
    // 700.
    std::string big(static_cast<std::size_t>(size) + 1, '\0');
    va_copy(copy, arguments);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    big.resize(static_cast<std::size_t>(size));
    out += big;
}

}  // namespace

void SetCodecLogTarget(CodecLogTarget target)
{
    SinkState& state = sink();
    std::lock_guard guard(state.lock);
    state.target = target;
}

void CodecLogCallback(void* context, int, const char* format, va_list arguments)
{
    if (!format)
        return;
    SinkState& state = sink();
    std::lock_guard guard(state.lock);
    // Each context FFmpeg passes to its log callback starts with a pointer to its AVClass, which
    // gives the item name.
    const AVClass* klass = context ? *static_cast<const AVClass* const*>(context) : nullptr;
    // Only a line's first message clears the buffer and adds the prefix; later messages of the
    // same line are appended to it.
    if (state.line_start) {
        state.gathered.clear();
        if (klass && klass->item_name) {
            char prefix[256];
            // The address printed is the class's, not the context's.
            std::snprintf(prefix, sizeof prefix, "[%s @ %p]", klass->item_name(context),
                          static_cast<const void*>(klass));
            state.gathered = prefix;
        }
    }
    // Decided from the format alone, so a line feed that arrives through an argument does not end
    // the line.
    state.line_start = std::strchr(format, '\n') != nullptr;
    append_formatted(state.gathered, format, arguments);
    // A finished line goes out only when both target members are set; otherwise it stays gathered
    // until the next line's first message clears it.
    if (state.line_start && state.target.lines && state.target.lock) {
        // The sink's lock is held while the target's lock is taken, always in that order.
        std::lock_guard log_guard(*state.target.lock);
        state.target.lines->push_back(state.gathered);
    }
}

void CodecLogReset()
{
    SinkState& state = sink();
    std::lock_guard guard(state.lock);
    state.line_start = true;
    state.gathered.clear();
}
