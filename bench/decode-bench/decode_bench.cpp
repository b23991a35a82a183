// decode-bench [FILE] [--idct N] [--repeat R]: decodes one MPEG-1/2 video
// elementary stream with our decoder and with libavcodec's mpeg2video
// decoder (one thread) in the same process, several times each, and prints
// the frames per second of both and, last, "ratio=X" (ours over
// libavcodec's). Without FILE a 720x576 interlaced stream of about 7 Mbit/s
// is made with ffmpeg first.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine/video/idct.h"
#include "engine/video/mpeg2_picture_stream.h"

namespace {

// Reads the whole file as bytes; a path that cannot be opened gives an empty vector, which main
// reports as unreadable.
std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reuses the stream at the fixed /tmp path when that file already exists, so only the first run
// pays for encoding. Otherwise ffmpeg encodes 8 s of noisy 25 fps test pattern as interlaced
// MPEG-2, with a 12-picture GOP and two B-pictures, and the program exits with status 2 if the
// command fails.
std::string make_stream()
{
    const std::string path = "/tmp/decode-bench-720x576i.m2v";
    if (std::ifstream(path).good())
        return path;
    const std::string command =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 "
        "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i nullsrc=size=720x576:rate=25 "
        "-filter_complex \"[0][1]blend=all_mode=addition,noise=alls=12:allf=t\" -t 8 "
        "-c:v mpeg2video -g 12 -bf 2 -b:v 7M -maxrate 8M -bufsize 1835k -flags +ilme+ildct "
        "-top 1 -f mpeg2video " + path;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "decode-bench: ffmpeg could not make the stream\n");
        std::exit(2);
    }
    return path;
}

// Frame count shared with count_frame; decode_ours resets it before each run, so two runs must not
// overlap.
int g_frames = 0;

// Called for each picture our decoder delivers; it only counts, so the timing covers decoding and
// no output work.
void count_frame(const _FRAME_STORE&, int32_t)
{
    ++g_frames;
}

// Decodes the whole buffer in memory with the chosen IDCT and returns how many pictures reached
// count_frame.
int decode_ours(const std::vector<uint8_t>& stream, int idct)
{
    g_frames = 0;
    mpeg2_decode_memory_stream(stream.data(), stream.size(), idct, count_frame);
    return g_frames;
}

// A raw elementary stream has no container to frame it, so libavcodec's parser cuts it into
// packets; returns the number of decoded frames.
int decode_lavc(const std::vector<uint8_t>& stream)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    // Sends one packet, or a null packet to flush, then drains every frame the decoder has ready,
    // so frames held back for reordering are counted once they come out.
    auto send = [&](uint8_t* data, int size) {
        if (data) {
            packet->data = data;
            packet->size = size;
            avcodec_send_packet(ctx, packet);
        } else {
            avcodec_send_packet(ctx, nullptr);
        }
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++frames;
            av_frame_unref(frame);
        }
    };
    const uint8_t* data = stream.data();
    int left = int(stream.size());
    while (left > 0) {
        uint8_t* chunk = nullptr;
        int size = 0;
        // The parser can consume input without producing a packet (size 0) while it looks for the
        // next picture start; the consumed count moves the window forward either way.
        const int used = av_parser_parse2(parser, ctx, &chunk, &size, data, left, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        data += used;
        left -= used;
        if (size > 0)
            send(chunk, size);
    }
    uint8_t* chunk = nullptr;
    int size = 0;
    // A parse call with no input hands over the last picture the parser is still holding.
    av_parser_parse2(parser, ctx, &chunk, &size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (size > 0)
        send(chunk, size);
    // The null packet makes the decoder return the pictures it has delayed, so the count includes
    // the stream's last pictures.
    send(nullptr, 0);
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return frames;
}

// Smallest wall-clock time of `repeat` runs of body on the steady clock; 1e30 stands for no run
// yet.
template <typename F>
double best_seconds(int repeat, F&& body)
{
    double best = 1e30;
    for (int i = 0; i < repeat; ++i) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string path;
    // Arguments that match no option are taken as the file path, and the last such one wins; a
    // --repeat below 1 becomes 1; --ours-only skips libavcodec.
    int idct = IDCT_MMX;
    int repeat = 5;
    bool ours_only = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--idct") && i + 1 < argc)
            idct = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--ours-only"))
            ours_only = true;
        else
            path = argv[i];
    }
    if (path.empty())
        path = make_stream();
    const std::vector<uint8_t> stream = read_file(path);
    if (stream.empty()) {
        std::fprintf(stderr, "decode-bench: cannot read %s\n", path.c_str());
        return 2;
    }
    std::printf("stream %s (%zu bytes), idct %d, best of %d\n", path.c_str(), stream.size(), idct, repeat);

    // The two decoders take turns, so that a change in the machine's load
    // during the run weighs on both alike; the best run of each counts.
    int our_frames = 0, lavc_frames = 0;
    double ours = 1e30, lavc = 1e30;
    for (int i = 0; i < repeat; ++i) {
        // Each call times a single run and the outer loop keeps the minimum, so the two decoders
        // alternate run by run.
        ours = std::min(ours, best_seconds(1, [&] { our_frames = decode_ours(stream, idct); }));
        if (!ours_only)
            lavc = std::min(lavc, best_seconds(1, [&] { lavc_frames = decode_lavc(stream); }));
    }
    std::printf("lumadra:    %d frames, %.1f fps\n", our_frames, our_frames / ours);
    if (ours_only)
        return 0;
    std::printf("libavcodec: %d frames, %.1f fps\n", lavc_frames, lavc_frames / lavc);
    // Our frames per second over libavcodec's: 500 fps against 400 fps prints ratio=1.250.
    std::printf("ratio=%.3f\n", (our_frames / ours) / (lavc_frames / lavc));
    return 0;
}
