// The PSP's side of the transfer window as plain functions: telling the
// player among the mounted volumes, its video folders, the names given to
// videos copied onto it, the videos of a folder and the duration text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/path_names.h"  // FileNameOf, JoinPath
#include "platform/volume_provider.h"

// The player answers INQUIRY with a vendor beginning "SONY" and a product
// beginning "PSP", in any case.
bool IsPspIdentity(const std::string& vendor, const std::string& model);
// The root of the first removable volume that is a player; nothing when
// none is.
std::optional<std::string> DetectPspDrive(const std::vector<VolumeInfo>& volumes);
// The volumes that may be the player, in their order: removable volumes and
// volumes that already hold "MP_ROOT" or "PSP/VIDEO"; never the root file
// system nor the volume holding `home_folder` (copying there would write
// the player's folders onto the system disk).
std::vector<VolumeInfo> PossiblePlayerVolumes(const std::vector<VolumeInfo>& volumes,
                                              const std::string& home_folder);

// The player's video folder written to, and both folders listed, below a
// volume root ending in "/".
std::string PspVideoFolder(const std::string& root);
std::vector<std::string> PspListedFolders(const std::string& root);
// The folder written to below `root` (and "MP_ROOT" before it) as a folder:
// false when a file stands in the way or it cannot be made.
bool MakePspVideoFolder(const std::string& root);

// The first free "M4V%05d.MP4" in `folder`, as a full path: free means
// neither the video nor a ".thm" of that number exists, so a new video
// never takes over a thumbnail left behind. Nothing when all 99999 are
// taken.
std::optional<std::string> NextPspFileName(const std::string& folder);
// Tests count more names as taken than a small folder holds (all 99999 of
// them) through `hook`, which sees each full path asked about; an empty
// hook ends it.
void SetPspNameTakenHookForTesting(std::function<bool(const std::string& path)> hook);

// The "*.mp4" files of `folder` and then its "*.psp" files (extensions in
// any case), each group by name, as full paths.
std::vector<std::string> FolderVideoPaths(const std::string& folder);

// "Length: 01:02:03" for 3723 seconds; "Length: N/A" for 0 (unknown).
std::string PspDurationText(int64_t seconds);
