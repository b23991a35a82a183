// The frame and PCM queues: pictures arrive from the video decoder in
// display order and are prepared on arrival (field mode, luminance filter)
// and on hand-out (subtitle overlay); PCM arrives from the demultiplexer
// and the resampler.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/audio/resample.h"
#include "engine/callouts.h"
#include "engine/demux/demux.h"
#include "engine/dvd_frame_queue_state.h"
#include "engine/dvd_internal.h"
#include "engine/dvd_title.h"
#include "engine/dvd_title_state.h"
#include "engine/engine_globals.h"
#include "engine/io/read_gaps.h"
#include "engine/subpic/subpic.h"
#include "engine/video/frame_output.h"
#include "engine/video/mpeg2_picture.h"

namespace {


struct PlaneSizes {
    size_t luma = 0;
    size_t chroma = 0;
    size_t total() const { return luma + 2 * chroma; }
};

PlaneSizes plane_sizes()
{
    PlaneSizes p;
    p.luma = size_t(g_mpeg2.coded_width) * size_t(g_mpeg2.coded_height);
    p.chroma = size_t(g_mpeg2.chroma_width) * size_t(g_mpeg2.chroma_height);
    return p;
}

// Even lines from the decoded picture, each odd line the average of the
// decoded lines around it, the last odd line a copy of the one above: the
// copy and frame_interpolate_lines in one pass over the target, reading the
// averaged lines from the source that is still in the cache.
void copy_interpolated(uint8_t* target, const uint8_t* decoded, int32_t width, int32_t lines)
{
    const size_t stride = size_t(width);
    const int32_t pairs = lines / 2;
    for (int32_t j = 0; j < pairs; ++j) {
        const uint8_t* even = decoded + size_t(2 * j) * stride;
        uint8_t* out = target + size_t(2 * j) * stride;
        std::memcpy(out, even, stride);
        if (j + 1 < pairs)
            frame_average_lines(even, even + 2 * stride, out + stride, stride);
        else
            std::memcpy(out + stride, even, stride);
    }
    if (lines % 2)
        std::memcpy(target + size_t(lines - 1) * stride, decoded + size_t(lines - 1) * stride, stride);
}

void fill_plane(uint8_t* target, const uint8_t* decoded, const uint8_t* previous, int32_t width,
                int32_t lines, int32_t mode)
{
    const size_t bytes = size_t(width) * size_t(lines);
    if (mode == kFieldAsDecoded) {
        g_memcpy_hook(target, decoded, bytes);
    } else if (previous && (mode == kFieldWeaveTop || mode == kFieldWeaveBottom)) {
        // Line by line in order, so the target is written in one pass.
        const int32_t own = mode == kFieldWeaveTop ? 0 : 1;
        const size_t stride = size_t(width);
        for (int32_t line = 0; line < lines; ++line) {
            const uint8_t* from = (line % 2 == own ? decoded : previous) + size_t(line) * stride;
            std::memcpy(target + size_t(line) * stride, from, stride);
        }
    } else {
        copy_interpolated(target, decoded, width, lines);
    }
}

// The other field's lines of a decoded plane, which are all that the next
// picture's weave reads of it.
void keep_field(uint8_t* history, const uint8_t* decoded, int32_t width, int32_t lines, int32_t mode)
{
    dvd_copy_lines(history, decoded, width, lines, mode == kFieldWeaveTop ? 1 : 0);
}

// Queue blocks are aligned for the vector loads of the scalers that read
// them; a plane size that is a multiple of the alignment keeps the chroma
// planes aligned as well.
constexpr size_t kBlockAlignment = 64;

uint8_t* take_block(FrameQueue& fq, size_t bytes)
{
    if (fq.blocks.bytes != bytes) {
        frame_queue_release_blocks();
        fq.blocks.bytes = bytes;
    }
    if (!fq.blocks.spare.empty()) {
        // The block given back last is the one most likely still cached.
        uint8_t* block = fq.blocks.spare.back();
        fq.blocks.spare.pop_back();
        return block;
    }
    const size_t rounded = (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
    auto* block = static_cast<uint8_t*>(std::aligned_alloc(kBlockAlignment, rounded));
    if (!block)
        return nullptr;
    try {
        fq.blocks.spare.reserve(fq.blocks.sized.size() + 1);
        fq.blocks.sized.push_back(block);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    return block;
}

// A block no longer handed out goes back to the spares: freed, a block of
// a DVD picture's size would go back to the system and be faulted in again
// by the next picture. A block of an earlier picture size is freed.
void give_back_block(FrameQueue& fq, uint8_t* block)
{
    if (!block)
        return;
    if (std::find(fq.blocks.sized.begin(), fq.blocks.sized.end(), block) == fq.blocks.sized.end()) {
        std::free(block);
        return;
    }
    // Never more than the blocks made at this size, for which room is kept.
    fq.blocks.spare.push_back(block);
}

// Audio lags behind video: the PCM queue is made to match the queued
// pictures exactly (silence added or audio cut) so that decoding can go on.
void match_pcm_to_pictures()
{
    resample_flush();
    resample_init();
    PcmQueue& q = g_pcm_queue;
    const double per_picture = double(dvd_pcm_rate()) / g_source_frame_rate;
    const int64_t samples = int64_t((g_frame_queue.count + 1) * per_picture);
    // A slow source at 48 kHz would ask for more than the queue holds.
    const int32_t wanted = int32_t(std::min<int64_t>(samples * 2, kPcmQueueValues));
    if (wanted > q.count)
        std::fill(q.values.begin() + q.count, q.values.begin() + wanted, int16_t(0));
    ps_add_samples_given((wanted - q.count) / 2);
    q.count = wanted;
}

// When a stored picture is presented by the source's clock (its cells
// before it plus the time stamp of the I picture noted last, moved on by
// the pictures since), in milliseconds as the subpicture times are; with
// `later` pictures more.
double picture_clock_seconds(const _FRAME_INFO& frame, int32_t later)
{
    const PsStreams& st = g_ps.streams;
    return ps_elapsed_seconds() + double(st.noted_video_pts / 90) / 1000.0 +
           double(frame.picture - st.noted_picture_count + later) / g_source_frame_rate;
}

// The picture's stamp on the title's clock. A navigation pack says where
// its VOB's video starts, so the stamp counts from there whatever was lost
// before it. Without one (a loose MPEG file, or before the first after a
// seek) the clock's start is the one found last: the first picture with a
// time stamp since the open fixes it where the data it came from begins by
// the cells' sector-to-time map, so that a title whose head was lost does
// not read as starting at its first picture. Unknown before any I
// picture's time stamp was read.
double title_stamp(const _FRAME_INFO& frame)
{
    const PsStreams& st = g_ps.streams;
    if (!st.ever_noted || g_source_frame_rate <= 0)
        return -1;
    // The picture's own stamp where it has one (stamp_frame gave it).
    const double clock = frame.own_stamp >= 0 ? frame.own_stamp : picture_clock_seconds(frame, 0);
    TitleSession& session = g_title.session;
    if (st.last_vob.video_start >= 0) {
        // Whole milliseconds, as the pictures' own clock is read.
        session.clock_origin = double(st.last_vob.video_start / 90) / 1000.0;
        session.has_clock_origin = 1;
    } else if (!session.has_clock_origin) {
        int32_t first_pack = 0, last_data = 0;
        const double head = dvd_read_data_extent(&first_pack, &last_data) ? dvd_read_map_time(first_pack) : 0.0;
        session.clock_origin = clock - head;
        session.has_clock_origin = 1;
    }
    return std::max(clock - session.clock_origin, 0.0);
}

// Notes when a stored picture is presented; its subtitle is blended when
// it is handed out (the subtitle packets of its time are usually read only
// after the picture is decoded, as video is multiplexed ahead).
PendingSubtitle note_subtitle(const _FRAME_INFO& frame)
{
    PendingSubtitle note;
    if (!subpic_stream_is_chosen(g_title.settings.subpic_stream))
        return note;
    subpic_set_picture_geometry(g_mpeg2.coded_width, g_mpeg2.coded_height, g_mpeg2.chroma_format);
    note.pending = 1;
    // A subpicture unit is shown from the picture after its time is
    // reached, as the subtitles have always been placed.
    note.time = picture_clock_seconds(frame, 1);
    note.width = g_mpeg2.coded_width;
    note.height = g_mpeg2.coded_height;
    return note;
}

// Every subtitle packet of the picture's time has been read once the
// demultiplexer's clock reference has passed that time: a subpicture unit
// arrives before it is shown.
bool subtitle_read(const PendingSubtitle& note)
{
    double read_to = 0.0;
    return !ps_read_time_seconds(&read_to) || read_to >= note.time;
}

void blend_subtitle(const _FRAME_INFO& frame, PendingSubtitle& note)
{
    if (!note.pending)
        return;
    note.pending = 0;
    subpic_blend_at(note.time, note.width, note.height, frame.y, frame.u, frame.v);
}

}  // namespace

namespace {

// A clock that jumps back by more than this starts a new base (the next
// VOB, a joined file): no playing time lies between.
constexpr double kClockRestartSeconds = 1.0;

// Where in the data a gap of the read log lies, on the pack clock: the
// clock after it where a pack followed, else the clock where it began
// (data past it lies beyond that); -1 when neither is known.
int64_t gap_clock(const ReadGap& gap)
{
    return gap.clock_after >= 0 ? gap.clock_after : gap.clock_before;
}

// Notes the gaps of the log whose data a picture at `pack_clock` lies past,
// and the pictures the decoder could not decode whole since the last
// picture: data was lost before this picture, or (without a clock to place
// it) before the next step.
void note_losses(int64_t pack_clock)
{
    auto& stamps = g_frame_queue.stamps;
    const int32_t count = dvd_read_gap_count();
    stamps.gaps_passed.resize(size_t(std::max(count, 0)), false);
    ReadGap gap;
    for (int32_t i = 0; i < count && dvd_read_gap(i, &gap); ++i) {
        if (stamps.gaps_passed[size_t(i)])
            continue;
        const int64_t at = gap_clock(gap);
        if (at < 0) {
            stamps.gaps_passed[size_t(i)] = true;
            stamps.loss_unplaced = true;
            continue;
        }
        // A gap with no pack read after it is passed by the clock where it
        // began.
        if (pack_clock >= 0 && (gap.clock_after >= 0 ? pack_clock >= at : pack_clock > at)) {
            stamps.gaps_passed[size_t(i)] = true;
            stamps.loss_pending = true;
        }
    }
    // Garbage that the reader took for data shows only as pictures that
    // could not be decoded whole, in decoding order, which is not the
    // order they are handed out: the loss waits for the next step.
    const int64_t errors = mpeg2_decode_stats().slice_errors;
    if (errors != stamps.slice_errors)
        stamps.loss_unplaced = true;
    stamps.slice_errors = errors;
}

// Stamps `frame` with its own time and the holes before it, on one
// timeline for pictures in and out of order. A step between two pictures is
// time the title lacks only where data was lost between them; a step in an
// intact source's clock, forward or back, is its own timing. Only time
// beyond the latest end shown is a hole, and half a picture of it is the
// stamps' rounding. Around lost data a reference comes out of order: held
// back for the B-pictures decoded after it, it is handed out after the
// first picture past the loss, behind the timeline. It stands at its own
// stamp, never at a clock restart. Its place stays in the hole counted
// across the loss: shown after the pictures past the loss, it is not where
// the output needs it (the rate conversion counts it among pictures that
// came later). It comes out that late only because the reference decoded
// before the first pictures past the loss was lost (those B-pictures are
// shown before it): the pictures after it, shown after that lost
// reference, go on from the latest end plus its place.
void stamp_frame(_FRAME_INFO& frame)
{
    auto& stamps = g_frame_queue.stamps;
    const PictureTime handed = mpeg2_handed_time();
    double stamp = handed.stamp;
    const double duration = handed.duration;
    note_losses(handed.pack_clock);
    bool behind = false;
    if (stamp < 0)
        stamp = stamps.end;
    else if (stamps.end >= 0) {
        const double step = stamp - stamps.end;
        const bool held_back = step < 0 && handed.reference && stamp >= stamps.reference_floor - duration / 2;
        behind = held_back && step < -duration / 2;
        if (step < -kClockRestartSeconds && !held_back) {
            stamps.end = -1;
        } else if (step > duration / 2 && (stamps.loss_pending || stamps.loss_unplaced)) {
            stamps.holes += step;
            stamps.loss_unplaced = false;
        }
        // The first picture in the timeline past the loss takes it.
        if (step >= 0)
            stamps.loss_pending = false;
    }
    frame.own_stamp = stamp;
    frame.missing_before = stamps.holes;
    if (stamp >= 0)
        stamps.end = std::max(stamps.end, stamp + duration);
    // The lost reference's place, taken to last as long as this one.
    if (behind)
        stamps.end += duration;
    if (handed.reference)
        stamps.reference_floor = stamps.end;
}

}  // namespace

void dvd_copy_lines(uint8_t* target, const uint8_t* source, int32_t width, int32_t lines,
                    int32_t first_line)
{
    const size_t stride = size_t(width);
    for (int32_t line = first_line; line < lines; line += 2)
        std::memcpy(target + line * stride, source + line * stride, stride);
}

void dvd_store_frame(const _FRAME_STORE& planes, int32_t picture_number)
{
    FrameQueue& fq = g_frame_queue;
    const TitleSettings& s = g_title.settings;
    const PlaneSizes size = plane_sizes();
    if (size.total() == 0 || !planes.y)
        return;
    const int32_t mode = s.field_mode;
    const bool weaves = mode == kFieldWeaveTop || mode == kFieldWeaveBottom;
    // The first picture after open or seek has no previous one to weave
    // with, nor has a picture after a change of size.
    bool first = picture_number == 0;
    if (weaves && (!fq.history || size_t(fq.history_bytes) != size.total())) {
        std::free(fq.history);
        fq.history = static_cast<uint8_t*>(std::malloc(size.total()));
        fq.history_bytes = fq.history ? int32_t(size.total()) : 0;
        first = true;
    }
    // The raw AC-3 output leaves the PCM queue empty.
    if (fq.count >= kFrameQueueNearlyFull && g_decode_mode != kDecodeVideoOnly &&
        g_audio_out_mode != kAudioOutAc3File)
        match_pcm_to_pictures();
    if (fq.count >= kFrameQueueSlots) {
        ShowErrorOnce(GetEngineMessage(kMsgFramesBufferOverflow));
        g_fault = kFaultNoPicture;
        return;
    }
    uint8_t* block = take_block(fq, size.total());
    if (!block)
        return;   // out of memory: the picture is lost, decoding goes on
    _FRAME_INFO frame;
    frame.y = block;
    frame.u = block + size.luma;
    frame.v = frame.u + size.chroma;
    frame.picture = picture_number;
    frame.time = picture_number / g_source_frame_rate;
    stamp_frame(frame);
    frame.stamp = title_stamp(frame);

    const uint8_t* history = fq.history;
    const int32_t fill_mode = (mode != kFieldAsDecoded && first) ? kFieldInterpolate : mode;
    const int32_t cw = g_mpeg2.chroma_width;
    const int32_t ch = g_mpeg2.chroma_height;
    fill_plane(frame.y, planes.y, history, g_mpeg2.coded_width, g_mpeg2.coded_height, fill_mode);
    fill_plane(frame.u, planes.cb, history ? history + size.luma : nullptr, cw, ch, fill_mode);
    fill_plane(frame.v, planes.cr, history ? history + size.luma + size.chroma : nullptr, cw, ch,
               fill_mode);
    if (weaves && fq.history) {
        keep_field(fq.history, planes.y, g_mpeg2.coded_width, g_mpeg2.coded_height, mode);
        keep_field(fq.history + size.luma, planes.cb, cw, ch, mode);
        keep_field(fq.history + size.luma + size.chroma, planes.cr, cw, ch, mode);
    }
    if (s.luma_filter)
        frame_luma_filter(frame.y, frame.y, size.luma, s.luma_gain, s.luma_offset);
    fq.subtitles[fq.count] = note_subtitle(frame);
    fq.slots[fq.count++] = frame;
}

void dvd_picture_done(const _FRAME_STORE& planes, int32_t picture_number)
{
    // Audio-only decoding takes no picture; queuing them would overflow.
    if (g_decode_mode == kDecodeAudioOnly)
        return;
    clear_recoverable_fault();
    dvd_store_frame(planes, picture_number);
}

void dvd_store_pcm(int32_t bytes, const int16_t* data)
{
    if (g_fault >= kFaultFatal || !g_ps.streams.audio_enabled || !data || bytes <= 0)
        return;
    // The raw AC-3 stream goes to its file; the queue stays empty.
    if (g_audio_out_mode == kAudioOutAc3File)
        return;
    PcmQueue& q = g_pcm_queue;
    const int32_t values = bytes / 2;
    if (values > kPcmQueueValues - q.count) {
        q.dropped += values;
        EngineLogLine("PCM queue full: audio dropped");
        return;
    }
    g_memcpy_hook(q.values.data() + q.count, data, size_t(values) * 2);
    q.count += values;
}

void dvd_pop_frame(_FRAME_INFO* frame)
{
    FrameQueue& fq = g_frame_queue;
    if (fq.count == 0)
        return;
    give_back_block(fq, fq.current.y);
    fq.current = fq.slots[0];
    blend_subtitle(fq.current, fq.subtitles[0]);
    std::move(fq.slots + 1, fq.slots + fq.count, fq.slots);
    std::move(fq.subtitles + 1, fq.subtitles + fq.count, fq.subtitles);
    --fq.count;
    fq.slots[fq.count] = _FRAME_INFO{};
    fq.subtitles[fq.count] = PendingSubtitle{};
    if (frame)
        *frame = fq.current;
}

int32_t dvd_subtitle_waiting()
{
    const FrameQueue& fq = g_frame_queue;
    return fq.count > 0 && fq.count < kFrameQueueSubtitleHold && !g_title.session.draining &&
           fq.subtitles[0].pending && !subtitle_read(fq.subtitles[0]);
}

void dvd_ready_head()
{
    FrameQueue& fq = g_frame_queue;
    if (fq.count > 0 && fq.subtitles[0].pending && subtitle_read(fq.subtitles[0]))
        blend_subtitle(fq.slots[0], fq.subtitles[0]);
}

void dvd_note_lost_head(double seconds)
{
    FrameQueue& fq = g_frame_queue;
    if (fq.count == 0 || fq.slots[0].stamp < 0 || g_source_frame_rate <= 0)
        return;
    const double lost = fq.slots[0].stamp - seconds;
    if (lost <= 0.5 / g_source_frame_rate)
        return;
    for (int32_t i = 0; i < fq.count; ++i)
        fq.slots[i].missing_before += lost;
    fq.stamps.holes += lost;
}

void dvd_drop_head(double* shown)
{
    FrameQueue& fq = g_frame_queue;
    if (fq.count == 0)
        return;
    give_back_block(fq, fq.slots[0].y);
    std::move(fq.slots + 1, fq.slots + fq.count, fq.slots);
    std::move(fq.subtitles + 1, fq.subtitles + fq.count, fq.subtitles);
    --fq.count;
    fq.slots[fq.count] = _FRAME_INFO{};
    fq.subtitles[fq.count] = PendingSubtitle{};
    // The sound decoded with the pictures goes with them: the PCM queue
    // starts where the first picture kept does, as after a seek there.
    PcmQueue& q = g_pcm_queue;
    *shown += 1.0 / g_source_frame_rate;
    const int64_t samples = std::llround(*shown * dvd_pcm_rate());
    const int32_t values = int32_t(std::min<int64_t>(q.count, 2 * samples)) & ~1;
    std::copy(q.values.begin() + values, q.values.begin() + q.count, q.values.begin());
    q.count -= values;
    *shown -= double(values / 2) / dvd_pcm_rate();
}

void dvd_move_pcm(const int16_t** pcm, int32_t* count)
{
    PcmQueue& q = g_pcm_queue;
    const int32_t due = dvd_audio_samples_due();
    const int32_t take = std::min(q.count, 2 * due) & ~1;
    std::copy(q.values.begin(), q.values.begin() + take, q.handoff.begin());
    std::copy(q.values.begin() + take, q.values.begin() + q.count, q.values.begin());
    q.count -= take;
    q.handed_out += take / 2;
    if (pcm)
        *pcm = q.handoff.data();
    if (count)
        *count = take;
}

void dvd_reset_queues()
{
    FrameQueue& fq = g_frame_queue;
    fq.delivered = 0;
    fq.time_origin = 0;
    fq.stamps = {};
    g_pcm_queue.count = 0;
    g_pcm_queue.handed_out = 0;
    g_pcm_queue.dropped = 0;
}

void frame_queue_free()
{
    FrameQueue& fq = g_frame_queue;
    for (int32_t i = 0; i < kFrameQueueSlots; ++i) {
        give_back_block(fq, fq.slots[i].y);
        fq.slots[i] = _FRAME_INFO{};
        fq.subtitles[i] = PendingSubtitle{};
    }
    fq.count = 0;
    give_back_block(fq, fq.current.y);
    fq.current = _FRAME_INFO{};
    subpic_free_planes();
    std::free(fq.history);
    fq.history = nullptr;
    fq.history_bytes = 0;
    g_pcm_queue.count = 0;
}

void frame_queue_release_blocks()
{
    FrameQueue& fq = g_frame_queue;
    for (uint8_t* block : fq.blocks.spare)
        std::free(block);
    // Blocks still queued or handed out are freed when they come back.
    fq.blocks.spare.clear();
    fq.blocks.spare.shrink_to_fit();
    fq.blocks.sized.clear();
    fq.blocks.sized.shrink_to_fit();
    fq.blocks.bytes = 0;
}
