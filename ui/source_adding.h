// Making a new source of the main list from a chosen, dropped or scanned
// file: parse it, take the engine's title list over into a new record with
// the window's defaults, a job with the chosen profile and its names.
#pragma once

#include <memory>
#include <string>

#include "convert/source_record.h"

struct _OUTPUT_PROFILE;

// At most this many VOB parts are handed to the engine (a title set has at
// most 9).
constexpr int kMaxVobParts = kMaxTitleFiles;

// The audio bit rate of a new job: the one the default audio bit-rate code
// stands for in the wizard's list (224 kbit/s); the code itself is no rate.
constexpr int kNewJobAudioBitRate = 224000;

// Parses an IFO file (into g_title_list, after setting the window's source
// path) or scans a loose file; false when the engine refused it (it has
// shown its message).
bool ParseSourceFile(const std::string& path, _READ_OPTIONS& window_reading);

// What the new record is made from.
struct NewSourceDefaults {
    _READ_OPTIONS& window_reading;        // the window's block; receives the probe's outputs
    const _CONVERT_SETTINGS& window_settings;
    const _OUTPUT_PROFILE* profile;       // null: the first profile
    bool on_optical_disc = false;         // default names go to the output folder
    std::string output_folder;
};

// The adding procedure for `path`, whose titles are in g_title_list: the
// record owns them afterwards and g_title_list is empty. The title is opened
// once (and closed again) so the reading session measures its duration.
std::unique_ptr<_VOB_INFO> BuildSourceRecord(const std::string& path, bool loose, NewSourceDefaults& defaults);
