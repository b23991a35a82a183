/*
 * Appends MPEG-2 program stream pieces to one growing byte vector through chained calls. pack
 * opens a pack and records where it starts; packet, raw_packet, nav and bytes append to it;
 * end_pack then pads or cuts the data so the pack is exactly kPackSize bytes from that start.
 * put_pts is the one time stamp encoder, shared by packet and time_stamp.
 */
#include "tests/support/ps_builder.h"

#include <utility>

namespace {

// Spreads the 33 low bits of pts over five bytes: the marker nibble with bits 32-30, then two
// groups of 15 bits, each part ending in a 1 marker bit. Higher bits are dropped. For marker 2 and
// pts 90000 it gives 21 00 05 BF 21.
void put_pts(std::vector<uint8_t>& out, uint8_t marker, int64_t pts)
{
    out.push_back(uint8_t(marker << 4 | ((pts >> 29) & 0x0E) | 1));
    out.push_back(uint8_t(pts >> 22));
    out.push_back(uint8_t(((pts >> 14) & 0xFE) | 1));
    out.push_back(uint8_t(pts >> 7));
    out.push_back(uint8_t(((pts << 1) & 0xFE) | 1));
}

}  // namespace

std::vector<uint8_t> PsBuilder::time_stamp(uint8_t marker, int64_t pts)
{
    std::vector<uint8_t> bytes;
    put_pts(bytes, marker, pts);
    return bytes;
}

PsBuilder& PsBuilder::pack(int stuffing)
{
    // end_pack measures the pack from this offset, so each pack must begin with this call.
    pack_start_ = data_.size();
    const uint8_t header[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01,
                              0x01, 0x89, 0xC3, uint8_t(0xF8 | (stuffing & 7))};
    // Only the low three bits of stuffing count, both in the header's last byte and in the number
    // of 0xFF bytes after it.
    data_.insert(data_.end(), header, header + sizeof header);
    data_.insert(data_.end(), size_t(stuffing & 7), 0xFF);
    return *this;
}

PsBuilder& PsBuilder::packet(uint8_t stream_id, const std::vector<uint8_t>& payload,
                             int64_t pts, int sub_id, int header_length)
{
    std::vector<uint8_t> header_data;
    if (pts >= 0)
        put_pts(header_data, 2, pts);
    // A header data length can grow to hold the PTS but never shrink below it. Any extra length is
    // filled with 0xFF stuffing bytes.
    if (header_length < int(header_data.size()))
        header_length = int(header_data.size());
    header_data.resize(size_t(header_length), 0xFF);
    // The fixed bytes go in front of the header data: appending the data to
    // a three-byte vector trips a GCC 12 -Warray-bounds false positive in
    // the thread-sanitizer build.
    header_data.insert(header_data.begin(), {0x81, uint8_t(pts >= 0 ? 0x80 : 0x00), uint8_t(header_length)});
    std::vector<uint8_t> body = std::move(header_data);
    if (sub_id >= 0)
        body.push_back(uint8_t(sub_id));
    body.insert(body.end(), payload.begin(), payload.end());
    // The length field counts every byte after it. For a 100-byte payload with a PTS and a sub-id
    // it is 3 + 5 + 1 + 100 = 109.
    return raw_packet(stream_id, uint16_t(body.size()), body);
}

PsBuilder& PsBuilder::raw_packet(uint8_t stream_id, uint16_t length_field,
                                 const std::vector<uint8_t>& body)
{
    const uint8_t start[] = {0x00, 0x00, 0x01, stream_id, uint8_t(length_field >> 8),
                             uint8_t(length_field)};
    data_.insert(data_.end(), start, start + sizeof start);
    data_.insert(data_.end(), body.begin(), body.end());
    return *this;
}

PsBuilder& PsBuilder::nav(uint16_t vob_id, uint8_t cell_id, uint32_t video_start, uint32_t video_end)
{
    // System header, then PCI (sub-stream 0) and DSI (sub-stream 1) in
    // private stream 2, sized as in DVD navigation packs.
    const uint8_t system_header[] = {0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1,
                                     0x04, 0xE1, 0xFF, 0xB9, 0xE0, 0xE8, 0xB8, 0xC0, 0x20,
                                     0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02};
    data_.insert(data_.end(), system_header, system_header + sizeof system_header);
    // PCI stays all zero, so its first byte names sub-stream 0.
    std::vector<uint8_t> pci(980, 0);
    raw_packet(0xBF, uint16_t(pci.size()), pci);
    std::vector<uint8_t> dsi(1018, 0);
    dsi[0] = 1;
    dsi[25] = uint8_t(vob_id >> 8);
    dsi[26] = uint8_t(vob_id);
    dsi[28] = cell_id;
    // The seamless-playback block follows 32 bytes of general information:
    // its VOB video start and end times are 12 and 16 bytes into it.
    for (int i = 0; i < 4; ++i) {
        // Each time is written most significant byte first.
        dsi[size_t(45 + i)] = uint8_t(video_start >> (24 - 8 * i));
        dsi[size_t(49 + i)] = uint8_t(video_end >> (24 - 8 * i));
    }
    return raw_packet(0xBF, uint16_t(dsi.size()), dsi);
}

PsBuilder& PsBuilder::end_pack()
{
    const size_t used = data_.size() - pack_start_;
    // A padding packet also needs its six-byte start. With 2000 bytes used, 42 padding bytes fill
    // the pack. With 2045 used, three 0xFF bytes are appended instead, and anything past kPackSize
    // is cut off.
    if (used + 6 <= kPackSize) {
        const size_t fill = kPackSize - used - 6;
        raw_packet(0xBE, uint16_t(fill), std::vector<uint8_t>(fill, 0xFF));
    } else {
        data_.resize(pack_start_ + kPackSize, 0xFF);
    }
    data_.resize(pack_start_ + kPackSize, 0xFF);
    return *this;
}

PsBuilder& PsBuilder::bytes(const std::vector<uint8_t>& data)
{
    // Leaves pack_start_ alone, so a later end_pack still measures from the last pack call.
    data_.insert(data_.end(), data.begin(), data.end());
    return *this;
}
