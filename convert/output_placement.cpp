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

using namespace transcoder_text;

namespace {

// The written files and the names they take at `target`.
std::vector<FilePlacement> pair_at(const WrittenOutput& written, const std::string& target)
{
    std::vector<FilePlacement> files{PlacementOf(*written.video, target)};
    if (written.thumbnail)
        files.push_back(PlacementOf(*written.thumbnail, PspThumbnailPath(target)));
    return files;
}

}  // namespace

std::string EarlierFilesKeptText(const PlaceFailure& failure)
{
    // Two appends, not " " + the text: GCC 12 at -O2 warns falsely
    // (-Wrestrict) on a literal plus a temporary string.
    std::string text;
    for (const PlaceFailure::Stranded& file : failure.stranded) {
        if (file.new_file_in_place)
            text.append(" ").append(TextWith(kNewFileInPlace, file.target));
        if (!file.now_at.empty())
            text.append(" ").append(TextWith(kEarlierFileKept, file.target, file.now_at));
    }
    return text;
}

std::string PlaceFailureText(const std::string& why, const PlaceFailure& failure)
{
    const std::string left = EarlierFilesKeptText(failure);
    std::string text = why;
    if (!left.empty() && !text.empty() && text.back() != '.')
        text.push_back('.');
    return text.append(left);
}

PlacedOutput PlaceOutput(const WrittenOutput& written, const ProtectedFiles& protect, bool replace_allowed)
{
    PlacedOutput placed;
    const auto placed_at = [&](const std::string& target) {
        placed.path = target;
        if (written.thumbnail)
            placed.thumbnail_path = PspThumbnailPath(target);
        return placed;
    };
    // A failed step whose undo could not put everything back: an exchange
    // that could not be undone leaves the new video in place -- it is kept
    // there -- and an earlier file that waits elsewhere is said. True when
    // that decides the outcome.
    const auto left_by_undo = [&](const PlaceFailure& failed, const std::string& target, const std::string& why) {
        const int error = errno;
        if (failed.placed(target)) {
            placed.earlier_kept = EarlierFilesKeptText(failed);
            placed_at(target);
            if (written.thumbnail && !failed.placed(placed.thumbnail_path)) {
                placed.thumbnail_failure = std::strerror(error);
                placed.thumbnail_path.clear();
            }
            return true;
        }
        errno = error;
        if (failed.stranded.empty())
            return false;
        placed.failure = PlaceFailureText(why, failed);
        errno = error;
        return true;
    };
    // Another file came to `target` while the pair took it, and the step
    // was undone around it (ESTALE): the pair goes beside, its bytes in
    // new private files where the other file took their names. True when
    // that decides; false with `placed.failure` set when the bytes cannot
    // be kept.
    const auto swap_caught = [&]() {
        if (errno != ESTALE)
            return false;
        placed.swap_caught = true;
        if (!KeepWrittenFileAtItsName(written.video, written.output) ||
            (written.thumbnail && !KeepWrittenFileAtItsName(written.thumbnail, PspThumbnailPath(written.output)))) {
            placed.failure = WriteFailedText(AVERROR(errno));
            return false;
        }
        return true;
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
        PlaceFailure failed;
        if (PlaceFiles(pair_at(written, wanted), false, &failed))
            return placed_at(wanted);
        if (left_by_undo(failed, wanted, WriteFailedText(AVERROR(errno))))
            return placed;
        const bool swapped = swap_caught();
        if (!placed.failure.empty())
            return placed;
        if (!swapped && errno != EEXIST) {
            placed.failure = WriteFailedText(AVERROR(errno));
            return placed;
        }
        // Something came to the name while the run wrote.
        verdict = JudgeOutput(wanted, protect, written.psp_thumbnail);
        reason = swapped ? TextWith(kSwapCaught, failed.target) : verdict.reason;
    } else if (decision.action == OutputAction::Replace) {
        PlaceFailure failed;
        if (PlaceFiles(pair_at(written, wanted), true, &failed))
            return placed_at(wanted);
        reason = TextWith(kCannotReplace, failed.target, std::strerror(errno));
        // The user's file not back at its name is not touched again.
        if (left_by_undo(failed, wanted, reason))
            return placed;
        if (swap_caught()) {
            reason = TextWith(kSwapCaught, failed.target);
            verdict = JudgeOutput(wanted, protect, written.psp_thumbnail);
        }
        if (!placed.failure.empty())
            return placed;
    }
    placed.not_replaced_reason = reason;
    // Said unless the user left alone what could have been replaced.
    placed.say_where = replace_allowed || !replaceable || placed.swap_caught;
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
        PlaceFailure failed;
        if (PlaceFiles(pair_at(written, target), false, &failed))
            return placed_at(target);
        if (left_by_undo(failed, target, WriteFailedText(AVERROR(errno))))
            return placed;
        // A name taken meanwhile, or a swap caught there: the next name.
        const int error = errno;
        const bool swapped = swap_caught();
        if (!placed.failure.empty())
            return placed;
        if (!swapped && error != EEXIST) {
            placed.failure = WriteFailedText(AVERROR(error));
            return placed;
        }
        tried.push_back(target);
        target = NameBeside(wanted, protect, written.psp_thumbnail, tried);
    }
}
