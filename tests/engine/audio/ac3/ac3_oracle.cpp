/*
 * Makes AC-3 test streams with libavcodec's ac3 encoder, edits them at the bit level, decodes them
 * two ways, and predicts the stereo downmix in double precision. A typical path: ac3_encode yields
 * one frame per syncframe, and ac3_rewrite finds each block's start with ac3_block_offsets, flips
 * flag bits in place and repairs the CRCs with ac3_fix_crcs. ac3_join then concatenates the frames
 * for ac3_ours_decode. ac3_oracle_decode rearranges libavcodec's channels into A/52 slots, which
 * ac3_model_downmix turns into expected PCM, and ac3_snr_db compares channel data. The engine
 * decoder's downmix settings and block hook are process-wide, so the functions here that change
 * them put gain 3.0, dolby 1 and a null hook back before returning.
 */
#include "tests/engine/audio/ac3/ac3_oracle.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "engine/audio/ac3.h"
#include "engine/audio/ac3_debug.h"

namespace {

// Turns libavcodec's negative error codes into exceptions that name the step that failed.
void check(int status, const char* what)
{
    if (status < 0)
        throw std::runtime_error(std::string("libavcodec: ") + what);
}

// Each received packet's bytes are copied into a new Ac3Frame before the packet is unreferenced,
// so the frames own their data.
void drain_packets(AVCodecContext* ctx, AVPacket* packet, std::vector<Ac3Frame>& frames)
{
    while (avcodec_receive_packet(ctx, packet) == 0) {
        frames.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
}

}  // namespace

std::vector<Ac3Frame> ac3_encode(const Ac3EncodeRequest& request)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("ac3");
    if (!codec)
        throw std::runtime_error("no ac3 encoder");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    check(av_channel_layout_from_string(&ctx->ch_layout, request.layout.c_str()), "layout");
    ctx->sample_rate = request.sample_rate;
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = request.bit_rate;
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : request.options)
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    check(avcodec_open2(ctx, codec, &options), "open encoder");
    av_dict_free(&options);

    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    std::vector<Ac3Frame> frames;
    const int channels = ctx->ch_layout.nb_channels;
    // The loop sends whole encoder frames until at least `total` samples have gone in. For
    // example, 0.3 s at 48000 Hz is 14400 samples, which with AC-3's 1536-sample frames means 10
    // frames, or 15360 samples.
    const int total = static_cast<int>(request.seconds * request.sample_rate);
    // A fixed seed makes the noise, and therefore the encoded stream, identical on every run.
    uint32_t noise = 12345;
    for (int done = 0; done < total; done += ctx->frame_size) {
        frame->nb_samples = ctx->frame_size;
        frame->format = ctx->sample_fmt;
        frame->sample_rate = ctx->sample_rate;
        check(av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout), "layout copy");
        check(av_frame_get_buffer(frame, 0), "frame buffer");
        for (int ch = 0; ch < channels; ++ch) {
            float* out = reinterpret_cast<float*>(frame->data[ch]);
            // The LFE carries only bins 0..6 (up to about 650 Hz at 48 kHz).
            const bool lfe = av_channel_layout_channel_from_index(&ctx->ch_layout, ch) ==
                             AV_CHAN_LOW_FREQUENCY;
            // Full-bandwidth channels get distinct tones (channel 0 at 220 Hz, channel 1 at 477
            // Hz, channel 2 at 734 Hz), so a swapped slot shows up in comparisons.
            const double tone = lfe ? 80.0 : 220.0 * (ch + 1) + 37.0 * ch;
            for (int i = 0; i < ctx->frame_size; ++i) {
                const int n = done + i;
                const double t = double(n) / request.sample_rate;
                // Bursts every 0.25 s make transients for the exponent strategies.
                const double envelope = (n / (request.sample_rate / 8)) % 2 ? 1.0 : 0.3;
                noise = noise * 1664525u + 1013904223u;
                // The top 24 bits of the generator scaled to [0, 1), centred and scaled give noise
                // within plus or minus 0.025 before `level`.
                const double white = ((noise >> 8) / double(1 << 24) - 0.5) * 0.05;
                out[i] = static_cast<float>(
                    request.level * envelope * std::sin(2 * M_PI * tone * t) +
                    request.level * white);
            }
        }
        check(avcodec_send_frame(ctx, frame), "send frame");
        av_frame_unref(frame);
        drain_packets(ctx, packet, frames);
    }
    // A null frame tells the encoder to flush, and the final drain collects the packets it still
    // held.
    avcodec_send_frame(ctx, nullptr);
    drain_packets(ctx, packet, frames);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return frames;
}

std::vector<uint8_t> ac3_join(const std::vector<Ac3Frame>& frames)
{
    std::vector<uint8_t> stream;
    for (const auto& f : frames)
        stream.insert(stream.end(), f.begin(), f.end());
    return stream;
}

// Byte 4 holds fscod in its top two bits and frmsizecod in its low six. `take(n)` returns the next
// n bits of the 32-bit window over bytes 5..8, starting past bsid and bsmod. cmixlev is present
// only for acmod 3, 5 and 7, and surmixlev only for acmod 4..7. For acmod 2 a 2-bit field is
// skipped before lfeon. The longest case, acmod 7, uses 8 + 3 + 2 + 2 + 1 = 16 bits, so the window
// always suffices.
Ac3HeaderFields ac3_read_header(const Ac3Frame& frame)
{
    static const int nfchans[8] = {2, 1, 2, 3, 3, 4, 4, 5};
    Ac3HeaderFields h{};
    h.fscod = frame[4] >> 6;
    h.frmsizecod = frame[4] & 0x3F;
    // bsi starts at byte 5: bsid 5, bsmod 3, acmod 3, then the mix levels.
    uint32_t bits = (uint32_t(frame[5]) << 24) | (uint32_t(frame[6]) << 16) |
                    (uint32_t(frame[7]) << 8) | frame[8];
    int used = 8;
    auto take = [&](int n) {
        int v = static_cast<int>((bits << used) >> (32 - n));
        used += n;
        return v;
    };
    h.acmod = take(3);
    h.nfchans = nfchans[h.acmod];
    h.cmixlev = (h.acmod & 1) && h.acmod != 1 ? take(2) : 0;
    h.surmixlev = (h.acmod & 4) ? take(2) : 0;
    if (h.acmod == 2)
        take(2);
    h.lfeon = take(1);
    return h;
}

// MSB-first division by the polynomial 0x8005, starting from zero. Because the start value is
// zero, the CRC is linear in the input bits, which ac3_fix_crcs relies on.
uint16_t ac3_reference_crc16(const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= uint32_t(bytes[i]) << 8;
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) : (crc << 1);
        crc &= 0xFFFF;
    }
    return static_cast<uint16_t>(crc);
}

namespace {

// Words per frame by frmsizecod and fscod, from the bit rate.
int frame_words(int frmsizecod, int fscod)
{
    static const int rates[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                  192, 224, 256, 320, 384, 448, 512, 576, 640};
    // The table is indexed by frmsizecod / 2, since each rate has two codes. At 48 kHz, 448 kbps
    // gives 896 words. At 44.1 kHz the odd code adds one word: 192 kbps gives 294912000 / 44100 =
    // 6687, then / 16 = 417 words, or 418 for the odd code.
    const int rate = rates[frmsizecod / 2];
    if (fscod == 0)
        return rate * 2;
    if (fscod == 2)
        return rate * 3;
    return rate * 1000 * 1536 / 44100 / 16 + (frmsizecod & 1);
}

}  // namespace

// crc1 must be solved before crc2 is computed, because crc2's range includes the crc1 bytes.
void ac3_fix_crcs(Ac3Frame& frame)
{
    const int words = frame_words(frame[4] & 0x3F, frame[4] >> 6);
    // The first five eighths of the frame, in bytes. For 896 words this is (448 + 112) x 2 = 1120
    // bytes.
    const size_t first = static_cast<size_t>((words >> 1) + (words >> 3)) * 2;
    // crc1 makes the CRC of bytes 2 .. 5/8 of the frame zero. The CRC is
    // linear, so solve for the 16 bits of crc1 over GF(2).
    frame[2] = frame[3] = 0;
    // `target` is the CRC with crc1 zeroed. Setting crc1 bits adds, by XOR, the CRC of those bits
    // alone at the same distance from the end of the range, so the equations are `column` x crc1 =
    // target.
    const uint16_t target = ac3_reference_crc16(frame.data() + 2, first - 2);
    // The probe has the same length as the covered range, so each single bit sits exactly where
    // crc1's bit would.
    std::vector<uint8_t> probe(first - 2, 0);
    uint16_t column[16];
    for (int bit = 0; bit < 16; ++bit) {
        probe[0] = static_cast<uint8_t>((1u << bit) >> 8);
        probe[1] = static_cast<uint8_t>((1u << bit) & 0xFF);
        column[bit] = ac3_reference_crc16(probe.data(), probe.size());
    }
    // Gaussian elimination: rows are the 16 output bits.
    uint32_t rows[16];
    // Row r collects output bit r of each column in bits 0..15 and the matching target bit in bit
    // 16, as an augmented matrix.
    for (int r = 0; r < 16; ++r) {
        uint32_t row = 0;
        for (int bit = 0; bit < 16; ++bit)
            row |= ((column[bit] >> r) & 1u) << bit;
        rows[r] = row | (((target >> r) & 1u) << 16);
    }
    int rank = 0;
    int pivot_of[16];
    // Gauss-Jordan: a pivot's bit is cleared from every other row, not only those below it, so
    // each pivot row's bit 16 is directly the value of its variable.
    for (int bit = 0; bit < 16; ++bit) {
        int pick = -1;
        for (int r = rank; r < 16; ++r)
            if (rows[r] & (1u << bit)) { pick = r; break; }
        if (pick < 0) { pivot_of[bit] = -1; continue; }
        std::swap(rows[rank], rows[pick]);
        for (int r = 0; r < 16; ++r)
            if (r != rank && (rows[r] & (1u << bit)))
                rows[r] ^= rows[rank];
        pivot_of[bit] = rank++;
    }
    // Variables without a pivot stay 0. Any solution zeroes the CRC, so the choice does not
    // matter.
    uint16_t crc1 = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (pivot_of[bit] >= 0 && (rows[pivot_of[bit]] >> 16 & 1u))
            crc1 = static_cast<uint16_t>(crc1 | (1u << bit));
    frame[2] = static_cast<uint8_t>(crc1 >> 8);
    frame[3] = static_cast<uint8_t>(crc1 & 0xFF);
    // crc2 is computed over byte 2 up to, but not including, the last two bytes, and is then
    // stored in those two bytes.
    const uint16_t crc2 = ac3_reference_crc16(frame.data() + 2, frame.size() - 4);
    frame[frame.size() - 2] = static_cast<uint8_t>(crc2 >> 8);
    frame[frame.size() - 1] = static_cast<uint8_t>(crc2 & 0xFF);
}

namespace {

struct OffsetCollector {
    std::vector<Ac3BlockBits> blocks;
};

// The decoder's block hook calls this once per decoded block, and the three view offsets are
// recorded in Ac3BlockBits order: start, deltbaie, skiple.
void collect_offsets(void* context, const Ac3BlockView& view)
{
    static_cast<OffsetCollector*>(context)->blocks.push_back(
        {view.block_bit_offset, view.deltbaie_bit_offset, view.skiple_bit_offset});
}

}  // namespace

// Bit 0 is the most significant bit of byte 0. At most 32 bits fit in the result.
uint32_t ac3_frame_bits(const Ac3Frame& frame, uint32_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t bit = at + i;
        value = (value << 1) | ((frame[bit >> 3] >> (7 - (bit & 7))) & 1u);
    }
    return value;
}

void ac3_set_frame_bits(Ac3Frame& frame, uint32_t at, int count, uint32_t value)
{
    for (int i = 0; i < count; ++i) {
        const uint32_t bit = at + i;
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit & 7));
        if ((value >> (count - 1 - i)) & 1u)
            frame[bit >> 3] |= mask;
        else
            frame[bit >> 3] &= static_cast<uint8_t>(~mask);
    }
}

// Bits are copied from the end backwards, so each source bit is read before it is overwritten, and
// the last `count` bits of the frame are lost. The `bit < total` test ends the loop if the
// unsigned counter wraps below zero.
void ac3_insert_frame_bits(Ac3Frame& frame, uint32_t at, int count, uint32_t value)
{
    const uint32_t total = static_cast<uint32_t>(frame.size()) * 8;
    for (uint32_t bit = total - 1; bit >= at + count && bit < total; --bit)
        ac3_set_frame_bits(frame, bit, 1, ac3_frame_bits(frame, bit - count, 1));
    ac3_set_frame_bits(frame, at, count, value);
}

// fscod is kept and frmsizecod replaced; resize fills any new bytes with zeros.
void ac3_grow_frame(Ac3Frame& frame, int frmsizecod)
{
    const int fscod = frame[4] >> 6;
    frame[4] = static_cast<uint8_t>((fscod << 6) | frmsizecod);
    frame.resize(static_cast<size_t>(frame_words(frmsizecod, fscod)) * 2, 0);
}

// ac3_init resets the decoder before the hook is installed. Each frame is decoded on its own, and
// its list holds only the blocks the hook reported for it. The hook is removed afterwards.
std::vector<std::vector<Ac3BlockBits>> ac3_block_offsets(const std::vector<Ac3Frame>& frames)
{
    ac3_init();
    OffsetCollector collector;
    ac3_set_block_hook(collect_offsets, &collector);
    std::vector<std::vector<Ac3BlockBits>> result;
    for (const auto& f : frames) {
        collector.blocks.clear();
        ac3_decode_buffer(f.data(), static_cast<int32_t>(f.size()), nullptr);
        result.push_back(collector.blocks);
    }
    ac3_set_block_hook(nullptr, nullptr);
    return result;
}

// All offsets are read from the unedited frames in one pass. The edits below only overwrite single
// bits in place, so no later field moves.
void ac3_rewrite(std::vector<Ac3Frame>& frames, bool (*short_blocks)(int, int, int))
{
    const auto offsets = ac3_block_offsets(frames);
    for (size_t f = 0; f < frames.size(); ++f) {
        const int nfchans = ac3_read_header(frames[f]).nfchans;
        for (size_t b = 0; b < offsets[f].size(); ++b) {
            const uint32_t at = offsets[f][b].start;
            for (int ch = 0; ch < nfchans; ++ch) {
                // From a block's start, the first nfchans bits are taken as the per-channel blksw
                // flags and the next nfchans bits as the dithflag bits. A null callback leaves
                // every blksw at 0.
                ac3_set_frame_bits(frames[f], at + ch, 1,
                                   short_blocks && short_blocks(int(f), int(b), ch));
                ac3_set_frame_bits(frames[f], at + nfchans + ch, 1, 0);
            }
        }
        ac3_fix_crcs(frames[f]);
    }
}

// drc_scale 0 turns off libavcodec's dynamic range compression. Every frame's channels are mapped
// using the first frame's acmod and lfeon.
OracleAudio ac3_oracle_decode(const std::vector<Ac3Frame>& frames)
{
    OracleAudio audio;
    const AVCodec* codec = avcodec_find_decoder_by_name("ac3");
    if (!codec)
        throw std::runtime_error("no ac3 decoder");
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "drc_scale", "0", 0);
    check(avcodec_open2(ctx, codec, &options), "open decoder");
    av_dict_free(&options);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (!frames.empty()) {
        Ac3HeaderFields h = ac3_read_header(frames[0]);
        audio.acmod = h.acmod;
        audio.lfeon = h.lfeon;
    }
    for (const auto& f : frames) {
        check(av_new_packet(packet, static_cast<int>(f.size())), "packet");
        std::memcpy(packet->data, f.data(), f.size());
        check(avcodec_send_packet(ctx, packet), "send packet");
        av_packet_unref(packet);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (frame->format != AV_SAMPLE_FMT_FLTP)
                throw std::runtime_error("oracle gave no planar float");
            // A/52 slot -> libavcodec channel.
            static const AVChannel slot_channels[8][5] = {
                {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT},
                {AV_CHAN_FRONT_CENTER},
                {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT},
                {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_CENTER, AV_CHAN_FRONT_RIGHT},
                {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_BACK_CENTER},
                {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_CENTER, AV_CHAN_FRONT_RIGHT, AV_CHAN_BACK_CENTER},
                {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_RIGHT, AV_CHAN_SIDE_LEFT, AV_CHAN_SIDE_RIGHT},
                {AV_CHAN_FRONT_LEFT, AV_CHAN_FRONT_CENTER, AV_CHAN_FRONT_RIGHT, AV_CHAN_SIDE_LEFT,
                 AV_CHAN_SIDE_RIGHT},
            };
            static const int nfchans[8] = {2, 1, 2, 3, 3, 4, 4, 5};
            // The lookup falls back from side to back channels for surrounds. For acmod 0 it falls
            // back to channel positions 0 and 1 when the layout has no front left or right.
            auto index_of = [&](AVChannel channel) {
                int i = av_channel_layout_index_from_channel(&frame->ch_layout, channel);
                if (i < 0 && channel == AV_CHAN_SIDE_LEFT)
                    i = av_channel_layout_index_from_channel(&frame->ch_layout, AV_CHAN_BACK_LEFT);
                if (i < 0 && channel == AV_CHAN_SIDE_RIGHT)
                    i = av_channel_layout_index_from_channel(&frame->ch_layout, AV_CHAN_BACK_RIGHT);
                if (i < 0 && frame->ch_layout.nb_channels >= 1 && channel == AV_CHAN_FRONT_LEFT &&
                    audio.acmod == 0)
                    i = 0;
                if (i < 0 && channel == AV_CHAN_FRONT_RIGHT && audio.acmod == 0)
                    i = 1;
                return i;
            };
            // Slots are filled in A/52 order from the table row for acmod, and the LFE is appended
            // to slot 5.
            for (int s = 0; s < nfchans[audio.acmod]; ++s) {
                int i = index_of(slot_channels[audio.acmod][s]);
                if (i < 0)
                    throw std::runtime_error("oracle channel missing");
                const float* p = reinterpret_cast<const float*>(frame->extended_data[i]);
                audio.slot[s].insert(audio.slot[s].end(), p, p + frame->nb_samples);
            }
            if (audio.lfeon) {
                int i = av_channel_layout_index_from_channel(&frame->ch_layout, AV_CHAN_LOW_FREQUENCY);
                if (i < 0)
                    throw std::runtime_error("oracle LFE missing");
                const float* p = reinterpret_cast<const float*>(frame->extended_data[i]);
                audio.slot[5].insert(audio.slot[5].end(), p, p + frame->nb_samples);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return audio;
}

namespace {

struct SlotCollector {
    OursAudio* audio;
};

// Each call appends one block of 256 samples per full-bandwidth slot, plus slot 5 when the LFE is
// on. acmod and lfeon take the latest block's values.
void collect_slots(void* context, const Ac3BlockView& view)
{
    OursAudio* audio = static_cast<SlotCollector*>(context)->audio;
    audio->acmod = view.acmod;
    audio->lfeon = view.lfeon;
    for (int s = 0; s < view.nfchans; ++s)
        audio->slot[s].insert(audio->slot[s].end(), view.samples[s], view.samples[s] + 256);
    if (view.lfeon)
        audio->slot[5].insert(audio->slot[5].end(), view.samples[5], view.samples[5] + 256);
}

}  // namespace

// The downmix settings are applied before ac3_init, as in the downmix tests. After each piece, the
// return value is read as a count of PCM bytes in ac3_output_area, so bytes / 2 samples are
// appended.
OursAudio ac3_ours_decode(const std::vector<uint8_t>& stream, double gain, int dolby,
                          bool watch_channels)
{
    OursAudio audio;
    SlotCollector collector{&audio};
    ac3_set_downmix(gain, dolby);
    ac3_init();
    if (watch_channels)
        ac3_set_block_hook(collect_slots, &collector);
    // Feed in 2048-byte pieces, as a DVD pack would.
    for (size_t at = 0; at < stream.size(); at += 2048) {
        const size_t n = std::min<size_t>(2048, stream.size() - at);
        const int32_t bytes = ac3_decode_buffer(stream.data() + at, static_cast<int32_t>(n), nullptr);
        const int16_t* pcm = reinterpret_cast<const int16_t*>(ac3_output_area());
        audio.pcm.insert(audio.pcm.end(), pcm, pcm + bytes / 2);
    }
    ac3_set_block_hook(nullptr, nullptr);
    ac3_set_downmix(3.0, 1);
    return audio;
}

// Widens the oracle's float slots to double and forwards to the model below.
std::vector<int16_t> ac3_model_downmix(const OracleAudio& a, int cmixlev, int surmixlev,
                                       double gain, int dolby)
{
    std::vector<double> slot[6];
    for (int s = 0; s < 6; ++s)
        slot[s].assign(a.slot[s].begin(), a.slot[s].end());
    return ac3_model_downmix(a.acmod, a.lfeon, slot, cmixlev, surmixlev, gain, dolby);
}

std::vector<int16_t> ac3_model_downmix(int acmod, int lfeon, const std::vector<double> (&slot)[6],
                                       int cmixlev, int surmixlev, double gain, int dolby)
{
    struct { int acmod, lfeon; } a{acmod, lfeon};
    // Index 3 repeats the middle levels (clev 0.2468, slev 0.2071), and slev index 2 is 0, which
    // silences the surrounds.
    static const double clevs[4] = {0.2928, 0.2468, 0.2071, 0.2468};
    static const double slevs[4] = {0.2928, 0.2071, 0.0, 0.2071};
    const double clev = clevs[cmixlev], slev = slevs[surmixlev];
    // The user gain applies only to layouts of three or more channels. Mono, dual mono and stereo
    // are scaled by 32767 alone.
    const double g = (a.acmod >= 3 ? gain : 1.0) * 32767.0;
    const size_t n = slot[0].size();
    std::vector<int16_t> out;
    out.reserve(n * 2);
    // The low-pass state starts at zero and carries across the whole stream. Its DC gain is 1,
    // since 4 x 0.12531781 = 1 - 0.77997062 + 0.28124186.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    auto low_pass = [&](double x) {
        double y = 0.12531781 * (x + 2 * x1 + x2) + 0.77997062 * y1 - 0.28124186 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        return y;
    };
    auto round16 = [](double v) {
        v = std::nearbyint(v);
        return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    };
    auto s = [&](int k, size_t i) { return slot[k][i]; };
    for (size_t i = 0; i < n; ++i) {
        double l = 0, r = 0;
        // For 3/2 with LFE, the LFE is folded into the centre. Otherwise only odd layouts of three
        // or more channels have a centre, in slot 1.
        const double c = a.acmod == 7 && a.lfeon ? s(1, i) + s(5, i) : a.acmod >= 3 && (a.acmod & 1) ? s(1, i) : 0;
        // The Dolby branch uses fixed coefficients and ignores cmixlev and surmixlev. The filtered
        // surround is subtracted on the left and added on the right. acmod 3 has no surround, so
        // it uses the plain table even with Dolby on.
        if (dolby && a.acmod >= 4) {
            switch (a.acmod) {
            case 4: { double y = low_pass(s(2, i)); l = 0.5857 * s(0, i) - 0.4143 * y; r = 0.5857 * s(1, i) + 0.4143 * y; break; }
            case 5: { double y = low_pass(s(3, i)); l = 0.4143 * s(0, i) + 0.2928 * (c - y); r = 0.4143 * s(2, i) + 0.2928 * (c + y); break; }
            case 6: { double y = low_pass(s(2, i) + s(3, i)); l = 0.4143 * s(0, i) - 0.2928 * y; r = 0.4143 * s(1, i) + 0.2928 * y; break; }
            default: { double y = low_pass(s(3, i) + s(4, i)); l = 0.3204 * s(0, i) + 0.2265 * (c - y); r = 0.3204 * s(2, i) + 0.2265 * (c + y); break; }
            }
        } else {
            switch (a.acmod) {
            case 0: case 1: l = r = 0.7071 * s(0, i); break;
            case 2: l = s(0, i); r = s(1, i); break;
            case 3: l = 0.4143 * s(0, i) + clev * c; r = 0.4143 * s(2, i) + clev * c; break;
            case 4: l = 0.4143 * s(0, i) + slev * s(2, i); r = 0.4143 * s(1, i) + slev * s(2, i); break;
            case 5: l = 0.4143 * s(0, i) + clev * c + slev * s(3, i); r = 0.4143 * s(2, i) + clev * c + slev * s(3, i); break;
            case 6: l = 0.4143 * s(0, i) + slev * s(2, i); r = 0.4143 * s(1, i) + slev * s(3, i); break;
            default: l = 0.4143 * s(0, i) + clev * c + slev * s(3, i); r = 0.4143 * s(2, i) + clev * c + slev * s(4, i); break;
            }
        }
        // nearbyint rounds halves to even, and the result is then clamped to 16 bits, like the
        // decoder's ac3_round_clip16.
        out.push_back(round16(g * l));
        out.push_back(round16(g * r));
    }
    return out;
}

double ac3_snr_db(const std::vector<float>& reference, const std::vector<double>& test)
{
    // Only the overlapping length is compared, so trailing samples in either vector are ignored.
    const size_t n = std::min(reference.size(), test.size());
    double signal = 0, error = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += double(reference[i]) * reference[i];
        double d = test[i] - reference[i];
        error += d * d;
    }
    if (error == 0)
        return 200.0;
    return 10.0 * std::log10(signal / error);
}
