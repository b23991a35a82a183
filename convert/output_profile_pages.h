// The option-page routine of each profile family: it fills the option
// wizard's lists with the choices that fit the family. The wizard is a
// window, above this layer, so it installs the routine that does the filling;
// until then (and for a null wizard) these routines do nothing.
#pragma once

class TKorvoISOOutputOptionForm;
struct _OUTPUT_PROFILE;

enum class ProfileFamily { Mpeg1, Mpeg2, Avi, Rm, Mp4, Audio, Wav };
constexpr int kProfileFamilyCount = 7;

using PageFillRoutine = void (*)(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);
using FamilyPageFiller = void (*)(TKorvoISOOutputOptionForm& wizard, ProfileFamily family);

void InstallFamilyPageFiller(FamilyPageFiller filler);

void PageFillMpeg1(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);
void PageFillMpeg2(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);
void PageFillAvi(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);
void PageFillRm(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);
void PageFillMp4(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);
void PageFillAudio(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);
void PageFillWav(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE* row);

// The family whose pages a routine fills; false for any other routine.
bool PageFillFamily(PageFillRoutine routine, ProfileFamily* family);
