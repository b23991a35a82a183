/*
 * Lists the mount table's volumes whose device lies under /dev/, each identified by
 * identify_volume with the sysfs root and disk inquiry given at construction. It follows mounts
 * and unmounts by watching /proc/self/mounts through a QSocketNotifier. watch opens that file and
 * creates the notifier only on its first call with a non-empty function; later calls just replace
 * the callback the notifier's handler reads.
 */
#include "platform/qt_volume_provider.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QStorageInfo>

QtVolumeProvider::QtVolumeProvider(InquireDisk inquire, std::string sysfs_root)
    : inquire_(std::move(inquire)), sysfs_root_(std::move(sysfs_root))
{
}

QtVolumeProvider::~QtVolumeProvider()
{
    // The notifier is destroyed before the descriptor it watches is closed.
    notifier_.reset();
    if (mounts_fd_ >= 0)
        ::close(mounts_fd_);
}

std::vector<VolumeInfo> QtVolumeProvider::volumes()
{
    std::vector<VolumeInfo> found;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const std::string device = storage.device().toStdString();
        // The prefix test at position 0 keeps only mounts backed by a device node under /dev/.
        if (storage.isValid() && device.rfind("/dev/", 0) == 0)
            found.push_back(identify_volume(storage.rootPath().toStdString(), device, sysfs_root_, inquire_));
    }
    return found;
}

void QtVolumeProvider::watch(std::function<void()> changed)
{
    changed_ = std::move(changed);
    if (!changed_ || notifier_)
        return;
    // The mount table signals a change as an exceptional condition on its
    // open file (POLLPRI), so nothing needs to poll.
    mounts_fd_ = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (mounts_fd_ < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(mounts_fd_, QSocketNotifier::Exception);
    // The handler reads changed_ at each signal, so a later watch with an empty function silences
    // it without removing the notifier.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        if (changed_)
            changed_();
    });
}
