/*
 * Walks a program stream from start code to start code (00 00 01 plus an id byte) and turns each
 * stream packet into a PesPacket. Pack headers and end codes are stepped over by their known
 * lengths, and stray start codes by four bytes. System headers and padding are stepped over by
 * their length field. A pack or packet cut off by the end of the data stops the walk, so earlier
 * packets are still returned. pes_extract_private1 filters the result by sub-stream, and
 * pes_gather_spu_units joins such payloads into subpicture units by their size field.
 */
#include "tests/support/pes_extract.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr uint8_t kPackStart = 0xBA;
constexpr uint8_t kEndCode = 0xB9;
constexpr uint8_t kSystemHeader = 0xBB;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPadding = 0xBE;

// Joins the 33-bit stamp from five bytes, dropping the marker bits: bits 32..30, then 15 bits from
// b[1..2], then 15 from b[3..4]; bytes 21 00 05 BF 21 give 65536 + 24448 + 16 = 90000, one second.
int64_t read_pts(const uint8_t* b)
{
    return (static_cast<int64_t>((b[0] >> 1) & 7) << 30) | (static_cast<int64_t>(b[1]) << 22) |
           (static_cast<int64_t>(b[2] >> 1) << 15) | (static_cast<int64_t>(b[3]) << 7) |
           (b[4] >> 1);
}

// Streams whose packets carry a PES header (ISO/IEC 13818-1 2.4.3.7: all but
// the program stream map, padding, private stream 2 and a few others).
bool has_pes_header(uint8_t id)
{
    return id == kPrivateStream1 || (id >= 0xC0 && id <= 0xEF) || id == 0xFD;
}

// Parses the PES header of the packet body [body, end) (after the 6-byte
// packet header); sets pts and returns where the payload begins, or
// nullptr when the header does not fit.
const uint8_t* parse_pes_header(const uint8_t* body, const uint8_t* end, PesPacket& packet)
{
    // A first byte of binary 10xxxxxx marks an MPEG-2 header; anything else is read as MPEG-1.
    if (body < end && (*body & 0xC0) == 0x80) {
        // MPEG-2: flags, flags, header data length, then the optional fields.
        if (end - body < 3)
            return nullptr;
        // The payload follows the three fixed bytes and the optional fields, whose length the
        // third byte gives.
        const uint8_t* payload = body + 3 + body[2];
        if (payload > end)
            return nullptr;
        // The PTS flag is the top bit of the second flag byte, and a PTS needs five optional
        // bytes.
        if ((body[1] & 0x80) && body[2] >= 5) {
            packet.has_pts = true;
            packet.pts = read_pts(body + 3);
        }
        return payload;
    }
    // MPEG-1: stuffing, optional STD buffer size, then the time stamps.
    const uint8_t* p = body;
    while (p < end && *p == 0xFF)
        ++p;
    // Binary 01 opens the two-byte STD buffer size field.
    if (p < end && (*p & 0xC0) == 0x40)
        p += 2;
    if (p >= end)
        return nullptr;
    // 0010 marks a PTS alone in five bytes; 0011 marks a PTS then a DTS, ten bytes, with the PTS
    // read first.
    if ((*p & 0xF0) == 0x20) {
        if (end - p < 5)
            return nullptr;
        packet.has_pts = true;
        packet.pts = read_pts(p);
        return p + 5;
    }
    if ((*p & 0xF0) == 0x30) {
        if (end - p < 10)
            return nullptr;
        packet.has_pts = true;
        packet.pts = read_pts(p);
        return p + 10;
    }
    // 0x0F means no time stamps.
    if (*p == 0x0F)
        return p + 1;
    return nullptr;
}

}  // namespace

std::vector<PesPacket> pes_extract(const uint8_t* data, size_t size)
{
    std::vector<PesPacket> packets;
    size_t pos = 0;
    while (pos + 4 <= size) {
        if (data[pos] != 0 || data[pos + 1] != 0 || data[pos + 2] != 1) {
            ++pos;
            continue;
        }
        uint8_t id = data[pos + 3];
        if (id == kPackStart) {
            if (pos + 5 > size)
                break;
            // The byte after the id starts with binary 01 only in an MPEG-2 pack; its low three
            // bits at offset 13 count the stuffing, so 0xFA steps 16 bytes.
            if ((data[pos + 4] & 0xC0) == 0x40) {
                // MPEG-2 pack header: 14 bytes plus the stuffing its last
                // byte counts.
                if (pos + 14 > size)
                    break;
                pos += 14 + (data[pos + 13] & 7);
            } else {
                pos += 12;   // MPEG-1 pack header
            }
            continue;
        }
        if (id == kEndCode) {
            pos += 4;
            continue;
        }
        // Ids below 0xBB belong to no packet, so there is no length field to trust.
        if (id < kSystemHeader) {
            pos += 4;   // a stray start code (video start codes inside no PES): step on
            continue;
        }
        if (pos + 6 > size)
            break;
        // A big-endian length after the id; the packet spans 6 + length bytes, so 00 10 covers 22.
        size_t length = static_cast<size_t>(data[pos + 4]) << 8 | data[pos + 5];
        if (pos + 6 + length > size)
            break;
        const uint8_t* body = data + pos + 6;
        const uint8_t* end = body + length;
        if (id != kSystemHeader && id != kPadding) {
            PesPacket packet;
            packet.stream_id = id;
            packet.offset = pos;
            const uint8_t* payload = body;
            if (has_pes_header(id))
                payload = parse_pes_header(body, end, packet);
            if (payload != nullptr) {
                // In private stream 1, the first payload byte names the sub-stream and is kept out
                // of the payload.
                if (id == kPrivateStream1 && payload < end)
                    packet.sub_stream_id = *payload++;
                packet.payload.assign(payload, end);
                packets.push_back(std::move(packet));
            }
        }
        pos += 6 + length;
    }
    return packets;
}

std::vector<PesPacket> pes_extract(const std::vector<uint8_t>& data)
{
    return pes_extract(data.data(), data.size());
}

std::vector<PesPacket> pes_extract_private1(const std::vector<uint8_t>& data, int sub_stream_id)
{
    std::vector<PesPacket> chosen;
    for (auto& packet : pes_extract(data))
        if (packet.stream_id == kPrivateStream1 && packet.sub_stream_id == sub_stream_id)
            chosen.push_back(std::move(packet));
    return chosen;
}

std::optional<std::vector<uint8_t>> pes_read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<SpuUnit> pes_gather_spu_units(const std::vector<PesPacket>& packets)
{
    std::vector<SpuUnit> units;
    SpuUnit current;
    bool open = false;
    for (const auto& packet : packets) {
        size_t i = 0;
        // A stamped packet always begins a new unit, discarding bytes of one still unfinished.
        if (packet.has_pts) {
            current = SpuUnit{};
            current.pts = packet.pts;
            open = true;
        }
        while (open && i < packet.payload.size()) {
            // Until both size bytes are in, four is only a placeholder target.
            size_t want = 4;
            if (current.bytes.size() >= 2)
                want = static_cast<size_t>(current.bytes[0]) << 8 | current.bytes[1];
            if (want < 4) {   // a zero or broken size: wait for the next PTS
                open = false;
                break;
            }
            size_t take = std::min(want - current.bytes.size(), packet.payload.size() - i);
            // Takes at most the two size bytes first, so that the next pass reads the real size.
            if (current.bytes.size() < 2)
                take = std::min<size_t>(take, 2 - current.bytes.size());
            current.bytes.insert(current.bytes.end(), packet.payload.begin() + i,
                                 packet.payload.begin() + i + take);
            i += take;
            // A finished unit is stored; a further unit in the same packet inherits its stamp.
            if (current.bytes.size() >= 4 && current.bytes.size() == want) {
                units.push_back(current);
                int64_t pts = current.pts;
                current = SpuUnit{};
                current.pts = pts;
            }
        }
    }
    return units;
}
