// A disc image standing in for an optical drive: serves READ CAPACITY(10)
// and READ(10) from a file of 2048-byte blocks, fails chosen blocks, can
// answer one command with UNIT ATTENTION, and logs every CDB it receives.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/scsi/scsi_transport.h"

class ImageTransport final : public ScsiTransport {
public:
    // Opens `image_path` read-only; ok() tells whether it opened.
    explicit ImageTransport(const std::string& image_path);
    ~ImageTransport() override;
    ImageTransport(const ImageTransport&) = delete;
    ImageTransport& operator=(const ImageTransport&) = delete;

    bool ok() const { return fd_ >= 0; }
    ScsiResult exec(const uint8_t* cdb, int cdb_length, ScsiDirection direction,
                    uint8_t* buffer, uint32_t buffer_length,
                    uint32_t timeout_ms) override;

    // A READ(10) touching one of these blocks ends in MEDIUM ERROR.
    std::set<uint32_t> failing_blocks;
    // The next command is answered with CHECK CONDITION / UNIT ATTENTION.
    bool unit_attention_once = false;
    // Every CDB received, padded to 16 bytes, with its length.
    struct LoggedCdb {
        std::array<uint8_t, 16> bytes{};
        int length = 0;
    };
    std::vector<LoggedCdb> log;

private:
    int fd_ = -1;
    uint64_t blocks_ = 0;
};
