// The dispatch loop of the demultiplexer: start-code search and the
// handling of each packet type until a video payload is ready.
#include <algorithm>
#include <cstdio>

#include "engine/audio/ac3.h"
#include "engine/audio/mpa.h"
#include "engine/demux/bit_reader.h"
#include "engine/demux/demux.h"
#include "engine/demux/pes_header.h"
#include "engine/demux/ps_pts.h"
#include "engine/demux/ps_scan.h"
#include "engine/engine_globals.h"
#include "engine/subpic/subpic.h"

namespace {

enum : uint32_t {
    kCodePack = 0x1BA,
    kCodeSystemHeader = 0x1BB,
    kCodePrivate1 = 0x1BD,
    kCodePrivate2 = 0x1BF,
    kCodeMpaFirst = 0x1C0,
    kCodeMpaLast = 0x1C7,
    kCodeVideo = 0x1E0,
};

// DSI packet: the VOB id sits 25 bytes into the payload (after the
// sub-stream id and the DSI general information's pack SCR, LBN and the
// four VOBU end addresses).
constexpr uint32_t kDsiVobIdOffset = 25;
// The VOB's video start and end times in the DSI's seamless-playback block
// (after the sub-stream byte): 32 bytes of general information, then 12
// into the block, four bytes each.
constexpr uint32_t kDsiVobVideoStartOffset = 45;
constexpr uint32_t kDsiVobVideoTimesEnd = kDsiVobVideoStartOffset + 8;
// The pack header's SCR and mux rate.
constexpr uint32_t kPackHeaderSkip = 8;
// AC-3 sub-stream header: frame count and first access unit pointer.
constexpr uint32_t kAc3HeaderBytes = 3;
// LPCM sub-stream header: frame count, first access unit pointer, then
// emphasis/frame number, quantisation/rate/channels and dynamic range.
constexpr uint32_t kLpcmHeaderBytes = 6;
constexpr uint32_t kLpcmFormatByte = 4;

bool in_scan_mode()
{
    return g_decode_mode == kDecodeScan;
}

bool accepts(int32_t type)
{
    return g_ps.session.accepted_type == kPsAcceptAny || g_ps.session.accepted_type == type;
}

// The first type started becomes the accepted type when any is accepted, so
// that a second format on the same stream number never starts as well.
void start_accepting(int32_t type)
{
    if (g_ps.session.accepted_type == kPsAcceptAny)
        g_ps.session.accepted_type = type;
}

// Reads the pack header's clock reference; the stuffing after it is passed
// by the next start-code search.
void read_pack_header()
{
    uint8_t b[kPackHeaderSkip];
    for (uint8_t& byte : b)
        byte = ps_read_byte();
    PsStreams& st = g_ps.streams;
    st.dsi_count = 0;
    if (g_fault >= kFaultFatal)
        return;
    const int64_t clock = pack_clock_reference(b);
    if (clock < 0)
        return;
    st.scr = clock;
    st.has_scr = 1;
}

// Finds the next start code; 0 once the input has ended.
uint32_t next_start_code()
{
    uint32_t word = ps_read_be16();
    word = (word << 16) | ps_read_be16();
    while ((word & 0xFFFFFF00u) != 0x100u && g_fault < kFaultFatal)
        word = (word << 8) | ps_read_byte();
    return g_fault < kFaultFatal ? word : 0;
}

void handle_ac3(int32_t n, uint32_t left)
{
    if (left < kAc3HeaderBytes) {
        ps_skip(left);
        return;
    }
    ps_skip(kAc3HeaderBytes);
    left -= kAc3HeaderBytes;
    if (in_scan_mode()) {
        char text[32];
        std::snprintf(text, sizeof text, "[%02d] AC3 audio", n);
        ps_scan_note_audio(n, text, kPsTypeAc3);
        ps_skip(left);
        return;
    }
    PsStreams& st = g_ps.streams;
    if (!st.ac3_started[n] && st.audio_enabled && st.stream_type[n] == kPsTypeNone)
        st.stream_type[n] = kPsTypeAc3;
    if (!st.ac3_started[n]) {
        if (n != g_ps.session.audio_stream || !st.audio_enabled || !accepts(kPsAcceptAc3)) {
            ps_skip(left);
            return;
        }
        start_accepting(kPsAcceptAc3);
        if (g_ps.session.ac3_handling == kPsAc3ToFile) {
            // The raw stream starts at its first sync word.
            const uint8_t* payload = ps_gather(left);
            if (payload)
                st.ac3_started[n] = ps_start_raw_ac3(payload, int32_t(left));
            return;
        }
        ac3_init();
        st.ac3_started[n] = 1;
    }
    const uint8_t* payload = ps_gather(left);
    if (!payload)
        return;
    if (g_ps.session.ac3_handling == kPsAc3ToFile)
        ps_write_raw_ac3(payload, int32_t(left));
    else
        ps_decode_ac3_payload(payload, int32_t(left));
}

void handle_lpcm(int32_t n, uint32_t left)
{
    if (in_scan_mode()) {
        char text[32];
        std::snprintf(text, sizeof text, "[%02d] LPCM audio", n);
        ps_scan_note_audio(n, text, kPsTypeLpcm);
        ps_skip(left);
        return;
    }
    PsStreams& st = g_ps.streams;
    if (n != g_ps.session.audio_stream || left < kLpcmHeaderBytes) {
        ps_skip(left);
        return;
    }
    st.stream_type[n] = kPsTypeLpcm;
    const uint8_t* header = ps_gather(kLpcmHeaderBytes);
    if (!header)
        return;
    const uint8_t format = header[kLpcmFormatByte];
    left -= kLpcmHeaderBytes;
    if (!st.audio_enabled || !accepts(kPsAcceptLpcm)) {
        ps_skip(left);
        return;
    }
    start_accepting(kPsAcceptLpcm);
    const uint8_t* payload = ps_gather(left);
    if (payload)
        ps_copy_payload(payload, int32_t(left), format);
}

void handle_subpicture(int32_t s, const PesHeader& header, uint32_t left)
{
    if (in_scan_mode()) {
        char text[32];
        std::snprintf(text, sizeof text, "[%02d] subtitle", s);
        ps_scan_note_subpicture(s, text);
        ps_skip(left);
        return;
    }
    if (s != g_ps.session.subpic_stream) {
        ps_skip(left);
        return;
    }
    const double time = header.has_pts
        ? ps_elapsed_seconds() + double(header.pts / 90) * 0.001 : 0.0;
    const uint8_t* payload = ps_gather(left);
    if (!payload)
        return;
    subpic_begin_packet(header.has_pts ? 1 : 0, time);
    subpic_add_data(payload, int(left));
}

void handle_private1(uint32_t length)
{
    const PesHeader header = ps_read_pes_header(length);
    if (!header.ok || header.consumed >= length) {
        ps_skip(length - header.consumed);
        return;
    }
    if (header.mpeg2 && header.has_pts) {
        g_ps.streams.audio_pts = header.pts;
        g_ps.streams.has_audio_pts = 1;
    }
    const uint8_t sub = ps_read_byte();
    const uint32_t left = length - header.consumed - 1;
    if (sub >= 0x80 && sub <= 0x87) {
        handle_ac3(sub - 0x80, left);
    } else if (sub >= 0xA0 && sub <= 0xA7) {
        handle_lpcm(sub - 0xA0, left);
    } else if (sub >= 0x20 && sub <= 0x3F) {
        handle_subpicture(sub - 0x20, header, left);
    } else {
        const int32_t selected = g_ps.session.audio_stream;
        if (selected >= 0 && selected < kPsAudioStreams && sub == 0x88 + selected && !in_scan_mode())
            g_ps.streams.stream_type[selected] = kPsTypeDts;
        ps_skip(left);
    }
}

// A navigation pack's word on its VOB. Every DSI of one VOB repeats the
// same times, so packs in a row that agree vouch for each other; a zero
// time is a block an authoring tool left empty.
void note_vob_times(uint16_t vob_id, int64_t start, int64_t end)
{
    PsStreams& st = g_ps.streams;
    PsVobTimes& last = st.last_vob;
    // Zero for both: an authoring tool that left the block empty. A VOB's
    // video may start at time zero.
    const bool said = end > 0 && start >= 0 && start < end;
    if (said && last.packs > 0 && last.vob_id == vob_id && last.video_start == start && last.video_end == end)
        ++last.packs;
    else
        last = said ? PsVobTimes{vob_id, start, end, 1} : PsVobTimes{vob_id, -1, -1, 0};
    if (!st.first_vob_seen) {
        st.first_vob_seen = 1;
        st.first_vob = last;
    }
}

void handle_private2(uint32_t length)
{
    PsStreams& st = g_ps.streams;
    ++st.dsi_count;
    // The second private-stream-2 packet of a navigation pack is the DSI.
    if (st.dsi_count == 2 && length >= kDsiVobIdOffset + 2) {
        ps_skip(kDsiVobIdOffset);
        st.vob_id = uint16_t(ps_read_be16());
        uint32_t read = kDsiVobIdOffset + 2;
        if (length >= kDsiVobVideoTimesEnd) {
            ps_skip(kDsiVobVideoStartOffset - read);
            int64_t times[2] = {};
            for (int64_t& time : times) {
                const int64_t high = ps_read_be16();
                time = high << 16 | ps_read_be16();
            }
            read = kDsiVobVideoTimesEnd;
            if (g_fault < kFaultFatal)
                note_vob_times(st.vob_id, times[0], times[1]);
        }
        ps_skip(length - read);
        return;
    }
    ps_skip(length);
}

void handle_mpeg_audio(int32_t n, uint32_t length)
{
    const PesHeader header = ps_read_pes_header(length);
    if (!header.ok) {
        ps_skip(length - header.consumed);
        return;
    }
    const uint32_t left = length - header.consumed;
    if (in_scan_mode()) {
        const uint8_t* payload = ps_gather(left);
        if (payload)
            ps_scan_describe_mpa(n, payload, int32_t(left));
        return;
    }
    PsStreams& st = g_ps.streams;
    // Only the selected stream is decoded, whichever systems layer.
    if (n != g_ps.session.audio_stream) {
        ps_skip(left);
        return;
    }
    st.stream_type[n] = kPsTypeMpa;
    if (header.mpeg2 && header.has_pts) {
        st.audio_pts = header.pts;
        st.has_audio_pts = 1;
    }
    if (!st.mpa_started[n]) {
        if (!st.audio_enabled || !accepts(kPsAcceptMpa)) {
            ps_skip(left);
            return;
        }
        start_accepting(kPsAcceptMpa);
        mpa_init();
        st.mpa_started[n] = 1;
    }
    const uint8_t* payload = ps_gather(left);
    if (payload)
        ps_decode_mpa_payload(payload, int32_t(left));
}

// Returns true with the payload set up for the bit reader.
bool handle_video(uint32_t length)
{
    const PesHeader header = ps_read_pes_header(length);
    if (!header.ok) {
        ps_skip(length - header.consumed);
        return false;
    }
    PsStreams& st = g_ps.streams;
    st.video_stamps[0] = st.video_stamps[1];
    st.video_stamps[1] = PsVideoStamp{header.has_pts ? header.pts : -1, g_ps.input.video_bytes, false,
                                      st.has_scr ? st.scr : -1};
    if (header.mpeg2 && header.has_pts) {
        st.video_pts = header.pts;
        st.has_video_pts = 1;
        if (!st.audio_enabled) {
            st.video_ref_pts = header.pts;
            st.has_video_ref_pts = 1;
        }
    }
    uint64_t payload = length - header.consumed;
    if (payload == 0)
        return false;
    PsInput& in = g_ps.input;
    if (in.pos == in.chunk_len && ps_refill_input() == 0)
        return false;
    const uint64_t here = std::min<uint64_t>(payload, in.chunk_len - in.pos);
    in.run_end = in.pos + uint32_t(here);
    in.video_bytes += here;
    in.payload_after = payload - here;
    return true;
}

}  // namespace

void ps_next_packet()
{
    PsInput& in = g_ps.input;
    // Nothing of an earlier payload is left for the bit reader.
    in.run_end = in.pos;
    in.payload_after = 0;
    while (g_fault < kFaultFatal) {
        const uint32_t code = next_start_code();
        if (code == 0)
            return;
        if (code == kCodePack) {
            read_pack_header();
            continue;
        }
        // Lower codes (video start codes, program end) carry no length.
        if (code < kCodeSystemHeader)
            continue;
        const uint32_t length = ps_read_be16();
        if (code == kCodePrivate1)
            handle_private1(length);
        else if (code == kCodePrivate2)
            handle_private2(length);
        else if (code >= kCodeMpaFirst && code <= kCodeMpaLast)
            handle_mpeg_audio(int32_t(code - kCodeMpaFirst), length);
        else if (code == kCodeVideo) {
            if (handle_video(length))
                return;
        } else
            ps_skip(length);
    }
}
