// The mounted volumes a window can copy to, with the identity of the disk
// each lives on. The program passes the mount table's volumes; tests pass a
// list of temporary folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct VolumeInfo {
    std::string root;       // mount point, ending in "/"
    bool removable = false;  // the disk reports removable media
    std::string vendor;     // the disk's SCSI vendor and model, as it reports
    std::string model;      // them (space-padded); empty when unknown
};

class VolumeProvider {
public:
    virtual ~VolumeProvider() = default;
    // The mounted volumes, in mount-table order.
    virtual std::vector<VolumeInfo> volumes() = 0;
    // `changed` runs on the GUI thread whenever a volume is mounted or
    // unmounted; an empty function stops the calls.
    virtual void watch(std::function<void()> changed) = 0;
};
