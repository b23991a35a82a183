// Helpers of the title decoder's fixture tests: opening a title of a title
// set or a loose file, and taking every frame.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dvd_title.h"
#include "engine/engine_globals.h"
#include "engine/ifo/ifo.h"
#include "engine/ifo/title_list.h"
#include "tests/engine/title/title_oracle.h"
#include "tests/support/fixtures.h"

// Each test starts decoding audio and video and leaves no title open, no
// title list and the decode mode as it found it.
class TitleFixture : public ::testing::Test {
protected:
    void SetUp() override { dvd_set_decode_mode(kDecodeAudioVideo); }
    void TearDown() override
    {
        dvd_close_title();
        dvd_free_titles();
        dvd_set_decode_mode(kDecodeAudioVideo);
    }
};

// The VOB files of the title set in `folder` (below the fixtures).
inline std::vector<std::string> title_set_vobs(const std::string& folder)
{
    std::vector<std::string> vobs;
    const auto dir = fixture_path(folder) / "VIDEO_TS";
    for (char n = '1'; n <= '9'; ++n) {
        const auto vob = dir / (std::string("VTS_01_") + n + ".VOB");
        if (!std::filesystem::exists(vob))
            break;
        vobs.push_back(vob.string());
    }
    return vobs;
}

// A source to open: its files, kept alive for the open's pointers.
struct TitleSource {
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    void fill(TitleOpenArgs& args)
    {
        pointers.clear();
        for (const auto& n : names)
            pointers.push_back(n.c_str());
        args.file_count = int32_t(pointers.size());
        args.file_names = pointers.data();
        args.use_aspi = 0;
    }
};

// Parses the title set's IFO into g_title_list. The parser resets the pack
// stripper, which must not hold an open title's reader then.
inline TitleSource ifo_source(const std::string& folder)
{
    dvd_close_title();
    const auto ifo = fixture_path(folder) / "VIDEO_TS" / "VTS_01_0.IFO";
    EXPECT_NE(ifo_parse_titles(ifo.string().c_str()), nullptr);
    return TitleSource{title_set_vobs(folder), {}};
}

// Scans loose files into g_title_list.
inline TitleSource loose_source(std::vector<std::string> relative, int32_t detect_film = 1,
                                int32_t force_film = 0)
{
    TitleSource source;
    for (const auto& r : relative)
        source.names.push_back(fixture_path(r).string());
    std::vector<const char*> pointers;
    for (const auto& n : source.names)
        pointers.push_back(n.c_str());
    EXPECT_EQ(dvd_scan_files(int32_t(pointers.size()), pointers.data(), 0, 1, detect_film,
                             force_film), 1);
    return source;
}

// Every frame of the open title.
struct TitleRun {
    int pictures = 0;
    std::vector<int32_t> numbers;          // picture number of each frame
    std::vector<OraclePicture> kept;       // the first `keep` pictures
    std::vector<int16_t> pcm;
    std::vector<int32_t> counts;           // values per frame
    std::vector<double> own_stamps;        // each frame's own time (_FRAME_INFO::own_stamp)
    std::vector<double> stamps;            // and its time in the title, as the window shows it
    double missing = 0;                    // the holes before the last frame
};

inline TitleRun take_frames(int keep, int limit = -1)
{
    TitleRun run;
    _FRAME_INFO frame;
    int32_t w = 0, h = 0, count = 0;
    const int16_t* pcm = nullptr;
    while ((limit < 0 || run.pictures < limit) && dvd_get_next_frame(&frame, &w, &h, &pcm, &count)) {
        ++run.pictures;
        run.numbers.push_back(frame.picture);
        run.counts.push_back(count);
        run.own_stamps.push_back(frame.own_stamp);
        run.stamps.push_back(frame.stamp);
        run.missing = frame.missing_before;
        run.pcm.insert(run.pcm.end(), pcm, pcm + count);
        if (int(run.kept.size()) < keep && frame.y) {
            const size_t luma = size_t(w) * size_t(h);
            OraclePicture p;
            p.y.assign(frame.y, frame.y + luma);
            p.u.assign(frame.u, frame.u + luma / 4);
            p.v.assign(frame.v, frame.v + luma / 4);
            run.kept.push_back(std::move(p));
        }
    }
    return run;
}

// The lowest of the three planes' PSNR.
inline double picture_psnr(const OraclePicture& a, const OraclePicture& b)
{
    if (a.y.size() != b.y.size() || a.u.size() != b.u.size())
        return 0;
    return std::min({plane_psnr(a.y.data(), b.y.data(), a.y.size()),
                     plane_psnr(a.u.data(), b.u.data(), a.u.size()),
                     plane_psnr(a.v.data(), b.v.data(), a.v.size())});
}
