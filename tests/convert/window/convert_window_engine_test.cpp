// The convert window over the engine's title decoder and generated media:
// a DVD title and a loose MPEG file open and seek by the slider, the
// preview at half of a title matches libavcodec's picture after the same
// scaling, and short, cell-less, partless and damaged titles leave a usable
// window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "convert/korvo_dvd2vcd_form.h"
#include "convert/preview_picture.h"
#include "convert/preview_scaler.h"
#include "convert/title_decoder.h"
#include "engine/callouts.h"
#include "engine/dvd_title.h"
#include "tests/engine/title/title_oracle.h"
#include "tests/support/dump_tool.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scripted_callouts.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<_VOB_INFO> record_for(const fs::path& path, bool single_file)
{
    auto record = std::make_unique<_VOB_INFO>();
    ReadOptionsInit(&record->reading);
    ConvertSettingsInit(&record->settings);
    ConvertSettingsInitExtra(&record->settings);
    // Plain files, not raw sectors of a drive.
    record->reading.use_aspi = 0;
    record->single_file = single_file ? 1 : 0;
    record->source_path = path.string();
    return record;
}

struct Window {
    // `shown`: on screen before it opens its source, as the program shows it.
    Window(_VOB_INFO* record, TitleDecoder& decoder, bool shown = false)
        : form(std::make_unique<TKorvoDVD2VCDForm>(nullptr, false, record, fakes.services, decoder))
    {
        if (shown)
            form->show();
        QCoreApplication::processEvents();  // WM_CLIP_OPEN
    }
    FakeWindowServices fakes;
    std::unique_ptr<TKorvoDVD2VCDForm> form;
};

// Runs lumadra-dump with the arguments; its standard output.
std::string run_tool(const std::string& arguments)
{
    const char* tools = std::getenv("LUMADRA_TOOLS");
    return run_command(std::string(tools ? tools : "tools") + "/lumadra-dump " + arguments);
}

std::vector<std::string> row_texts(const QListWidget* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

std::vector<std::string> box_texts(const ScriptedCallouts& callouts)
{
    std::vector<std::string> texts;
    for (const auto& box : callouts.boxes)
        texts.push_back(box.text);
    return texts;
}

// B, G, R bytes of a top-down image, the rows first..end-1.
std::vector<uint8_t> band_bytes(const QImage& image, int first, int end)
{
    std::vector<uint8_t> out;
    for (int row = first; row < end; ++row) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, row);
            out.insert(out.end(), {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p))});
        }
    }
    return out;
}

// libavcodec's picture through the window's scaler, as the window's image.
QImage oracle_preview(const OraclePicture& picture, const PreviewScaler& scaler)
{
    PreviewPlanes planes = MakePreviewPlanes(scaler);
    CropLetterbox(scaler, picture.y.data(), picture.u.data(), picture.v.data(), 16, &planes);
    const auto pixels = PreviewToBgr24(planes, kChroma420);
    return QImage(pixels.data(), planes.width, planes.height, planes.width * 3, QImage::Format_BGR888).copy();
}

TEST(ConvertWindowEngine, DvdTitleOpensSeeksAndPreviewsLikeLibavcodec)
{
    ScriptedCallouts callouts;
    auto record = record_for(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO"), false);
    EngineTitleDecoder decoder;
    Window w(record.get(), decoder);
    ASSERT_TRUE(w.form->source_open) << LastErrorText;
    EXPECT_TRUE(callouts.boxes.empty());
    EXPECT_EQ(w.form->reading.file_names.size(), 1u);
    EXPECT_EQ(w.form->reading.picture_width, 720);
    EXPECT_EQ(w.form->reading.picture_height, 576);
    EXPECT_EQ(w.form->reading.chroma_format, kChroma420);
    const double length = w.form->title_length();
    EXPECT_NEAR(length, 4.0, 0.1);
    EXPECT_EQ(row_texts(w.form->ClipListBox),
              (std::vector<std::string>{"Convert All", "Chapter #0 ", "Chapter #1 "}));
    EXPECT_EQ(w.form->TotalTimeLabel->text(), "/ 00:00:04");
    ASSERT_FALSE(w.form->VideoShow->picture().isNull());   // the first picture shows at once

    // Half of the title by the slider.
    w.form->TrackBar1->setValue(250);
    ASSERT_TRUE(w.form->source_open);
    const double seconds = 250 * length * 0.002;
    EXPECT_EQ(w.form->JumpToTimeEdit->text().toStdString(), "00:00:0" + std::to_string(int(seconds)));
    const QImage shown = w.form->VideoShow->picture();
    ASSERT_EQ(shown.size(), QSize(448, 368));

    // The title set is 4:3: the default letterbox mode has nothing to band
    // and shows the whole picture.
    EXPECT_EQ(w.form->reading.display_aspect, 4.0 / 3.0);
    PreviewGeometry g;
    g.preview_width = 448;
    g.preview_height = 368;
    g.source_width = 720;
    g.source_height = 576;
    g.display_aspect = 4.0 / 3.0;
    const auto scaler = SetupPreviewScaler(g);
    ASSERT_TRUE(scaler);
    ASSERT_EQ(scaler->luma.first_row, 0);
    ASSERT_EQ(scaler->luma.end_row, 368);
    // No row is the black of a letterbox band (Y 16).
    const QRgb band_colour = qRgb(16, 16, 16);
    int black_rows = 0;
    for (int row = 0; row < 368; ++row) {
        bool black = true;
        for (int x = 0; x < 448; ++x)
            black = black && shown.pixel(x, row) == band_colour;
        black_rows += black;
    }
    EXPECT_EQ(black_rows, 0);
    // The oracle's picture that matches best, near the time sought.
    const OracleMedia media = oracle_decode(fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB").string(), -1);
    ASSERT_GT(media.pictures.size(), 90u);
    const auto ours = band_bytes(shown, 0, 368);
    double best = 0;
    int best_index = -1;
    for (int i = 0; i < 100 && i < int(media.pictures.size()); ++i) {
        const auto theirs = band_bytes(oracle_preview(media.pictures[i], *scaler), 0, 368);
        const double psnr = plane_psnr(ours.data(), theirs.data(), ours.size());
        if (psnr > best) {
            best = psnr;
            best_index = i;
        }
    }
    std::printf("preview at %.2f s: best picture %d (%.2f s), PSNR %.2f dB\n", seconds, best_index,
                best_index / 25.0, best);
    EXPECT_GE(best, 30.0);
    EXPECT_NEAR(best_index / 25.0, seconds, 0.6);   // within the GOP the seek lands in

    // lumadra-dump preview draws the same picture.
    const std::string png = test_temp_path("preview.png");
    const std::string summary = run_tool("preview --ifo " + fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string() +
                                         " --title 1 --seconds 2 --png " + png);
    EXPECT_EQ(summary, "{\"title_seconds\": 4.000, \"sector\": " + std::to_string(w.form->position) +
                           ", \"source_width\": 720, \"source_height\": 576, \"width\": 448, \"height\": 368, "
                           "\"first_row\": 0, \"end_row\": 368}\n");
    const QImage drawn(QString::fromStdString(png));
    ASSERT_EQ(drawn.size(), QSize(448, 368));
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));
    std::remove(png.c_str());
}

// The engine's display aspect, from the title set's video attributes or a
// loose file's sequence header, decides the default letterbox: a 16:9 title
// is banded (rows 0-56 and 309-367 black; row 57 takes colour from the
// band's first chroma row), a 4:3 one is shown whole.
TEST(ConvertWindowEngine, TheDisplayAspectDecidesTheLetterbox)
{
    struct Row {
        const char* path;
        bool single_file;
        double aspect;
        int black_rows;
    };
    const Row rows[] = {
        {"aspect/wide/VIDEO_TS/VTS_01_0.IFO", false, 16.0 / 9.0, 116},
        {"aspect/narrow/VIDEO_TS/VTS_01_0.IFO", false, 4.0 / 3.0, 0},
        {"aspect/wide.mpg", true, 16.0 / 9.0, 116},
        {"aspect/narrow.mpg", true, 4.0 / 3.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        ScriptedCallouts callouts;
        auto record = record_for(fixture_path(row.path), row.single_file);
        EngineTitleDecoder decoder;
        Window w(record.get(), decoder);
        ASSERT_TRUE(w.form->source_open) << LastErrorText;
        EXPECT_EQ(w.form->settings.aspect_mode, 0);
        EXPECT_EQ(w.form->reading.display_aspect, row.aspect);
        const QImage shown = w.form->VideoShow->picture();
        ASSERT_EQ(shown.size(), QSize(448, 368));
        std::vector<int> black;
        for (int y = 0; y < shown.height(); ++y) {
            bool all = true;
            for (int x = 0; x < shown.width() && all; ++x)
                all = shown.pixel(x, y) == qRgb(16, 16, 16);
            if (all)
                black.push_back(y);
        }
        EXPECT_EQ(int(black.size()), row.black_rows);
        if (row.black_rows > 0) {
            EXPECT_EQ(black.front(), 0);
            EXPECT_EQ(black[56], 56);
            EXPECT_EQ(black[57], 309);
            EXPECT_EQ(black.back(), 367);
        }
    }
}

TEST(ConvertWindowEngine, LooseFileOpensAndSeeks)
{
    ScriptedCallouts callouts;
    auto record = record_for(fixture_path("dvd1-b.mpg"), true);
    EngineTitleDecoder decoder;
    Window w(record.get(), decoder);
    ASSERT_TRUE(w.form->source_open) << LastErrorText;
    EXPECT_EQ(w.form->reading.file_names, std::vector<std::string>{fixture_path("dvd1-b.mpg").string()});
    EXPECT_NEAR(w.form->title_length(), 2.0, 0.1);
    EXPECT_EQ(row_texts(w.form->ClipListBox), (std::vector<std::string>{"Convert All", "Chapter #0 "}));
    w.form->TrackBar1->setValue(250);
    EXPECT_TRUE(w.form->source_open);
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:01");
    EXPECT_FALSE(w.form->VideoShow->picture().isNull());
    EXPECT_EQ(box_texts(callouts), std::vector<std::string>{});
    // Past the title's end the tool, like the window, has no sector.
    const std::string png = test_temp_path("late.png");
    EXPECT_EQ(run_tool("preview --file " + fixture_path("dvd1-b.mpg").string() + " --seconds 2.5 --png " + png +
                       " 2>&1"),
              "no sector at 2.500 s of a 2.000 s title\n");
    EXPECT_FALSE(fs::exists(png));
}

TEST(ConvertWindowEngine, ATitleShorterThanASecond)
{
    // The loose-file scan gives a single GOP of 12 pictures its exact
    // length, 0.48 s; captions and whole-second fields show 0.
    ScriptedCallouts callouts;
    auto record = record_for(fixture_path("short.mpg"), true);
    EngineTitleDecoder decoder;
    Window w(record.get(), decoder);
    ASSERT_TRUE(w.form->source_open) << LastErrorText;
    EXPECT_EQ(w.form->title_length(), 12 / 25.0);
    EXPECT_EQ(row_texts(w.form->ClipListBox), (std::vector<std::string>{"Convert All", "Chapter #0 "}));
    EXPECT_EQ(w.form->clips[0].end_second, 0);
    EXPECT_EQ(w.form->clips[0].end_time, 12 / 25.0);
    EXPECT_EQ(w.form->clips[1].end_second, 0);
    EXPECT_EQ(w.form->clips[1].end_time, 12 / 25.0);
    EXPECT_EQ(w.form->TotalTimeLabel->text(), "/ 00:00:00");
    EXPECT_FALSE(w.form->VideoShow->picture().isNull());
    EXPECT_EQ(box_texts(callouts), std::vector<std::string>{});
    // Half way no I picture follows: the seek starts at the one before,
    // the title's only one, and shows a picture.
    w.form->VideoShow->clear_picture();
    w.form->TrackBar1->setValue(250);
    EXPECT_EQ(box_texts(callouts), std::vector<std::string>{});
    EXPECT_TRUE(w.form->source_open);
    EXPECT_FALSE(w.form->VideoShow->picture().isNull());
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:00");
    // Back at the start it reads again.
    w.form->VideoShow->clear_picture();
    w.form->JumpToTimeEdit->setText("00:00:00");
    w.form->JumpToBtn->click();
    EXPECT_TRUE(w.form->source_open);
    EXPECT_FALSE(w.form->VideoShow->picture().isNull());
    EXPECT_EQ(callouts.boxes.size(), 0u);
    w.form->show();
    EXPECT_TRUE(w.form->close());
}

// The engine's decoder over a title list whose chosen title lost its cells.
class CellessDecoder final : public TitleDecoder {
public:
    bool parse_ifo(const std::string& path) override
    {
        if (!engine.parse_ifo(path))
            return false;
        _TITLE_INFO& title = engine.title_list().titles[0];
        std::free(title.cells);
        title.cells = nullptr;
        title.cell_count = 0;
        return true;
    }
    bool scan_file(const std::string& path, int a, int b, int c, int d) override
    {
        return engine.scan_file(path, a, b, c, d);
    }
    _TITLE_LIST& title_list() override { return engine.title_list(); }
    void free_titles() override { engine.free_titles(); }
    void set_decode_mode(int mode) override { engine.set_decode_mode(mode); }
    int decode_mode() override { return engine.decode_mode(); }
    bool open(const TitleOpenArgs& args, TitleOpenResult* result) override { return engine.open(args, result); }
    void close() override { engine.close(); }
    bool is_open() override { return engine.is_open(); }
    bool seek_sector(int32_t sector) override { return engine.seek_sector(sector); }
    bool peek_frame(_FRAME_INFO* f, int32_t* w, int32_t* h) override { return engine.peek_frame(f, w, h); }
    bool next_frame(_FRAME_INFO* f, int32_t* w, int32_t* h, const int16_t** p, int32_t* c) override
    {
        return engine.next_frame(f, w, h, p, c);
    }
    bool last_picture(_FRAME_INFO* f, int32_t* w, int32_t* h) override { return engine.last_picture(f, w, h); }
    EngineTitleDecoder engine;
};

class BrokenTitleSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("clip-engine-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO"), dir / "VTS_01_0.IFO");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// What every failed source must leave: no title, the navigation off, its
// own box naming the source, the window gone at once, and no clips kept in
// the source.
void expect_usable_failure(Window& w, const _VOB_INFO& record)
{
    EXPECT_FALSE(w.form->source_open);
    ASSERT_TRUE(w.form->outcome);
    EXPECT_EQ(w.form->outcome->end, ConversionEnd::NotOpened);
    EXPECT_FALSE(w.form->TrackBar1->isEnabled());
    EXPECT_FALSE(dvd_title_is_open());
    const std::string said = "The source \"" + record.source_path + "\" could not be opened.";
    ASSERT_EQ(w.fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(w.fakes.prompts.asked[0].text, said);
    EXPECT_EQ(w.fakes.prompts.asked[0].caption, "ERROR");
    EXPECT_EQ(w.fakes.prompts.asked[0].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(w.form->outcome->messages, std::vector<std::string>{said});
    EXPECT_FALSE(w.form->isVisible());
    w.form.reset();
    EXPECT_FALSE(record.saved_clips);
}

TEST_F(BrokenTitleSet, MissingVobPart)
{
    ScriptedCallouts callouts;
    auto record = record_for(dir / "VTS_01_0.IFO", false);
    EngineTitleDecoder decoder;
    Window w(record.get(), decoder, true);
    EXPECT_EQ(box_texts(callouts), std::vector<std::string>{"No corresponding vob file found."});
    expect_usable_failure(w, *record);
}

TEST_F(BrokenTitleSet, TitleWithoutCells)
{
    fs::copy_file(fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB"), dir / "VTS_01_1.VOB");
    ScriptedCallouts callouts;
    auto record = record_for(dir / "VTS_01_0.IFO", false);
    CellessDecoder decoder;
    Window w(record.get(), decoder, true);
    EXPECT_EQ(box_texts(callouts), std::vector<std::string>{GetEngineMessage(kMsgCannotInitDecoder)});
    EXPECT_EQ(row_texts(w.form->ClipListBox), std::vector<std::string>{"Convert All"});
    expect_usable_failure(w, *record);
}

TEST_F(BrokenTitleSet, DamagedVob)
{
    // The first 64 sectors only, every byte after the first pack's header
    // overwritten: no pack, no picture.
    {
        std::ifstream in(fixture_path("dvd1/VIDEO_TS/VTS_01_1.VOB"), std::ios::binary);
        std::vector<char> head(64 * 2048);
        in.read(head.data(), std::streamsize(head.size()));
        for (size_t i = 14; i < head.size(); ++i)
            head[i] = char(0xA5 ^ (i * 7));
        std::ofstream(dir / "VTS_01_1.VOB", std::ios::binary).write(head.data(), std::streamsize(head.size()));
    }
    ScriptedCallouts callouts;
    auto record = record_for(dir / "VTS_01_0.IFO", false);
    EngineTitleDecoder decoder;
    Window w(record.get(), decoder, true);
    // The open ends with the decoder's message (the reader may have told
    // of the bad blocks before it).
    const auto texts = box_texts(callouts);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), GetEngineMessage(kMsgCannotInitDecoder));
    expect_usable_failure(w, *record);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(180));
    return RUN_ALL_TESTS();
}
