// Finding the VOB parts of a title set beside its IFO file. Discs and their
// copies name them in capitals ("VTS_01_1.VOB"), copies made elsewhere in
// small letters, so names are matched without regard to case; paths may
// use "\" or "/" between folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The file that `path` names when letters are compared without regard to
// case (the exact name first); nothing when there is none.
std::optional<std::string> FindFileIgnoringCase(const std::string& path);

struct VobParts {
    std::vector<std::string> names;  // the parts found, in order, at most the limit
    int left_out = 0;                // parts found past the limit
};

// The parts of the title set whose IFO is `ifo_path` ("...VTS_01_0.IFO"
// gives VTS_01_1.VOB, VTS_01_2.VOB, ... as long as they exist; from part 0
// with `from_part_zero`), at most `limit` of them.
VobParts CollectVobParts(const std::string& ifo_path, bool from_part_zero, int limit);
