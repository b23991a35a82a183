// The convert window offscreen over a fake title decoder: opening, the clip
// rows, slider and time edits, the clip boxes, the preview, busy engine
// calls, and the clips kept with the source.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "convert/clip_window_texts.h"
#include "convert/korvo_dvd2vcd_form.h"
#include "tests/support/fake_title_decoder.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scripted_callouts.h"

namespace {

namespace fs = std::filesystem;

// A loose-file source with the defaults.
std::unique_ptr<_VOB_INFO> loose_record()
{
    // Builds a loose-file record: single_file 1 marks a lone file rather than a title set's IFO,
    // so the window scans the path itself instead of looking for VOB parts beside it.
    auto record = std::make_unique<_VOB_INFO>();
    ReadOptionsInit(&record->reading);
    ConvertSettingsInit(&record->settings);
    ConvertSettingsInitExtra(&record->settings);
    record->single_file = 1;
    record->source_path = "/media/clip.mpg";
    return record;
}

// Flattens the list into one comparable vector: each row's text with " [x]" or " [ ]" appended for
// its check state, so captions and check marks are tested together.
std::vector<std::string> row_texts(const QListWidget* list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString() +
                       (list->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]"));
    return rows;
}

// Opens a convert window the way the program does, over fake services and the given decoder, and
// collects the message boxes it asked for.
struct Window {
    // `shown`: on screen before it opens its source, as the program shows it.
    Window(_VOB_INFO* record, FakeTitleDecoder& decoder, bool automatic = false, QWidget* owner = nullptr,
           bool shown = false)
        : form(std::make_unique<TKorvoDVD2VCDForm>(owner, automatic, record, fakes.services, decoder))
    {
        // Showing before the queued open matters for the failing-open tests, which check that a
        // visible window hides itself again.
        if (shown)
            form->show();
        // Opening runs from a posted event, so without this pump the window is still unopened when
        // the constructor returns.
        QCoreApplication::processEvents();  // WM_CLIP_OPEN
    }
    // Declared before `form` so it is built first and destroyed last: the form takes its services
    // in its constructor and may still use them while it is torn down.
    FakeWindowServices fakes;
    std::unique_ptr<TKorvoDVD2VCDForm> form;
    // Each box as "caption: text", in the order asked, so whole messages with their captions
    // compare in one expectation.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& asked : fakes.prompts.asked)
            out.push_back(asked.caption + ": " + asked.text);
        return out;
    }
};

// The fourteen controls that follow the open title, as enabled flags.
std::vector<bool> navigation_enabled(const TKorvoDVD2VCDForm& w)
{
    // Collects isEnabled() for each listed control in a fixed order; the tests rely on ConvertBtn
    // sitting at index 4.
    std::vector<bool> out;
    for (const QWidget* c : std::initializer_list<const QWidget*>{
             w.PrevBtn, w.NextBtn, w.BeginOfBtn, w.EndOfBtn, w.ConvertBtn, w.JumpToBtn, w.CreateClipBtn,
             w.JumpToTimeEdit, w.TrackBar1, w.StartTimeEdit, w.EndTimeEdit, w.ClipListBox, w.SaveClipsBtn})
        out.push_back(c->isEnabled());
    return out;
}

TEST(ConvertWindow, OpensTheSourceAndListsClipRowsForItsCells)
{
    // The test audio and subtitle indexes choose which decoder streams the open asks for; the fake
    // decoder's stream list decides the numbers checked below.
    auto record = loose_record();
    record->reading.audio_track_index = 1;
    record->reading.subtitle_index = 1;
    FakeTitleDecoder decoder;
    Window w(record.get(), decoder);
    // A loose file is read with a "scan:" parse of its path, unlike the "ifo:" parse of a title
    // set.
    EXPECT_EQ(decoder.parsed, std::vector<std::string>{"scan:/media/clip.mpg"});
    ASSERT_EQ(decoder.opens.size(), 1u);
    EXPECT_EQ(decoder.opened_files[0], std::vector<std::string>{"/media/clip.mpg"});
    // The second audio entry (LPCM, stream 1) and the first subtitle (stream 3).
    EXPECT_EQ(decoder.opens[0].audio_stream, 1);
    EXPECT_EQ(decoder.opens[0].audio_format, 4);
    EXPECT_EQ(decoder.opens[0].subpic_stream, 3);
    EXPECT_EQ(decoder.opens[0].read_mode, 1);
    EXPECT_EQ(decoder.opens[0].field_mode, 3);
    EXPECT_EQ(decoder.opens[0].buffer_mb, 10);
    EXPECT_EQ(std::string(decoder.opens[0].raw_ac3_path), "none.ac3");
    // From here the window's own copy of the reading options holds what the decoder reported (720
    // wide, 35.75 s), not what the record was given.
    EXPECT_TRUE(w.form->source_open);
    EXPECT_EQ(w.form->reading.picture_width, 720);
    EXPECT_EQ(w.form->reading.title_duration, 35.75);
    // A loose source leaves the window's reading path empty; a title set keeps the IFO path there.
    EXPECT_EQ(w.form->reading.source_path, "");
    // Row 0 is always "Convert All", checked by default, followed by one unchecked row for each
    // cell of the title.
    EXPECT_EQ(row_texts(w.form->ClipListBox),
              (std::vector<std::string>{"Convert All [x]", "Chapter #0  [ ]", "Chapter #1  [ ]", "Chapter #2  [ ]"}));
    const auto& clips = w.form->clips;
    ASSERT_EQ(clips.size(), 4u);
    // Convert All spans 0 to 35, the whole seconds of 35.75; each chapter ends one second before
    // the next one starts: 0-9, 10-29, 30-34.
    EXPECT_EQ(std::vector<int>({clips[0].start_second, clips[0].end_second, clips[1].start_second,
                                clips[1].end_second, clips[2].start_second, clips[2].end_second,
                                clips[3].start_second, clips[3].end_second}),
              (std::vector<int>{0, 35, 0, 9, 10, 29, 30, 34}));
    // The total label shows whole seconds, so 35.75 s reads as 00:00:35.
    EXPECT_EQ(w.form->TotalTimeLabel->text(), "/ 00:00:35");
    EXPECT_TRUE(w.form->ControlPanel->isEnabled());
    // With a source open, all thirteen controls in the list are enabled.
    EXPECT_EQ(navigation_enabled(*w.form), std::vector<bool>(13, true));
    EXPECT_FALSE(w.form->DelClipBtn->isEnabled());  // no row selected
    // outcome stays empty until the window ends, whether by failure, a finished run or Stop.
    EXPECT_FALSE(w.form->outcome);  // nothing has ended yet
    // Selecting a row shows its range.
    w.form->ClipListBox->setCurrentRow(2);
    // Moving the current row alone updates the status panel; no click is needed.
    EXPECT_EQ(w.form->TotalStatusPanel->text(), "Clip: From 00:00:10 to 00:00:29");
    EXPECT_TRUE(w.form->DelClipBtn->isEnabled());
    // At the default 25 pictures a second, 35.75 s gives 893.75, cut to 893.
    EXPECT_EQ(w.form->SecondsToFrames(35.75), 893);
}

TEST(ConvertWindow, SliderSeeksAndJumpSetsTheSliderWithoutASecondSeek)
{
    auto record = loose_record();
    FakeTitleDecoder decoder;
    // One 100-second cell makes slider positions easy to check: the 500-step slider moves 5 steps
    // per second.
    decoder.cell_seconds = {100};
    decoder.duration = 100;
    Window w(record.get(), decoder);
    ASSERT_TRUE(w.form->source_open);
    // Position 250 of 500 is half the title, 50 s.
    w.form->TrackBar1->setValue(250);
    EXPECT_EQ(decoder.seeks, std::vector<int32_t>{499});   // trunc(999 x 0.5)
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:50");
    EXPECT_EQ(w.form->position, 499);

    w.form->TrackBar1->setValue(0);
    decoder.seeks.clear();
    // The time box is set first and then Jump pressed; the slider follows to 250, but its move
    // must not start a second seek.
    w.form->JumpToTimeEdit->setText("00:00:50");
    w.form->JumpToBtn->click();
    EXPECT_EQ(w.form->TrackBar1->value(), 250);
    EXPECT_EQ(decoder.seeks, std::vector<int32_t>{499});

    // Past the length nothing happens.
    w.form->JumpToTimeEdit->setText("00:01:41");
    // 101 s is past the 100-second title, so the jump is refused with no seek and no box.
    w.form->JumpToBtn->click();
    EXPECT_EQ(decoder.seeks.size(), 1u);
    // Prev at 0 and Next at the length do nothing; otherwise one second each.
    w.form->JumpToTimeEdit->setText("00:00:00");
    w.form->PrevBtn->click();
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:00");
    w.form->JumpToTimeEdit->setText("00:01:40");
    w.form->NextBtn->click();
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:01:40");
    EXPECT_EQ(decoder.seeks.size(), 1u);
    w.form->JumpToTimeEdit->setText("00:00:10");
    // Next adds one second: 11 s, and 11 × 5 = 55 on the slider.
    w.form->NextBtn->click();
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:11");
    EXPECT_EQ(w.form->TrackBar1->value(), 55);
    w.form->PrevBtn->click();
    w.form->PrevBtn->click();
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:09");
    // Each seek is trunc(999 × seconds / 100): 50 s gives 499, 11 s 109, 10 s 99 and 9 s 89; the
    // refused steps add nothing.
    EXPECT_EQ(decoder.seeks, (std::vector<int32_t>{499, 109, 99, 89}));
    // Double-clicking a row jumps to its start.
    w.form->clips.push_back(_CLIP_INFO{});
    w.form->clips.back().start_second = 20;
    w.form->FillClipListBox();
    w.form->ClipListBox->setCurrentRow(2);
    w.form->ClipListBoxDblClick();
    EXPECT_EQ(w.form->JumpToTimeEdit->text(), "00:00:20");
    // 20 s on a 100-second title is 20 × 5 = 100 steps.
    EXPECT_EQ(w.form->TrackBar1->value(), 100);
}

TEST(ConvertWindow, ClipBoxesAndNewClips)
{
    auto record = loose_record();
    FakeTitleDecoder decoder;
    // Two cells give a 150-second title and rows Convert All, Chapter #0 and Chapter #1.
    decoder.cell_seconds = {100, 50};
    decoder.duration = 150;
    Window w(record.get(), decoder);
    struct Case {
        const char* start;
        const char* end;
        // A null box means the clip is accepted and a row added.
        const char* box;   // null: the clip is added
    };
    // The cases are checked in this order: end before start, end past the 150-second total, then a
    // range equal to the whole title; an empty range of one instant is still accepted.
    const std::vector<Case> cases{
        {"00:02:00", "00:01:00", "ERROR: Ending time of clip is earlier than beginning time of clip!"},
        {"00:00:00", "00:02:31", "ERROR: Ending time is larger than total video play time!"},
        {"00:00:00", "00:02:30", "ERROR: Invalid range of clip time!"},
        {"00:01:00", "00:01:00", nullptr},
        {"00:00:30", "00:02:00", nullptr},
    };
    // Starts at the three rows the title gives; only accepted cases add one.
    size_t rows = 3;
    for (const Case& c : cases) {
        // Cleared each round so only this case's boxes are compared.
        w.fakes.prompts.asked.clear();
        w.form->StartTimeEdit->setText(c.start);
        w.form->EndTimeEdit->setText(c.end);
        w.form->CreateClipBtn->click();
        if (c.box) {
            EXPECT_EQ(w.boxes(), std::vector<std::string>{c.box}) << c.start;
            // Clip errors are plain MB_OK boxes, without the error icon the failed open uses.
            EXPECT_EQ(w.fakes.prompts.asked[0].type, unsigned(MB_OK));
        } else {
            EXPECT_TRUE(w.boxes().empty()) << c.start;
            ++rows;
        }
        // After each case the list has exactly as many rows as accepted clips plus the three
        // starting ones.
        ASSERT_EQ(size_t(w.form->ClipListBox->count()), rows);
    }
    EXPECT_EQ(row_texts(w.form->ClipListBox),
              (std::vector<std::string>{"Convert All [x]", "Chapter #0  [ ]", "Chapter #1  [ ]",
                                        "00:01:00 - 00:01:00 [ ]", "00:00:30 - 00:02:00 [ ]"}));
    // New clips are appended last, and their captions read "start - end".
    const _CLIP_INFO& added = w.form->clips.back();
    EXPECT_EQ(std::vector<int>({added.start_sector, added.end_sector, added.start_second, added.end_second}),
              (std::vector<int>{299, 1399, 30, 120}));

    // Row 0 cannot be deleted; another row can.
    w.fakes.prompts.asked.clear();
    w.form->ClipListBox->setCurrentRow(0);
    // Row 0 is refused with a box and the list stays as it was.
    w.form->DelClipBtn->click();
    EXPECT_EQ(w.boxes(), std::vector<std::string>{"ERROR: Can't delete 'convert all' item!"});
    w.form->ClipListBox->setCurrentRow(3);
    // Removing row 3 deletes the 00:01:00 clip from both the list and `clips`, leaving four
    // entries with the later clip moved to index 3.
    w.form->DelClipBtn->click();
    EXPECT_EQ(row_texts(w.form->ClipListBox),
              (std::vector<std::string>{"Convert All [x]", "Chapter #0  [ ]", "Chapter #1  [ ]",
                                        "00:00:30 - 00:02:00 [ ]"}));
    EXPECT_EQ(w.form->clips.size(), 4u);
    EXPECT_EQ(w.form->clips[3].caption, "00:00:30 - 00:02:00");
    // Check marks go into the clips.
    w.form->ClipListBox->item(0)->setCheckState(Qt::Unchecked);
    w.form->ClipListBox->item(2)->setCheckState(Qt::Checked);
    EXPECT_FALSE(w.form->clips[0].checked);
    EXPECT_TRUE(w.form->clips[2].checked);
}

TEST(ConvertWindow, ClipsAreKeptWithTheSourceAndShownAgain)
{
    // The first window lives only inside the block below, so its destructor runs before the checks
    // on the record.
    auto record = loose_record();
    FakeTitleDecoder decoder;
    std::vector<std::string> shown;
    {
        Window w(record.get(), decoder);
        w.form->StartTimeEdit->setText("00:00:05");
        w.form->EndTimeEdit->setText("00:00:20");
        w.form->CreateClipBtn->click();
        w.form->ClipListBox->item(0)->setCheckState(Qt::Unchecked);
        // Row 4 is the new clip, after Convert All and the three default chapters.
        w.form->ClipListBox->item(4)->setCheckState(Qt::Checked);
        shown = row_texts(w.form->ClipListBox);
        // Nothing is written back to the record while the window is open; the clips are saved when
        // it is destroyed.
        EXPECT_FALSE(record->saved_clips);
        EXPECT_EQ(decoder.closes, 0);
    }
    // The window closed the title it opened.
    EXPECT_EQ(decoder.closes, 1);
    EXPECT_EQ(decoder.title_list().count, 0);
    ASSERT_TRUE(record->saved_clips);
    ASSERT_EQ(record->saved_clips->size(), 5u);
    EXPECT_EQ((*record->saved_clips)[4].caption, "00:00:05 - 00:00:20");
    EXPECT_EQ(shown, (std::vector<std::string>{"Convert All [ ]", "Chapter #0  [ ]", "Chapter #1  [ ]",
                                               "Chapter #2  [ ]", "00:00:05 - 00:00:20 [x]"}));
    const auto saved = *record->saved_clips;
    // A second window on the same record shows the saved rows, check marks included, instead of
    // rebuilding them from the cells.
    Window again(record.get(), decoder);
    EXPECT_EQ(row_texts(again.form->ClipListBox), shown);
    EXPECT_EQ(again.form->clips, saved);
    // The window's copies never flow back into the source.
    EXPECT_EQ(record->reading.picture_width, 0);
    EXPECT_EQ(record->reading.title_duration, 0);
    EXPECT_EQ(record->settings.frame_width, 352);
}

TEST(ConvertWindow, BusyWhileInsideAnEngineCall)
{
    auto record = loose_record();
    FakeTitleDecoder decoder;
    Window w(record.get(), decoder);
    w.form->show();
    // The callback runs inside the decoder's seek, while the engine call is still in progress.
    int inside = 0;
    decoder.inside_seek = [&] {
        ++inside;
        EXPECT_TRUE(w.form->engine_busy());
        // While busy the window refuses to close, ignores reject(), and the nested jump, clip
        // creation and slider move have no effect.
        EXPECT_FALSE(w.form->close());
        w.form->reject();
        w.form->JumpToTimeEdit->setText("00:00:20");
        w.form->JumpToBtn->click();
        w.form->CreateClipBtn->click();
        w.form->TrackBar1->setValue(400);
    };
    w.form->JumpToTimeEdit->setText("00:00:10");
    w.form->JumpToBtn->click();
    // The callback ran once: the nested jump did not reach the decoder again.
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(decoder.seeks.size(), 1u);
    EXPECT_TRUE(w.form->isVisible());
    // Still four clips, so the nested CreateClipBtn click added none.
    EXPECT_EQ(w.form->clips.size(), 4u);
    EXPECT_FALSE(w.form->engine_busy());
    decoder.inside_seek = nullptr;
    // With the engine idle and the callback removed, an ordinary close succeeds.
    EXPECT_TRUE(w.form->close());
}

TEST(ConvertWindow, RefusesToCloseWhileConverting)
{
    auto record = loose_record();
    FakeTitleDecoder decoder;
    Window w(record.get(), decoder);
    w.form->show();
    // While converting, close() is refused and every control but the Convert button, which stops
    // the run, is disabled.
    w.form->SetConverting(true);
    EXPECT_FALSE(w.form->close());
    EXPECT_TRUE(w.form->isVisible());
    std::vector<bool> expected(13, false);
    expected[4] = true;   // Convert (Stop) only
    EXPECT_EQ(navigation_enabled(*w.form), expected);
    w.form->SetConverting(false);
    // Switching back restores all thirteen controls.
    EXPECT_EQ(navigation_enabled(*w.form), std::vector<bool>(13, true));
    EXPECT_TRUE(w.form->close());
}

// A source without a title says so at once, in the window's own box, and
// the window goes (manual or automatic); the clips saved with the source
// stay.
TEST(ConvertWindow, ASourceThatDoesNotOpenSaysSoAndTheWindowCloses)
{
    // All four pairings of manual or automatic mode with a listing that works or fails must end
    // the same way.
    for (const bool automatic : {false, true}) {
        for (const bool listing : {false, true}) {
            SCOPED_TRACE(std::string(automatic ? "automatic" : "manual") + (listing ? ", listed" : ""));
            auto record = loose_record();
            // One saved clip stands in the record; the failed open must leave it untouched.
            record->saved_clips.emplace(1);
            (*record->saved_clips)[0].caption = "Convert All";
            FakeTitleDecoder decoder;
            decoder.listing_works = listing;
            decoder.opening_works = false;
            {
                Window w(record.get(), decoder, automatic, nullptr, true);
                EXPECT_FALSE(w.form->source_open);
                ASSERT_TRUE(w.form->outcome);
                EXPECT_EQ(w.form->outcome->end, ConversionEnd::NotOpened);
                ASSERT_EQ(w.boxes(),
                          std::vector<std::string>{"ERROR: The source \"/media/clip.mpg\" could not be opened."});
                // Unlike the clip errors, this box carries the error icon.
                EXPECT_EQ(w.fakes.prompts.asked[0].type, unsigned(MB_OK | MB_ICONERROR));
                // The same text, without the "ERROR" caption, is kept in the outcome's messages.
                EXPECT_EQ(w.form->outcome->messages,
                          std::vector<std::string>{"The source \"/media/clip.mpg\" could not be opened."});
                EXPECT_FALSE(w.form->isVisible());
                EXPECT_EQ(navigation_enabled(*w.form), std::vector<bool>(13, false));
                EXPECT_TRUE(w.form->VideoShow->picture().isNull());
                // If listing the title fails, opening is never tried; otherwise it is tried once
                // and fails.
                EXPECT_EQ(decoder.opens.size(), listing ? 1u : 0u);
            }
            ASSERT_TRUE(record->saved_clips);
            EXPECT_EQ(record->saved_clips->size(), 1u);
        }
    }
}

// Replaces the Convert click with a counter, so automatic mode can be checked without running a
// conversion.
class CountingForm final : public TKorvoDVD2VCDForm {
public:
    using TKorvoDVD2VCDForm::TKorvoDVD2VCDForm;
    void ConvertBtnClick() override { ++converts; }
    int converts = 0;
};

TEST(ConvertWindow, AutomaticModeConvertsOnlyAnOpenedSource)
{
    for (const bool opens : {true, false}) {
        auto record = loose_record();
        FakeTitleDecoder decoder;
        decoder.opening_works = opens;
        FakeWindowServices fakes;
        // Automatic mode: the form should press Convert by itself after the queued open.
        CountingForm form(nullptr, true, record.get(), fakes.services, decoder);
        QCoreApplication::processEvents();
        // Only an opened source is converted; a failed open leaves the count at zero.
        EXPECT_EQ(form.converts, opens ? 1 : 0);
    }
}

TEST(ConvertWindow, ATitleWithoutALengthIsSixSecondsLong)
{
    auto record = loose_record();
    FakeTitleDecoder decoder;
    // A cell and title of zero seconds: the window substitutes six seconds, both for the title
    // length and in the decoder's cell.
    decoder.cell_seconds = {0};
    decoder.duration = 0;
    Window w(record.get(), decoder);
    EXPECT_EQ(w.form->title_length(), 6.0);
    EXPECT_EQ(decoder.title_list().titles[0].cells[0].seconds, 6.0);
    EXPECT_EQ(row_texts(w.form->ClipListBox), (std::vector<std::string>{"Convert All [x]", "Chapter #0  [ ]"}));
    EXPECT_EQ(w.form->clips[0].end_second, 6);
    EXPECT_EQ(w.form->clips[0].end_time, 6.0);
    // The lone chapter ends one second before six, as chapters end one second before the next
    // start.
    EXPECT_EQ(w.form->clips[1].end_second, 5);
    EXPECT_EQ(w.form->TotalTimeLabel->text(), "/ 00:00:06");
}

TEST(ConvertWindow, PreviewIsTheLetterboxedQueuedPicture)
{
    auto record = loose_record();
    FakeTitleDecoder decoder;
    // Y 235 with neutral chroma is a flat white picture, so letterbox bands stand out as black.
    decoder.luma = 235;
    decoder.cb = 128;
    decoder.cr = 128;
    Window w(record.get(), decoder);
    // Without a resize, the preview stays at its fixed 448 × 368.
    EXPECT_EQ(w.form->preview_width, 448);
    EXPECT_EQ(w.form->preview_height, 368);
    const QImage& picture = w.form->VideoShow->picture();
    ASSERT_EQ(picture.size(), QSize(448, 368));
    // 720 x 576 in mode 0: the band is rows 58 to 308.
    const QRgb black = picture.pixel(200, 57);
    const QRgb white = picture.pixel(200, 58);
    EXPECT_NE(black, white);
    EXPECT_LT(qGreen(black), 40);
    EXPECT_GT(qGreen(white), 200);
    // Row 308 is the band's last and 309 is black again, on both sides of the picture.
    EXPECT_EQ(picture.pixel(10, 308), white);
    EXPECT_EQ(picture.pixel(10, 309), black);
    EXPECT_EQ(picture.pixel(447, 0), black);
    // Audio only: nothing new is drawn; no source: the area is black.
    w.form->SetSourceOpen(false);
    EXPECT_TRUE(w.form->VideoShow->picture().isNull());
}

// The window over the decoder's picture made flat and bright (Y 235,
// neutral chroma), its video area resized to `area`.
std::unique_ptr<Window> bright_preview(_VOB_INFO* record, FakeTitleDecoder& decoder, QSize area)
{
    decoder.luma = 235;
    decoder.cb = decoder.cr = 128;
    auto w = std::make_unique<Window>(record, decoder);
    // The minimum size is cleared first so setFixedSize can shrink the area below its layout
    // minimum.
    w->form->VideoShow->setMinimumSize(0, 0);
    w->form->VideoShow->setFixedSize(area);
    return w;
}

// A box of another shape than the picture (the layout's) shows 4:3 and 16:9
// sources at their own proportions, centred on black.
TEST(ConvertWindow, PreviewKeepsThePicturesProportionsInABoxOfAnotherShape)
{
    struct Row {
        int width, height, mode;
        double aspect;
    };
    // Two 3 mode sources of 4:3 and 16:9 shape and a 720 × 576 source in mode 0; all must fill the
    // 250-pixel height at their own aspect.
    for (const Row& row : {Row{640, 480, 3, 4.0 / 3.0}, Row{1280, 720, 3, 16.0 / 9.0}, Row{720, 576, 0, 4.0 / 3.0}}) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        auto record = loose_record();
        record->settings.aspect_mode = row.mode;
        FakeTitleDecoder decoder;
        decoder.width = row.width;
        decoder.height = row.height;
        const auto window = bright_preview(record.get(), decoder, QSize(720, 250));
        Window& w = *window;
        ASSERT_FALSE(w.form->VideoShow->picture().isNull());
        const QRect at = w.form->VideoShow->picture_rect();
        // Width must equal height × aspect within a pixel: 250 × 16/9 is about 444.
        EXPECT_LE(std::abs(at.width() - at.height() * row.aspect), 1.0) << at.width() << "x" << at.height();
        EXPECT_EQ(at.height(), 250);
        // Left and right margins differ by at most a pixel, so the picture is centred.
        EXPECT_LE(std::abs(at.left() - (720 - at.right() - 1)), 1);
        const QImage shown = w.form->VideoShow->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(720, 250));
        const int mid = at.top() + at.height() / 2;
        // Mode 0's band is black too; the middle row is the picture's.
        EXPECT_EQ(shown.pixel(at.left() - 1, mid), qRgb(0, 0, 0));
        EXPECT_EQ(shown.pixel(at.right() + 1, mid), qRgb(0, 0, 0));
        // One pixel inside each edge the picture shows; one pixel outside is black.
        EXPECT_EQ(shown.pixel(at.left() + 1, mid), qRgb(235, 235, 235));
        EXPECT_EQ(shown.pixel(at.right() - 1, mid), qRgb(235, 235, 235));
    }
}

// The smallest rectangle holding every bright pixel: the picture of Y 235,
// not the letterbox bands of Y 16 nor the black around the preview.
QRect lit_rect(const QImage& image)
{
    // QRect's |= grows an initially null rectangle to cover every pixel whose green channel is
    // above 128.
    QRect lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGreen(image.pixel(x, y)) > 128)
                lit |= QRect(x, y, 1, 1);
    return lit;
}

// What the preview shows of a 720 x 576 source in a 640 x 368 area: a 4:3
// source whole at 4:3 in the letterbox, medium and pan-and-scan modes; a
// 16:9 one in the band of its mode; the full mode at the coded shape.
TEST(ConvertWindow, PreviewShowsAFourThreeSourceWholeAndAWideOneInItsBand)
{
    struct Row {
        double aspect;
        int mode;
        QRect lit;
    };
    // For 4:3 at 368 high: 368 × 4/3 ≈ 491 wide, left (640 − 491) / 2 ≈ 74; mode 3 uses the coded
    // 720/576 = 1.25, so 460 wide at left 90.
    const Row rows[] = {
        {4.0 / 3.0, 0, QRect(74, 0, 491, 368)},  {4.0 / 3.0, 1, QRect(74, 0, 491, 368)},
        {4.0 / 3.0, 2, QRect(74, 0, 491, 368)},  {4.0 / 3.0, 3, QRect(90, 0, 460, 368)},
        {16.0 / 9.0, 0, QRect(74, 58, 491, 251)}, {16.0 / 9.0, 1, QRect(74, 29, 491, 309)},
        {16.0 / 9.0, 2, QRect(74, 0, 491, 368)}, {16.0 / 9.0, 3, QRect(90, 0, 460, 368)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "aspect " << row.aspect << ", mode " << row.mode);
        auto record = loose_record();
        record->settings.aspect_mode = row.mode;
        FakeTitleDecoder decoder;
        decoder.display_aspect = row.aspect;
        const auto window = bright_preview(record.get(), decoder, QSize(640, 368));
        Window& w = *window;
        ASSERT_FALSE(w.form->VideoShow->picture().isNull());
        const QImage shown = w.form->VideoShow->grab().toImage();
        ASSERT_EQ(shown.size(), QSize(640, 368));
        EXPECT_EQ(lit_rect(shown), row.lit);
        // The middle of the lit rectangle must be the exact bright colour, not a blend.
        EXPECT_EQ(shown.pixel(row.lit.center()), qRgb(235, 235, 235));
    }
}

TEST(ConvertWindow, CustomAspectShowsThePictureUnscaledOnAHatchedGround)
{
    auto record = loose_record();
    // Mode 4 copies the picture unscaled; the decoder size is made equal to the preview so no
    // scaling happens.
    record->settings.aspect_mode = 4;
    FakeTitleDecoder decoder;
    decoder.width = 448;     // the preview size: copied, not scaled
    decoder.height = 368;
    decoder.luma = 235;
    decoder.cb = decoder.cr = 128;
    Window w(record.get(), decoder);
    ASSERT_EQ(w.form->VideoShow->picture().pixel(0, 0), qRgb(235, 235, 235));
    // Enlarging the area by 100 in each direction leaves a 50-pixel margin on every side.
    w.form->VideoShow->setFixedSize(548, 468);
    const QImage shown = w.form->VideoShow->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(548, 468));
    // The picture at (50, 50) .. (497, 417), its own size.
    EXPECT_EQ(shown.pixel(50, 50), qRgb(235, 235, 235));
    EXPECT_EQ(shown.pixel(497, 417), qRgb(235, 235, 235));
    // Around it black lines on white.
    int black = 0, white = 0;
    // The top 50 rows are all margin, so every pixel there must be pure black or pure white.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 548; ++x) {
            black += shown.pixel(x, y) == qRgb(0, 0, 0);
            white += shown.pixel(x, y) == qRgb(255, 255, 255);
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_EQ(black + white, 50 * 548);
}

TEST(ConvertWindow, ZeroPreviewSizeSkipsThePreviewAndSaysSoOnce)
{
    auto record = loose_record();
    FakeTitleDecoder decoder;
    Window w(record.get(), decoder);
    // Clears the picture drawn on open, so the check below sees what the two calls drew.
    w.form->VideoShow->clear_picture();
    w.form->preview_width = 0;
    w.form->DrawPreview();
    // The second call must not raise another box: the zero-size message appears only once.
    w.form->DrawPreview();
    EXPECT_TRUE(w.form->VideoShow->picture().isNull());
    ASSERT_EQ(w.fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(w.fakes.prompts.asked[0].text, "Width or Height cannot be zero.");
    EXPECT_EQ(w.fakes.prompts.asked[0].caption, "Lumadra Error");
}

class TitleSetFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name includes the process id and test name, so concurrent runs and tests do
        // not share a folder.
        dir = fs::temp_directory_path() / ("clip-window-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Left-over contents from an earlier run are removed before the folder is made anew.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Writes a one-byte file; only the names matter to the window.
    void touch(const std::string& name) { std::ofstream(dir / name) << "x"; }
    std::unique_ptr<_VOB_INFO> ifo_record()
    {
        auto record = loose_record();
        record->single_file = 0;
        record->source_path = (dir / "VTS_01_0.IFO").string();
        return record;
    }
    fs::path dir;
};

TEST_F(TitleSetFolder, OpensTheVobPartsBesideTheIfo)
{
    // Part 3 is in lower case and must still be found, in part order after the upper-case ones.
    touch("VTS_01_0.IFO");
    for (const char* name : {"VTS_01_1.VOB", "VTS_01_2.VOB", "vts_01_3.vob"})
        touch(name);
    auto record = ifo_record();
    FakeTitleDecoder decoder;
    Window w(record.get(), decoder);
    EXPECT_EQ(decoder.parsed, std::vector<std::string>{"ifo:" + record->source_path});
    ASSERT_EQ(decoder.opened_files.size(), 1u);
    EXPECT_EQ(decoder.opened_files[0], (std::vector<std::string>{(dir / "VTS_01_1.VOB").string(),
                                                                 (dir / "VTS_01_2.VOB").string(),
                                                                 (dir / "vts_01_3.vob").string()}));
    // For a title set the window keeps the IFO path in its reading options.
    EXPECT_EQ(w.form->reading.source_path, record->source_path);
    EXPECT_TRUE(w.form->source_open);
    EXPECT_TRUE(w.boxes().empty());
}

TEST_F(TitleSetFolder, NoVobPartIsToldOnceAndOpensNothing)
{
    touch("VTS_01_0.IFO");
    auto record = ifo_record();
    FakeTitleDecoder decoder;
    // Captures the decoder-level box, separate from the window's own prompts.
    ScriptedCallouts callouts;
    Window w(record.get(), decoder, false, nullptr, true);
    ASSERT_EQ(callouts.boxes.size(), 1u);
    EXPECT_EQ(callouts.boxes[0].text, "No corresponding vob file found.");
    // With no part found, the decoder is never asked to open anything.
    EXPECT_TRUE(decoder.opens.empty());
    EXPECT_FALSE(w.form->source_open);
    ASSERT_TRUE(w.form->outcome);
    EXPECT_EQ(w.form->outcome->end, ConversionEnd::NotOpened);
    // The window says what the missing parts mean for it, and goes.
    EXPECT_EQ(w.boxes(), std::vector<std::string>{"ERROR: The source \"" + record->source_path +
                                                  "\" could not be opened."});
    EXPECT_FALSE(w.form->isVisible());
}

TEST_F(TitleSetFolder, MoreThanTwentyPartsAreCutAndTold)
{
    // Twenty-two parts, numbered 1 to 22.
    for (int n = 1; n <= 22; ++n)
        touch("VTS_01_" + std::to_string(n) + ".VOB");
    auto record = ifo_record();
    FakeTitleDecoder decoder;
    Window w(record.get(), decoder);
    ASSERT_EQ(decoder.opened_files.size(), 1u);
    // Only the first twenty are opened; the two left over are reported in a WARNING box.
    EXPECT_EQ(decoder.opened_files[0].size(), 20u);
    EXPECT_EQ(w.boxes(), std::vector<std::string>{
                             "WARNING: The title is read from its first 20 VOB files; 2 more are left out."});
}

TEST(ConvertWindow, HideMainWindowAndShowItAgainAtTheEnd)
{
    QWidget owner;
    owner.show();
    auto record = loose_record();
    FakeTitleDecoder decoder;
    {
        Window w(record.get(), decoder, false, &owner);
        // Each click toggles the owner's visibility, hidden then shown then hidden.
        w.form->MainHideCheckBox->click();
        EXPECT_FALSE(owner.isVisible());
        w.form->MainHideCheckBox->click();
        EXPECT_TRUE(owner.isVisible());
        w.form->MainHideCheckBox->click();
        EXPECT_FALSE(owner.isVisible());
    }
    // Destroying the window shows the owner again even though the box was left checked.
    EXPECT_TRUE(owner.isVisible());
}

}  // namespace

int main(int argc, char** argv)
{
    // The application must exist before any window is made in a test.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}
