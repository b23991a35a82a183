// The main window's source list with the real engine on generated media:
// adding files, drops and drive scans, and every list command, with fake
// prompts, wizard, convert window and shell.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include "convert/output_profiles.h"
#include "engine/dvd_title.h"
#include "engine/ifo/title_list.h"
#include "platform/drive_provider.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/source_paths.h"
#include "ui/vob_list_model.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the properties wizard. It records each record and focus combo name it is given and
// lets a test edit the record as a user would. It returns `answer`, which is 1 by default; the
// tests use 2 for a cancelled wizard.
class FakeWizard final : public WizardRunner {
public:
    int run(QWidget*, _VOB_INFO* record, const char* focus_combo) override
    {
        seen.push_back(record);
        // A null focus name is stored as an empty string, so the whole list can be compared with a
        // vector of strings.
        focus.push_back(focus_combo ? focus_combo : "");
        if (edit)
            edit(*record, static_cast<int>(seen.size()));
        return answer;
    }
    std::vector<_VOB_INFO*> seen;
    std::vector<std::string> focus;
    std::function<void(_VOB_INFO&, int run)> edit;
    int answer = 1;
};

// A source's end as a window would report it: a failure with its reason,
// an incomplete or stopped run with the file it kept.
ConversionResult ended_as(ConversionEnd end, const std::string& source)
{
    // Only Failed carries a message, and only Incomplete and Stopped carry a kept file; Complete,
    // Skipped and NotOpened carry neither. The kept name is "/out/" plus the source's stem plus
    // ".mp4", so "/m/b.vob" gives "/out/b.mp4", as the batch summaries expect.
    ConversionResult result;
    result.end = end;
    if (end == ConversionEnd::Failed)
        result.messages = {"codec not opened"};
    if (end == ConversionEnd::Incomplete || end == ConversionEnd::Stopped)
        result.output_path = "/out/" + fs::path(source).stem().string() + ".mp4";
    return result;
}

// Stands in for the convert window. It logs each source and whether it ran unattended, then ends
// each run with the next queued outcome, or with Complete once the queue is empty.
class FakeConvert final : public ConvertRunner {
public:
    ConversionResult run(QWidget*, _VOB_INFO* record, bool automatic) override
    {
        runs.push_back(record->source_path);
        automatic_runs.push_back(automatic);
        if (outcomes.empty())
            return ended_as(ConversionEnd::Complete, record->source_path);
        // Outcomes are taken from the front, so the n-th run gets the n-th queued end.
        const ConversionEnd end = outcomes.front();
        outcomes.erase(outcomes.begin());
        return ended_as(end, record->source_path);
    }
    std::vector<std::string> runs;
    std::vector<bool> automatic_runs;
    std::vector<ConversionEnd> outcomes;
};

// Collects the display text of every column of one row, so a whole row can be compared at once.
std::vector<std::string> row_cells(const VobListModel* model, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < VobListModel::kColumnCount; ++column)
        cells.push_back(model->data(model->index(row, column), Qt::DisplayRole).toString().toStdString());
    return cells;
}

// Each test gets a fresh scratch folder whose "out" folder is stored as the output path setting.
// The main window is built over fake services, the fake wizard and convert runners, and a drive
// list that starts empty.
class SourceList : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(scratch / "out");
        // Stored before the window is constructed, so new sources' outputs are expected under
        // scratch/out.
        fakes.settings.values["outputing_path"] = (scratch / "out").string();
        runners.wizard = &wizard;
        runners.convert = &convert;
        window = std::make_unique<TKorvoDVDMainForm>(fakes.services, nullptr, runners, &drives);
    }
    void TearDown() override { window.reset(); }

    // Title set 1 of the fixture disc, the source most tests add.
    std::string dvd1_ifo() { return fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string(); }
    VobListModel* list() { return window->vob_list(); }
    // Replaces the whole selection with whole rows, so the window reads exactly these rows as
    // selected.
    void select_rows(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = window->VobListView->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(list()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A title set laid out like a disc: VIDEO_TS with links to dvd1's files
    // under the names of title set `number`, in the letter case given.
    void make_title_set(const fs::path& video_ts, int number, bool small_letters)
    {
        fs::create_directories(video_ts);
        const fs::path source = fixture_dir() / "dvd1" / "VIDEO_TS";
        char name[32];
        // Links the info file and first video part of dvd1's set 1 under set `number`'s names. The
        // number is padded to two digits, so set 2 in small letters gives vts_02_0.ifo and
        // vts_02_1.vob.
        for (const char* part : {"0.IFO", "1.VOB"}) {
            std::snprintf(name, sizeof name, "VTS_%02d_%s", number, part);
            std::string target = name;
            if (small_letters)
                for (char& c : target)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Symbolic links let every title set read the same fixture media without copying it.
            fs::create_symlink(source / (std::string("VTS_01_") + part), video_ts / target);
        }
    }

    ScratchFolder scratch{"list"};
    FakeWindowServices fakes;
    FakeWizard wizard;
    FakeConvert convert;
    WindowRunners runners;
    // Starts with no mounted drives; tests fill `mounts` before a drive scan.
    ListedDrives drives{{}};
    std::unique_ptr<TKorvoDVDMainForm> window;
};

TEST_F(SourceList, AddingAnIfoMakesACheckedRowWithTheFirstProfile)
{
    // Copied before the add, so the checks afterwards show the add left the window's own defaults
    // alone.
    const _READ_OPTIONS defaults = window->read_options;
    const int row = window->AddSourceFile(dvd1_ifo());
    ASSERT_EQ(row, 0);
    // The cells are file name, profile, duration and output name; the output name is the source's
    // stem with the first profile's extension.
    EXPECT_EQ(row_cells(list(), 0), (std::vector<std::string>{"VTS_01_0.IFO", "PSP Video Format", "00:00:04",
                                                              "VTS_01_0.mp4"}));
    EXPECT_TRUE(list()->checked(0));
    const _VOB_INFO* record = list()->record(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->titles.count, 2);
    EXPECT_EQ(record->single_file, 0);
    EXPECT_EQ(record->source_path, dvd1_ifo());
    EXPECT_EQ(record->job.output_path, (scratch / "out" / "VTS_01_0.mp4").string());
    EXPECT_EQ(record->job.audio_bit_rate, 64000);  // the PSP profile's own
    // The default intermediate name sits beside the source: same folder, same stem, ".mpg".
    EXPECT_EQ(record->settings.output_name, (fixture_dir() / "dvd1/VIDEO_TS/VTS_01_0.mpg").string());
    // The engine's list went to the record; the probe's title is closed.
    EXPECT_EQ(g_title_list.count, 0);
    EXPECT_EQ(g_title_list.titles, nullptr);
    EXPECT_EQ(dvd_title_is_open(), 0);
    // The window's own defaults are those of every next source.
    EXPECT_EQ(window->read_options.title_index, defaults.title_index);
    EXPECT_EQ(window->read_options.frame_rate_choice, defaults.frame_rate_choice);
    EXPECT_EQ(window->settings.output_name, "none.mpg");
    // The wizard ran once on the new source, and the row is selected.
    ASSERT_EQ(wizard.seen.size(), 1u);
    EXPECT_EQ(wizard.seen[0], record);
    EXPECT_EQ(window->GetSelectedItems(), std::vector<int>{0});
}

// A second add of the same file must not take the first's output. The second name gets " (2)"
// before the extension, in both the job and the row's destination cell.
TEST_F(SourceList, TheSameSourceTwiceGetsTwoOutputNames)
{
    const HangGuard guard;
    window->AddSourceFile(dvd1_ifo());
    window->AddSourceFile(dvd1_ifo());
    EXPECT_EQ(list()->record(0)->job.output_path, (scratch / "out" / "VTS_01_0.mp4").string());
    EXPECT_EQ(list()->record(1)->job.output_path, (scratch / "out" / "VTS_01_0 (2).mp4").string());
    EXPECT_EQ(row_cells(list(), 1)[3], "VTS_01_0 (2).mp4");
}

// Two title sets of the same name from different folders: their rows show
// the same file name, and each row's whole source and output paths tell
// them apart (the rows' tooltips).
TEST_F(SourceList, RowsOfTheSameNameAreToldApartByTheirWholePaths)
{
    const HangGuard guard;
    // Both folders link dvd1 as set 1, so the two rows differ only in the folders that hold them.
    make_title_set(scratch / "holiday" / "VIDEO_TS", 1, false);
    make_title_set(scratch / "wedding" / "VIDEO_TS", 1, false);
    const std::string sources[] = {(scratch / "holiday" / "VIDEO_TS" / "VTS_01_0.IFO").string(),
                                   (scratch / "wedding" / "VIDEO_TS" / "VTS_01_0.IFO").string()};
    ASSERT_EQ(window->AddSourceFile(sources[0]), 0);
    ASSERT_EQ(window->AddSourceFile(sources[1]), 1);
    EXPECT_EQ(row_cells(list(), 0)[VobListModel::kFileName], "VTS_01_0.IFO");
    EXPECT_EQ(row_cells(list(), 1)[VobListModel::kFileName], "VTS_01_0.IFO");
    // Reads the tooltip text of one cell.
    const auto tip = [&](int row, int column) {
        return list()->data(list()->index(row, column), Qt::ToolTipRole).toString().toStdString();
    };
    EXPECT_EQ(tip(0, VobListModel::kFileName), sources[0]);
    EXPECT_EQ(tip(1, VobListModel::kFileName), sources[1]);
    EXPECT_EQ(tip(0, VobListModel::kDestination), (scratch / "out" / "VTS_01_0.mp4").string());
    EXPECT_EQ(tip(1, VobListModel::kDestination), (scratch / "out" / "VTS_01_0 (2).mp4").string());
    // Nothing else of the row has a tip to mislead with.
    EXPECT_EQ(tip(0, VobListModel::kTarget), "");
    EXPECT_EQ(tip(0, VobListModel::kDuration), "");
}

// An output name is never a source's file, however the path to it is
// spelled: a loose source reached through a linked folder protects its real
// file, from its own output and from the next source's.
TEST_F(SourceList, AnOutputNameNeverTakesASourcesFileReachedAnotherWay)
{
    const HangGuard guard;
    // film.vob in "out" is the first source itself, reached through the "linked" folder link. With
    // a ".vob" profile, the plain output name would be that same file, so it becomes "film
    // (2).vob". The second source, also named film, then gets "film (3).vob".
    fs::copy_file(fixture_path("vcd.mpg"), scratch / "out" / "film.vob");
    fs::create_directory_symlink(scratch / "out", scratch / "linked");
    fs::create_directories(scratch / "other");
    fs::copy_file(fixture_path("vcd.mpg"), scratch / "other" / "film.mpg");
    // Picks a profile whose extension equals the first source's, so the output and the source can
    // clash.
    window->OutputProfileComboBox->setCurrentIndex(
        window->OutputProfileComboBox->findText("MPEG-2 Video Format (*.vob)"));
    ASSERT_EQ(window->AddSourceFile((scratch / "linked" / "film.vob").string()), 0);
    ASSERT_EQ(window->AddSourceFile((scratch / "other" / "film.mpg").string()), 1);
    EXPECT_EQ(list()->record(0)->job.output_path, (scratch / "out" / "film (2).vob").string());
    EXPECT_EQ(list()->record(1)->job.output_path, (scratch / "out" / "film (3).vob").string());
}

// Jobs of this profile start with audio at 224000, where the first profile's jobs start at 64000.
TEST_F(SourceList, NewJobsOfProfilesThatKeepTheAudioRateStartAt224k)
{
    window->OutputProfileComboBox->setCurrentIndex(
        window->OutputProfileComboBox->findText("MPEG-2 Video Format (*.vob)"));
    window->AddSourceFile(dvd1_ifo());
    EXPECT_EQ(list()->record(0)->job.profile_name, "MPEG-2 Video Format");
    EXPECT_EQ(list()->record(0)->job.audio_bit_rate, 224000);
}

TEST_F(SourceList, LooseFileAndRefusedFile)
{
    // A loose MPEG file is one title with single_file set to 1, where an info file gives 0.
    const int row = window->AddSourceFile(fixture_path("vcd.mpg").string());
    ASSERT_EQ(row, 0);
    EXPECT_EQ(row_cells(list(), 0), (std::vector<std::string>{"vcd.mpg", "PSP Video Format", "00:00:02", "vcd.mp4"}));
    EXPECT_EQ(list()->record(0)->single_file, 1);
    EXPECT_EQ(list()->record(0)->titles.count, 1);
    // A file the engine refuses adds nothing; the engine said why.
    touch(scratch / "junk.ifo", "not an ifo");
    EXPECT_EQ(window->AddSourceFile((scratch / "junk.ifo").string()), -1);
    EXPECT_EQ(list()->rowCount(), 1);
    // The refused file ran no wizard and left the window not busy.
    EXPECT_EQ(wizard.seen.size(), 1u);
    EXPECT_FALSE(window->busy());
}

// A file without MPEG video is not added, and the user is told which.
TEST_F(SourceList, AFileWithoutVideoIsNamedInAWarning)
{
    // Four hundred lines of text in a file named ".mpg", so only its content shows there is no
    // video.
    const std::string text = (scratch / "notes.mpg").string();
    {
        std::ofstream file(text);
        for (int line = 0; line < 400; ++line)
            file << "This is a text file, not a video; line " << line << "\n";
    }
    // The fake open dialog returns queued paths in order; with none queued, the open counts as
    // cancelled.
    fakes.prompts.paths.push_back(text);
    window->Open1Click();
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_TRUE(wizard.seen.empty());
    // The open dialog is the first prompt and the warning box the second.
    ASSERT_EQ(fakes.prompts.asked.size(), 2u);
    EXPECT_EQ(fakes.prompts.asked[1].kind, "box");
    EXPECT_EQ(fakes.prompts.asked[1].text, "No MPEG video was found in \"" + text + "\"; it was not added.");
    EXPECT_EQ(fakes.prompts.asked[1].caption, "WARNING");
    // The box type is an OK button with a warning icon.
    EXPECT_EQ(fakes.prompts.asked[1].type, unsigned(MB_OK | MB_ICONWARNING));
    // A video is added without a box.
    EXPECT_EQ(window->AddSourceFile(fixture_path("vcd.mpg").string()), 0);
    EXPECT_EQ(fakes.prompts.asked.size(), 2u);
}

// The disc's menu file stands for the disc: every title set of its folder
// is added, with one wizard, as a drive's are; its name is known in any
// letter case, as copies of discs come in both.
class VideoTsChoice : public SourceList, public testing::WithParamInterface<bool> {};

TEST_P(VideoTsChoice, AddsTheFoldersTitleSets)
{
    const bool small_letters = GetParam();
    // The folder and every file in it take the letter case under test.
    const fs::path video_ts = scratch / "disc" / (small_letters ? "video_ts" : "VIDEO_TS");
    for (int n = 1; n <= 3; ++n)
        make_title_set(video_ts, n, small_letters);
    const std::string menu = small_letters ? "video_ts.ifo" : "VIDEO_TS.IFO";
    fs::copy_file(fixture_dir() / "dvd1" / "VIDEO_TS" / "VIDEO_TS.IFO", video_ts / menu);
    // The edit reaches only the record the wizard sees; finding it on all three rows shows the
    // wizard's job is copied to each title set.
    wizard.edit = [](_VOB_INFO& record, int) { record.job.video_bit_rate = 456000; };
    fakes.prompts.paths.push_back((video_ts / menu).string());
    window->Open1Click();
    std::vector<std::string> added;
    for (int row = 0; row < list()->rowCount(); ++row) {
        added.push_back(list()->record(row)->source_path);
        EXPECT_EQ(list()->record(row)->job.video_bit_rate, 456000) << row;
    }
    // The expected rows are title sets 1 to 3 in the folder's letter case and in number order. The
    // menu info file itself is not added.
    const char* const title_sets[2][3] = {{"VTS_01_0.IFO", "VTS_02_0.IFO", "VTS_03_0.IFO"},
                                          {"vts_01_0.ifo", "vts_02_0.ifo", "vts_03_0.ifo"}};
    std::vector<std::string> expected;
    for (const char* name : title_sets[small_letters])
        expected.push_back((video_ts / name).string());
    EXPECT_EQ(added, expected);
    EXPECT_EQ(wizard.seen.size(), 1u);
    // All three added rows are selected, and the open dialog was the only prompt.
    EXPECT_EQ(window->GetSelectedItems(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fakes.prompts.asked.size(), 1u);  // the open dialog only
}

// Names the two instances by letter case instead of by index.
INSTANTIATE_TEST_SUITE_P(LetterCase, VideoTsChoice, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "SmallLetters" : "Capitals"); });

// Help without a desktop that can open it: the user is told what failed.
TEST_F(SourceList, AnAddressNothingCanOpenIsReported)
{
    // The shell refuses, so the window must name the address it tried in an ERROR box. Once
    // opening works again, the next command adds no box.
    fakes.shell.refuse = true;
    window->Support1->trigger();
    ASSERT_EQ(fakes.shell.opened,
              std::vector<std::string>{"mailto:support@vexaware.example?subject=Lumadra%20support"});
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].text,
              "Could not open \"mailto:support@vexaware.example?subject=Lumadra%20support\".");
    EXPECT_EQ(fakes.prompts.asked[0].caption, "ERROR");
    fakes.shell.refuse = false;
    window->Home1->trigger();
    EXPECT_EQ(fakes.prompts.asked.size(), 1u);
}

// With no path queued, the open dialog counts as cancelled. The filter is pipe-separated
// description and pattern pairs. The tool button then runs the same open command and adds the
// queued file.
TEST_F(SourceList, OpenDialogCancelledAddsNothing)
{
    window->Open1Click();
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].kind, "open");
    EXPECT_EQ(fakes.prompts.asked[0].text, "IFO file(*.ifo)|*.ifo|VOB file(*.vob)|*.vob|*.*|*.*");
    EXPECT_EQ(list()->rowCount(), 0);
    fakes.prompts.paths.push_back(fixture_path("lpcm16.mpg").string());
    window->bsSkinButton1->click();
    EXPECT_EQ(list()->rowCount(), 1);
}

TEST_F(SourceList, DropTakesTheFirstFileOnly)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(fixture_path("vcd.mpg").string())),
                  QUrl::fromLocalFile(QString::fromStdString(fixture_path("lpcm16.mpg").string())),
                  QUrl::fromLocalFile(QString::fromStdString(dvd1_ifo()))});
    // The enter event is checked before the drop, as a real drag needs it accepted first.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // Three files dropped give one row, for the first file, and one wizard run.
    ASSERT_EQ(list()->rowCount(), 1);
    EXPECT_EQ(row_cells(list(), 0)[0], "vcd.mpg");
    EXPECT_EQ(wizard.seen.size(), 1u);
}

TEST_F(SourceList, DropsAreTakenAsCopies)
{
    struct Row {
        const char* name;
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;
        bool taken;
    };
    // A file manager offers copy, move and link and proposes a move; the
    // window reads the file, so it answers copy whatever was proposed, and
    // refuses a drag that can only be moved.
    const Row rows[] = {
        {"copy or move, move proposed", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {"copy, move or link", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, true},
        {"copy only", Qt::CopyAction, Qt::NoModifier, true},
        {"move only", Qt::MoveAction, Qt::NoModifier, false},
    };
    // Carries the row count from case to case, so each case must add exactly one row or none.
    int rows_before = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(fixture_path("vcd.mpg").string()))});
        QDragEnterEvent enter(QPoint(10, 10), row.offered, &data, Qt::LeftButton, row.keys);
        QApplication::sendEvent(window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), row.taken);
        QDropEvent drop(QPointF(10, 10), row.offered, &data, Qt::LeftButton, row.keys);
        // With Shift held, Qt proposes a move; the assertion makes sure this case really tests a
        // proposed move.
        if (row.keys == Qt::ShiftModifier) {
            ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
        }
        QApplication::sendEvent(window.get(), &drop);
        EXPECT_EQ(drop.isAccepted(), row.taken);
        if (row.taken) {
            // Both events must end as a copy, whatever action was proposed.
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        EXPECT_EQ(list()->rowCount(), rows_before + (row.taken ? 1 : 0));
        rows_before = list()->rowCount();
    }
}

TEST_F(SourceList, DroppedFolderAddsItsTitleSetsAsADriveDoes)
{
    // One "Video_TS" folder in mixed case holds set 1 in capitals and set 2 in small letters.
    for (int n = 1; n <= 2; ++n)
        make_title_set(scratch / "disc-copy" / "Video_TS", n, n == 2);
    wizard.edit = [](_VOB_INFO& record, int) { record.job.video_bit_rate = 321000; };
    // The copy is dropped once by its parent folder and once by its video folder. Each drop adds
    // both sets with one wizard run, so there are four rows and two runs.
    for (const fs::path& dropped : {scratch / "disc-copy", scratch / "disc-copy" / "Video_TS"}) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped.string()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
    }
    ASSERT_EQ(list()->rowCount(), 4);
    EXPECT_EQ(wizard.seen.size(), 2u);
    const char* const names[] = {"VTS_01_0.IFO", "vts_02_0.ifo", "VTS_01_0.IFO", "vts_02_0.ifo"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(row_cells(list(), row)[0], names[row]);
        EXPECT_EQ(list()->record(row)->job.video_bit_rate, 321000) << row;
        // Each set links a single video part, so each record reads exactly one part file.
        EXPECT_EQ(list()->record(row)->reading.file_names.size(), 1u) << row;
    }
    // Not on a disc: the default names stay beside the source.
    EXPECT_EQ(list()->record(0)->settings.output_name, (scratch / "disc-copy" / "Video_TS" / "VTS_01_0.mpg").string());
}

TEST_F(SourceList, DriveScanAddsEveryTitleSetAndCopiesTheWizardsJobPerDrive)
{
    const fs::path drive1 = scratch / "cdrom0", drive2 = scratch / "cdrom1";
    for (int n = 1; n <= 3; ++n)
        make_title_set(drive1 / "VIDEO_TS", n, false);
    for (int n = 1; n <= 2; ++n)
        make_title_set(drive2 / "video_ts", n, true);
    // This drive holds no video folder and is skipped without adding rows.
    fs::create_directories(scratch / "cdrom2");  // no video folder: skipped
    drives.mounts = {drive1.string(), drive2.string(), (scratch / "cdrom2").string()};
    // The run number scales the rate: 100000 for the first drive's wizard and 200000 for the
    // second's, so each row shows which drive's job it got.
    wizard.edit = [](_VOB_INFO& record, int run) { record.job.video_bit_rate = run * 100000; };

    window->OpenDVDRoot1Click();
    ASSERT_EQ(list()->rowCount(), 5);
    ASSERT_EQ(wizard.seen.size(), 2u);
    // The wizard sees each drive's first record, rows 0 and 3.
    EXPECT_EQ(wizard.seen[0], list()->record(0));
    EXPECT_EQ(wizard.seen[1], list()->record(3));
    const int rates[] = {100000, 100000, 100000, 200000, 200000};
    const char* const names[] = {"VTS_01_0", "VTS_02_0", "VTS_03_0", "vts_01_0", "vts_02_0"};
    for (int row = 0; row < 5; ++row) {
        const _VOB_INFO* record = list()->record(row);
        EXPECT_EQ(record->job.video_bit_rate, rates[row]) << row;
        const fs::path drive = row < 3 ? drive1 : drive2;
        const std::string folder = row < 3 ? "VIDEO_TS" : "video_ts";
        EXPECT_EQ(record->source_path, (drive / folder / (std::string(names[row]) + (row < 3 ? ".IFO" : ".ifo"))).string());
        // The parts were found in their own letter case; the disc's sources
        // get their default names in the output folder.
        EXPECT_EQ(record->reading.title_duration > 0, true) << row;
        EXPECT_EQ(record->settings.output_name, (scratch / "out" / (std::string(names[row]) + ".mpg")).string());
        // A disc source's row name ends with its drive's mount path in parentheses.
        EXPECT_EQ(row_cells(list(), row)[0], std::string(names[row]) + (row < 3 ? ".IFO" : ".ifo") + " (" +
                                                  drive.string() + ")");
    }
    // Each keeps its own output file, made unique over the list.
    EXPECT_EQ(list()->record(3)->job.output_path, (scratch / "out" / "vts_01_0.mp4").string());
    // Each drive's OK selects that drive's title sets.
    EXPECT_EQ(window->GetSelectedItems(), (std::vector<int>{3, 4}));
}

TEST_F(SourceList, DriveScanWizardCancelledCopiesNothing)
{
    for (int n = 1; n <= 2; ++n)
        make_title_set(scratch / "cdrom0" / "VIDEO_TS", n, false);
    drives.mounts = {(scratch / "cdrom0").string()};
    // Answer 2 is a cancel. The edit to the first record is not copied, so the second keeps a
    // fresh job's rate.
    wizard.answer = 2;
    wizard.edit = [](_VOB_INFO& record, int) { record.job.video_bit_rate = 5; };
    window->OpenDVDRoot1Click();
    ASSERT_EQ(list()->rowCount(), 2);
    _JOB_OPTIONS fresh;
    // Builds the expected fresh job the way a new one is made: rate 1150000, then the first
    // profile applied over it.
    fresh.video_bit_rate = 1150000;
    ApplyOutputProfile(&OutputProfileTable[0], &fresh);
    EXPECT_EQ(list()->record(1)->job.video_bit_rate, fresh.video_bit_rate);
    // If the fresh rate were 5, the check above would pass even with copying, so this keeps it
    // meaningful.
    EXPECT_NE(fresh.video_bit_rate, 5);
}

// Open DVD Root says when no drive holds a disc with title sets: no optical
// drive mounted, or only a disc without a video folder. A disc with title
// sets is added without a box.
TEST_F(SourceList, OpenDvdRootWithoutADiscSaysSo)
{
    fs::create_directories(scratch / "audio-cd");
    make_title_set(scratch / "dvd" / "VIDEO_TS", 1, false);
    struct Row {
        std::vector<std::string> mounts;
        std::vector<std::string> boxes;
        int rows;
    };
    // Each case gives its mounts, the boxes shown as "caption: text", and the expected row count.
    // The list is not cleared between cases, so only the last case's one title set ever adds a
    // row.
    const Row rows[] = {
        {{}, {"Information: No DVD was found in any drive."}, 0},
        {{(scratch / "audio-cd").string()}, {"Information: No DVD was found in any drive."}, 0},
        {{(scratch / "audio-cd").string(), (scratch / "dvd").string()}, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mounts.size());
        drives.mounts = row.mounts;
        // Cleared so each case sees only its own boxes.
        fakes.prompts.asked.clear();
        window->OpenDVDRoot1->trigger();
        std::vector<std::string> boxes;
        for (const PromptRecord& asked : fakes.prompts.asked)
            boxes.push_back(asked.caption + ": " + asked.text);
        EXPECT_EQ(boxes, row.boxes);
        EXPECT_EQ(list()->rowCount(), row.rows);
    }
    // The tool button runs the same command.
    drives.mounts.clear();
    fakes.prompts.asked.clear();
    window->bsSkinButton2->click();
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].text, "No DVD was found in any drive.");
}

// A record with a hand-made title of two audio tracks and one subtitle.
std::unique_ptr<_VOB_INFO> record_with_streams(const std::string& source)
{
    auto record = std::make_unique<_VOB_INFO>();
    ReadOptionsInit(&record->reading);
    ConvertSettingsInit(&record->settings);
    record->source_path = source;
    record->job.source_path = source;
    // The first profile, as rows added by the window start with.
    ApplyOutputProfile(&OutputProfileTable[0], &record->job);
    record->titles.count = 1;
    // Zeroed memory, so the title's other fields start empty.
    record->titles.titles = static_cast<_TITLE_INFO*>(std::calloc(1, sizeof(_TITLE_INFO)));
    _TITLE_INFO& title = record->titles.titles[0];
    title.audio_count = 2;
    title.audio_text[0] = ifo_copy_text("AC3 en");
    title.audio_text[1] = ifo_copy_text("AC3 de");
    title.subpic_count = 1;
    title.subpic_text[0] = ifo_copy_text("fr");
    return record;
}

// Each entry's text, with "*" added when it is checked, so labels and check marks compare as one
// vector.
std::vector<std::string> texts(const QMenu* menu)
{
    std::vector<std::string> out;
    for (const QAction* action : menu->actions())
        out.push_back(action->text().toStdString() + (action->isChecked() ? "*" : ""));
    return out;
}

TEST_F(SourceList, StreamMenusFollowTheSelectedSource)
{
    list()->add_row(record_with_streams("/a.vob"), {"a", "", "", ""});
    // Audio track 1 is chosen beforehand, so the menu checks the second entry. The subtitle menu
    // starts with "None" at index 0, so one subtitle makes two entries.
    list()->record(0)->reading.audio_track_index = 1;
    select_rows({0});
    EXPECT_EQ(texts(window->AudioMenu), (std::vector<std::string>{"AC3 en", "AC3 de*"}));
    EXPECT_EQ(texts(window->SubtitleMenu), (std::vector<std::string>{"None*", "fr"}));
    EXPECT_TRUE(window->AudioMenu->menuAction()->isEnabled());
    // Triggering an entry writes its index back into the selected record: subtitle entry 1 gives
    // index 1, audio entry 0 gives track 0.
    window->SubtitleMenu->actions()[1]->trigger();
    EXPECT_EQ(list()->record(0)->reading.subtitle_index, 1);
    window->AudioMenu->actions()[0]->trigger();
    EXPECT_EQ(list()->record(0)->reading.audio_track_index, 0);
    // Two selected rows: no stream menus.
    list()->add_row(record_with_streams("/b.vob"), {"b", "", "", ""});
    select_rows({0, 1});
    EXPECT_FALSE(window->AudioMenu->menuAction()->isEnabled());
    EXPECT_FALSE(window->SubtitleMenu->menuAction()->isEnabled());
}

TEST_F(SourceList, LookingAtASourceNeverChangesIt)
{
    list()->add_row(record_with_streams("/a.vob"), {"a", "", "", ""});
    _VOB_INFO* record = list()->record(0);
    record->settings.split_mode = 5;
    record->settings.aspect_mode = 4;
    record->reading.frame_rate_choice = 3;
    select_rows({0});
    // Opening the popup only shows values. Split and aspect modes 5 and 4 check no entry and are
    // left unchanged, while frame rate choice 3 checks entry 3.
    window->VobPopupMenuPopup();
    EXPECT_EQ(record->settings.split_mode, 5);
    EXPECT_EQ(record->settings.aspect_mode, 4);
    for (QMenu* menu : {window->SplitModeMenu, window->ConvertRatioMenu})
        for (const QAction* entry : menu->actions())
            EXPECT_FALSE(entry->isChecked()) << entry->text().toStdString();
    EXPECT_TRUE(window->FrameRateMenu->actions()[3]->isChecked());
    // The hidden entries write their value into the selected source.
    window->SplitModeMenu->actions()[2]->trigger();
    EXPECT_EQ(record->settings.split_mode, 2);
    EXPECT_FALSE(window->SplitModeMenu->menuAction()->isVisible());
}

TEST_F(SourceList, ProfileComboAppliesToTheSelectedRowsAndShowsTheSelectedOnesProfile)
{
    for (const char* name : {"/m/a.vob", "/m/b.vob", "/m/c.vob"}) {
        list()->add_row(record_with_streams(name), {"", "", "", ""});
        // Refreshes the new row's cells from its record, so they start showing the first profile
        // and their own names.
        window->UpdateItemCaptions(list()->rowCount() - 1);
    }
    // Row 0 first gets an audio-only profile, with video_disable set to 1, so applying the next
    // profile must be seen clearing that switch.
    ApplyOutputProfile(FindOutputProfile("MP3 - MPEG Layer-3 Audio"), &list()->record(0)->job);
    EXPECT_EQ(list()->record(0)->job.video_disable, 1);
    select_rows({0, 1});
    const int divx = window->OutputProfileComboBox->findText("DivX Movie (*.avi)");
    ASSERT_GE(divx, 0);
    window->OutputProfileComboBox->setCurrentIndex(divx);
    // setCurrentIndex alone does not emit `activated`, Qt's signal for a user's choice, so it is
    // emitted by hand to apply the profile as a user's pick would.
    emit window->OutputProfileComboBox->activated(divx);
    for (int row : {0, 1}) {
        EXPECT_EQ(list()->record(row)->job.profile_name, "DivX Movie") << row;
        EXPECT_EQ(list()->record(row)->job.video_disable, 0) << row;  // the audio profile's switch is gone
        EXPECT_EQ(row_cells(list(), row)[1], "DivX Movie");
    }
    // The output name takes the new profile's extension: "a.vob" becomes "a.avi".
    EXPECT_EQ(row_cells(list(), 0)[3], "a.avi");
    EXPECT_EQ(list()->record(2)->job.profile_name, "PSP Video Format");
    // Selecting a row shows its profile in the combo without applying it.
    list()->record(2)->job.video_bit_rate = 4321;
    select_rows({2});
    // Row 2 still has the first profile, index 0. Showing it in the combo must not reapply it and
    // reset the rate set above.
    EXPECT_EQ(window->OutputProfileComboBox->currentIndex(), 0);
    select_rows({0});
    EXPECT_EQ(window->OutputProfileComboBox->currentIndex(), divx);
    EXPECT_EQ(list()->record(2)->job.video_bit_rate, 4321);
    // The profile menus check the selected row's profile.
    window->VobPopupMenuPopup();
    // The popup checks the selected row's profile in both profile menus, whose entries share the
    // combo's order.
    EXPECT_TRUE(window->Chooseoutputtype1->actions()[divx]->isChecked());
    EXPECT_FALSE(window->OutputTypeMenuItem->actions()[0]->isChecked());
    // A profile menu entry applies too.
    select_rows({2});
    window->OutputTypeMenuItem->actions()[divx]->trigger();
    EXPECT_EQ(list()->record(2)->job.profile_name, "DivX Movie");
}

TEST_F(SourceList, PropertiesCopiesTheFirstJobToTheOthers)
{
    for (const char* name : {"/m/a.vob", "/m/b.vob", "/m/c.vob"})
        list()->add_row(record_with_streams(name), {"", "", "", ""});
    list()->record(1)->reading.title_index = 0;
    wizard.edit = [](_VOB_INFO& record, int) {
        ApplyOutputProfile(FindOutputProfile("DivX Movie"), &record.job);
        record.job.video_bit_rate = 999000;
        record.reading.audio_track_index = 1;
    };
    select_rows({0, 1, 2});
    // One wizard runs, on the first selected record. Its job, profile and rate alike, is copied to
    // the others. Each keeps its own source path and gets an output name from its own stem with
    // the new extension.
    window->PropertiesMenuItemClick();
    ASSERT_EQ(wizard.seen.size(), 1u);
    for (int row : {1, 2}) {
        const _VOB_INFO* record = list()->record(row);
        EXPECT_EQ(record->job.video_bit_rate, 999000);
        EXPECT_EQ(record->job.profile_name, "DivX Movie");
        EXPECT_EQ(record->reading.audio_track_index, 0);  // reading choices stay with the first
    }
    EXPECT_EQ(list()->record(1)->job.source_path, "/m/b.vob");
    EXPECT_EQ(FileNameOf(list()->record(1)->job.output_path), "b.avi");
    EXPECT_EQ(FileNameOf(list()->record(2)->job.output_path), "c.avi");
    EXPECT_EQ(row_cells(list(), 2)[3], "c.avi");
}

TEST_F(SourceList, SetOutputCommandsFocusTheirComboAndCopyOneValue)
{
    for (const char* name : {"/m/a.vob", "/m/b.vob"})
        list()->add_row(record_with_streams(name), {"", "", "", ""});
    // Each command opens the wizard on the first selected record.
    wizard.edit = [](_VOB_INFO& record, int) {
        // None of the profile's (320x240, 24000 Hz, 29.97 frames a
        // second), so that each copy shows.
        record.job.frame_width = 352;
        record.job.frame_height = 288;
        record.job.audio_sample_rate = 22050;
        record.job.frame_rate = 25;
        record.job.frame_rate_base = 1;
    };
    select_rows({0, 1});
    const int rate_before = list()->record(1)->job.audio_sample_rate;
    ASSERT_NE(rate_before, 22050);
    ASSERT_NE(list()->record(1)->job.frame_width, 352);
    ASSERT_NE(list()->record(1)->job.frame_height, 288);
    // Copies only the frame size, so the second record's sample rate stays as it was.
    window->Setoutputframesize1->trigger();
    EXPECT_EQ(list()->record(1)->job.frame_width, 352);
    EXPECT_EQ(list()->record(1)->job.frame_height, 288);
    EXPECT_EQ(list()->record(1)->job.audio_sample_rate, rate_before);  // the frame size alone is copied
    window->Setoutputaudisosmaplesrate1->trigger();
    EXPECT_EQ(list()->record(1)->job.audio_sample_rate, 22050);
    ASSERT_NE(list()->record(1)->job.frame_rate, 25);
    window->Setoutputframerate1->trigger();
    EXPECT_EQ(list()->record(1)->job.frame_rate, 25);
    EXPECT_EQ(list()->record(1)->job.frame_rate_base, 1);
    // Each command focused its own combo, in the order they ran.
    EXPECT_EQ(wizard.focus, (std::vector<std::string>{"FrameSizeComboBox", "SampleRateComboBox", "FrameRateComboBox"}));
}

TEST_F(SourceList, DeleteRemovesEverySelectedRowAndItsRecord)
{
    // live_count counts records still alive, so it shows whether deleting a row frees its record.
    const int before = _VOB_INFO::live_count();
    for (const char* name : {"/m/a.vob", "/m/b.vob", "/m/c.vob"}) {
        list()->add_row(record_with_streams(name), {"", "", "", ""});
        window->UpdateItemCaptions(list()->rowCount() - 1);
    }
    select_rows({0, 2});
    EXPECT_TRUE(window->DeleteBtn->isEnabled());
    // Deleting rows 0 and 2 of three frees two records and leaves "b.vob". The button disables
    // once nothing is selected.
    window->DeleteBtn->click();
    ASSERT_EQ(list()->rowCount(), 1);
    EXPECT_EQ(row_cells(list(), 0)[0], "b.vob");
    EXPECT_EQ(_VOB_INFO::live_count(), before + 1);
    EXPECT_FALSE(window->DeleteBtn->isEnabled());
    select_rows({0});
    // The menu entry deletes the same way and brings the count back to where it started.
    window->DeleteMenuItem->trigger();
    EXPECT_EQ(list()->rowCount(), 0);
    EXPECT_EQ(_VOB_INFO::live_count(), before);
}

TEST_F(SourceList, OutputFileAndFolders)
{
    list()->add_row(record_with_streams("/m/a.vob"), {"", "", "", ""});
    select_rows({0});
    // The save dialog's path becomes both the job's output and the intermediate name; the row
    // shows only its file name.
    fakes.prompts.paths.push_back("/videos/new name.mp4");
    window->OutputFileMenuItem->trigger();
    ASSERT_EQ(fakes.prompts.asked.back().kind, "save");
    EXPECT_EQ(fakes.prompts.asked.back().text, "All Files(*.*)|*.*");
    EXPECT_EQ(list()->record(0)->job.output_path, "/videos/new name.mp4");
    EXPECT_EQ(list()->record(0)->settings.output_name, "/videos/new name.mp4");
    EXPECT_EQ(row_cells(list(), 0)[3], "new name.mp4");
    // Opens the folder of the output file, not the file.
    window->Gotooutputfolder1->trigger();
    EXPECT_EQ(fakes.shell.opened, std::vector<std::string>{"/videos"});
    fakes.prompts.paths.push_back((scratch / "chosen").string());
    // A chosen default folder goes to the stored setting, the window's field and the global path
    // alike.
    window->Choosedefaultoutputdirectory1->trigger();
    EXPECT_EQ(fakes.prompts.asked.back().kind, "folder");
    EXPECT_EQ(fakes.prompts.asked.back().text, "Select folder");
    EXPECT_EQ(fakes.settings.values["outputing_path"], (scratch / "chosen").string());
    EXPECT_EQ(window->output_folder, (scratch / "chosen").string());
    EXPECT_EQ(g_outputing_path, (scratch / "chosen").string());
    window->Support1->trigger();
    window->Home1->trigger();
    EXPECT_EQ(fakes.shell.opened[1], "mailto:support@vexaware.example?subject=Lumadra%20support");
    EXPECT_EQ(fakes.shell.opened[2], "https://vexaware.example/lumadra");
}

// Holds one case: the check state of each of four rows, the queued outcomes, the sources expected
// to run in order, and the box text.
struct BatchCase {
    const char* name;
    std::vector<bool> checked;
    std::vector<ConversionEnd> outcomes;
    std::vector<std::string> runs;
    std::string box;  // empty: no box
};

class Batch : public SourceList, public testing::WithParamInterface<BatchCase> {};

TEST_P(Batch, RunsTheCheckedSourcesAndReportsHonestly)
{
    const BatchCase& c = GetParam();
    const char* const names[] = {"/m/a.vob", "/m/b.vob", "/m/c.vob", "/m/d.vob"};
    for (int row = 0; row < 4; ++row) {
        list()->add_row(record_with_streams(names[row]), {"", "", "", ""});
        // The check state is set through the model, as a click on the box would set it.
        list()->setData(list()->index(row, 0), c.checked[row] ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    convert.outcomes = c.outcomes;
    // The button runs every checked row unattended, in row order. Any run gives a summary box; a
    // batch with nothing checked runs nothing and shows none.
    window->ConvertWizBtn->click();
    EXPECT_EQ(convert.runs, c.runs);
    for (bool automatic : convert.automatic_runs)
        EXPECT_TRUE(automatic);
    if (c.box.empty()) {
        EXPECT_TRUE(fakes.prompts.asked.empty());
    } else {
        ASSERT_EQ(fakes.prompts.asked.size(), 1u);
        EXPECT_EQ(fakes.prompts.asked[0].text, c.box);
    }
}

using O = ConversionEnd;
// A Stopped run ends the batch, while Failed, Skipped and Incomplete go on to the next checked
// row. Unchecked rows are neither run nor named in the summary.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Batch,
    testing::Values(
        BatchCase{"all_done", {true, true, true, false}, {O::Complete, O::Complete, O::Complete},
                  {"/m/a.vob", "/m/b.vob", "/m/c.vob"}, "Converting Done!"},
        // A stop ends the batch; the summary names every checked source,
        // those it did not come to as not run.
        BatchCase{"stop_ends_the_batch", {true, true, true, true}, {O::Complete, O::Incomplete, O::Stopped},
                  {"/m/a.vob", "/m/b.vob", "/m/c.vob"},
                  "Not every source was converted:\na.vob: complete\nb.vob: incomplete (kept as \"/out/b.mp4\")\n"
                  "c.vob: stopped (kept as \"/out/c.mp4\")\nd.vob: not run"},
        BatchCase{"failure_goes_on", {true, true, true, false}, {O::Complete, O::Failed, O::Complete},
                  {"/m/a.vob", "/m/b.vob", "/m/c.vob"},
                  "Not every source was converted:\na.vob: complete\nb.vob: failed (codec not opened)\nc.vob: complete"},
        BatchCase{"skipped_and_incomplete_go_on", {true, true, false, true}, {O::Skipped, O::Incomplete, O::Complete},
                  {"/m/a.vob", "/m/b.vob", "/m/d.vob"},
                  "Not every source was converted:\na.vob: skipped\nb.vob: incomplete (kept as \"/out/b.mp4\")\n"
                  "d.vob: complete"},
        BatchCase{"unchecked_skipped", {false, true, false, false}, {O::NotOpened}, {"/m/b.vob"},
                  "Not every source was converted:\nb.vob: could not be opened"},
        BatchCase{"nothing_checked", {false, false, false, false}, {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Title sets of one name in different folders read differently: each is
// named by as much of its path as no other source of the batch ends with,
// and one on a mounted disc says which.
TEST_F(SourceList, TheBatchSummaryTellsSourcesOfTheSameNameApart)
{
    const HangGuard guard;
    // "/other" counts as mounted, so the source under it has "(/other)" after its name.
    drives.mounts = {"/other"};
    const char* const sources[] = {"/films/a/VIDEO_TS/VTS_01_0.IFO", "/films/b/VIDEO_TS/VTS_01_0.IFO",
                                   "/films/b/VIDEO_TS/VTS_02_0.IFO", "/other/a/VIDEO_TS/VTS_01_0.IFO"};
    for (const char* source : sources) {
        list()->add_row(record_with_streams(source), {"", "", "", ""});
        list()->setData(list()->index(list()->rowCount() - 1, 0), Qt::Checked, Qt::CheckStateRole);
    }
    convert.outcomes = {ConversionEnd::Failed, ConversionEnd::Incomplete, ConversionEnd::Complete,
                        ConversionEnd::NotOpened};
    window->ConvertWizBtn->click();
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    // The two "a" sources share "a/VIDEO_TS/VTS_01_0.IFO", so each needs one more folder:
    // "films/a/..." and "other/a/...". For b, "b/VIDEO_TS/VTS_01_0.IFO" is already unique, and
    // VTS_02_0.IFO is unique by name alone.
    EXPECT_EQ(fakes.prompts.asked[0].text,
              "Not every source was converted:\n"
              "films/a/VIDEO_TS/VTS_01_0.IFO: failed (codec not opened)\n"
              "b/VIDEO_TS/VTS_01_0.IFO: incomplete (kept as \"/out/VTS_01_0.mp4\")\n"
              "VTS_02_0.IFO: complete\n"
              "other/a/VIDEO_TS/VTS_01_0.IFO (/other): could not be opened");
}

// A checked source shares its name with rows left out of the batch: the
// summary names its folder too, else its line could stand for any of them.
TEST_F(SourceList, TheBatchSummaryTellsASourceApartFromUncheckedRowsOfItsName)
{
    const HangGuard guard;
    // The unchecked rows still count when names are made unique, so the checked VTS_01_0.IFO in b
    // is named with its folder.
    const std::pair<const char*, bool> sources[] = {{"/films/a/VIDEO_TS/VTS_01_0.IFO", false},
                                                    {"/films/b/VIDEO_TS/VTS_01_0.IFO", true},
                                                    {"/films/c/VIDEO_TS/VTS_01_0.IFO", false},
                                                    {"/films/c/VIDEO_TS/VTS_02_0.IFO", true}};
    for (const auto& [source, checked] : sources) {
        list()->add_row(record_with_streams(source), {"", "", "", ""});
        list()->setData(list()->index(list()->rowCount() - 1, 0), checked ? Qt::Checked : Qt::Unchecked,
                        Qt::CheckStateRole);
    }
    convert.outcomes = {ConversionEnd::NotOpened, ConversionEnd::Complete};
    window->ConvertWizBtn->click();
    // Only the two checked rows run.
    EXPECT_EQ(convert.runs, (std::vector<std::string>{"/films/b/VIDEO_TS/VTS_01_0.IFO", "/films/c/VIDEO_TS/VTS_02_0.IFO"}));
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].text,
              "Not every source was converted:\n"
              "b/VIDEO_TS/VTS_01_0.IFO: could not be opened\n"
              "VTS_02_0.IFO: complete");
}

TEST_F(SourceList, ClipAndConvertNeedsASelectedSource)
{
    // With no selection, the command only warns.
    window->ClipBtn->click();
    ASSERT_EQ(fakes.prompts.asked.size(), 1u);
    EXPECT_EQ(fakes.prompts.asked[0].text,
              "There is no selected DVD video item to clip and convert! Please select DVD video item!");
    EXPECT_EQ(fakes.prompts.asked[0].caption, "WARNING");
    list()->add_row(record_with_streams("/m/a.vob"), {"", "", "", ""});
    list()->add_row(record_with_streams("/m/b.vob"), {"", "", "", ""});
    select_rows({0, 1});
    // With two rows selected, it runs only the first, not unattended, and narrows the selection to
    // that row.
    window->ClipBtn->click();
    EXPECT_EQ(convert.runs, std::vector<std::string>{"/m/a.vob"});
    EXPECT_EQ(convert.automatic_runs, std::vector<bool>{false});
    EXPECT_EQ(window->GetSelectedItems(), std::vector<int>{0});
}

}  // namespace

int main(int argc, char** argv)
{
    // QApplication must exist before the fixture builds any window, so it comes first.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}
