/*
 * Buffers each output of a dump command into a private file beside its target, then renames them
 * all into place together. DumpOutputs judges each target when it is opened, against the command's
 * inputs and its other opened outputs. It records whether a file at that name may be replaced, and
 * it owns the DumpOutputFile writers. place flushes every writer, checks its kept error and hands
 * the private files to PlaceFiles as one step. write_whole bypasses the writers and places one
 * buffer on its own. A writer that is never placed removes its private file when destroyed.
 */
#include "tools/lumadra-dump/dump_output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "convert/output_placement.h"
#include "convert/output_target.h"
#include "platform/output_files.h"
#include "tools/lumadra-dump/dump_stop.h"

namespace fs = std::filesystem;

namespace {

// Written out in pieces of this size: few system calls for a byte-wise
// writer, little memory for a large one.
constexpr size_t kBufferSize = 1 << 16;

// The name as the system resolves it, for telling two spellings apart.
fs::path resolved(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // weakly_canonical follows links as far as the path exists; when it reports an error, the
    // lexically normal absolute path is compared instead, so "a/../b" and "b" still match.
    const fs::path real = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : real;
}

}  // namespace

DumpOutputFile::DumpOutputFile(int descriptor, std::string temporary, std::string target, bool replace)
    : descriptor_(descriptor), temporary_(std::move(temporary)), target_(std::move(target)), replace_(replace)
{
    buffer_.reserve(kBufferSize);
}

DumpOutputFile::~DumpOutputFile()
{
    // The private name goes only while it leads to this file: an earlier
    // file a failed undo left there, or anything else that came, stays.
    if (temporary_.empty()) {
        // Once placed, the private name belongs to the target, so only the descriptor is left to
        // close.
        if (descriptor_ >= 0)
            ::close(descriptor_);
    } else {
        DiscardPrivateFile(descriptor_, temporary_);
    }
}

bool DumpOutputFile::write(const void* data, size_t size)
{
    if (error_)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The buffer is written out before it would pass kBufferSize, which keeps bytes in order: with
    // 60000 buffered, a 10000-byte write first flushes the 60000, then buffers the 10000.
    if (buffer_.size() + size > kBufferSize && !flush())
        return false;
    // A piece as large as the buffer goes straight to the descriptor; the buffer is empty by then,
    // since the check above flushed anything in it.
    if (size >= kBufferSize) {
        if (!WriteAll(descriptor_, bytes, size))
            error_ = errno;
        return !error_;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
    return true;
}

bool DumpOutputFile::flush()
{
    // Only the first errno is kept, and the buffer is dropped even on failure, so every later
    // write returns false at once.
    if (!error_ && !buffer_.empty() && !WriteAll(descriptor_, buffer_.data(), buffer_.size()))
        error_ = errno;
    buffer_.clear();
    return !error_;
}

std::string DumpOutputFile::descriptor_path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

bool DumpOutputFile::finish() { return flush(); }

// With no inputs nothing is protected; otherwise the first input is the source and the rest go
// along as its further files.
DumpOutputs::DumpOutputs(const char* command, const std::vector<std::string>& inputs)
    : command_(command),
      inputs_(inputs.empty() ? ProtectedFiles{}
                             : ProtectedFilesOf(inputs[0], std::vector<std::string>(inputs.begin() + 1, inputs.end())))
{
}

DumpOutputs::~DumpOutputs() = default;

bool DumpOutputs::report_failure(const std::string& reason) const
{
    std::fprintf(stderr, "lumadra-dump %s: %s\n", command_.c_str(), reason.c_str());
    return false;
}

bool DumpOutputs::allowed(const std::string& target) const
{
    bool replace = false;
    return judged(target, &replace);
}

bool DumpOutputs::judged(const std::string& target, bool* replace) const
{
    const OutputVerdict verdict = JudgeOutputFile(target, inputs_);
    // The question counts as answered yes, so only Go or Replace lets the target be written; any
    // other action is refused with the verdict's reason.
    const OutputAction action = DecideOutput(verdict, {OutputSituation::Question::Answered, true}).action;
    if (action != OutputAction::Go && action != OutputAction::Replace)
        return report_failure(verdict.reason);
    *replace = action == OutputAction::Replace;
    // Each opened output's target is resolved and compared with this one, so two spellings of one
    // name, or a link to it, count as the same output.
    const fs::path name = resolved(target);
    for (const auto& file : files_) {
        if (resolved(file->target()) == name)
            return report_failure("\"" + target + "\" is named for two outputs.");
    }
    return true;
}

DumpOutputFile* DumpOutputs::open(const std::string& target)
{
    bool replace = false;
    if (!judged(target, &replace))
        return nullptr;
    std::string temporary;
    // On failure errno still holds the creation's reason, which the message quotes.
    const int descriptor = CreateTemporaryBeside(target, &temporary);
    if (descriptor < 0) {
        report_failure("cannot write \"" + target + "\": " + std::strerror(errno));
        return nullptr;
    }
    // files_ owns the writer; the returned pointer stays valid until place succeeds and clears
    // files_, or DumpOutputs is destroyed.
    files_.push_back(std::make_unique<DumpOutputFile>(descriptor, temporary, target, replace));
    return files_.back().get();
}

bool DumpOutputs::open_if_named(const std::string& target, DumpOutputFile** file)
{
    *file = target.empty() ? nullptr : open(target);
    return target.empty() || *file;
}

bool DumpOutputs::written(const DumpOutputFile& file) const
{
    if (file.error())
        return report_failure("cannot write \"" + file.target() + "\": " + std::strerror(file.error()));
    return true;
}

bool DumpOutputs::place()
{
    // A stopped command puts nothing in place; its private files go with
    // their writers.
    if (dump_stop_requested()) {
        dump_stopped(command_.c_str());
        return false;
    }
    std::vector<FilePlacement> placements;
    for (const auto& file : files_) {
        // finish's result is not checked here because written reads the error the writer kept.
        file->finish();
        if (!written(*file))
            return false;
        // With its descriptor: what is placed is the file written. Each
        // output keeps its own promise: a name that was free when the
        // command began is never replaced, even beside one that may be.
        FilePlacement placement{file->temporary(), file->target(), file->descriptor()};
        placement.replace = file->replace();
        placements.push_back(std::move(placement));
    }
    PlaceFailure failure;
    if (!PlaceFiles(placements, true, &failure)) {
        // errno is saved at once, before building the message can change it.
        const int error = errno;
        return report_failure(placing_failed(failure, error));
    }
    // The writers are told only after all are placed, so their destructors leave the private names
    // alone; clearing files_ then closes each descriptor.
    for (const auto& file : files_)
        file->placed();
    files_.clear();
    return true;
}

std::string DumpOutputs::placing_failed(const PlaceFailure& failure, int error)
{
    return PlaceFailureText("cannot put \"" + failure.target + "\" in place: " + std::strerror(error), failure);
}

bool DumpOutputs::write_whole(const std::string& target, const void* data, size_t size)
{
    // The stop is checked before judging, so a stopped command writes nothing.
    if (dump_stop_requested()) {
        dump_stopped(command_.c_str());
        return false;
    }
    bool replace = false;
    if (!judged(target, &replace))
        return false;
    PrivateFile file;
    if (!WriteWholeFileBeside(target, data, size, &file))
        return report_failure("cannot write \"" + target + "\": " + std::strerror(errno));
    PlaceFailure failure;
    // The replace decided by judged is passed on, so a name that was free when judged is not
    // replaced.
    if (!PlaceFiles({PlacementOf(file, target)}, replace, &failure)) {
        const int error = errno;
        return report_failure(placing_failed(failure, error));
    }
    return true;
}
