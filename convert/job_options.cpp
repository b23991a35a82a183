/*
 * Gives the job record its behaviour: named options compared by text, a run's containers released,
 * an assignment that keeps the target's two paths, and the whole-record init, free and assign.
 */
#include "convert/job_options.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

// strncmp stops at the first NUL or after 50 bytes, so bytes after a text's end are ignored and an
// array without a terminator is still read within bounds.
bool _OPT_BLOCK::operator==(const _OPT_BLOCK& other) const
{
    return std::strncmp(name, other.name, sizeof name) == 0 &&
           std::strncmp(value, other.value, sizeof value) == 0;
}

JobRunState::~JobRunState() { release(); }

// Only the first output_count slots are visited; each context is closed, freed and its slot
// nulled, so a second release does nothing.
void JobRunState::release()
{
    for (int i = 0; i < output_count; ++i) {
        AVFormatContext* context = output_files[i];
        if (!context)
            continue;
        // A context's own I/O (AVFMT_FLAG_CUSTOM_IO) is its maker's to close.
        if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE) && context->pb &&
            !(context->flags & AVFMT_FLAG_CUSTOM_IO))
            avio_closep(&context->pb);
        avformat_free_context(context);
        output_files[i] = nullptr;
    }
    output_count = 0;
    bit_buffer.clear();
    // clear keeps the buffer's capacity; shrink_to_fit asks for that memory back as well.
    bit_buffer.shrink_to_fit();
}

_JOB_OPTIONS& _JOB_OPTIONS::operator=(const _JOB_OPTIONS& source)
{
    // Without this check the paths would be moved out of the very record being copied from.
    if (this == &source)
        return *this;
    // The paths are moved aside before the base assignment overwrites them, then moved back.
    std::string kept_source = std::move(source_path);
    std::string kept_output = std::move(output_path);
    JobOptionsFields::operator=(source);
    source_path = std::move(kept_source);
    output_path = std::move(kept_output);
    return *this;
}

void JobOptionsInit(_JOB_OPTIONS& job)
{
    // JobRunState's copy assignment does nothing, so assigning fresh fields would leave the old
    // run's containers in place; release closes them first.
    job.run.release();
    static_cast<JobOptionsFields&>(job) = JobOptionsFields();
}

void JobOptionsFree(_JOB_OPTIONS& job)
{
    job.run.release();
    // Only the owned blocks are dropped; the scalar settings keep their values.
    job.intra_matrix.reset();
    job.inter_matrix.reset();
    job.codec_option_names.clear();
    job.codec_template.clear();
    job.named_options.Clear();
}

void JobOptionsAssign(_JOB_OPTIONS& target, const _JOB_OPTIONS& source) { target = source; }
