// The questions the open asks about audio formats it may not decode, by
// accepted audio type (IFO format + 1). These texts are built in, not taken
// from the language file.
#pragma once

#include <cstdint>

struct AudioQuestion {
    int32_t accepted_type;
    const char* text;
};

inline constexpr AudioQuestion kAudioQuestions[] = {
    {2, "Unknow DVD Audio. Do you want to Continue?"},
    {6, "Unknow DVD Audio. Do you want to Continue?"},
    {4, "Detect DVD Audio format is MPEG2 extension. Do you want to Continue?"},
    {7, "Detect DVD Audio format is DTS. Do you want to Continue?"},
};

inline constexpr const char* kAudioQuestionCaption = "Warning";
