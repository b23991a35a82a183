// The demultiplexer's raw AC-3 output on synthetic packets (where the first
// sync word lies, split over packets or imitated inside frame data), and
// the clock reference it keeps from pack headers.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/demux/demux_test_util.h"
#include "tests/support/fixtures.h"
#include "tests/support/ps_builder.h"

namespace {

// A plausible sync information and bit stream information start: sync
// word, crc1, fscod 0 with frmsizecod 28, bsid 8 with bsmod 0.
const std::vector<uint8_t> kSync = {0x0B, 0x77, 0xAA, 0xBB, 0x1C, 0x40};

std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RawCase {
    const char* name;
    std::vector<std::vector<uint8_t>> payloads;   // AC-3 payloads of stream 0x80, one per pack
    std::vector<uint8_t> file;                    // what the raw file holds; empty: no file
};

const std::vector<uint8_t> kBody = {0x11, 0x22, 0x33, 0x44, 0x55};

const RawCase kRawCases[] = {
    {"SyncAtTheStart", {join({kSync, kBody}), kBody}, join({kSync, kBody, kBody})},
    {"TailOfAFrameBeforeTheSync", {join({kBody, kSync, kBody}), kBody}, join({kSync, kBody, kBody})},
    // The same two bytes inside frame data, with a reserved fscod (3), a
    // frmsizecod past 37 or a bsid past 8 after them.
    {"ImitatedSyncWordsAreSkipped",
     {join({{0x0B, 0x77, 0, 0, 0xC0, 0x40}, {0x0B, 0x77, 0, 0, 0x26, 0x40}, {0x0B, 0x77, 0, 0, 0x1C, 0x48},
            kSync, kBody})},
     join({kSync, kBody})},
    {"SyncWordSplitOverTwoPackets", {join({kBody, {0x0B}}), join({{0x77, 0xAA, 0xBB, 0x1C, 0x40}, kBody})},
     join({kSync, kBody})},
    {"HeaderSplitOverTwoPackets", {join({kBody, {0x0B, 0x77, 0xAA}}), join({{0xBB, 0x1C, 0x40}, kBody})},
     join({kSync, kBody})},
    {"NoSyncWordNoFile", {kBody, kBody, {0x0B}}, {}},
    {"SyncWaitsForAPacketWithOne", {kBody, join({kBody, kSync}), kBody}, join({kSync, kBody})},
};

class DemuxRawAc3 : public ::testing::Test {
protected:
    void TearDown() override
    {
        ps_set_ac3_output(kPsAc3Decode, "");
        ps_set_selection(0, kPsAcceptAny, -1, 0);
        ps_reset_streams();
        g_fault = kFaultNone;
        std::filesystem::remove(path_);
    }
    // Demultiplexes `stream` with stream 0 (0x80) selected for the raw file;
    // returns the file, or nothing when none was made.
    std::vector<uint8_t> run(const std::vector<uint8_t>& stream)
    {
        std::filesystem::remove(path_);
        data_ = stream;
        open_program_stream(data_);
        ps_set_selection(0, kPsAcceptAc3, -1, 0);
        ps_set_ac3_output(kPsAc3ToFile, path_.c_str());
        ps_enable_audio(1);
        ps_init_bits();
        read_all_bytes();
        EXPECT_EQ(g_fault, kFaultEndOfData);
        ps_close_ac3_output();
        exists_ = std::filesystem::exists(path_);
        return read_file(path_);
    }
    std::string path_ = test_temp_path("demux-raw.ac3");
    std::vector<uint8_t> data_;
    bool exists_ = false;
};

// The private-stream-1 AC-3 payload: frame count and first access unit
// pointer (which the search does not rely on), then the bytes.
std::vector<uint8_t> ac3_payload(const std::vector<uint8_t>& bytes)
{
    return join({{0x01, 0x00, 0x01}, bytes});
}

TEST_F(DemuxRawAc3, FileStartsAtTheFirstTrueSyncWord)
{
    for (const RawCase& c : kRawCases) {
        SCOPED_TRACE(c.name);
        PsBuilder b;
        for (const auto& payload : c.payloads) {
            b.pack().packet(0xBD, ac3_payload(payload), -1, 0x80);
            // The other AC-3 stream is never written.
            b.packet(0xBD, ac3_payload(join({kSync, {0x99}})), -1, 0x81).end_pack();
        }
        const std::vector<uint8_t> file = run(b.data());
        EXPECT_EQ(exists_, !c.file.empty());
        EXPECT_EQ(file, c.file);
    }
}

TEST_F(DemuxRawAc3, NothingIsWrittenBeforeAudioIsEnabledOrWhenDecoding)
{
    PsBuilder b;
    b.pack().packet(0xBD, ac3_payload(join({kSync, kBody})), -1, 0x80).end_pack();
    data_ = b.data();
    open_program_stream(data_);
    ps_set_selection(0, kPsAcceptAc3, -1, 0);
    ps_set_ac3_output(kPsAc3ToFile, path_.c_str());
    ps_init_bits();   // audio not enabled
    read_all_bytes();
    ps_close_ac3_output();
    EXPECT_FALSE(std::filesystem::exists(path_));

    open_program_stream(data_);
    ps_set_ac3_output(kPsAc3Decode, path_.c_str());
    ps_enable_audio(1);
    ps_init_bits();
    read_all_bytes();
    ps_close_ac3_output();
    EXPECT_FALSE(std::filesystem::exists(path_));
}

// A pack header with the clock reference `scr` (90 kHz): MPEG-2 (with a
// clock extension of 5 and one stuffing byte) or MPEG-1.
std::vector<uint8_t> pack_header(int64_t scr, bool mpeg2)
{
    if (mpeg2) {
        const int ext = 5;
        return {0x00, 0x00, 0x01, 0xBA,
                uint8_t(0x44 | ((scr >> 30) & 7) << 3 | ((scr >> 28) & 3)),
                uint8_t(scr >> 20),
                uint8_t(((scr >> 15) & 0x1F) << 3 | 0x04 | ((scr >> 13) & 3)),
                uint8_t(scr >> 5),
                uint8_t((scr & 0x1F) << 3 | 0x04 | ext >> 7),
                uint8_t((ext & 0x7F) << 1 | 1),
                0x01, 0x89, 0xC3, 0xF9, 0xFF};
    }
    return {0x00, 0x00, 0x01, 0xBA,
            uint8_t(0x21 | ((scr >> 30) & 7) << 1),
            uint8_t(scr >> 22),
            uint8_t(((scr >> 15) & 0x7F) << 1 | 1),
            uint8_t(scr >> 7),
            uint8_t((scr & 0x7F) << 1 | 1),
            0x80, 0x1B, 0x91};
}

struct ClockCase {
    const char* name;
    std::vector<std::pair<int64_t, bool>> packs;   // clock reference, MPEG-2
    bool known;
    double seconds;
};

const ClockCase kClockCases[] = {
    {"Mpeg2", {{225000, true}}, true, 2.5},
    {"Mpeg1", {{112500, false}}, true, 1.25},
    {"TheLastPackCounts", {{90000, true}, {180090, true}}, true, 2.001},
    // All 33 bits, milliseconds truncated.
    {"TopBits", {{(int64_t(1) << 33) - 1, true}}, true, 95443.717},
    {"Mpeg1TopBits", {{(int64_t(1) << 33) - 1, false}}, true, 95443.717},
    {"NoPackHeader", {}, false, 0.0},
};

TEST(DemuxClock, PackHeadersGiveTheReadTime)
{
    for (const ClockCase& c : kClockCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream;
        for (const auto& [scr, mpeg2] : c.packs) {
            const auto header = pack_header(scr, mpeg2);
            stream.insert(stream.end(), header.begin(), header.end());
            // A padding packet, as in every pack.
            stream.insert(stream.end(), {0x00, 0x00, 0x01, 0xBE, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF});
        }
        stream.insert(stream.end(), {0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF});
        open_program_stream(stream);
        ps_init_bits();
        read_all_bytes();
        double seconds = -1;
        EXPECT_EQ(ps_read_time_seconds(&seconds), c.known);
        if (c.known) {
            EXPECT_NEAR(seconds, c.seconds, 1e-9);
        }
        ps_reset_streams();
        g_fault = kFaultNone;
    }
}

}  // namespace
