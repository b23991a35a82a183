#include "tools/lumadra-dump/dump_convert_arguments.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "convert/output_profiles.h"
#include "engine/dvd_title.h"
#include "engine/ifo/title_list.h"
#include "tools/lumadra-dump/dump_convert_texts.h"

namespace {

using namespace convert_tool_text;

// The options that take a value. --option may come again; the others
// once, since a second value would silently win or lose.
constexpr const char* kValueOptions[] = {"--ifo",   "--file",       "--title",      "--profile", "--audio",
                                         "--subpicture", "--frame-rate", "--start", "--end",     "--option"};

bool takes_value(const std::string& name)
{
    return std::find(std::begin(kValueOptions), std::end(kValueOptions), name) != std::end(kValueOptions);
}

// Seconds as a person writes them: "2", "35.75". Cut (not rounded) to the
// millisecond, so that a title's length given back as --end is within it.
std::string seconds_text(double seconds)
{
    std::string text = dump_format("%.3f", std::floor(seconds * 1000) / 1000);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

// Stream numbers as a list: runs of three or more as "first to last".
std::string streams_text(std::vector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty())
        return kNoStreams;
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        if (!text.empty())
            text += ", ";
        text += last >= i + 2 ? dump_format("%d to %d", numbers[i], numbers[last]) : std::to_string(numbers[i]);
        i = last >= i + 2 ? last + 1 : i + 1;
    }
    return text;
}

std::string stream_misfit(const char* kind, const std::optional<GivenNumber<int>>& asked, const int32_t* streams,
                          int count)
{
    if (!asked)
        return {};
    // The count comes from the source's data: never past the table.
    const std::vector<int> listed(streams, streams + std::clamp(count, 0, int(kTitleMaxStreams)));
    if (std::find(listed.begin(), listed.end(), asked->value) != listed.end())
        return {};
    return dump_format(kNoSuchStream, kind, asked->text.c_str(), kind, streams_text(listed).c_str());
}

}  // namespace

std::string read_convert_arguments(const DumpArgs& args, ConvertArguments* out)
{
    ConvertArguments read;
    std::map<std::string, std::string> values;
    std::vector<std::string> names;
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_ended || arg.empty() || arg[0] != '-') {
            names.push_back(arg);
        } else if (arg == "--") {
            options_ended = true;
        } else if (arg == "--overwrite") {
            read.overwrite = true;
        } else if (!takes_value(arg)) {
            return dump_format(kUnknownOption, arg.c_str());
        } else if (i + 1 == args.size()) {
            return dump_format(kMissingValue, arg.c_str());
        } else if (arg == "--option") {
            const std::string& pair = args[++i];
            const size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0)
                return dump_format(kNotOptionPair, pair.c_str());
            read.options.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (!values.emplace(arg, args[++i]).second) {
            return dump_format(kGivenTwice, arg.c_str());
        }
    }

    const auto value_of = [&](const char* name) {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    read.ifo = value_of("--ifo");
    read.file = value_of("--file");
    if (read.ifo.empty() && read.file.empty())
        return kNoSource;
    if (!read.ifo.empty() && !read.file.empty())
        return kTwoSources;
    if (values.count("--title") && !read.file.empty())
        return kTitleWithFile;
    const std::string profile = value_of("--profile");
    if (profile.empty())
        return kNoProfile;
    read.profile = FindOutputProfile(profile.c_str());
    if (!read.profile)
        return dump_format(kUnknownProfile, profile.c_str());

    // Each number is read by `parse`; `wrong` says what its option takes.
    std::string problem;
    const auto number = [&](const char* name, const auto& parse, const char* wrong, auto* into) {
        if (!problem.empty() || !values.count(name))
            return;
        const std::string& text = values[name];
        if (const auto value = parse(text)) {
            into->emplace();
            (*into)->value = *value;
            (*into)->text = text;
        } else {
            problem = dump_format(wrong, name, text.c_str());
        }
    };
    number("--title", dump_whole_number, kNotWholeNumber, &read.title);
    number("--audio", dump_whole_number, kNotWholeNumber, &read.audio);
    number("--subpicture", dump_whole_number, kNotWholeNumber, &read.subpicture);
    number("--frame-rate", dump_whole_number, kNotWholeNumber, &read.frame_rate);
    number("--start", dump_seconds, kNotSeconds, &read.start);
    number("--end", dump_seconds, kNotSeconds, &read.end);
    if (!problem.empty())
        return problem;
    if (read.frame_rate && read.frame_rate->value >= kFrameRateCount)
        return dump_format(kNoSuchFrameRate, read.frame_rate->text.c_str());

    if (names.empty())
        return kNoOutput;
    if (names.size() > 1)
        return dump_format(kSeveralOutputs, int(names.size()));
    read.output = names[0];
    *out = std::move(read);
    return {};
}

std::string convert_title_number_misfit(const ConvertArguments& args, int title_count)
{
    const int title = args.title ? args.title->value : 1;
    if (args.ifo.empty() || title_count <= 0 || (title >= 1 && title <= title_count))
        return {};
    return dump_format(kNoSuchTitleNumber, args.ifo.c_str(), args.title ? args.title->text.c_str() : "1",
                       title_count);
}

std::string convert_title_misfit(const ConvertArguments& args, const _TITLE_INFO& title, double seconds)
{
    std::string misfit = stream_misfit("audio", args.audio, title.audio_stream, title.audio_count);
    if (misfit.empty())
        misfit = stream_misfit("subpicture", args.subpicture, title.subpic_stream, title.subpic_count);
    if (!misfit.empty())
        return misfit;
    if (args.end && args.end->value > seconds)
        return dump_format(kEndPastTitle, args.end->text.c_str(), seconds_text(seconds).c_str());
    const double start = args.start ? args.start->value : 0;
    const double end = args.end ? args.end->value : seconds;
    if (!(start < end))
        return dump_format(kClipEmpty, args.start ? args.start->text.c_str() : "0",
                           args.end ? args.end->text.c_str() : seconds_text(seconds).c_str());
    return {};
}
