// A disc image as a drive, for tests of the raw-disc road.
#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/scsi/image_transport.h"

namespace {

// Every block is this size; the capacity answer and every offset use it.
constexpr uint32_t kImageBlockSize = 2048;

ScsiResult check_condition(uint8_t sense_key)
{
    ScsiResult result;
    result.target_status = kScsiStatusCheckCondition;
    result.sense_key = sense_key;
    return result;
}

}  // namespace

ImageTransport::ImageTransport(const std::string& image_path)
{
    // If the open fails, fd_ stays negative and blocks_ stays 0, so ok() is false and every
    // command fails.
    fd_ = ::open(image_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    // A partial trailing block is not counted: a 5000-byte file gives 2 blocks.
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0)
        blocks_ = uint64_t(info.st_size) / kImageBlockSize;
}

ImageTransport::~ImageTransport()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ScsiResult ImageTransport::exec(const uint8_t* cdb, int cdb_length, ScsiDirection direction,
                                uint8_t* buffer, uint32_t buffer_length, uint32_t)
{
    // Logged before any check, so commands that then fail are logged too. CDBs longer than 16
    // bytes keep their full length but only 16 bytes.
    LoggedCdb logged;
    logged.length = cdb_length;
    for (int i = 0; i < cdb_length && i < 16; ++i)
        logged.bytes[size_t(i)] = cdb[i];
    log.push_back(logged);

    // Cleared on first use. It answers the next command whatever it is, even a malformed one.
    if (unit_attention_once) {
        unit_attention_once = false;
        return check_condition(kScsiSenseUnitAttention);
    }
    if (fd_ < 0 || cdb_length < kScsiCdb10Length)
        return check_condition(kScsiSenseIllegalRequest);

    ScsiResult good;
    good.completed = true;
    if (cdb[0] == 0x25) {
        if (direction != ScsiDirection::In || !buffer || buffer_length < 8 || blocks_ == 0)
            return check_condition(kScsiSenseIllegalRequest);
        // Block length 2048 is encoded as bytes 0, 0, 8, 0.
        uint32_t last = uint32_t(blocks_ - 1);
        uint8_t answer[8] = {uint8_t(last >> 24), uint8_t(last >> 16), uint8_t(last >> 8),
                             uint8_t(last), 0, 0, uint8_t(kImageBlockSize >> 8), 0};
        for (int i = 0; i < 8; ++i)
            buffer[i] = answer[i];
        return good;
    }
    if (cdb[0] == 0x28) {
        // LBA from bytes 2 to 5 and the 16-bit transfer length from bytes 7 and 8, both
        // big-endian.
        uint32_t lba = scsi_be32(cdb + 2);
        uint32_t count = uint32_t(cdb[7]) << 8 | cdb[8];
        if (direction != ScsiDirection::In || !buffer ||
            uint64_t(count) * kImageBlockSize > buffer_length || lba >= blocks_)
            return check_condition(kScsiSenseIllegalRequest);
        // A read running past the image's end (an image cut short) transfers
        // the blocks that are there; the first block past the end fails it.
        const uint32_t there = uint32_t(std::min<uint64_t>(count, blocks_ - lba));
        // Failing blocks are checked before anything is read, so a medium error reports no valid
        // bytes.
        for (uint32_t block = lba; block < lba + there; ++block)
            if (failing_blocks.count(block))
                return check_condition(kScsiSenseMediumError);
        size_t want = size_t(there) * kImageBlockSize;
        ssize_t got = ::pread(fd_, buffer, want, off_t(lba) * kImageBlockSize);
        if (got != ssize_t(want))
            return check_condition(kScsiSenseMediumError);
        // With 100 blocks, a read of 4 from LBA 98 transfers 2 blocks (4096 valid bytes), then
        // fails with ILLEGAL REQUEST.
        if (there < count) {
            ScsiResult past_end = check_condition(kScsiSenseIllegalRequest);
            past_end.valid_bytes = uint32_t(want);
            return past_end;
        }
        return good;
    }
    return check_condition(kScsiSenseIllegalRequest);
}
