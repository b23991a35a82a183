// libFuzzer target: the UDF look-up on a disc given as sparse blocks.
// Input: u32 LE block count of the disc, then records of u32 LE block
// number + 2048 bytes (fuzz-seeds/udf is made from dvd1.iso in this form).
// Blocks not given read as zeros.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "engine/scsi/aspi.h"
#include "engine/udf/udf.h"

namespace {

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

class SparseDisc final : public ScsiTransport {
public:
    uint32_t blocks = 0;
    std::map<uint32_t, const uint8_t*> given;

    ScsiResult exec(const uint8_t* cdb, int, ScsiDirection, uint8_t* buffer, uint32_t length,
                    uint32_t) override
    {
        ScsiResult result;
        if (cdb[0] == 0x25 && length >= 8 && blocks > 0) {
            const uint32_t last = blocks - 1;
            const uint8_t answer[8] = {uint8_t(last >> 24), uint8_t(last >> 16), uint8_t(last >> 8),
                                       uint8_t(last), 0, 0, 8, 0};
            std::memcpy(buffer, answer, 8);
            result.completed = true;
        } else if (cdb[0] == 0x28) {
            const uint32_t lba = scsi_be32(cdb + 2);
            const uint32_t count = uint32_t(cdb[7]) << 8 | cdb[8];
            if (uint64_t(lba) + count > blocks || uint64_t(count) * 2048 > length) {
                result.target_status = 2;
                result.sense_key = 5;
                return result;
            }
            for (uint32_t i = 0; i < count; ++i) {
                auto found = given.find(lba + i);
                if (found != given.end())
                    std::memcpy(buffer + size_t(i) * 2048, found->second, 2048);
                else
                    std::memset(buffer + size_t(i) * 2048, 0, 2048);
            }
            result.completed = true;
        } else {
            result.target_status = 2;
            result.sense_key = 5;
        }
        return result;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = aspi_load();
    if (!loaded || size < 4)
        return 0;
    auto disc = std::make_unique<SparseDisc>();
    // Up to 4 million blocks (8 GB, a dual-layer DVD): beyond that a read of
    // the directory range would only test the allocation limit.
    disc->blocks = le32(data) % (1u << 22);
    for (size_t at = 4; at + 4 + 2048 <= size; at += 4 + 2048)
        disc->given[le32(data + at)] = data + at + 4;
    const int32_t drive = aspi_open_drive(std::move(disc), "fuzz");
    for (const char* path : {"VIDEO_TS/VTS_01_1.VOB", "video_ts/video_ts.ifo", "/AUDIO_TS"}) {
        if (_UDF_ENTRY* entry = udf_find_file(drive, 0, true, path)) {
            uint32_t first = 0;
            uint32_t last = 0;
            udf_file_extent(drive, entry, &first, &last);
            udf_free(entry);
        }
    }
    udf_forget_mounts();
    aspi_close_drive(drive);
    return 0;
}
