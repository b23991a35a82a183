// lumadra-dump preview (--ifo PATH --title N | --file PATH) --seconds S
// [--aspect M] --png OUT: opens the title as the convert window does (the
// default reading options, the VOB parts beside the IFO), seeks to the
// sector of S seconds as the window's slider does, and writes the preview
// picture the window would draw, at the window's preview size, as PNG.
// Prints a JSON summary.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "convert/clip_list.h"
#include "convert/clip_window_geometry.h"
#include "convert/preview_picture.h"
#include "convert/title_decoder.h"
#include "convert/title_open.h"
#include "convert/vob_parts.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "tools/lumadra-dump/dump_command.h"
#include "tools/lumadra-dump/dump_messages.h"
#include "tools/lumadra-dump/dump_output_file.h"
#include "tools/lumadra-dump/dump_source.h"

namespace {

int run_preview(const DumpArgs& args);
// The command's name and usage text, with run_preview as its handler.
const DumpCommand preview_command("preview",
                                  "(--ifo PATH --title N | --file PATH) --seconds S [--aspect M] --png OUT",
                                  run_preview);

// Top-down B, G, R rows as a PNG file through libavcodec's encoder.
bool write_png(DumpOutputFile& file, const std::vector<uint8_t>& bgr, int width, int height)
{
    // Without a PNG encoder in the linked libavcodec, nothing is encoded and the caller reports a
    // failed write.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec)
        return false;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    bool written = false;
    // If any allocation failed, written stays false; the three frees below accept null and run on
    // every path.
    if (context && frame && packet) {
        context->width = width;
        context->height = height;
        context->pix_fmt = AV_PIX_FMT_RGB24;
        // libavcodec will not open a video encoder without a time base; for a single picture its
        // value has no effect.
        context->time_base = {1, 25};
        frame->format = AV_PIX_FMT_RGB24;
        frame->width = width;
        frame->height = height;
        // av_frame_get_buffer may pad rows, so each row is copied through linesize rather than as
        // one block.
        if (avcodec_open2(context, codec, nullptr) >= 0 && av_frame_get_buffer(frame, 0) >= 0) {
            for (int row = 0; row < height; ++row) {
                const uint8_t* in = bgr.data() + size_t(row) * width * 3;
                uint8_t* out = frame->data[0] + size_t(row) * frame->linesize[0];
                for (int x = 0; x < width; ++x) {
                    // The input is B, G, R and the frame is RGB24, so the first and third bytes
                    // swap: a pixel (10, 20, 30) becomes (30, 20, 10).
                    out[3 * x] = in[3 * x + 2];
                    out[3 * x + 1] = in[3 * x + 1];
                    out[3 * x + 2] = in[3 * x];
                }
            }
            // Sending nullptr after the picture flushes the encoder so its packet can be received
            // at once; only that one packet is written.
            if (avcodec_send_frame(context, frame) >= 0 && avcodec_send_frame(context, nullptr) >= 0 &&
                avcodec_receive_packet(context, packet) >= 0) {
                written = file.write(packet->data, size_t(packet->size));
            }
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return written;
}

// Says what failed, with the engine's last error when it gave one; the
// exit code of a failed command.
int print_failure(const char* what)
{
    // With no engine error text, neither the colon nor any text follows what.
    std::fprintf(stderr, "%s%s%s\n", what, LastErrorText.empty() ? "" : ": ", dump_one_line(LastErrorText).c_str());
    return 1;
}

int run_preview(const DumpArgs& args)
{
    const std::string ifo = dump_option(args, "--ifo");
    const std::string file = dump_option(args, "--file");
    const std::string seconds_text = dump_option(args, "--seconds");
    const std::string png = dump_option(args, "--png");
    // ifo.empty() == file.empty() holds when both or neither are given, so exactly one source is
    // required.
    if ((ifo.empty() == file.empty()) || seconds_text.empty() || png.empty())
        return dump_usage(preview_command);
    DumpOutputs outputs(preview_command.name, dump_source_inputs(args));
    // The PNG target is opened before any decoding, so an unusable output path fails before the
    // title is read.
    DumpOutputFile* picture = outputs.open(png);
    if (!picture)
        return 1;
    EngineTitleDecoder decoder;
    _READ_OPTIONS reading;
    ReadOptionsInit(&reading);
    reading.use_aspi = 0;
    _CONVERT_SETTINGS settings;
    ConvertSettingsInit(&settings);
    settings.aspect_mode = std::atoi(dump_option(args, "--aspect", "0").c_str());
    if (!ifo.empty()) {
        reading.source_path = ifo;
        // --title counts from 1 and the index from 0; the default 1 gives index 0.
        reading.title_index = std::atoi(dump_option(args, "--title", "1").c_str()) - 1;
        if (!decoder.parse_ifo(ifo))
            return print_failure("cannot read the IFO file");
        VobParts parts = CollectVobParts(ifo, false, kMaxTitleFiles);
        if (parts.names.empty())
            return print_failure("No corresponding vob file found.");
        reading.file_names = std::move(parts.names);
    } else {
        // The scan takes its reading mode and film options from the defaults set by
        // ReadOptionsInit.
        if (!decoder.scan_file(file, reading.use_aspi, reading.read_mode, reading.detect_film, reading.force_film))
            return print_failure("cannot scan the file");
        reading.file_names = {file};
    }
    ChooseTitleStreams(&reading, decoder.title_list());
    decoder.set_decode_mode(kDecodeAudioVideo);
    // These pointers point into reading.file_names, which must stay unchanged until the open below
    // has taken them.
    std::vector<const char*> names;
    for (const std::string& name : reading.file_names)
        names.push_back(name.c_str());
    TitleOpenResult result;
    if (!decoder.open(OpenArgsFromReadOptions(reading, names), &result)) {
        decoder.free_titles();
        return print_failure("cannot open the title");
    }
    StoreOpenResult(&reading, result);
    // A reference, so the six-second fallback below is written into the title list that the sector
    // lookup reads.
    _TITLE_INFO& title = decoder.title_list().titles[reading.title_index];
    reading.title_duration = title.duration;
    if (reading.title_duration == 0) {
        // The window's rule for a title whose length is unknown.
        reading.title_duration = 6.0;
        if (title.cell_count > 0 && title.cells)
            title.cells[0].seconds = 6.0;
    }
    const double seconds = std::atof(seconds_text.c_str());
    // A negative sector means S falls outside the title's length and is reported as such, with
    // exit 1.
    const int32_t sector = TitleSecondsToSector(title, reading.title_duration, seconds);
    int status = 0;
    if (sector < 0) {
        std::fprintf(stderr, "no sector at %.3f s of a %.3f s title\n", seconds, reading.title_duration);
        status = 1;
    } else if (!decoder.seek_sector(sector)) {
        status = print_failure("cannot seek");
    } else if (const auto planes = QueuedPreviewPlanes(decoder, reading, settings, kDefaultPreviewWidth,
                                                       kDefaultPreviewHeight)) {
        const std::vector<uint8_t> pixels = PreviewToBgr24(*planes, reading.chroma_format);
        // The output is placed only after the PNG is fully encoded; an empty conversion, a failed
        // encode or a failed placement all give one failure message.
        if (pixels.empty() || !write_png(*picture, pixels, planes->width, planes->height) || !outputs.place()) {
            status = print_failure("cannot write the picture");
        } else {
            // The scaler is built again from the same geometry only to report which luma rows the
            // preview covers.
            const auto scaler = SetupPreviewScaler(
                PreviewGeometryOf(reading, settings, kDefaultPreviewWidth, kDefaultPreviewHeight));
            std::printf("{\"title_seconds\": %.3f, \"sector\": %d, \"source_width\": %d, \"source_height\": %d, "
                        "\"width\": %d, \"height\": %d, \"first_row\": %d, \"end_row\": %d}\n",
                        reading.title_duration, sector, reading.picture_width, reading.picture_height,
                        planes->width, planes->height, scaler->luma.first_row, scaler->luma.end_row);
        }
    } else {
        status = print_failure("no picture to show");
    }
    // Every path after a successful open reaches this close and free, including the failure
    // branches above.
    decoder.close();
    decoder.free_titles();
    return status;
}

}  // namespace
