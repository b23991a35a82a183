// The codec log: the encoding libraries' messages of a conversion's encoder
// set-up and header writing, gathered into lines for the log window. The
// conversion points FFmpeg's log callback at CodecLogCallback for that
// stretch and puts the saved callback back afterwards.
#pragma once

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

// Where completed lines go: the main window's codec log and its lock.
struct CodecLogTarget {
    std::vector<std::string>* lines = nullptr;
    std::mutex* lock = nullptr;
};

// Null members: lines are gathered and dropped.
void SetCodecLogTarget(CodecLogTarget target);

// FFmpeg's log callback signature; the level is ignored. A line begins with
// "[name @ 0x...]" when its first message comes from a context with a class,
// and ends with the message whose format holds a line feed. Safe from any
// thread (encoders log from their own threads).
void CodecLogCallback(void* context, int level, const char* format, va_list arguments);

// Drops a line that no message has ended yet, so it does not run into the
// next conversion's first line. Called when the saved callback is put back.
void CodecLogReset();
