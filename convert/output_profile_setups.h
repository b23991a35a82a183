// The set-up routine of each output profile.
#pragma once

#include "convert/job_options.h"

// Only pointers to the profile are used here, so the declaration is enough.
struct _OUTPUT_PROFILE;

// Each routine takes the table row it is called through, whose name the job keeps, and the job to
// fill; a null job is left alone. Several rows share one routine, e.g. the iPod row uses
// SetupProfileMp4.
void SetupProfilePsp(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileMp4(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileVcd(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileMpeg1(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileMpeg2(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileSvcd(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileDvd(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileArchosAv500(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileArchosAv700(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileAvi(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
// Serves the two player rows of the table, which get 640x480 and the mp3 audio rate while the job
// keeps its video bit rate.
void SetupProfileAviPlayer(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileWmv(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileAsf(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileRm(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfile3gp(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfile3g2(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileMov(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
// The audio set-ups, Mp3 through Wav, switch video off in the job; a video set-up run after them
// switches it back on.
void SetupProfileMp3(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileMp2(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileM4a(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileWma(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileAc3(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileOgg(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileRa(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
void SetupProfileWav(const _OUTPUT_PROFILE* profile, _JOB_OPTIONS* job);
