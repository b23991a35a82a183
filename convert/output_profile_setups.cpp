// The set-up routines of the output profiles: each writes its profile's
// settings (output_profile_settings.h) into a job.
#include "convert/output_profile_setups.h"

#include "convert/option_setters.h"
#include "convert/output_profile_settings.h"
#include "convert/output_profiles.h"

namespace {

// K (INT_MIN) in a settings row means the profile names no value, so the job's own field stays;
// e.g. kAvi has K for the video bit rate, so the user's rate survives a change to it.
void set_if_given(int* field, int value)
{
    if (value != profile_settings::K)
        *field = value;
}

// A null job leaves everything as it was; with a job given, profile must not be null, since its
// name is read last and becomes the job's profile name.
void apply_settings(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job, const ProfileSettings& s)
{
    if (!job)
        return;
    OptClearError(job);
    OptSetVideoCodec(job, s.video_codec);
    OptSetAudioCodec(job, s.audio_codec);
    OptSetFormat(job, s.container);
    // Null texts keep the job's size, rate and GOP; e.g. kMpeg1 has no frame size, so the user's
    // size stays, while kVcd writes 352x240.
    if (s.frame_size)
        OptSetFrameSize(job, s.frame_size);
    if (s.frame_rate)
        OptSetFrameRate(job, s.frame_rate);
    if (s.gop_size)
        OptSetGopSize(job, s.gop_size);
    set_if_given(&job->video_bit_rate, s.video_bit_rate);
    set_if_given(&job->rc_max_rate, s.rc_max_rate);
    set_if_given(&job->rc_min_rate, s.rc_min_rate);
    set_if_given(&job->rc_buffer_size, s.rc_buffer_size);
    set_if_given(&job->pixel_format, s.pixel_format);
    set_if_given(&job->audio_bit_rate, s.audio_bit_rate);
    set_if_given(&job->audio_sample_rate, s.audio_sample_rate);
    set_if_given(&job->mux_packet_size, s.mux_packet_size);
    set_if_given(&job->mux_rate, s.mux_rate);
    // A negative preload keeps the job's own; only kVcd gives one (0.44), every other row has KF.
    if (s.mux_preload >= 0)
        job->mux_preload = s.mux_preload;
    // Written without a test: the audio rows hold 1 and the video rows 0, so a video profile
    // applied after an audio one turns video back on.
    job->video_disable = s.video_disable;
    // These flags only ever switch on: a false scan_offset or psp_thumbnail leaves the job as it
    // is, which is why ApplyOutputProfile clears both before calling a set-up.
    if (s.scan_offset)
        OptApplyCodecOption(job, "scan_offset", "");
    if (s.psp_thumbnail)
        job->psp_thumbnail = 1;
    job->profile_name = profile->name;
}

}  // namespace

// Each use expands to one SetupProfile<Name> routine with the signature of _OUTPUT_PROFILE::setup,
// bound to one settings row.
#define LUMADRA_SETUP(Name, settings)                                          \
    void SetupProfile##Name(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job) \
    {                                                                          \
        apply_settings(profile, job, profile_settings::settings);              \
    }

LUMADRA_SETUP(Psp, kPsp)
LUMADRA_SETUP(Mp4, kMp4)
LUMADRA_SETUP(Vcd, kVcd)
LUMADRA_SETUP(Mpeg1, kMpeg1)
LUMADRA_SETUP(Mpeg2, kMpeg2)
LUMADRA_SETUP(Svcd, kSvcd)
LUMADRA_SETUP(Dvd, kDvd)
LUMADRA_SETUP(ArchosAv500, kArchosAv500)
LUMADRA_SETUP(ArchosAv700, kArchosAv700)
LUMADRA_SETUP(Avi, kAvi)
LUMADRA_SETUP(AviPlayer, kAviPlayer)
LUMADRA_SETUP(Wmv, kWmv)
LUMADRA_SETUP(Asf, kAsf)
LUMADRA_SETUP(Rm, kRm)
LUMADRA_SETUP(3gp, k3gp)
LUMADRA_SETUP(3g2, k3g2)
LUMADRA_SETUP(Mov, kMov)
LUMADRA_SETUP(Mp3, kMp3)
LUMADRA_SETUP(Mp2, kMp2)
LUMADRA_SETUP(M4a, kM4a)
LUMADRA_SETUP(Wma, kWma)
LUMADRA_SETUP(Ac3, kAc3)
LUMADRA_SETUP(Ogg, kOgg)
LUMADRA_SETUP(Ra, kRa)
LUMADRA_SETUP(Wav, kWav)
