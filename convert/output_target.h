// The one place that decides about output files: whether a name is free,
// taken (and whether what is there may be replaced), one of the source's
// files, or not usable at all -- for the output alone or together with its
// PSP thumbnail -- and what a caller then does. The convert window asks it
// before its question, the command-line tool before its refusal, and the
// run before it writes and when it puts its output in place, so the three
// cannot disagree. What the source protects is convert/source_protection.h;
// how files are written and put in place is platform/output_files.h.
#pragma once

#include <string>
#include <vector>

#include "convert/source_protection.h"

enum class OutputState {
    Free,       // nothing there: the output takes the name
    Taken,      // a regular file is there; see `replaceable`
    Protected,  // one of the source's files, or a new file of its DVD
    Unusable,   // a folder, fifo, device, socket or symbolic link there, a
                // name too long, a folder missing, the output named as its
                // own thumbnail
};

struct OutputVerdict {
    OutputState state = OutputState::Free;
    // Taken: every file there is a writable regular file, not read-only;
    // a run the user agreed to may replace it.
    bool replaceable = false;
    // Something is at the name (Taken, or Unusable by what is there): a
    // run that does not replace it keeps its output beside it. False when
    // no name of this kind can be written (too long, no folder, the output
    // as its own thumbnail).
    bool occupied = false;
    // What the user reads; empty when Free.
    std::string reason;
    // The files already at the names (the output, then its thumbnail): what
    // a replacing run replaces.
    std::vector<std::string> existing;
    // Occupied: the name the output would be kept under beside it (the
    // first " (2)" name free for the output and its thumbnail); empty when
    // none fits the file system.
    std::string beside;
};

// What is at the name may be replaced by a run the user agreed to: only
// writable regular files, the pair's both.
bool MayReplace(const OutputVerdict& verdict);

// The verdict on one file name (`beside` is left empty).
OutputVerdict JudgeOutputFile(const std::string& path, const ProtectedFiles& protect);

// The verdict on an output and, with `psp_thumbnail`, on the thumbnail that
// belongs to it (PspThumbnailPath) as one pair: the worse of the two
// (Protected, Unusable, Taken, Free), replaceable only when both are, and
// Unusable when the output would be its own thumbnail ("clip.thm").
OutputVerdict JudgeOutput(const std::string& output, const ProtectedFiles& protect, bool psp_thumbnail);

// The first " (2)" name beside `output` whose pair is free (none of `tried`);
// empty when none fits the file system.
std::string NameBeside(const std::string& output, const ProtectedFiles& protect, bool psp_thumbnail,
                       const std::vector<std::string>& tried = {});

// What a caller does with a verdict.
enum class OutputAction {
    Refuse,      // no run: `reason` says why
    Ask,         // the user is asked whether what is there may be replaced
    KeepBeside,  // the run goes, and its output takes the verdict's `beside`
    Replace,     // the run goes, and a complete output replaces what is there
    Go,          // the name is free
};

// Where the caller stands.
struct OutputSituation {
    enum class Question {
        CanAsk,       // the convert window before its run
        Answered,     // the tool: --overwrite is Yes, its absence No
        NobodyToAsk,  // the run: it keeps its output beside what it may not replace
    };
    Question question = Question::NobodyToAsk;
    // The user agreed that what is there is replaced (Yes, --overwrite).
    bool replace_allowed = false;
};

struct OutputDecision {
    OutputAction action = OutputAction::Go;
    // Refuse, Ask, KeepBeside: what is at the name, or why the run cannot
    // be; empty otherwise.
    std::string reason;
};

// The one rule from a verdict to an action: a source's file or a name that
// cannot be is refused; a free name goes; what may be replaced is replaced
// when the user agreed, and asked about where someone can be asked; an
// answer of No leaves whatever is there alone and refuses the run;
// anything else there is kept, the output going beside it -- or, when no
// name beside it fits, the run is refused before its work.
OutputDecision DecideOutput(const OutputVerdict& verdict, OutputSituation situation);
