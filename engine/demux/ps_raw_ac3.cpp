// The raw AC-3 output: the selected AC-3 stream written unchanged, from its
// first sync word on, to one file that stays open from the first payload
// to the title's close.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/callouts.h"
#include "engine/demux/demux.h"

namespace {

// Sync word (2 bytes), crc1 (2), fscod and frmsizecod (1), bsid and bsmod
// (1): the bytes that tell a true sync word from the same two bytes inside
// frame data.
constexpr int32_t kHeaderBytes = 6;

// A/52: fscod 3 is reserved, frmsizecod runs to 37, and a bsid above 8
// belongs to a syntax this stream type never carries.
bool plausible_header(const uint8_t* h)
{
    const int fscod = h[4] >> 6;
    const int frmsizecod = h[4] & 0x3F;
    const int bsid = h[5] >> 3;
    return h[0] == 0x0B && h[1] == 0x77 && fscod != 3 && frmsizecod <= 37 && bsid <= 8;
}

void fail_once()
{
    PsRawAc3& raw = g_ps.raw_ac3;
    if (raw.failed)
        return;
    raw.failed = 1;
    ShowErrorOnce(GetEngineMessage(kMsgWriteError));
}

void write_bytes(const uint8_t* data, size_t length)
{
    PsRawAc3& raw = g_ps.raw_ac3;
    if (raw.failed || length == 0)
        return;
    if (!raw.file) {
        raw.file = std::fopen(raw.path.c_str(), "wb");
        if (!raw.file) {
            fail_once();
            return;
        }
    }
    if (std::fwrite(data, 1, length, raw.file) != length)
        fail_once();
}

}  // namespace

void ps_set_ac3_output(int32_t handling, const char* path)
{
    ps_close_ac3_output();
    g_ps.session.ac3_handling = handling == kPsAc3ToFile ? kPsAc3ToFile : kPsAc3Decode;
    g_ps.raw_ac3 = PsRawAc3{};
    g_ps.raw_ac3.path = path ? path : "";
}

void ps_close_ac3_output()
{
    PsRawAc3& raw = g_ps.raw_ac3;
    // Buffered bytes are written by the close; their loss is a write error.
    if (raw.file && std::fclose(raw.file) != 0)
        fail_once();
    raw.file = nullptr;
}

int32_t ps_start_raw_ac3(const uint8_t* data, int32_t length)
{
    PsStreams& st = g_ps.streams;
    if (length <= 0)
        return 0;
    std::vector<uint8_t> look(st.ac3_lead, st.ac3_lead + st.ac3_lead_len);
    look.insert(look.end(), data, data + length);
    const size_t size = look.size();
    for (size_t at = 0; at + kHeaderBytes <= size; ++at) {
        if (plausible_header(look.data() + at)) {
            st.ac3_lead_len = 0;
            write_bytes(look.data() + at, size - at);
            return 1;
        }
    }
    // A sync word whose header is not complete yet is looked at again with
    // the next payload.
    const size_t keep = std::min(size, size_t(kHeaderBytes - 1));
    std::memcpy(st.ac3_lead, look.data() + size - keep, keep);
    st.ac3_lead_len = int32_t(keep);
    return 0;
}

void ps_write_raw_ac3(const uint8_t* data, int32_t length)
{
    if (length > 0)
        write_bytes(data, size_t(length));
}
