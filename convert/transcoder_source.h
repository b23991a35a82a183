// A title opened for a conversion without a window: the command-line tool,
// the benchmark and the tests open a title-set title or a loose file with
// it and get the ConversionInput the convert window would give.
#pragma once

#include <string>
#include <vector>

#include "convert/transcoder.h"

struct ConversionSource {
    std::vector<std::string> files;
    std::vector<const char*> pointers;
    TitleOpenArgs open;
    TitleOpenResult info;
    int title = 0;

    // Parses the IFO (its VOB files beside it) or scans the loose file,
    // then opens `title` (from 0) with `open`'s reading options. False on
    // failure, with the engine's message in LastErrorText.
    bool open_ifo(const std::string& ifo, int title_index);
    bool open_file(const std::string& path);
    void close();

    double seconds() const;
    // The clip of [start, end] seconds, its sectors taken proportionally
    // within the cells; end below 0 means the end of the title.
    ConversionClip clip(double start = 0, double end = -1) const;
    // The input record for `job`, with `clips` (none: the whole title).
    ConversionInput input(_JOB_OPTIONS* job, std::vector<ConversionClip> clips = {}) const;

private:
    bool open_title();
};
