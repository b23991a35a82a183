// File permissions that hold for the test process even when it runs as
// root: the calling thread gives up the capabilities that bypass them while
// a scope lives. Header-only.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

#include <gtest/gtest.h>

// Capabilities out of the process's effective set for the life of a
// scope, as a user who is not root lacks them.
class CapabilitiesDropped {
public:
    explicit CapabilitiesDropped(std::initializer_list<int> capabilities)
    {
        if (capabilities.size() == 0)
            return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            ADD_FAILURE() << "capget failed";
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (int capability : capabilities)
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
        if (!active_)
            ADD_FAILURE() << "capset failed";
    }
    ~CapabilitiesDropped()
    {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    CapabilitiesDropped(const CapabilitiesDropped&) = delete;
    CapabilitiesDropped& operator=(const CapabilitiesDropped&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

class PermissionsEnforced : public CapabilitiesDropped {
public:
    PermissionsEnforced() : CapabilitiesDropped({CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {}
};
