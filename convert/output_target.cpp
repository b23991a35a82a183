/*
 * Judges whether a planned output name, and for PSP its thumbnail too, can be written, finds a
 * free name beside it, and turns a verdict into an action. JudgeOutputFile looks at one path: the
 * protected set first, then lstat, then, for a missing file, its folder and name length.
 * judge_pair merges the output's and the thumbnail's verdicts by severity, and JudgeOutput adds a
 * beside name through NameBeside when something occupies the name. DecideOutput reads only a
 * verdict and the caller's situation, so callers with the same inputs get the same action.
 */
#include "convert/output_target.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "convert/output_names.h"
#include "convert/psp_thumbnail.h"
#include "convert/transcoder_texts.h"
#include "base/path_names.h"

namespace fs = std::filesystem;
using namespace transcoder_text;

namespace {

// Ranks states so judge_pair keeps the worse: Free 0 up to Protected 3; a value outside the enum
// counts as the worst.
int severity(OutputState state)
{
    switch (state) {
    case OutputState::Free: return 0;
    case OutputState::Taken: return 1;
    case OutputState::Unusable: return 2;
    case OutputState::Protected: return 3;
    }
    return 3;
}

// The verdict on the pair, without looking for a name beside it.
OutputVerdict judge_pair(const std::string& output, const ProtectedFiles& protect, bool psp_thumbnail)
{
    OutputVerdict video = JudgeOutputFile(output, protect);
    // Without a thumbnail, or for an empty name (already Unusable), the output's own verdict
    // stands.
    if (!psp_thumbnail || output.empty())
        return video;
    const std::string thumbnail_path = PspThumbnailPath(output);
    // Also on a file system that ignores letter case, the thumbnail would
    // be written over the video.
    if (SameNameIgnoringCase(thumbnail_path, output) && video.state != OutputState::Protected) {
        // Beside it would be the same: no name of this kind can be used.
        video.state = OutputState::Unusable;
        // Both flags cleared: there is nothing to replace, and DecideOutput refuses a verdict that
        // is not occupied.
        video.replaceable = false;
        video.occupied = false;
        video.reason = TextWith(kOutputIsThumbnail, output);
        return video;
    }
    OutputVerdict thumbnail = JudgeOutputFile(thumbnail_path, protect);
    // Ties keep the video verdict; e.g. video Taken and thumbnail Free give the video's Taken with
    // its reason and its replaceable flag.
    OutputVerdict pair = severity(thumbnail.state) > severity(video.state) ? thumbnail : video;
    pair.occupied = video.occupied || thumbnail.occupied;
    // existing lists the video's path first, then the thumbnail's.
    pair.existing = video.existing;
    pair.existing.insert(pair.existing.end(), thumbnail.existing.begin(), thumbnail.existing.end());
    // With both Taken, the pair may be replaced only when both may; the shared reason names both
    // files, else the reason of the file that may not be replaced is given.
    if (video.state == OutputState::Taken && thumbnail.state == OutputState::Taken) {
        pair.replaceable = video.replaceable && thumbnail.replaceable;
        if (pair.replaceable)
            pair.reason = TextWith(kOutputsTaken, output, thumbnail_path);
        else
            pair.reason = video.replaceable ? thumbnail.reason : video.reason;
    }
    return pair;
}

}  // namespace

OutputVerdict JudgeOutputFile(const std::string& path, const ProtectedFiles& protect)
{
    OutputVerdict verdict;
    // An occupied path joins existing, so existing holds only names where something is.
    auto set = [&](OutputState state, std::string reason, bool occupied) {
        verdict.state = state;
        verdict.reason = std::move(reason);
        verdict.occupied = occupied;
        if (occupied)
            verdict.existing.push_back(path);
    };
    if (path.empty()) {
        set(OutputState::Unusable, kNoOutputName, false);
        return verdict;
    }
    // Checked before the disk, so a source file is refused even when it would be writable.
    if (protect.contains(path)) {
        set(OutputState::Protected, TextWith(kOutputIsInput, path), false);
        return verdict;
    }
    struct stat s {};
    // lstat rather than stat, so a symbolic link is judged as itself (Unusable) and not followed.
    if (::lstat(path.c_str(), &s) == 0) {
        if (S_ISLNK(s.st_mode))
            set(OutputState::Unusable, TextWith(kOutputIsLink, path), true);
        else if (S_ISDIR(s.st_mode))
            set(OutputState::Unusable, TextWith(kOutputIsFolder, path), true);
        else if (!S_ISREG(s.st_mode))
            set(OutputState::Unusable, TextWith(kOutputNotRegular, path), true);
        else {
            // Read-only bits count even where the system would let this
            // user write (as another system's read-only attribute would).
            verdict.replaceable = (s.st_mode & 0222) != 0 && ::access(path.c_str(), W_OK) == 0;
            set(OutputState::Taken, TextWith(verdict.replaceable ? kOutputTaken : kOutputReadOnly, path), true);
        }
        return verdict;
    }
    // errno is saved before the calls below can change it.
    const int error = errno;
    if (error == ENAMETOOLONG) {
        set(OutputState::Unusable, TextWith(kOutputNameTooLong, path), false);
    } else if (error == ENOENT || error == ENOTDIR) {
        // A missing file, or a missing folder on its way, is judged by its folder: no folder or
        // too long a name is Unusable, a name that would join the disc is Protected, anything else
        // leaves the verdict Free.
        struct stat folder {};
        const std::string name = fs::path(path).filename().string();
        // pathconf gives -1 when there is no limit or it fails, so the length test runs only for a
        // positive limit.
        const long longest = ::pathconf(FolderOfFile(path).c_str(), _PC_NAME_MAX);
        if (::stat(FolderOfFile(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            set(OutputState::Unusable, TextWith(kOutputNoFolder, path), false);
        else if (longest > 0 && name.size() > size_t(longest))
            set(OutputState::Unusable, TextWith(kOutputNameTooLong, path), false);
        else if (protect.would_join_disc(path))
            set(OutputState::Protected, TextWith(kOutputJoinsDisc, path), false);
    } else {
        set(OutputState::Unusable, TextWith(kOutputUnusable, path, std::strerror(error)), false);
    }
    return verdict;
}

// The output itself and every name in tried count as used, so a caller can skip names it has
// already turned down; a candidate that is Unusable with nothing there is reported as Impossible,
// and only a Free pair is accepted.
std::string NameBeside(const std::string& output, const ProtectedFiles& protect, bool psp_thumbnail,
                       const std::vector<std::string>& tried)
{
    return UniqueName(output, [&](const std::string& candidate) {
        if (candidate == output || std::find(tried.begin(), tried.end(), candidate) != tried.end())
            return NameUse::Used;
        const OutputVerdict verdict = judge_pair(candidate, protect, psp_thumbnail);
        if (verdict.state == OutputState::Unusable && !verdict.occupied)
            return NameUse::Impossible;
        return verdict.state == OutputState::Free ? NameUse::Free : NameUse::Used;
    });
}

// The beside name is searched only when something occupies the name; otherwise beside stays empty.
OutputVerdict JudgeOutput(const std::string& output, const ProtectedFiles& protect, bool psp_thumbnail)
{
    OutputVerdict verdict = judge_pair(output, protect, psp_thumbnail);
    if (verdict.occupied)
        verdict.beside = NameBeside(output, protect, psp_thumbnail);
    return verdict;
}

bool MayReplace(const OutputVerdict& verdict) { return verdict.state == OutputState::Taken && verdict.replaceable; }

// E.g. a read-only file in the tool without --overwrite: Taken and not replaceable, Answered and
// not allowed, so Refuse with the read-only reason; the same verdict in the run (NobodyToAsk)
// becomes KeepBeside, or Refuse when beside is empty.
OutputDecision DecideOutput(const OutputVerdict& verdict, OutputSituation situation)
{
    using Question = OutputSituation::Question;
    const auto decided = [&](OutputAction action) { return OutputDecision{action, verdict.reason}; };
    if (verdict.state == OutputState::Free)
        return {OutputAction::Go, {}};
    // Protected refuses even an occupied pair; an Unusable verdict with nothing there cannot be
    // helped by a name beside it.
    if (verdict.state == OutputState::Protected || !verdict.occupied)
        return decided(OutputAction::Refuse);
    const bool replaceable = MayReplace(verdict);
    if (replaceable && situation.replace_allowed)
        return {OutputAction::Replace, {}};
    // Asking is only for a replaceable file; one that may not be replaced falls through to
    // KeepBeside in the window too.
    if (replaceable && situation.question == Question::CanAsk)
        return decided(OutputAction::Ask);
    if (situation.question == Question::Answered && !situation.replace_allowed)
        return decided(OutputAction::Refuse);
    if (verdict.beside.empty())
        return {OutputAction::Refuse, TextWith(kNoNameBeside, verdict.reason)};
    return decided(OutputAction::KeepBeside);
}
