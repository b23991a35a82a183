// Syncframe hunt and assembly across payloads, the CRC test and the reset.
#include <cstring>

#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_tables.h"

Ac3State g_ac3;

namespace {

// The bytes the hunt reads: first what a rejected frame left for a second
// look, then the caller's data.
struct ByteSource {
    const uint8_t** position;
    const uint8_t* end;

    int32_t available() const
    {
        const Ac3State::Assembly& a = g_ac3.assembly;
        return (a.replay_length - a.replay_position) + static_cast<int32_t>(end - *position);
    }
    int take()
    {
        Ac3State::Assembly& a = g_ac3.assembly;
        if (a.replay_position < a.replay_length)
            return a.replay[a.replay_position++];
        if (*position < end)
            return *(*position)++;
        return -1;
    }
    // The byte `offset` places ahead without taking it, or -1.
    int peek(int32_t offset) const
    {
        const Ac3State::Assembly& a = g_ac3.assembly;
        int32_t in_replay = a.replay_length - a.replay_position;
        if (offset < in_replay)
            return a.replay[a.replay_position + offset];
        offset -= in_replay;
        return offset < end - *position ? (*position)[offset] : -1;
    }
    // Appends up to `count` bytes to `destination`; returns how many.
    int32_t copy(uint8_t* destination, int32_t count)
    {
        Ac3State::Assembly& a = g_ac3.assembly;
        int32_t done = 0;
        int32_t from_replay = a.replay_length - a.replay_position;
        if (from_replay > count)
            from_replay = count;
        if (from_replay > 0) {
            std::memcpy(destination, a.replay + a.replay_position, from_replay);
            a.replay_position += from_replay;
            done = from_replay;
        }
        int32_t from_data = static_cast<int32_t>(end - *position);
        if (from_data > count - done)
            from_data = count - done;
        if (from_data > 0) {
            std::memcpy(destination + done, *position, from_data);
            *position += from_data;
            done += from_data;
        }
        return done;
    }
};

// Drops the frame being gathered and hunts again from the byte after its
// sync word: the gathered bytes go in front of what is left to replay.
// They came either all from the replay area, just before its read
// position, or the replay was used up; so the move never overlaps wrongly.
void reject_frame(_AC3_SYNCINFO* syncinfo)
{
    Ac3State::Assembly& a = g_ac3.assembly;
    int32_t rest = a.replay_length - a.replay_position;
    std::memmove(a.replay + a.gathered, a.replay + a.replay_position, rest);
    std::memcpy(a.replay, a.frame, a.gathered);
    a.replay_position = 0;
    a.replay_length = a.gathered + rest;
    a.gathered = 0;
    a.body_length = 0;
    syncinfo->accumulator = 0xFFFF;
}

}  // namespace

uint16_t ac3_crc16(const uint8_t* bytes, int32_t count)
{
    const auto& t = ac3_tables::kCrcSlices;
    uint32_t crc = 0;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        crc = t[7][(crc >> 8) ^ bytes[i]] ^ t[6][(crc & 0xFF) ^ bytes[i + 1]] ^
              t[5][bytes[i + 2]] ^ t[4][bytes[i + 3]] ^ t[3][bytes[i + 4]] ^
              t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
    }
    for (; i < count; ++i)
        crc = ((crc << 8) ^ t[0][((crc >> 8) ^ bytes[i]) & 0xFF]) & 0xFFFF;
    return static_cast<uint16_t>(crc);
}

bool ac3_parse_syncinfo(_AC3_SYNCINFO* syncinfo, const uint8_t* bytes)
{
    uint16_t fscod = bytes[2] >> 6;
    uint16_t frmsizecod = bytes[2] & 0x3F;
    // fscod 3 is reserved and codes 38..63 have no size: neither can be a
    // real header, so it is taken for a false sync word.
    if (fscod == 3 || frmsizecod >= 38)
        return false;
    syncinfo->fscod = fscod;
    syncinfo->frmsizecod = frmsizecod;
    syncinfo->frame_size = ac3_tables::kFrameSizes[frmsizecod].words[fscod];
    syncinfo->bit_rate = ac3_tables::kFrameSizes[frmsizecod].bit_rate;
    syncinfo->sampling_rate = ac3_tables::kSamplingRate[fscod];
    return true;
}

int ac3_sync_frame(_AC3_SYNCINFO* syncinfo, const uint8_t** position, const uint8_t* end,
                   int32_t* first_frame_flag)
{
    Ac3State::Assembly& a = g_ac3.assembly;
    ByteSource source{position, end};
    for (;;) {
        if (syncinfo->accumulator != 0x0B77) {
            while (syncinfo->accumulator != 0x0B77) {
                int byte = source.take();
                if (byte < 0)
                    return 0;
                syncinfo->accumulator = static_cast<uint16_t>((syncinfo->accumulator << 8) | byte);
            }
            if (first_frame_flag && *first_frame_flag && a.gathered == 0) {
                // The rate is in the third byte ahead; before it arrives the
                // last frame's rate stands in.
                int32_t rate = g_ac3.stream.output_rate;
                int header = source.peek(2);
                if (header >= 0 && (header >> 6) < 3)
                    rate = ac3_tables::kSamplingRate[header >> 6];
                if (g_ac3.settings.delay_hook)
                    g_ac3.settings.delay_hook(rate, g_ac3.output.bytes / 4);
                *first_frame_flag = 0;
            }
        }
        if (a.gathered < 3) {
            a.gathered += source.copy(a.frame + a.gathered, 3 - a.gathered);
            if (a.gathered < 3)
                return 0;
        }
        if (a.body_length == 0) {
            if (!ac3_parse_syncinfo(syncinfo, a.frame)) {
                reject_frame(syncinfo);
                continue;
            }
            a.body_length = syncinfo->frame_size * 2 - 2;
        }
        a.gathered += source.copy(a.frame + a.gathered, a.body_length - a.gathered);
        if (a.gathered < a.body_length)
            return 0;
        // crc2 closes the frame: the CRC of everything after the sync word is 0.
        if (ac3_crc16(a.frame, a.body_length) != 0) {
            reject_frame(syncinfo);
            continue;
        }
        std::memset(a.frame + a.body_length, 0, 8);
        ac3_bits_init(a.frame, a.body_length);
        ac3_skip_bits(24);   // crc1, fscod, frmsizecod
        syncinfo->accumulator = 0xFFFF;
        a.gathered = 0;
        a.body_length = 0;
        return 1;
    }
}

void ac3_init()
{
    g_ac3.stream = Ac3State::Stream{};
    g_ac3.assembly.gathered = 0;
    g_ac3.assembly.body_length = 0;
    g_ac3.assembly.replay_position = 0;
    g_ac3.assembly.replay_length = 0;
    g_ac3.frame.error = 0;
    g_ac3.output.bytes = 0;
    // The area grows with the payloads of a session; a new session starts small.
    std::vector<uint8_t>().swap(g_ac3.output.area);
    ac3_imdct_init();
}

void ac3_set_downmix(double gain, int32_t dolby_flag)
{
    g_ac3.settings.downmix_gain = gain;
    g_ac3.settings.dolby_flag = dolby_flag ? 1 : 0;
}

Ac3AudioDelayHook ac3_set_audio_delay_hook(Ac3AudioDelayHook hook)
{
    Ac3AudioDelayHook previous = g_ac3.settings.delay_hook;
    g_ac3.settings.delay_hook = hook;
    return previous;
}
