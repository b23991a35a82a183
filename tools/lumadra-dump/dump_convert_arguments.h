// lumadra-dump convert's arguments, read whole: every option known, every
// number all digits and within what the option allows, before anything is
// written. A problem is said in one sentence for the usage message (exit 2).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "convert/transcoder_source.h"
#include "tools/lumadra-dump/dump_command.h"

struct _OUTPUT_PROFILE;
struct _TITLE_INFO;

// A number as read, with its text as given (the messages quote the text).
template <class T>
struct GivenNumber {
    T value{};
    std::string text;
};

struct ConvertArguments {
    std::string ifo;  // one of ifo and file
    std::string file;
    std::optional<GivenNumber<int>> title;  // counted from 1, as lsdvd counts; absent: 1
    const _OUTPUT_PROFILE* profile = nullptr;
    // Stream numbers; absent: stream 0 of the audio, no subpicture.
    std::optional<GivenNumber<int>> audio;
    std::optional<GivenNumber<int>> subpicture;
    std::optional<GivenNumber<int>> frame_rate;  // index into FrameRateTable; absent: the default
    std::optional<GivenNumber<double>> start;    // seconds; absent: the title's start and end
    std::optional<GivenNumber<double>> end;
    std::vector<std::pair<std::string, std::string>> options;  // --option NAME=VALUE, in order
    bool overwrite = false;
    std::string output;
};

// The output profiles' names as the table lists them: quoted and
// separated by commas (for kUnknownProfile), and as the usage's lines.
std::string convert_profile_list();
std::string convert_profile_lines();

// Why the encoders `profile` uses refuse one of `options` (NAME=VALUE, as
// the run would set it on them), else empty. An option that none of them
// has is left to the run, which skips it.
std::string convert_option_refusal(const _OUTPUT_PROFILE* profile,
                                   const std::vector<std::pair<std::string, std::string>>& options);

// Reads `args` into `out`; the problem when they do not make a command,
// else empty. Everything after "--" is a file name.
std::string read_convert_arguments(const DumpArgs& args, ConvertArguments* out);

// What the title set lacks of what `args` ask for: the title number, when
// it has `title_count` titles.
std::string convert_title_number_misfit(const ConvertArguments& args, int title_count);
// What the opened title lacks: a stream number it does not list (of loose
// files, one the scan met no packets of), a clip
// outside its `seconds`. Empty when it has all.
std::string convert_title_misfit(const ConvertArguments& args, const _TITLE_INFO& title, double seconds);

// The source `args` name, opened with their streams and frame rate.
struct ConvertSourceOpened {
    // Why it could not be opened: the boxes the engine raised while
    // opening (each on one line), else what the tool found missing. Empty
    // when it is open.
    std::vector<std::string> failure;
    // What it lacks of what `args` ask for (convert_title_misfit, or, when
    // it could not be opened, convert_title_number_misfit): a mistake in
    // the arguments, said with the usage.
    std::string misfit;
};
ConvertSourceOpened convert_open_source(const ConvertArguments& args, ConversionSource* source);
