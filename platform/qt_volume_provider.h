// The mount table's volumes on block devices, each with the identity of its
// disk (identify_volume). Mounts and unmounts are followed through the
// mount table's change notification.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/block_device_identity.h"
#include "platform/volume_provider.h"

class QSocketNotifier;

class QtVolumeProvider final : public VolumeProvider {
public:
    explicit QtVolumeProvider(InquireDisk inquire, std::string sysfs_root = "/sys");
    ~QtVolumeProvider() override;

    std::vector<VolumeInfo> volumes() override;
    void watch(std::function<void()> changed) override;

private:
    InquireDisk inquire_;
    std::string sysfs_root_;
    std::function<void()> changed_;
    int mounts_fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};
