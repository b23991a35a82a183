/*
 * Opens a media file with libavformat and records one ProbedStream per stream from its codec
 * parameters. It then reads every packet to count packets per stream. For subtitle streams whose
 * decoder opens, it also counts the packets that decode to at least one rectangle. The deleters
 * below release the contexts and the packet on every return path. Failure to open the file or read
 * its stream info gives an empty list.
 */
#include "tests/fixtures_check/media_probe.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

}  // namespace

std::vector<ProbedStream> probe_media(const std::filesystem::path& path)
{
    std::vector<ProbedStream> streams;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return streams;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return streams;

    // Indexed by stream index, like streams. A null entry means that stream's packets are counted
    // but not decoded.
    std::vector<std::unique_ptr<AVCodecContext, CodecFreer>> subtitle_decoders(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        ProbedStream s;
        s.id = format->streams[i]->id;
        s.codec = par->codec_id;
        s.channels = par->ch_layout.nb_channels;
        s.sample_rate = par->sample_rate;
        s.bits = par->bits_per_raw_sample;
        streams.push_back(s);
        if (par->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
            if (!decoder)
                continue;
            subtitle_decoders[i].reset(avcodec_alloc_context3(decoder));
            // On failure the context is freed, so the stream still gets packet counts but its
            // subtitles stay 0.
            if (avcodec_parameters_to_context(subtitle_decoders[i].get(), par) < 0 ||
                avcodec_open2(subtitle_decoders[i].get(), decoder, nullptr) < 0)
                subtitle_decoders[i].reset();
        }
    }

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        const int index = packet->stream_index;
        // Checked against streams.size(), which matches subtitle_decoders, so both vectors can be
        // indexed safely.
        if (index >= 0 && static_cast<size_t>(index) < streams.size()) {
            ++streams[index].packets;
            if (subtitle_decoders[index]) {
                AVSubtitle subtitle{};
                int got = 0;
                if (avcodec_decode_subtitle2(subtitle_decoders[index].get(), &subtitle, &got,
                                             packet.get()) >= 0 && got) {
                    // A decoded subtitle with no rectangles is not counted.
                    if (subtitle.num_rects > 0)
                        ++streams[index].subtitles;
                    avsubtitle_free(&subtitle);
                }
            }
        }
        av_packet_unref(packet.get());
    }
    return streams;
}
