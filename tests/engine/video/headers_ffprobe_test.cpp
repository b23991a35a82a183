// Header parsing against ffprobe on streams made by ffmpeg and mpeg2enc:
// size, frame rate, and per picture the coding type, interlacing, field
// order and repeat_first_field, in coding order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/video/mpeg2_headers.h"
#include "engine/video/mpeg2_setup.h"
#include "engine/video/mpeg2_state.h"
#include "tests/engine/video/support/es_reader.h"
#include "tests/support/fixtures.h"

namespace {

std::string run(const std::string& command)
{
    // Collects all of a command's standard output. If popen fails the result is empty, and the
    // exit status is ignored.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The key=value fields of each "frame|..." or "stream|..." line.
std::vector<std::map<std::string, std::string>> probe(const std::string& kind, const std::string& args,
                                                      const std::string& path)
{
    std::vector<std::map<std::string, std::string>> rows;
    // compact=p=1 prefixes each line with its section name, giving lines such as
    // frame|key=value|...; the path is wrapped in single quotes for the shell.
    std::istringstream lines(run("ffprobe -v error " + args + " -of compact=p=1 '" + path + "'"));
    std::string line;
    while (std::getline(lines, line)) {
        // rfind at position 0 tests for the prefix only.
        if (line.rfind(kind + "|", 0) != 0)
            continue;
        std::map<std::string, std::string> row;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const size_t eq = field.find('=');
            if (eq == std::string::npos) {
                // Reading stops at a bare side_data entry, so the keys that follow it do not enter
                // the row.
                if (field == "side_data")
                    break;
                continue;
            }
            row[field.substr(0, eq)] = field.substr(eq + 1);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector, which the assertion below reports.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct OurPicture {
    int type, rff, tff, progressive_frame, structure;
};

struct Case {
    const char* file;
    bool mpeg1;
};

class HeadersAgainstFfprobe : public ::testing::TestWithParam<Case> {};

TEST_P(HeadersAgainstFfprobe, SameFieldsPerPicture)
{
    const Case& c = GetParam();
    const std::filesystem::path path = fixture_path(c.file);
    const std::vector<uint8_t> stream = read_all(path);
    ASSERT_FALSE(stream.empty());

    // The decoder keeps global state, so it is freed and restarted for each parameterised stream.
    mpeg2_decoder_free();
    mpeg2_start_session();
    start_es_reader(stream);
    uint32_t code = 0;
    // Start codes are skipped until a sequence header or a fatal fault, because the sequence
    // header has to be parsed before mpeg2_decoder_init.
    while (code != kSequenceHeaderCode && g_fault < kFaultFatal) {
        mpeg2_next_start_code();
        code = ps_get_bits32();
    }
    mpeg2_sequence_header();
    mpeg2_decoder_init();
    ASSERT_EQ(g_fault, 0);
    std::vector<OurPicture> ours;
    // mpeg2_next_picture returns 1 for each picture header. The loop is expected to end only by
    // running out of data.
    while (mpeg2_next_picture() == 1)
        ours.push_back({g_mpeg2.picture_coding_type, g_mpeg2.repeat_first_field, g_mpeg2.top_field_first,
                        g_mpeg2.progressive_frame, g_mpeg2.picture_structure});
    EXPECT_EQ(g_fault, kFaultEndOfData);
    EXPECT_EQ(g_mpeg2.mpeg2, c.mpeg1 ? 0 : 1);

    const auto streams = probe("stream", "-show_streams -show_entries stream=width,height,avg_frame_rate",
                               path.string());
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(std::to_string(g_mpeg2.horizontal_size), streams[0].at("width"));
    EXPECT_EQ(std::to_string(g_mpeg2.vertical_size), streams[0].at("height"));
    const std::string rate = streams[0].at("avg_frame_rate");
    // avg_frame_rate arrives as a fraction, for example 30000/1001 gives about 29.97; the
    // tolerance is relative (1e-4 of the rate).
    const double expected_rate =
        std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1));
    EXPECT_NEAR(g_mpeg2.frame_rate, expected_rate, 1e-4 * expected_rate);

    auto frames = probe("frame",
                        "-show_frames -show_entries "
                        "frame=pict_type,coded_picture_number,interlaced_frame,top_field_first,repeat_pict",
                        path.string());
    // ffprobe may list frames in display order, so sorting by coded_picture_number puts them in
    // the coding order our list uses.
    std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) {
        return std::stoi(a.at("coded_picture_number")) < std::stoi(b.at("coded_picture_number"));
    });
    ASSERT_EQ(ours.size(), frames.size());
    ASSERT_GE(ours.size(), 3u);
    int repeats = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "picture " << i);
        const auto& f = frames[i];
        // The coding type masked with 3 indexes this string: 1 gives I, 2 gives P, 3 gives B, and
        // 0 gives ?.
        const char* types = "?IPB";
        EXPECT_EQ(std::string(1, types[ours[i].type & 3]), f.at("pict_type"));
        // Every fixture is expected to consist of frame pictures only.
        EXPECT_EQ(ours[i].structure, kFramePicture);
        // ffprobe's interlaced_frame is the inverse of progressive_frame.
        EXPECT_EQ(ours[i].progressive_frame ? "0" : "1", f.at("interlaced_frame"));
        EXPECT_EQ(std::to_string(ours[i].tff), f.at("top_field_first"));
        EXPECT_EQ(ours[i].rff != 0, f.at("repeat_pict") != "0");
        repeats += ours[i].rff;
    }
    // A stream named for pulldown must set repeat_first_field on at least one picture.
    if (std::string(c.file).find("pulldown") != std::string::npos) {
        EXPECT_GT(repeats, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HeadersAgainstFfprobe,
    ::testing::Values(Case{"video-es/interlaced.m2v", false}, Case{"video-es/progressive.m2v", false},
                      Case{"video-es/matrices.m2v", false}, Case{"video-es/mpeg1.m1v", true},
                      Case{"video-es/tall.m2v", false}, Case{"video-mpeg2enc/dvd.m2v", false},
                      Case{"video-mpeg2enc/dualprime.m2v", false},
                      Case{"video-mpeg2enc/pulldown.m2v", false}),
    [](const auto& info) {
        std::string name = info.param.file;
        // Test names allow only letters, digits and underscores, so video-es/mpeg1.m1v becomes
        // video_es_mpeg1_m1v.
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
        return name;
    });

}  // namespace
