// Placing outputs: the pair a run wrote taken to its names.
#include "convert/output_placement.h"

#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "convert/output_target.h"
#include "convert/psp_thumbnail.h"
#include "convert/transcoder_errors.h"
#include "convert/transcoder_texts.h"
#include "platform/output_files.h"

using namespace transcoder_text;

namespace {

// The written files and the names they take at `target`.
std::vector<FilePlacement> pair_at(const WrittenOutput& written, const std::string& target)
{
    std::vector<FilePlacement> files{{written.video, target, written.video_descriptor}};
    if (!written.thumbnail.empty())
        files.push_back({written.thumbnail, PspThumbnailPath(target)});
    return files;
}

}  // namespace

PlacedOutput PlaceOutput(const WrittenOutput& written, const ProtectedFiles& protect, bool replace_allowed)
{
    PlacedOutput placed;
    const auto placed_at = [&](const std::string& target) {
        placed.path = target;
        if (!written.thumbnail.empty())
            placed.thumbnail_path = PspThumbnailPath(target);
        return placed;
    };
    const std::string& wanted = written.output;
    // The run has nobody to ask: what the user did not agree to replace
    // stays, and the pair goes beside it.
    OutputVerdict verdict = JudgeOutput(wanted, protect, written.psp_thumbnail);
    const OutputDecision decision = DecideOutput(verdict, {OutputSituation::Question::NobodyToAsk, replace_allowed});
    const bool replaceable = MayReplace(verdict);
    // What is at the name, said once: the decision's refusal may already
    // add that nothing fits beside it, which the search below says itself.
    std::string reason = verdict.reason;
    if (decision.action == OutputAction::Go) {
        if (PlaceFiles(pair_at(written, wanted), false))
            return placed_at(wanted);
        if (errno != EEXIST) {
            placed.failure = WriteFailedText(AVERROR(errno));
            return placed;
        }
        // Something came to the name while the run wrote.
        verdict = JudgeOutput(wanted, protect, written.psp_thumbnail);
        reason = verdict.reason;
    } else if (decision.action == OutputAction::Replace) {
        PlaceFailure failed;
        if (PlaceFiles(pair_at(written, wanted), true, &failed))
            return placed_at(wanted);
        reason = TextWith(kCannotReplace, failed.target, std::strerror(errno));
        if (!failed.stranded.empty()) {
            // The user's file is not back at its name: it is not touched
            // again, and the run says where it is.
            placed.failure = reason;
            for (const PlaceFailure::Stranded& file : failed.stranded) {
                // Two appends, not " " + the text: GCC 12 at -O2 warns
                // falsely (-Wrestrict) on a literal plus a temporary string.
                placed.failure.append(" ").append(TextWith(kEarlierFileKept, file.target, file.now_at));
                placed.keep.push_back(file.now_at);
            }
            return placed;
        }
    }
    placed.not_replaced_reason = reason;
    // Said unless the user left alone what could have been replaced.
    placed.say_where = replace_allowed || !replaceable;
    // When something is at the name the verdict has found the first name
    // beside it already (a failed replacement put everything back), so the
    // search is not made twice. A name found free but taken by the time of
    // the rename (made in between) is tried once; the search ends with the
    // names that fit.
    std::vector<std::string> tried;
    std::string target = verdict.occupied ? verdict.beside : NameBeside(wanted, protect, written.psp_thumbnail);
    for (;;) {
        if (target.empty()) {
            placed.failure = TextWith(kNoNameBeside, reason);
            return placed;
        }
        if (PlaceFiles(pair_at(written, target), false))
            return placed_at(target);
        if (errno != EEXIST) {
            placed.failure = WriteFailedText(AVERROR(errno));
            return placed;
        }
        tried.push_back(target);
        target = NameBeside(wanted, protect, written.psp_thumbnail, tried);
    }
}
