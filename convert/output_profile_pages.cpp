/*
 * Connects the per-family page-fill routines to one filler installed at run time. Each PageFill
 * routine ignores its profile and passes its wizard and its own family to that filler.
 * PageFillFamily maps a routine pointer back to its family through a fixed table. Until
 * InstallFamilyPageFiller is called, or when the wizard is null, the routines do nothing.
 */
#include "convert/output_profile_pages.h"

namespace {

FamilyPageFiller g_family_page_filler = nullptr;

void fill(TKorvoISOOutputOptionForm* wizard, ProfileFamily family)
{
    if (wizard && g_family_page_filler)
        g_family_page_filler(*wizard, family);
}

struct FamilyRoutine {
    PageFillRoutine routine;
    ProfileFamily family;
};

// Lookup table for PageFillFamily, with one row per routine and each routine listed once, so a
// match gives exactly one family.
constexpr FamilyRoutine kFamilyRoutines[kProfileFamilyCount] = {
    {PageFillMpeg1, ProfileFamily::Mpeg1}, {PageFillMpeg2, ProfileFamily::Mpeg2},
    {PageFillAvi, ProfileFamily::Avi},     {PageFillRm, ProfileFamily::Rm},
    {PageFillMp4, ProfileFamily::Mp4},     {PageFillAudio, ProfileFamily::Audio},
    {PageFillWav, ProfileFamily::Wav},
};

}  // namespace

void InstallFamilyPageFiller(FamilyPageFiller filler) { g_family_page_filler = filler; }

void PageFillMpeg1(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE*) { fill(wizard, ProfileFamily::Mpeg1); }
void PageFillMpeg2(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE*) { fill(wizard, ProfileFamily::Mpeg2); }
void PageFillAvi(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE*) { fill(wizard, ProfileFamily::Avi); }
void PageFillRm(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE*) { fill(wizard, ProfileFamily::Rm); }
void PageFillMp4(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE*) { fill(wizard, ProfileFamily::Mp4); }
void PageFillAudio(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE*) { fill(wizard, ProfileFamily::Audio); }
void PageFillWav(TKorvoISOOutputOptionForm* wizard, const _OUTPUT_PROFILE*) { fill(wizard, ProfileFamily::Wav); }

bool PageFillFamily(PageFillRoutine routine, ProfileFamily* family)
{
    for (const FamilyRoutine& row : kFamilyRoutines) {
        if (row.routine == routine) {
            *family = row.family;
            return true;
        }
    }
    // An unknown routine leaves *family as it was, so callers must check the result before reading
    // it.
    return false;
}
