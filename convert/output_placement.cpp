// Placing outputs: the pair a run wrote taken to its names (PlaceOutput),
// and the run's end that makes the thumbnail and hands both over
// (CloseOutputFile).
#include "convert/output_placement.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "convert/output_target.h"
#include "convert/psp_thumbnail.h"
#include "convert/transcoder_state.h"
#include "convert/transcoder_texts.h"
#include "platform/output_files.h"

using namespace transcoder_text;

std::string ErrorReason(int error)
{
    char reason[256] = {};
    av_strerror(error, reason, sizeof reason);
    return reason;
}

std::string WriteFailedText(int error) { return std::string(kWriteFailed) + ": " + ErrorReason(error); }

namespace {

void remove_file(std::string* path)
{
    if (!path->empty())
        ::unlink(path->c_str());
    path->clear();
}

// The written files and the names they take at `target`.
std::vector<FilePlacement> pair_at(const WrittenOutput& written, const std::string& target)
{
    std::vector<FilePlacement> files{{written.video, target}};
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
    const bool replaceable =
        DecideOutput(verdict, {OutputSituation::Question::NobodyToAsk, true}).action == OutputAction::Replace;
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
        std::string failed;
        if (PlaceFiles(pair_at(written, wanted), true, &failed))
            return placed_at(wanted);
        reason = TextWith(kCannotReplace, failed, std::strerror(errno));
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

KeptOutput CloseOutputFile(TranscodeRun& run, ConversionEnd end)
{
    _JOB_OPTIONS& job = *run.job;
    job.run.release();
    run.container = nullptr;
    KeptOutput kept;
    const bool keep = end != ConversionEnd::Failed;
    FinishPassLogs(run, keep);
    // Containers that write no file of their own keep what they wrote.
    if (run.write_path.empty()) {
        if (keep)
            kept.path = job.output_path;
        return kept;
    }
    if (!keep) {
        remove_file(&run.write_path);
        return kept;
    }
    WrittenOutput written{job.output_path, run.write_path, {}, job.psp_thumbnail != 0};
    // The thumbnail is made from the file just written, into a file of its
    // own beside the name it will take; both take their names together.
    std::string thumbnail_error;
    if (written.psp_thumbnail) {
        std::vector<uint8_t> jpeg;
        const ThumbnailResult made = PspThumbnailJpeg(run.write_path, &jpeg);
        if (made == ThumbnailResult::EncodeFailed)
            thumbnail_error = kThumbnailNotMade;
        else if (made == ThumbnailResult::Written &&
                 !WriteWholeFileBeside(PspThumbnailPath(written.output), jpeg.data(), jpeg.size(),
                                       &written.thumbnail))
            thumbnail_error = std::strerror(errno);
    }
    // Only a complete output with its thumbnail may take the place of what
    // is there.
    const bool complete = end == ConversionEnd::Complete && thumbnail_error.empty();
    const PlacedOutput placed = PlaceOutput(written, run.protect, complete && run.input->replace_existing);
    run.write_path.clear();
    if (placed.path.empty()) {
        remove_file(&written.video);
        remove_file(&written.thumbnail);
        RunError(run, placed.failure);
        return kept;
    }
    kept.path = placed.path;
    kept.thumbnail_path = placed.thumbnail_path;
    if (placed.path != written.output) {
        kept.not_replaced_reason = placed.not_replaced_reason;
        // A complete output not where it was asked for: the run says where
        // it is (an incomplete one has said why already).
        if (complete && placed.say_where)
            RunWarning(run, TextWith(kKeptBeside, placed.path, placed.not_replaced_reason));
    }
    if (!thumbnail_error.empty()) {
        kept.thumbnail_failed = true;
        RunError(run, TextWith(kThumbnailFailed, PspThumbnailPath(placed.path), thumbnail_error));
    }
    return kept;
}
