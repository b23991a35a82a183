// The set-up routines of the output profiles. A set-up writes only the
// fields its profile names, so the user's own sizes and bit rates survive a
// change of profile; every video profile switches video back on, since an
// audio profile applied before switched it off.
#include "convert/output_profile_setups.h"

#include "convert/option_setters.h"
#include "convert/output_profiles.h"

namespace {

enum : int { kNormPal = 0, kNormNtsc = 1 };

void begin(_JOB_OPTIONS* job, const char* video, const char* audio, const char* container)
{
    OptClearError(job);
    OptSetVideoCodec(job, video);
    OptSetAudioCodec(job, audio);
    OptSetFormat(job, container);
}

void no_rate_control(_JOB_OPTIONS* job)
{
    job->rc_max_rate = 0;
    job->rc_min_rate = 0;
    job->rc_buffer_size = 0;
}

void finish(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job) { job->profile_name = profile->name; }

// The audio profiles: no video stream; a rate of 0 leaves the job's own.
void audio_only(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job, const char* audio,
                const char* container, int audio_bit_rate, int audio_sample_rate)
{
    if (!job)
        return;
    begin(job, "mpeg4", audio, container);
    no_rate_control(job);
    if (audio_bit_rate)
        job->audio_bit_rate = audio_bit_rate;
    if (audio_sample_rate)
        job->audio_sample_rate = audio_sample_rate;
    job->video_disable = 1;
    finish(profile, job);
}

// MPEG-4 part 2 in an MP4-family or AVI-family container at a player's size.
void mpeg4_player(_JOB_OPTIONS* job, const char* audio, const char* container, const char* size)
{
    begin(job, "mpeg4", audio, container);
    if (size)
        OptSetFrameSize(job, size);
    no_rate_control(job);
    job->pixel_format = 0;
    job->video_disable = 0;
    job->mux_packet_size = 0;
    job->mux_rate = 0;
}

}  // namespace

void SetupProfilePsp(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "aac", "psp", "320*240");
    OptSetFrameRate(job, NormRateTexts[kNormNtsc]);
    job->video_bit_rate = 652000;
    job->pixel_format = -1;
    job->audio_bit_rate = 64000;
    job->audio_sample_rate = 24000;
    job->psp_thumbnail = 1;
    finish(profile, job);
}

void SetupProfileMp4(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "aac", "mp4", "320*240");
    job->video_bit_rate = 652000;
    job->audio_bit_rate = 128000;
    job->audio_sample_rate = 44100;
    finish(profile, job);
}

void SetupProfileVcd(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    begin(job, "mpeg1video", "mp2", "vcd");
    OptSetFrameSize(job, "352x240");
    OptSetFrameRate(job, NormRateTexts[kNormNtsc]);
    OptSetGopSize(job, "18");
    job->video_bit_rate = 1150000;
    job->rc_max_rate = 1150000;
    job->rc_min_rate = 1150000;
    job->rc_buffer_size = 327680;
    job->pixel_format = 0;
    job->video_disable = 0;
    job->audio_bit_rate = 224000;
    job->audio_sample_rate = 44100;
    job->mux_packet_size = 2324;
    job->mux_rate = 1411200;
    job->mux_preload = 0.44f;
    finish(profile, job);
}

void SetupProfileMpeg1(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    begin(job, "mpeg1video", "mp2", "mpeg");
    OptSetFrameRate(job, NormRateTexts[kNormPal]);
    OptSetGopSize(job, "18");
    job->video_bit_rate = 1150000;
    no_rate_control(job);
    job->pixel_format = 0;
    job->video_disable = 0;
    job->audio_bit_rate = 192000;
    job->audio_sample_rate = 44100;
    finish(profile, job);
}

void SetupProfileMpeg2(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    begin(job, "mpeg2video", "mp2", "vob");
    OptSetFrameRate(job, NormRateTexts[kNormPal]);
    OptSetGopSize(job, "18");
    job->video_bit_rate = 6000000;
    no_rate_control(job);
    job->pixel_format = 0;
    job->video_disable = 0;
    finish(profile, job);
}

void SetupProfileSvcd(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    begin(job, "mpeg2video", "mp2", "svcd");
    OptSetFrameSize(job, "480x480");
    OptSetFrameRate(job, NormRateTexts[kNormNtsc]);
    OptSetGopSize(job, "18");
    job->video_bit_rate = 2040000;
    job->rc_max_rate = 2516000;
    job->rc_min_rate = 0;
    job->rc_buffer_size = 1835008;
    job->pixel_format = 0;
    job->video_disable = 0;
    job->audio_bit_rate = 224000;
    job->audio_sample_rate = 44100;
    job->mux_packet_size = 2324;
    OptApplyCodecOption(job, "scan_offset", "");
    finish(profile, job);
}

void SetupProfileDvd(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    begin(job, "mpeg2video", "ac3", "dvd");
    OptSetFrameSize(job, "720x480");
    OptSetFrameRate(job, NormRateTexts[kNormNtsc]);
    OptSetGopSize(job, "18");
    job->video_bit_rate = 6000000;
    job->rc_max_rate = 9000000;
    job->rc_min_rate = 0;
    job->rc_buffer_size = 1835008;
    job->pixel_format = 0;
    job->video_disable = 0;
    job->audio_bit_rate = 448000;
    job->audio_sample_rate = 48000;
    job->mux_packet_size = 2048;
    job->mux_rate = 10080000;
    finish(profile, job);
}

void SetupProfileArchosAv500(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "mp3", "avi", "480x272");
    job->video_bit_rate = 1200000;
    job->audio_bit_rate = 128000;
    finish(profile, job);
}

void SetupProfileArchosAv700(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "mp3", "avi", "720x480");
    job->video_bit_rate = 2000000;
    job->audio_bit_rate = 128000;
    finish(profile, job);
}

void SetupProfileAvi(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    begin(job, "msmpeg4", "mp3", "avi");
    no_rate_control(job);
    job->pixel_format = 0;
    job->video_disable = 0;
    job->audio_bit_rate = 128000;
    job->audio_sample_rate = 44100;
    job->mux_packet_size = 0;
    job->mux_rate = 0;
    finish(profile, job);
}

void SetupProfileAviPlayer(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "mp3", "avi", "640x480");
    job->audio_bit_rate = 128000;
    finish(profile, job);
}

// Windows Media (wmv2) and ASF (msmpeg4) differ in the video codec and in
// whether the pixel format is written.
static void setup_asf_family(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job,
                             const char* video, bool pixel_format)
{
    begin(job, video, "mp3", "asf");
    no_rate_control(job);
    if (pixel_format)
        job->pixel_format = 0;
    job->video_disable = 0;
    job->audio_bit_rate = 128000;
    job->audio_sample_rate = 44100;
    job->mux_packet_size = 0;
    job->mux_rate = 0;
    finish(profile, job);
}

void SetupProfileWmv(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (job)
        setup_asf_family(profile, job, "wmv2", true);
}

void SetupProfileAsf(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (job)
        setup_asf_family(profile, job, "msmpeg4", false);
}

void SetupProfileRm(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    begin(job, "rv10", "ac3", "rm");
    OptSetFrameSize(job, "320*240");
    job->video_bit_rate = 384000;
    no_rate_control(job);
    job->pixel_format = 0;
    job->video_disable = 0;
    job->audio_bit_rate = 128000;
    job->audio_sample_rate = 48000;
    finish(profile, job);
}

void SetupProfile3gp(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "aac", "3gp", "320*240");
    job->audio_bit_rate = 128000;
    finish(profile, job);
}

void SetupProfile3g2(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "aac", "3g2", "320*240");
    job->audio_bit_rate = 128000;
    finish(profile, job);
}

void SetupProfileMov(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    if (!job)
        return;
    mpeg4_player(job, "aac", "mov", "320*240");
    job->audio_bit_rate = 128000;
    job->audio_sample_rate = 44100;
    finish(profile, job);
}

void SetupProfileMp3(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "mp3", "mp3", 128000, 44100);
}

void SetupProfileMp2(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "mp2", "mp2", 224000, 0);
}

void SetupProfileM4a(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "aac", "mp4", 224000, 0);
}

void SetupProfileWma(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "mp3", "asf", 128000, 0);
}

void SetupProfileAc3(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "ac3", "ac3", 224000, 0);
}

void SetupProfileOgg(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "vorbis", "ogg", 224000, 0);
}

void SetupProfileRa(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "ac3", "rm", 224000, 0);
}

void SetupProfileWav(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job)
{
    audio_only(profile, job, "pcm_s16le", "wav", 0, 44100);
}
