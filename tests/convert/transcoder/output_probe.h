// What libavformat and libavcodec read back from a written file: the oracle
// of the transcoder's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProbedOutputStream {
    std::string type;        // "video", "audio", "data"
    std::string codec;       // libavcodec's codec name
    int width = 0, height = 0;
    int rate_num = 0, rate_den = 0;  // the stream's real frame rate
    int sample_rate = 0;
    int channels = 0;
    int frames = 0;          // frames decoded (video pictures, audio frames)
    double duration = 0;     // the stream's own duration in seconds; 0 when not given
    int sar_num = 0, sar_den = 1;    // sample aspect ratio as the demuxer and decoder tell it; 0:1 unknown
};

struct ProbedOutput {
    bool opened = false;
    std::string format;      // the demuxer's name
    double duration = 0;     // seconds
    std::vector<ProbedOutputStream> streams;
    const ProbedOutputStream* first(const std::string& type) const;
};

// Opens and decodes the whole file.
ProbedOutput probe_output(const std::string& path);

// Times (in the file's own timeline, seconds) of the first video picture
// whose mean luma is above 128 and of the first audio sample above a
// twentieth of full scale (ffmpeg's test tone is at an eighth); -1 when
// there is none.
struct FlashAndBeep {
    double flash = -1;
    double beep = -1;
};
FlashAndBeep find_flash_and_beep(const std::string& path);

// The audio of the file's first audio stream, decoded.
struct DecodedAudio {
    int sample_rate = 0;
    int channels = 0;
    std::vector<std::vector<float>> samples;  // per channel
};
DecodedAudio decode_audio(const std::string& path);
// Frequency of a tone from its rising zero crossings; 0 without any.
double tone_frequency(const std::vector<float>& samples, int sample_rate);
double peak_level(const std::vector<float>& samples);
double rms_level(const std::vector<float>& samples);

// Picture `index` (from 0) of the first video stream as RGB24 rows.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // Mean of one colour component over a rectangle.
    double mean(int component, int x, int y, int w, int h) const;
};
DecodedPicture decode_picture(const std::string& path, int index = 0);

// Mean red, green and blue of a picture file decoded through libavcodec
// (a JPEG thumbnail), with its size; false when it does not decode.
bool decode_picture_means(const std::string& path, int* width, int* height, double rgb[3]);

// The video packets of a file in reading order, as libavformat reads them:
// where each starts (-1 where libavformat gives no position: a picture
// that starts inside the packet of the one before it), its decoding time
// and its duration, in seconds.
struct ProbedVideoPacket {
    int64_t pos = -1;
    double dts = 0;
    double duration = 0;
    bool key = false;        // libavformat flags it a key frame (an I-picture)
    double pts = -1;         // its presentation time in seconds; -1 where the packet has none
};
std::vector<ProbedVideoPacket> probe_video_packets(const std::string& path);
