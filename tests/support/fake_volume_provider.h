// Volumes from a list the test edits, standing in for the mount table; the
// test calls changed() where the program would see a mount or an unmount.
// Header-only.
#pragma once

#include <functional>
#include <vector>

#include "platform/volume_provider.h"

class FakeVolumeProvider final : public VolumeProvider {
public:
    std::vector<VolumeInfo> volumes() override
    {
        ++asked;
        return list;
    }
    void watch(std::function<void()> changed) override { watcher = std::move(changed); }
    void changed()
    {
        if (watcher)
            watcher();
    }

    std::vector<VolumeInfo> list;
    std::function<void()> watcher;
    int asked = 0;
};
