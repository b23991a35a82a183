// Builds synthetic MPEG-2 program streams of 2048-byte packs for tests:
// pack headers with chosen stuffing, PES packets with chosen header data
// length, PTS, private-stream-1 sub-stream ids, navigation packs, and
// padding up to the pack size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PsBuilder {
public:
    static constexpr size_t kPackSize = 2048;

    // Starts a pack: 0x000001BA, an MPEG-2 SCR and mux rate, `stuffing`
    // (0-7) stuffing bytes.
    PsBuilder& pack(int stuffing = 0);
    // A PES packet of `stream_id` with `payload`. `sub_id` >= 0 puts that
    // byte first in the payload (private stream 1); `pts` >= 0 adds a PTS;
    // `header_length` is the header data length (at least 5 with a PTS).
    PsBuilder& packet(uint8_t stream_id, const std::vector<uint8_t>& payload,
                      int64_t pts = -1, int sub_id = -1, int header_length = -1);
    // A packet written with an explicit (possibly wrong) length field.
    PsBuilder& raw_packet(uint8_t stream_id, uint16_t length_field,
                          const std::vector<uint8_t>& body);
    // A navigation pack's PCI and DSI packets naming (vob_id, cell_id), and
    // the VOB's video start and end times (90 kHz; 0: left empty).
    PsBuilder& nav(uint16_t vob_id, uint8_t cell_id, uint32_t video_start = 0, uint32_t video_end = 0);
    // Fills the current pack up to 2048 bytes with a padding packet.
    PsBuilder& end_pack();
    // Appends raw bytes.
    PsBuilder& bytes(const std::vector<uint8_t>& data);

    const std::vector<uint8_t>& data() const { return data_; }

    // The five bytes of a time stamp: `marker` in the top four bits (2 for
    // a PTS alone, 3 for a PTS followed by a DTS, 1 for that DTS).
    static std::vector<uint8_t> time_stamp(uint8_t marker, int64_t pts);

private:
    size_t pack_start_ = 0;
    std::vector<uint8_t> data_;
};
