// What each output profile's set-up writes into a job, as data. kKeep (or
// a null text) leaves the job's own value: a set-up writes only the fields
// its profile names, so the user's sizes and bit rates survive a profile
// change.
#pragma once

#include <climits>

struct ProfileSettings {
    const char* video_codec;
    const char* audio_codec;
    const char* container;
    const char* frame_size;     // null: keep
    const char* frame_rate;     // null: keep
    const char* gop_size;       // null: keep
    int video_bit_rate;
    int rc_max_rate, rc_min_rate, rc_buffer_size;
    int pixel_format;
    int audio_bit_rate;
    int audio_sample_rate;
    int mux_packet_size, mux_rate;
    float mux_preload;          // below 0: keep
    int video_disable;          // always written: an audio profile applied
                                // before must not leave video switched off
    bool scan_offset;           // the SVCD encoder option
    bool psp_thumbnail;
};

namespace profile_settings {

constexpr int K = INT_MIN;  // keep the job's value
constexpr float KF = -1.0f;
constexpr const char* kPal = "25";
constexpr const char* kNtsc = "30000/1001";

// video, audio, container, size, rate, gop, video b/s, rc max/min/buffer,
// pixel format, audio b/s, Hz, packet, mux rate, preload, video off,
// scan_offset, thumbnail.
constexpr ProfileSettings kPsp{"mpeg4", "aac", "psp", "320*240", kNtsc, nullptr, 652000, 0, 0, 0, -1, 64000, 24000, 0, 0, KF, 0, false, true};
constexpr ProfileSettings kMp4{"mpeg4", "aac", "mp4", "320*240", nullptr, nullptr, 652000, 0, 0, 0, 0, 128000, 44100, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kVcd{"mpeg1video", "mp2", "vcd", "352x240", kNtsc, "18", 1150000, 1150000, 1150000, 327680, 0, 224000, 44100, 2324, 1411200, 0.44f, 0, false, false};
constexpr ProfileSettings kMpeg1{"mpeg1video", "mp2", "mpeg", nullptr, kPal, "18", 1150000, 0, 0, 0, 0, 192000, 44100, K, K, KF, 0, false, false};
constexpr ProfileSettings kMpeg2{"mpeg2video", "mp2", "vob", nullptr, kPal, "18", 6000000, 0, 0, 0, 0, K, K, K, K, KF, 0, false, false};
constexpr ProfileSettings kSvcd{"mpeg2video", "mp2", "svcd", "480x480", kNtsc, "18", 2040000, 2516000, 0, 1835008, 0, 224000, 44100, 2324, K, KF, 0, true, false};
constexpr ProfileSettings kDvd{"mpeg2video", "ac3", "dvd", "720x480", kNtsc, "18", 6000000, 9000000, 0, 1835008, 0, 448000, 48000, 2048, 10080000, KF, 0, false, false};
constexpr ProfileSettings kArchosAv500{"mpeg4", "mp3", "avi", "480x272", nullptr, nullptr, 1200000, 0, 0, 0, 0, 128000, K, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kArchosAv700{"mpeg4", "mp3", "avi", "720x480", nullptr, nullptr, 2000000, 0, 0, 0, 0, 128000, K, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kAvi{"msmpeg4", "mp3", "avi", nullptr, nullptr, nullptr, K, 0, 0, 0, 0, 128000, 44100, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kAviPlayer{"mpeg4", "mp3", "avi", "640x480", nullptr, nullptr, K, 0, 0, 0, 0, 128000, K, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kWmv{"wmv2", "mp3", "asf", nullptr, nullptr, nullptr, K, 0, 0, 0, 0, 128000, 44100, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kAsf{"msmpeg4", "mp3", "asf", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 128000, 44100, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kRm{"rv10", "ac3", "rm", "320*240", nullptr, nullptr, 384000, 0, 0, 0, 0, 128000, 48000, K, K, KF, 0, false, false};
constexpr ProfileSettings k3gp{"mpeg4", "aac", "3gp", "320*240", nullptr, nullptr, K, 0, 0, 0, 0, 128000, K, 0, 0, KF, 0, false, false};
constexpr ProfileSettings k3g2{"mpeg4", "aac", "3g2", "320*240", nullptr, nullptr, K, 0, 0, 0, 0, 128000, K, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kMov{"mpeg4", "aac", "mov", "320*240", nullptr, nullptr, K, 0, 0, 0, 0, 128000, 44100, 0, 0, KF, 0, false, false};
constexpr ProfileSettings kMp3{"mpeg4", "mp3", "mp3", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 128000, 44100, K, K, KF, 1, false, false};
constexpr ProfileSettings kMp2{"mpeg4", "mp2", "mp2", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 224000, K, K, K, KF, 1, false, false};
constexpr ProfileSettings kM4a{"mpeg4", "aac", "mp4", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 224000, K, K, K, KF, 1, false, false};
constexpr ProfileSettings kWma{"mpeg4", "mp3", "asf", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 128000, K, K, K, KF, 1, false, false};
constexpr ProfileSettings kAc3{"mpeg4", "ac3", "ac3", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 224000, K, K, K, KF, 1, false, false};
constexpr ProfileSettings kOgg{"mpeg4", "vorbis", "ogg", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 224000, K, K, K, KF, 1, false, false};
constexpr ProfileSettings kRa{"mpeg4", "ac3", "rm", nullptr, nullptr, nullptr, K, 0, 0, 0, K, 224000, K, K, K, KF, 1, false, false};
constexpr ProfileSettings kWav{"mpeg4", "pcm_s16le", "wav", nullptr, nullptr, nullptr, K, 0, 0, 0, K, K, 44100, K, K, KF, 1, false, false};

}  // namespace profile_settings
