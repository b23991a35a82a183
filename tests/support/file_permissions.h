// File permissions that hold for the test process even when it runs as
// root: the calling thread gives up the capabilities that bypass them while
// a scope lives. Header-only.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

class PermissionsEnforced {
public:
    PermissionsEnforced()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            ADD_FAILURE() << "capget failed";
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
        if (!active_)
            ADD_FAILURE() << "capset failed";
    }
    ~PermissionsEnforced()
    {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};
