// The pack stripper's walk: pack headers, system headers and packets, the
// navigation packs' cell ids, and which packs are kept.
#include "engine/io/pack_stripper.h"

#include <algorithm>
#include <string>

#include "engine/callouts.h"
#include "engine/demux/pes_header.h"
#include "engine/demux/ps_pts.h"
#include "engine/io/pack_stripper_report.h"
#include "engine/io/read_gaps.h"
#include "engine/io/reading_session.h"
#include "engine/io/reading_session_state.h"

namespace {

// A DSI packet (private stream 2, first payload byte 1) holds the VOB id
// at payload offset 25 and the cell id at 28.
constexpr int32_t kDsiVobIdOffset = 25;
constexpr int32_t kDsiCellIdOffset = 28;

uint32_t read_be(_FIO_BLOCK* reader, uint32_t n)
{
    return fio_block_read_be(int32_t(n), reader);
}

// Passes n bytes (up to 4 are read, more are skipped across packs).
void skip(_FIO_BLOCK* reader, uint32_t n)
{
    if (n > 0)
        fio_block_read_be(int32_t(n), reader);
}

bool has_no_header_extension(int32_t id)
{
    switch (id) {
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
        return true;
    default:
        return false;
    }
}

// The PES header of a packet of `length` bytes, read through the packs.
PesHeader read_packet_header(_FIO_BLOCK* reader, uint32_t length)
{
    return pes_parse_header(length, [reader] { return uint8_t(read_be(reader, 1)); },
                            [reader](uint32_t n) { skip(reader, n); });
}

constexpr uint32_t kPackStartCode = 0x1BA;

bool starts_with_pack_header(_FIO_BLOCK* reader)
{
    return reader->size >= 4 && (uint32_t(reader->data[0]) << 24 | uint32_t(reader->data[1]) << 16 |
                                 uint32_t(reader->data[2]) << 8 | reader->data[3]) == kPackStartCode;
}

// A readable sector whose content is not a pack (zeroed, or garbage left by
// a bad copy) costs that sector alone: the stripper passes it over, and any
// following ones like it, and goes on at the next sector that starts with a
// pack header. Only sectors that cannot be read stay read errors.
void resync_at_next_pack(_STRIP_STATE* state)
{
    _FIO_BLOCK* reader = state->reader;
    // A code that ran over from the previous pack's tail into a good pack:
    // only that tail was not a pack.
    if (reader->pos < 4 && starts_with_pack_header(reader)) {
        reader->pos = 0;
        return;
    }
    // Packets of this sector kept before the damage still go out with it;
    // the demultiplexer's start-code search passes over the rest.
    const int32_t first = dvd_read_input_sector();
    uint32_t skipped = 0;
    do {
        ++skipped;
        reader->pos = reader->size;
        fio_block_next(reader);
    } while (reader->status == kFioBlockReading && !starts_with_pack_header(reader));
    state->skipped_sectors += skipped;
    read_gaps_note_skipped(first, int32_t(skipped));
    strip_report_skipped(skipped, reader->count);
}

// The pack header's clock for the gap log (the reader stands after its
// start code).
void note_pack_clock(_FIO_BLOCK* reader)
{
    uint8_t bytes[6];
    for (int32_t i = 0; i < 6; ++i)
        bytes[i] = fio_block_peek_byte(i, reader);
    read_gaps_note_pack(dvd_read_input_sector(), pack_clock_reference(bytes));
}

void mark_kept(_STRIP_STATE* state, _STREAM_ENTRY* entry, uint8_t* id_byte, bool* stop)
{
    _FIO_BLOCK* reader = state->reader;
    if (entry->callback) {
        uint8_t* payload = reader->pos < reader->size ? reader->data + reader->pos : nullptr;
        if (payload && entry->callback(payload, id_byte, entry->user_data) == 0)
            *stop = true;
    }
    reader->keep = 1;
}

void report_once(_STRIP_STATE* state, _STREAM_ENTRY* entry, int32_t id, int32_t sub)
{
    if (entry->reported)
        return;
    entry->reported = 1;
    strip_report_stream(*state, *entry, id, sub);
}

void process_packet(_STRIP_STATE* state, _STREAM_ENTRY* streams, _STREAM_ENTRY* subs,
                    int32_t id, int32_t cell_count, const _CELL_INFO* cells, int32_t check,
                    bool* stop)
{
    _FIO_BLOCK* reader = state->reader;
    state->stream_id = id;
    _STREAM_ENTRY* stream = &streams[id];
    _STREAM_ENTRY* entry = stream;
    uint8_t id_byte = uint8_t(id);
    if (id != 0xBD && stream->new_id != id) {
        // Renumbering: the id byte just read, when it is still in this pack.
        fio_block_put_byte(-1, stream->new_id, reader);
    }
    bool save = id == 0xBD ? false : stream->save != 0;
    const uint32_t length = read_be(reader, 2);
    state->packet_pack = reader->count;
    state->packet_pos = int32_t(reader->pos);
    state->packet_len = int32_t(length);
    state->entry = entry;

    if (has_no_header_extension(id)) {
        ++stream->packets;
        if (id == 0xBF && length > uint32_t(kDsiCellIdOffset) &&
            fio_block_peek_byte(0, reader) == 1) {
            const int32_t vob_id = int32_t(fio_block_peek_be(kDsiVobIdOffset, 2, reader));
            const int32_t cell_id = fio_block_peek_byte(kDsiCellIdOffset, reader);
            if (vob_id != state->vob_id || cell_id != state->cell_id) {
                const bool wanted = strip_check_cell(vob_id, cell_id, check, cell_count, cells, state);
                state->cell_wanted = wanted ? 1 : 0;
                if (!wanted)
                    reader->keep = 0;
                else if (state->save)
                    reader->keep |= reader->has_system_header;
            }
        }
        stream->bytes += length;
        report_once(state, stream, id, 0);
        if (save && state->cell_wanted)
            mark_kept(state, stream, &id_byte, stop);
        skip(reader, length);
        return;
    }

    const PesHeader header = read_packet_header(reader, length);
    if (!header.ok) {
        // A corrupt packet is passed over by its length and counts nothing.
        skip(reader, length - std::min(length, header.consumed));
        return;
    }
    const uint32_t payload = length - header.consumed;
    ++stream->packets;
    if (id == 0xBD) {
        if (payload == 0) {
            skip(reader, payload);
            return;
        }
        const int32_t sub = fio_block_peek_byte(0, reader);
        state->sub_id = sub;
        entry = &subs[sub];
        state->entry = entry;
        ++entry->packets;
        entry->bytes += payload;
        if (entry->new_id != sub)
            fio_block_put_byte(0, entry->new_id, reader);
        save = entry->save != 0;
    }
    if (header.has_pts && entry->first_pts == 0.0)
        entry->first_pts = double(header.pts) / 90.0;
    stream->bytes += payload;
    report_once(state, entry, id, state->sub_id);
    if (id >= 0xE0 && id <= 0xE7 && !state->seq_reported && payload >= 8 &&
        fio_block_peek_be(0, 4, reader) == 0x1B3) {
        state->seq_reported = 1;
        const uint32_t word = fio_block_peek_be(4, 4, reader);
        strip_report_sequence(word, uint8_t(word & 0xFF));
    }
    if (save && state->cell_wanted) {
        state->packet_pos = int32_t(reader->pos);
        state->packet_len = int32_t(payload);
        mark_kept(state, entry, &id_byte, stop);
    }
    skip(reader, payload);
}

}  // namespace

void strip_reset_state()
{
    // A reset never drops an open reader: the IFO parse and a restart of the
    // stripper both reset while a title may still be open.
    strip_close(&g_strip);
    g_strip = _STRIP_STATE{};
    g_strip.input = dvd_read_name_text();
    for (int i = 0; i < kStripIds; ++i) {
        g_strip_streams[i] = _STREAM_ENTRY{};
        g_strip_streams[i].new_id = uint8_t(i);
        g_strip_subs[i] = _STREAM_ENTRY{};
        g_strip_subs[i].new_id = uint8_t(i);
    }
}

int32_t strip_init(_STRIP_STATE* state, _STREAM_ENTRY* streams, _STREAM_ENTRY* subs)
{
    state->packs = 0;
    state->system_headers = 0;
    state->seq_reported = 0;
    state->cell_wanted = 1;
    state->stream_id = 0;
    state->sub_id = 0;
    state->vob_id = -1;
    state->cell_id = -1;
    for (int i = 0; i < kStripIds; ++i) {
        for (_STREAM_ENTRY* e : {&streams[i], &subs[i]}) {
            e->packets = 0;
            e->bytes = 0;
            e->reported = 0;
            e->first_pts = 0.0;
        }
    }
    if (state->open)
        return kStripOk;
    state->reader = fio_block_open(state->input);
    if (state->reader && state->reader->status != kFioBlockReadError) {
        state->open = 1;
        return kStripOk;
    }
    // A list name is ":" and NUL-ended names; show its first name.
    const char* shown = state->input ? state->input : "";
    if (shown[0] == ':')
        ++shown;
    dvd_read_show_cannot_read(shown);
    if (state->reader)
        fio_block_close(state->reader);
    state->reader = nullptr;
    return kStripUnreadable;
}

bool strip_check_cell(int32_t vob_id, int32_t cell_id, int32_t check, int32_t cell_count,
                      const _CELL_INFO* cells, _STRIP_STATE* state)
{
    bool wanted = true;
    if (check && cells && cell_count > 0) {
        wanted = false;
        for (int32_t i = 0; i < cell_count && !wanted; ++i) {
            const _CELL_INFO& c = cells[i];
            wanted = (c.vob_id == vob_id && (c.cell_id == cell_id || c.cell_id == 255)) ||
                     (c.vob_id == 0xFFFF && c.cell_id == cell_id);
        }
    }
    strip_report_cell(*state, wanted, vob_id, cell_id);
    state->vob_id = vob_id;
    state->cell_id = cell_id;
    return wanted;
}

int32_t strip_process_pack(_STRIP_STATE* state, _STREAM_ENTRY* streams, _STREAM_ENTRY* subs,
                           int32_t cell_count, const _CELL_INFO* cells, int32_t check)
{
    if (!state->open || !state->reader)
        return kStripNotOpen;
    _FIO_BLOCK* reader = state->reader;
    if (reader->status == kFioBlockReading) {
        const uint32_t code = read_be(reader, 4);
        bool stop = false;
        if (reader->status != kFioBlockReading) {
            // The input ended or failed while the code was read.
        } else if (code == 0x1B9) {
            // Program end: nothing more is read.
        } else if (code == kPackStartCode) {
            ++state->packs;
            note_pack_clock(reader);
            if ((fio_block_peek_byte(0, reader) & 0xF0) == 0x20) {
                skip(reader, 8);   // MPEG-1 pack header: SCR and mux rate
            } else {
                skip(reader, 9);   // MPEG-2: SCR, its extension and the mux rate
                skip(reader, read_be(reader, 1) & 7);
            }
        } else if (code == 0x1BB) {
            ++state->system_headers;
            if (state->save)
                reader->keep = state->cell_wanted;
            reader->has_system_header = 1;
            skip(reader, read_be(reader, 2));
        } else if ((code >> 8) != 1) {
            resync_at_next_pack(state);
        } else {
            process_packet(state, streams, subs, int32_t(code & 0xFF), cell_count, cells, check,
                           &stop);
        }
        if (stop)
            return kStripStopped;
    }
    switch (reader->status) {
    case kFioBlockEnd:
        return kStripEnd;
    case kFioBlockWriteFailed:
        ShowErrorOnce(GetEngineMessage(kMsgWriteError));
        strip_close(state);
        return kStripOutputFull;
    case kFioBlockReadError:
        strip_close(state);
        return kStripLost;
    default:
        return kStripOk;
    }
}

void strip_close(_STRIP_STATE* state)
{
    if (!state->open)
        return;
    state->closed_at_pack = state->reader ? state->reader->count : 0;
    fio_block_close(state->reader);
    state->reader = nullptr;
    state->open = 0;
}

int32_t strip_exit(_STRIP_STATE* state)
{
    strip_close(state);
    return 0;
}

int32_t strip_run(_STRIP_STATE* state, _STREAM_ENTRY* streams, _STREAM_ENTRY* subs,
                  int32_t cell_count, const _CELL_INFO* cells, int32_t check)
{
    int32_t result = strip_init(state, streams, subs);
    while (result == kStripOk)
        result = strip_process_pack(state, streams, subs, cell_count, cells, check);
    return result;
}
