// title-bench [FILE] [--repeat R]: decodes a whole program stream through the
// title decoder (scan, open, every frame with its PCM, close), with audio
// and video and with video only, and the same file through libavformat and
// libavcodec (one thread, video and the first audio track) in the same
// process. Prints pictures per second of each and, last, "ratio=X" (ours
// with audio over FFmpeg's with audio). Without FILE an 8 s PAL DVD stream
// of about 6 Mbit/s with AC-3 is made with ffmpeg first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "engine/dvd_title.h"
#include "engine/engine_globals.h"
#include "engine/ifo/title_list.h"

namespace {

// Reuses the /tmp file when it exists. Otherwise ffmpeg makes 8 s of noisy 720x576 test pattern at
// 25 fps with a 440 Hz tone at 48 kHz, muxed for the pal-dvd target with two audio channels; exits
// with status 2 on failure.
std::string make_stream()
{
    const std::string path = "/tmp/title-bench-pal-dvd.mpg";
    if (std::ifstream(path).good())
        return path;
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 "
        "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 "
        "-t 8 -vf noise=alls=12:allf=t -map 0:v -map 1:a -target pal-dvd -ac 2 " + path;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "title-bench: ffmpeg could not make the stream\n");
        std::exit(2);
    }
    return path;
}

// Seconds elapsed on the steady clock since start.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Pictures the title decoder delivers from the whole file.
int decode_ours(const std::string& path, int32_t mode)
{
    const char* name = path.c_str();
    // The title list has to be scanned before a title can be opened; a failed scan or open returns
    // -1.
    if (!dvd_scan_files(1, &name, 0, 1, 1, 0))
        return -1;
    TitleOpenArgs args;
    args.file_count = 1;
    args.file_names = &name;
    args.use_aspi = 0;
    args.audio_format = -1;
    args.field_mode = kFieldAsDecoded;
    // The decode mode is a global setting: it is set before opening and put back to audio and
    // video after closing, so each later run starts from that mode.
    dvd_set_decode_mode(mode);
    if (!dvd_open_title(args, nullptr))
        return -1;
    int pictures = 0;
    _FRAME_INFO frame;
    int32_t w = 0, h = 0, count = 0;
    const int16_t* pcm = nullptr;
    // Each call delivers one picture with its PCM (pcm, count); the loop ends when no picture is
    // left.
    while (dvd_get_next_frame(&frame, &w, &h, &pcm, &count))
        ++pictures;
    // Closes the title, then frees the scanned list, so the next run scans the file again.
    dvd_close_title();
    dvd_free_titles();
    dvd_set_decode_mode(kDecodeAudioVideo);
    return pictures;
}

// Opens a single-threaded decoder for one stream from its parameters; if opening fails, the
// context is freed and the caller gets null, which makes it skip that stream.
AVCodecContext* open_decoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, stream->codecpar);
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

int decode_ffmpeg(const std::string& path, bool with_audio)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    // Probes the file so that codecpar holds the parameters open_decoder copies.
    avformat_find_stream_info(format, nullptr);
    const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Without audio, the index is -1, so no audio decoder is opened and audio packets are read but
    // dropped.
    const int audio = with_audio ? av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
    AVCodecContext* vc = video >= 0 ? open_decoder(format->streams[video]) : nullptr;
    AVCodecContext* ac = audio >= 0 ? open_decoder(format->streams[audio]) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictures = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video && vc) {
            avcodec_send_packet(vc, packet);
            // Only video frames are counted; audio frames are decoded and thrown away, so audio
            // adds only its decoding time.
            while (avcodec_receive_frame(vc, frame) == 0)
                ++pictures;
        } else if (packet->stream_index == audio && ac) {
            avcodec_send_packet(ac, packet);
            while (avcodec_receive_frame(ac, frame) == 0) {
            }
        }
        av_packet_unref(packet);
    }
    // Only video is flushed, since audio frames are not counted.
    if (vc) {
        avcodec_send_packet(vc, nullptr);
        while (avcodec_receive_frame(vc, frame) == 0)
            ++pictures;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    // Either context may be null here, when its stream was missing or failed to open.
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    avformat_close_input(&format);
    return pictures;
}

// Highest pictures per second over `repeat` runs; *pictures keeps the count of the last run.
template <class Run>
double best_rate(int repeat, Run run, int* pictures)
{
    double best = 0;
    for (int r = 0; r < repeat; ++r) {
        const auto start = std::chrono::steady_clock::now();
        *pictures = run();
        best = std::max(best, *pictures / seconds_since(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    int repeat = 3;
    // Any argument other than --repeat N is taken as the file path.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (path.empty())
        path = make_stream();
    int ours_av = 0, ours_v = 0, theirs_av = 0, theirs_v = 0;
    const double rate_av = best_rate(repeat, [&] { return decode_ours(path, kDecodeAudioVideo); }, &ours_av);
    const double rate_v = best_rate(repeat, [&] { return decode_ours(path, kDecodeVideoOnly); }, &ours_v);
    const double ff_av = best_rate(repeat, [&] { return decode_ffmpeg(path, true); }, &theirs_av);
    const double ff_v = best_rate(repeat, [&] { return decode_ffmpeg(path, false); }, &theirs_v);
    std::printf("file %s\n", path.c_str());
    std::printf("title decoder, audio and video: %d pictures, %.1f pictures/s\n", ours_av, rate_av);
    std::printf("title decoder, video only:      %d pictures, %.1f pictures/s\n", ours_v, rate_v);
    std::printf("libavcodec, audio and video:    %d pictures, %.1f pictures/s\n", theirs_av, ff_av);
    std::printf("libavcodec, video only:         %d pictures, %.1f pictures/s\n", theirs_v, ff_v);
    // Ours with audio over libavcodec with audio: 300 against 250 pictures/s prints ratio=1.200; 0
    // when libavcodec's rate is 0.
    std::printf("ratio=%.3f\n", ff_av > 0 ? rate_av / ff_av : 0.0);
    return 0;
}
