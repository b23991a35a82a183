// Putting a finished output in place: the written file and its PSP
// thumbnail take the name asked as one pair, replace what is there as one
// pair, or go beside it under the first free " (2)" names -- never a mix.
// The run's end (CloseOutputFile, transcoder_output.cpp) goes through here;
// the decision is convert/output_target.h's, the renames
// platform/output_files.h's.
#pragma once

#include <string>
#include <vector>

#include "convert/source_protection.h"
#include "platform/output_files.h"

// What a run has written, each a private file held beside the output asked.
struct WrittenOutput {
    std::string output;                     // the name asked
    PrivateFile* video = nullptr;           // the written file
    PrivateFile* thumbnail = nullptr;       // the written thumbnail; null when none
    bool psp_thumbnail = false;             // the output's names are a pair (the job asks for a thumbnail)
};

struct PlacedOutput {
    std::string path;            // where the output is now; empty: nothing kept
    std::string thumbnail_path;  // where its thumbnail is; empty when none
    // Kept beside the name asked: why (what is there, or why it could not
    // be replaced).
    std::string not_replaced_reason;
    // Kept beside, and not because the user left alone what could have
    // been replaced: the run says where the output went.
    bool say_where = false;
    // Nothing kept: why, with what a failed step left (PlaceFailureText).
    // The written files go with their holders.
    std::string failure;
    // Kept at the name, though a failed step's undo could not put
    // everything back: what it left (EarlierFilesKeptText).
    std::string earlier_kept;
    // Kept, but its thumbnail could not take its name with it: why.
    std::string thumbnail_failure;
    // Kept beside because another file came to the name while the pair
    // took it (`not_replaced_reason` says so): the run says where, complete
    // or not.
    bool swap_caught = false;
};

// What a failed PlaceFiles left that its undo could not put back, one
// sentence each after a space: each target that holds its new file all
// the same (an exchange or a link that could not be undone: that file is
// placed), and where each earlier file now waits. Empty when the undo put
// everything back.
std::string EarlierFilesKeptText(const PlaceFailure& failure);

// A failed PlaceFiles said whole: `why`, then EarlierFilesKeptText (a full
// stop between the two when `why` has none). Every caller of PlaceFiles that
// reports a failure says it through this.
std::string PlaceFailureText(const std::string& why, const PlaceFailure& failure);

// Puts `written` in place. With `replace_allowed` (a complete run the user
// agreed to) the pair replaces what the verdict says may be replaced;
// otherwise it takes the name asked only when the pair is free. When the
// pair cannot be wholly at the name asked, every file there stays byte for
// byte as it was and the pair takes the first free " (2)" names.
PlacedOutput PlaceOutput(const WrittenOutput& written, const ProtectedFiles& protect, bool replace_allowed);
