// The PSP transfer window offscreen, on a temporary computer folder and a
// temporary folder laid out like the player, with videos and thumbnails
// made by ffmpeg.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextItem>
#include <QToolButton>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/file_copier.h"
#include "tests/support/fake_volume_provider.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/file_permissions.h"
#include "tests/support/hang_guard.h"
#include "tests/support/refused_renames.h"
#include "tests/support/fixtures.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"
#include "ui/psp_video_form.h"
#include "ui/psp_video_list_model.h"

namespace fs = std::filesystem;

namespace {

// Every file below `folder` with its bytes.
std::map<std::string, std::string> tree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    // Keys are paths relative to folder, so trees taken before and after an action compare
    // directly. Only regular files count, so empty folders do not show.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = read_file(entry.path().string());
    }
    return files;
}

std::vector<std::string> names(const PspVideoListModel* model)
{
    std::vector<std::string> result;
    // The display text of each row in row order, as the list shows it.
    for (int row = 0; row < model->rowCount(); ++row)
        result.push_back(model->data(model->index(row), Qt::DisplayRole).toString().toStdString());
    return result;
}

std::vector<int64_t> durations(const PspVideoListModel* model)
{
    std::vector<int64_t> result;
    // Each row's duration in seconds as the model holds it; 0 for a file that could not be
    // decoded.
    for (int row = 0; row < model->rowCount(); ++row)
        result.push_back(model->row(row).duration);
    return result;
}

// The colour a picture shows at its centre, by its dominant channel:
// decoded and JPEG pictures are close to, not exactly, the colour made.
std::string colour(const QImage& picture)
{
    // A null picture reads as none. Exact black is kept apart because the list gives a file with
    // no picture a black one (nothing.psp below).
    if (picture.isNull())
        return "none";
    const QRgb pixel = picture.pixel(picture.width() / 2, picture.height() / 2);
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r == 0 && g == 0 && b == 0)
        return "black";
    // The bounds are loose because decoded and JPEG pictures shift the channels a little. Any
    // other mix is returned with its numbers, so a failure shows what was seen.
    if (r > 200 && g < 40 && b < 40)
        return "red";
    if (g > 100 && r < 40 && b < 40)
        return "green";
    if (b > 200 && r < 40 && g < 40)
        return "blue";
    return "other " + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

std::vector<std::string> colours(const PspVideoListModel* model)
{
    std::vector<std::string> result;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QImage& picture = model->row(row).picture;
        // Every picture in a list must be 64x36, the size the rows keep.
        EXPECT_EQ(picture.size(), QSize(64, 36)) << row;
        result.push_back(colour(picture));
    }
    return result;
}

void select_rows(QListView* list, std::initializer_list<int> rows)
{
    // Clears first, so each call leaves exactly the given rows selected. The order given is not
    // the order used: rows {2, 1} still copy film before plain, in list order.
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0), QItemSelectionModel::Select);
}

// The real copier with a hook into its progress calls.
class HookedCopier final : public FileCopier {
public:
    // Records each target's file name, then hands the real copier a wrapped progress callback.
    // calls runs across every copy of the test and is never reset, so call 0 is the first progress
    // report of the whole test.
    CopyOutcome copy_beside(const std::string& source, const std::string& target, const Progress& progress) override
    {
        copied.push_back(fs::path(target).filename().string());
        return real_.copy_beside(source, target, [&](uint64_t done, uint64_t total) {
            if (on_progress)
                on_progress(calls);
            ++calls;
            // The form's own callback runs after on_progress, so a cancel or a close made there is
            // seen at this same report.
            return progress(done, total);
        });
    }
    std::function<void(int call)> on_progress;
    std::vector<std::string> copied;
    int calls = 0;

private:
    PosixFileCopier real_;
};

class PspForm : public ::testing::Test {
protected:
    // The computer side holds film.mp4 with film.thm, plain.mp4 without a thumbnail, broken.mp4
    // (text) with a thumbnail, and nothing.psp (text). The player holds plain as M4V00001 with
    // film's thumbnail in 100MNV01, and film as M4V00005 in 101MNV01. The mount table offers "/"
    // and the player's root.
    void SetUp() override
    {
        computer_ = dir_ + "/computer";
        root_ = dir_ + "/psp/";
        videos_ = root_ + "MP_ROOT/100MNV01";
        fs::create_directories(computer_);
        fs::create_directories(videos_);
        fs::create_directories(root_ + "MP_ROOT/101MNV01");
        film_ = fixture_path("psp/film.mp4").string();
        film_thm_ = fixture_path("psp/film.thm").string();
        plain_ = fixture_path("psp/plain.mp4").string();
        put(film_, computer_ + "/film.mp4");
        put(film_thm_, computer_ + "/film.thm");
        put(plain_, computer_ + "/plain.mp4");
        touch(computer_ + "/broken.mp4", "not a video");
        put(film_thm_, computer_ + "/broken.thm");
        touch(computer_ + "/nothing.psp", "not a video either");
        put(plain_, videos_ + "/M4V00001.MP4");
        put(film_thm_, videos_ + "/M4V00001.thm");
        put(film_, root_ + "MP_ROOT/101MNV01/M4V00005.MP4");
        volumes_.list = {{"/", false, "ATA     ", "Samsung SSD 870 "},
                         {root_, true, "SONY    ", "PSP             "}};
    }
    void TearDown() override
    {
        // The form goes first, then videos_ gets its owner rights back after a test has narrowed
        // them; errors are ignored.
        form_.reset();
        std::error_code ignored;
        fs::permissions(videos_, fs::perms::owner_all, ignored);
    }
    void put(const std::string& from, const std::string& to) { fs::copy_file(from, to); }
    TPSPVideoForm& open()
    {
        // Builds a form on the fixture's services, volumes and copier. A second call destroys the
        // earlier form through the unique_ptr.
        form_ = std::make_unique<TPSPVideoForm>(nullptr, services_.services, volumes_, copier_, computer_);
        return *form_;
    }
    std::vector<PromptRecord>& asked() { return services_.prompts.asked; }

    // scratch_ is declared before dir_, which is built from it; members are initialized in
    // declaration order.
    const ScratchFolder scratch_{"psp-form"};
    const std::string dir_ = scratch_.string();
    std::string computer_, root_, videos_, film_, film_thm_, plain_;
    FakeWindowServices services_;
    FakeVolumeProvider volumes_;
    HookedCopier copier_;
    // Declared last, so at destruction the form goes before the copier and the fakes it holds.
    std::unique_ptr<TPSPVideoForm> form_;
};

TEST_F(PspForm, ListsBothSidesWithThumbnailsAndSelectsThePlayer)
{
    TPSPVideoForm& form = open();
    EXPECT_EQ(form.windowTitle(), "PSP Video Transfer");
    EXPECT_EQ(form.OutputDirectoryEdit->text().toStdString(), computer_);
    EXPECT_TRUE(form.OutputDirectoryEdit->isReadOnly());
    // "/" is never offered as the player.
    EXPECT_EQ(form.PSPDriveComboBox->count(), 1);
    EXPECT_EQ(form.PSPDriveComboBox->currentText().toStdString(), root_);
    EXPECT_EQ(form.psp_root(), root_);

    // The computer list shows .mp4 files by name, then .psp. Files that cannot be decoded show
    // length 0.
    EXPECT_EQ(names(form.PSPImageList),
              (std::vector<std::string>{"broken.mp4", "film.mp4", "plain.mp4", "nothing.psp"}));
    EXPECT_EQ(durations(form.PSPImageList), (std::vector<int64_t>{0, 3, 3, 0}));
    // broken.mp4 and film.mp4 show their red .thm, plain.mp4 its blue
    // first picture, nothing.psp black.
    EXPECT_EQ(colours(form.PSPImageList), (std::vector<std::string>{"red", "red", "blue", "black"}));

    EXPECT_EQ(names(form.OnPSPImageList), (std::vector<std::string>{"M4V00001.MP4", "M4V00005.MP4"}));
    EXPECT_EQ(durations(form.OnPSPImageList), (std::vector<int64_t>{3, 3}));
    EXPECT_EQ(colours(form.OnPSPImageList), (std::vector<std::string>{"red", "green"}));

    EXPECT_EQ(form.CopyToBtn->text(), "->");
    EXPECT_EQ(form.CopyToBtn->toolTip(), "Copy to PSP");
    EXPECT_EQ(form.CopyFromBtn->text(), "<-");
    EXPECT_EQ(form.CopyFromBtn->toolTip(), "Copy From PSP");
    EXPECT_EQ(form.bsSkinButton3->text(), "Delete");
    EXPECT_EQ(form.bsSkinButton5->text(), "Delete");
    EXPECT_EQ(form.bsSkinButton1->text(), "Close");
    EXPECT_EQ(form.GenThumCheckBox->text(), "Automatically generate thumbnail of PSP video on PSP Player.");
    EXPECT_TRUE(form.GenThumCheckBox->isChecked());
    for (QWidget* control : std::initializer_list<QWidget*>{form.CopyToBtn, form.CopyFromBtn, form.bsSkinButton5})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    for (QWidget* control : std::initializer_list<QWidget*>{form.TextStatusStdLabel, form.CopyGauge, form.CancelBtn})
        EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    // The volume list was read once while the form opened.
    EXPECT_EQ(volumes_.asked, 1);
    EXPECT_TRUE(asked().empty());
}

TEST_F(PspForm, WithoutAPlayerThereIsNoTarget)
{
    fs::remove_all(root_ + "MP_ROOT");
    volumes_.list = {{"/", false, "ATA     ", "Samsung SSD 870 "},
                     {root_, false, "SONY    ", "PSP             "}};
    TPSPVideoForm& form = open();
    // Neither "/" nor a fixed disk without the player's folders.
    EXPECT_EQ(form.PSPDriveComboBox->count(), 0);
    EXPECT_EQ(form.PSPDriveComboBox->currentIndex(), -1);
    EXPECT_EQ(form.psp_root(), "");
    EXPECT_EQ(form.OnPSPImageList->rowCount(), 0);
    for (QWidget* control : std::initializer_list<QWidget*>{form.CopyToBtn, form.CopyFromBtn, form.bsSkinButton5})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    select_rows(form.PSPVideoListBox, {1});
    form.CopyToBtnClick();
    EXPECT_FALSE(fs::exists(root_ + "MP_ROOT"));
    EXPECT_TRUE(copier_.copied.empty());
    EXPECT_TRUE(asked().empty());
    // A folder chosen by hand becomes the target, and stays listed.
    services_.prompts.paths = {root_.substr(0, root_.size() - 1)};
    form.PSPFolderButton->click();
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].kind, "folder");
    EXPECT_EQ(asked()[0].text, "Select the player's folder");
    EXPECT_EQ(form.psp_root(), root_);
    EXPECT_TRUE(form.CopyToBtn->isEnabled());
    // A device change afterwards keeps the chosen root and lists it in the box.
    form.onDevicesChanged();
    EXPECT_EQ(form.psp_root(), root_);
    EXPECT_EQ(form.PSPDriveComboBox->count(), 1);
}

TEST_F(PspForm, CopyToThePlayerNamesEachVideoAndGivesItAThumbnail)
{
    TPSPVideoForm& form = open();
    form.show();
    select_rows(form.PSPVideoListBox, {2, 1});
    std::map<std::string, bool> during;
    QString label;
    int combo_during = 0;
    // Runs only at the first progress report, while film.mp4 is copying, to note which controls
    // can be used mid-copy.
    copier_.on_progress = [&](int call) {
        if (call != 0)
            return;
        label = form.TextStatusStdLabel->text();
        during = {{"copy to", form.CopyToBtn->isEnabled()},     {"copy from", form.CopyFromBtn->isEnabled()},
                  {"refresh", form.PSPVideoRefreshBtn->isEnabled()}, {"psp refresh", form.OnPSPRefreshBtn->isEnabled()},
                  {"delete", form.bsSkinButton3->isEnabled()},   {"psp delete", form.bsSkinButton5->isEnabled()},
                  {"close", form.bsSkinButton1->isEnabled()},    {"drive", form.PSPDriveComboBox->isEnabled()},
                  {"cancel", form.CancelBtn->isVisible() && form.CancelBtn->isEnabled()},
                  {"gauge", form.CopyGauge->isVisible()},        {"thumbnail box", form.GenThumCheckBox->isVisible()}};
        // A volume arriving mid-copy waits for the copy's end.
        volumes_.list.push_back({dir_ + "/stick/", true, "Generic ", "Flash Disk      "});
        volumes_.changed();
        combo_during = form.PSPDriveComboBox->count();
    };
    std::vector<int> gauge;
    // Notes every value the gauge takes. With these small fixtures each file shows one 0 and one
    // 1000, its maximum, and nothing between.
    QObject::connect(form.CopyGauge, &QProgressBar::valueChanged, [&](int value) { gauge.push_back(value); });
    form.CopyToBtn->click();

    // Per mille of each file: film.mp4, its thumbnail, plain.mp4.
    EXPECT_EQ(gauge, (std::vector<int>{0, 1000, 0, 1000, 0, 1000}));
    EXPECT_EQ(label, "Copy film.mp4");
    EXPECT_EQ(during, (std::map<std::string, bool>{{"copy to", false},     {"copy from", false}, {"refresh", false},
                                                   {"psp refresh", false}, {"delete", false},    {"psp delete", false},
                                                   {"close", false},       {"drive", false},     {"cancel", true},
                                                   {"gauge", true},        {"thumbnail box", false}}));
    // The snapshot was taken mid-copy. The new volume joins the box only after the copy, giving 2
    // entries with the player still chosen.
    EXPECT_EQ(combo_during, 1);  // the player; "/" is never offered
    EXPECT_EQ(form.PSPDriveComboBox->count(), 2);
    EXPECT_EQ(form.psp_root(), root_);

    // film.mp4 first (list order), its own thumbnail beside; plain.mp4
    // gets one made from its first picture.
    EXPECT_EQ(copier_.copied, (std::vector<std::string>{"M4V00002.MP4", "M4V00002.thm", "M4V00003.MP4"}));
    const auto files = tree(videos_);
    std::vector<std::string> listed;
    for (const auto& [name, bytes] : files)
        listed.push_back(name);
    // M4V00001 is taken on the player, so new names start at 00002. plain's thumbnail,
    // M4V00003.thm, is written by the form without copy_beside, which is why copied does not list
    // it.
    EXPECT_EQ(listed, (std::vector<std::string>{"M4V00001.MP4", "M4V00001.thm", "M4V00002.MP4", "M4V00002.thm",
                                                "M4V00003.MP4", "M4V00003.thm"}));
    EXPECT_EQ(files.at("M4V00002.MP4"), read_file(film_));
    EXPECT_EQ(files.at("M4V00002.thm"), read_file(film_thm_));
    EXPECT_EQ(files.at("M4V00003.MP4"), read_file(plain_));
    // The made thumbnail is checked by content: a JPEG, 160x120, blue like plain's first picture.
    QImageReader made(QString::fromStdString(videos_ + "/M4V00003.thm"));
    EXPECT_EQ(made.format(), "jpeg");
    const QImage thumbnail = made.read();
    EXPECT_EQ(thumbnail.size(), QSize(160, 120));
    EXPECT_EQ(colour(thumbnail), "blue");

    EXPECT_EQ(names(form.OnPSPImageList),
              (std::vector<std::string>{"M4V00001.MP4", "M4V00002.MP4", "M4V00003.MP4", "M4V00005.MP4"}));
    EXPECT_EQ(colours(form.OnPSPImageList), (std::vector<std::string>{"red", "red", "blue", "green"}));
    for (QWidget* control : std::initializer_list<QWidget*>{form.TextStatusStdLabel, form.CopyGauge, form.CancelBtn})
        EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    EXPECT_TRUE(form.GenThumCheckBox->isVisible());
    EXPECT_TRUE(form.CopyToBtn->isEnabled());
    EXPECT_TRUE(form.bsSkinButton1->isEnabled());
    EXPECT_EQ(form.CopyGauge->maximum(), 1000);
    EXPECT_TRUE(asked().empty());
}

TEST_F(PspForm, WithoutTheCheckBoxNoThumbnailIsMade)
{
    TPSPVideoForm& form = open();
    // Unchecked, plain.mp4 gets no thumbnail, and the list falls back to its own first picture,
    // blue.
    form.GenThumCheckBox->setChecked(false);
    select_rows(form.PSPVideoListBox, {2});
    form.CopyToBtn->click();
    EXPECT_EQ(copier_.copied, (std::vector<std::string>{"M4V00002.MP4"}));
    EXPECT_TRUE(fs::exists(videos_ + "/M4V00002.MP4"));
    EXPECT_FALSE(fs::exists(videos_ + "/M4V00002.thm"));
    EXPECT_EQ(colours(form.OnPSPImageList), (std::vector<std::string>{"red", "blue", "green"}));
}

TEST_F(PspForm, AFileInPlaceOfTheVideoFolderStopsTheCopy)
{
    // Each round rebuilds MP_ROOT so a file sits where the outer or the inner video folder must
    // go. The copy must stop with one error box before any copy_beside and leave only the blocker.
    for (const char* blocker : {"MP_ROOT", "MP_ROOT/100MNV01"}) {
        fs::remove_all(root_ + "MP_ROOT");
        if (std::string(blocker) != "MP_ROOT")
            fs::create_directories(root_ + "MP_ROOT");
        touch(root_ + blocker, "in the way");
        TPSPVideoForm& form = open();
        asked().clear();
        select_rows(form.PSPVideoListBox, {1});
        form.CopyToBtn->click();
        ASSERT_EQ(asked().size(), 1u) << blocker;
        EXPECT_EQ(asked()[0].text, "Can't move file to PSP!");
        EXPECT_EQ(asked()[0].caption, "ERROR");
        EXPECT_EQ(asked()[0].type, unsigned(MB_OK | MB_ICONERROR));
        EXPECT_TRUE(copier_.copied.empty()) << blocker;
        EXPECT_EQ(tree(root_), (std::map<std::string, std::string>{{blocker, "in the way"}})) << blocker;
    }
}

TEST_F(PspForm, CancelStopsTheCopyAndLeavesNoPartialFile)
{
    TPSPVideoForm& form = open();
    const auto before = tree(root_);
    select_rows(form.PSPVideoListBox, {1, 2});
    // Cancel is clicked at the second progress report, during film.mp4. The partly written video
    // must be gone, and neither film's thumbnail nor plain.mp4 may start.
    copier_.on_progress = [&](int call) {
        if (call == 1)
            form.CancelBtn->click();
    };
    form.CopyToBtn->click();
    EXPECT_EQ(copier_.copied, (std::vector<std::string>{"M4V00002.MP4"}));
    EXPECT_EQ(tree(root_), before);
    EXPECT_TRUE(form.CancelBtn->isHidden());
    EXPECT_TRUE(form.CopyToBtn->isEnabled());
    EXPECT_TRUE(asked().empty());
    // The next click copies again.
    copier_.on_progress = nullptr;
    select_rows(form.PSPVideoListBox, {2});
    form.CopyToBtn->click();
    EXPECT_TRUE(fs::exists(videos_ + "/M4V00002.MP4"));
}

TEST_F(PspForm, ClosingDuringACopyCancelsItAndKeepsTheWindow)
{
    TPSPVideoForm& form = open();
    form.show();
    const auto before = tree(root_);
    select_rows(form.PSPVideoListBox, {1});
    bool closed = true;
    // close() from inside a copy returns false and keeps the window, and the copy is cancelled, so
    // the player stays unchanged.
    copier_.on_progress = [&](int call) {
        if (call == 0)
            closed = form.close();
    };
    form.CopyToBtn->click();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(tree(root_), before);
    copier_.on_progress = [&](int call) {
        if (call == 0)
            form.reject();  // Esc
    };
    form.CopyToBtn->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(tree(root_), before);
    // Once idle, the Close button hides the window with result 1.
    form.bsSkinButton1->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 1);
}

TEST_F(PspForm, CopyFromThePlayerAsksBeforeReplacing)
{
    touch(computer_ + "/M4V00001.MP4", "my own video");
    TPSPVideoForm& form = open();
    select_rows(form.OnPSPListBox, {0, 1});
    // The one queued answer, No, goes to the M4V00001.MP4 conflict. M4V00005 has no conflict, so
    // it is copied without a question, and its source has no thumbnail to bring.
    services_.prompts.answers = {IDNO};
    form.CopyFromBtn->click();
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].text,
              "\"M4V00001.MP4\" already exists in the folder \"" + computer_ + "\".\nDo you want to replace it?");
    EXPECT_EQ(asked()[0].caption, "Query");
    EXPECT_EQ(asked()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(read_file(computer_ + "/M4V00001.MP4"), "my own video");
    EXPECT_FALSE(fs::exists(computer_ + "/M4V00001.thm"));
    EXPECT_EQ(read_file(computer_ + "/M4V00005.MP4"), read_file(film_));
    EXPECT_FALSE(fs::exists(computer_ + "/M4V00005.thm"));

    asked().clear();
    // Cancel on the first question stops the whole batch before any copy, M4V00005 included.
    services_.prompts.answers = {IDCANCEL};
    select_rows(form.OnPSPListBox, {0, 1});
    copier_.copied.clear();
    form.CopyFromBtn->click();
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_TRUE(copier_.copied.empty());

    asked().clear();
    services_.prompts.answers = {IDYES};
    select_rows(form.OnPSPListBox, {0});
    form.CopyFromBtn->click();
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_EQ(read_file(computer_ + "/M4V00001.MP4"), read_file(plain_));
    EXPECT_EQ(read_file(computer_ + "/M4V00001.thm"), read_file(film_thm_));
    // Yes replaces the user's file and brings the player's thumbnail. The computer list shows the
    // new names first because they sort before lower case.
    EXPECT_EQ(names(form.PSPImageList), (std::vector<std::string>{"M4V00001.MP4", "M4V00005.MP4", "broken.mp4",
                                                                  "film.mp4", "plain.mp4", "nothing.psp"}));
}

// Answers every box Yes and notes what the window's progress line said
// while each was open.
class LineNotingPrompts final : public Prompts {
public:
    // Notes the progress label's text and tool tip as they stand while the box is open, then
    // answers Yes. The file dialogs return nothing.
    int message_box(QWidget*, const std::string&, const std::string&, unsigned) override
    {
        lines.push_back(line->text().toStdString() + " | " + line->toolTip().toStdString());
        return IDYES;
    }
    std::optional<std::string> open_file(QWidget*, const std::string&) override { return std::nullopt; }
    std::optional<std::string> save_file(QWidget*, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    std::optional<std::string> choose_folder(QWidget*, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    // Set after the form is built, before any box can open.
    const QLabel* line = nullptr;
    std::vector<std::string> lines;
};

// While the question about replacing a file is open, no copy runs: the
// progress line names none, not the copy before it; the copy after Yes is
// named again.
TEST_F(PspForm, TheProgressLineNamesNoCopyWhileTheReplaceQuestionIsOpen)
{
    // Only M4V00005 conflicts. M4V00001 is copied first with no question, so the box opens right
    // after a finished copy, and the label must already be cleared.
    touch(computer_ + "/M4V00005.MP4", "my own video");
    LineNotingPrompts prompts;
    WindowServices services{prompts, services_.settings, services_.shell, services_.ticks};
    form_ = std::make_unique<TPSPVideoForm>(nullptr, services, volumes_, copier_, computer_);
    TPSPVideoForm& form = *form_;
    form.show();
    prompts.line = form.TextStatusStdLabel;
    std::vector<std::string> during;
    // Adds a line only when it differs from the last, so each copy's label appears once.
    copier_.on_progress = [&](int) {
        const std::string line = form.TextStatusStdLabel->text().toStdString() + " | " +
                                 form.TextStatusStdLabel->toolTip().toStdString();
        if (during.empty() || during.back() != line)
            during.push_back(line);
    };
    select_rows(form.OnPSPListBox, {0, 1});
    form.CopyFromBtn->click();
    // " | " means empty text and an empty tool tip: the label was cleared before the question.
    EXPECT_EQ(prompts.lines, std::vector<std::string>{" | "});
    EXPECT_EQ(during, (std::vector<std::string>{"Copy M4V00001.MP4 | Copy M4V00001.MP4",
                                                "Copy M4V00005.MP4 | Copy M4V00005.MP4"}));
    EXPECT_EQ(read_file(computer_ + "/M4V00005.MP4"), read_file(film_));
}

// A video's thumbnail at the target is named in the question even when the
// video is not there, and is replaced or removed only with the video after
// Yes; No keeps both as they were. A source without a thumbnail takes the
// target's old one away with the video it replaces.
TEST_F(PspForm, CopyFromThePlayerAsksAboutTheVideoAndItsThumbnail)
{
    // Each '@' in these texts is replaced with the case's folder below, before comparing.
    const std::string in_folder = " the folder \"@\".\n";
    const std::string kOne = "\"M4V00001.thm\" already exists in" + in_folder + "Do you want to replace it?";
    const std::string kFive = "\"M4V00005.thm\" already exists in" + in_folder + "Do you want to replace it?";
    const std::string kBoth =
        "\"M4V00001.MP4\" and \"M4V00001.thm\" already exist in" + in_folder + "Do you want to replace them?";
    const std::string mine = "my thumbnail";
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;  // the computer's folder
        int row;                                     // 0: M4V00001.MP4 with a thumbnail; 1: M4V00005.MP4 without
        int answer;
        std::vector<std::string> boxes;
        std::map<std::string, std::string> after;
    };
    const std::string plain = read_file(plain_), film = read_file(film_), film_thm = read_file(film_thm_);
    // On the player, row 0 has film's thumbnail beside it and row 1 has none. So row 1 with Yes
    // must remove the user's M4V00005.thm.
    const Case cases[] = {
        {"thumbnail alone, No", {{"M4V00001.thm", mine}}, 0, IDNO, {kOne}, {{"M4V00001.thm", mine}}},
        {"thumbnail alone, Yes", {{"M4V00001.thm", mine}}, 0, IDYES, {kOne},
         {{"M4V00001.MP4", plain}, {"M4V00001.thm", film_thm}}},
        {"source without thumbnail, No", {{"M4V00005.thm", mine}}, 1, IDNO, {kFive}, {{"M4V00005.thm", mine}}},
        {"source without thumbnail, Yes", {{"M4V00005.thm", mine}}, 1, IDYES, {kFive}, {{"M4V00005.MP4", film}}},
        {"both there, No", {{"M4V00001.MP4", "my video"}, {"M4V00001.thm", mine}}, 0, IDNO, {kBoth},
         {{"M4V00001.MP4", "my video"}, {"M4V00001.thm", mine}}},
        {"both there, Yes", {{"M4V00001.MP4", "my video"}, {"M4V00001.thm", mine}}, 0, IDYES, {kBoth},
         {{"M4V00001.MP4", plain}, {"M4V00001.thm", film_thm}}},
        // Said at once, never asked about; the line names the thumbnail.
        {"a folder at the thumbnail's name", {{"M4V00001.thm/inside", mine}}, 0, IDYES,
         {"These files could not be copied:\nM4V00001.MP4: \"@/M4V00001.thm\" is a folder."},
         {{"M4V00001.thm/inside", mine}}},
    };
    TPSPVideoForm& form = open();
    int number = 0;
    // Each set of rename primitives a file system may lack (the
    // computer's folder may be on a stick or a network share).
    for (const RenameRefusalCase& renames : kRenameRefusalCases) {
        // The refusal holds for the scope of one set of cases.
        const RefusedRenames refused(renames.refused);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(renames.name) + ": " + c.name);
            // Each case gets a fresh subfolder, numbered across all sets so none repeats. The
            // output edit is pointed at it before the copy.
            const std::string folder = computer_ + "/case" + std::to_string(number++);
            for (const auto& [name, bytes] : c.before) {
                fs::create_directories(fs::path(folder + "/" + name).parent_path());
                touch(folder + "/" + name, bytes);
            }
            form.OutputDirectoryEdit->setText(QString::fromStdString(folder));
            asked().clear();
            services_.prompts.answers = {c.answer};
            select_rows(form.OnPSPListBox, {c.row});
            form.CopyFromBtn->click();
            std::vector<std::string> boxes;
            for (const PromptRecord& box : asked())
                boxes.push_back(box.text);
            std::vector<std::string> expected_boxes = c.boxes;
            for (std::string& box : expected_boxes) {
                if (const size_t at = box.find('@'); at != std::string::npos)
                    box.replace(at, 1, folder);
            }
            EXPECT_EQ(boxes, expected_boxes);
            EXPECT_EQ(tree(folder), c.after);
            // Nothing left beside the target: no temporary, nothing set aside.
            std::vector<std::string> names;
            for (const auto& [name, bytes] : c.after)
                names.push_back(fs::path(name).begin()->string());
            EXPECT_EQ(names_in(folder), names);
        }
    }
}

// A fifo at a video's thumbnail name (a shared folder, a stick) holds
// neither the list nor the copy: the list shows the video's own first
// picture, and the copy is refused with the reason, nothing placed.
TEST_F(PspForm, AFifoAtAThumbnailsNameHoldsNeitherTheListNorTheCopy)
{
    const HangGuard guard(std::chrono::seconds(20));
    const std::string fifo = computer_ + "/plain.thm";
    // Opening the fifo to read would wait for a writer. The list must show plain's blue first
    // picture instead of reading plain.thm.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto player = tree(root_);
    TPSPVideoForm& form = open();
    EXPECT_EQ(names(form.PSPImageList),
              (std::vector<std::string>{"broken.mp4", "film.mp4", "plain.mp4", "nothing.psp"}));
    EXPECT_EQ(colours(form.PSPImageList), (std::vector<std::string>{"red", "red", "blue", "black"}));
    select_rows(form.PSPVideoListBox, {2});
    form.CopyToBtn->click();
    ASSERT_EQ(asked().size(), 1u);
    // The message names the source thumbnail and the name it would have taken on the player.
    EXPECT_EQ(asked()[0].text, "These files could not be copied:\nplain.thm: M4V00002.thm: Not a regular file");
    EXPECT_EQ(asked()[0].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(tree(root_), player);
    // symlink_status checks the fifo itself, which must still be there.
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

// A link or a fifo at a copy's video or thumbnail name is said at once: no
// question (a Yes would be waiting), nothing copied, and the link, what it
// leads to and the fifo stay as they were.
TEST_F(PspForm, ALinkOrAFifoAtACopysTargetIsRefusedBeforeAnyQuestion)
{
    const HangGuard guard;
    const std::string notes = dir_ + "/notes.txt";
    touch(notes, "my notes");
    struct Case {
        const char* at;
        bool link;  // else a fifo
        const char* reason;
    };
    // Both the video's and the thumbnail's target names are tried, as a link and as a fifo, each
    // with its reason.
    const Case cases[] = {
        {"M4V00001.MP4", true, "is a symbolic link."},
        {"M4V00001.thm", true, "is a symbolic link."},
        {"M4V00001.MP4", false, "is not a regular file."},
        {"M4V00001.thm", false, "is not a regular file."},
    };
    TPSPVideoForm& form = open();
    int number = 0;
    // Each set of rename primitives a file system may lack (the
    // computer's folder may be on a stick or a network share).
    for (const RenameRefusalCase& renames : kRenameRefusalCases) {
        const RefusedRenames refused(renames.refused);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(renames.name) + ": " + c.at + (c.link ? " link" : " fifo"));
            const std::string folder = computer_ + "/case" + std::to_string(number++);
            fs::create_directories(folder);
            const std::string target = folder + "/" + c.at;
            // The link leads to notes outside the folder. Writing through it would change notes,
            // which the end of each case checks.
            if (c.link)
                fs::create_symlink(notes, target);
            else
                ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
            form.OutputDirectoryEdit->setText(QString::fromStdString(folder));
            asked().clear();
            copier_.copied.clear();
            services_.prompts.answers = {IDYES};
            select_rows(form.OnPSPListBox, {0});
            form.CopyFromBtn->click();
            ASSERT_EQ(asked().size(), 1u);
            EXPECT_EQ(asked()[0].text,
                      "These files could not be copied:\nM4V00001.MP4: \"" + target + "\" " + c.reason);
            EXPECT_EQ(asked()[0].type, unsigned(MB_OK | MB_ICONERROR));
            EXPECT_TRUE(copier_.copied.empty());
            // Only the blocker is in the folder: nothing copied and no temporary left.
            EXPECT_EQ(names_in(folder), std::vector<std::string>{c.at});
            if (c.link) {
                EXPECT_EQ(fs::read_symlink(target), notes);
            } else {
                EXPECT_TRUE(fs::is_fifo(fs::symlink_status(target)));
            }
            EXPECT_EQ(read_file(notes), "my notes");
        }
    }
}

// A link at the name a copy once wrote first ("TARGET.part") leads to a
// user's file: the copies are done, and that file stays as it was.
TEST_F(PspForm, ALinkAtTheOldScratchNameIsNeverWrittenThrough)
{
    const std::string notes = dir_ + "/notes.txt";
    touch(notes, "my notes");
    // Links with the scratch names beside both player targets of film, and beside the computer
    // target of M4V00005.
    for (const std::string& link :
         {videos_ + "/M4V00002.MP4.part", videos_ + "/M4V00002.thm.part", computer_ + "/M4V00005.MP4.part"})
        fs::create_symlink(notes, link);
    TPSPVideoForm& form = open();
    select_rows(form.PSPVideoListBox, {1});  // film.mp4 and film.thm
    form.CopyToBtn->click();
    ASSERT_EQ(names(form.OnPSPImageList), (std::vector<std::string>{"M4V00001.MP4", "M4V00002.MP4", "M4V00005.MP4"}));
    select_rows(form.OnPSPListBox, {2});
    form.CopyFromBtn->click();
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(read_file(notes), "my notes");
    EXPECT_EQ(read_file(videos_ + "/M4V00002.MP4"), read_file(film_));
    EXPECT_EQ(read_file(videos_ + "/M4V00002.thm"), read_file(film_thm_));
    EXPECT_EQ(read_file(computer_ + "/M4V00005.MP4"), read_file(film_));
    EXPECT_FALSE(fs::is_symlink(videos_ + "/M4V00002.MP4"));
    // The .part links are still there beside the finished files, so the copies wrote by other
    // names and did not remove them.
    EXPECT_EQ(names_in(videos_), (std::vector<std::string>{"M4V00001.MP4", "M4V00001.thm", "M4V00002.MP4",
                                                           "M4V00002.MP4.part", "M4V00002.thm", "M4V00002.thm.part"}));
    EXPECT_EQ(fs::read_symlink(computer_ + "/M4V00005.MP4.part"), notes);
}

TEST_F(PspForm, DeleteOnThePlayerAsksAndTakesTheThumbnailWithTheVideo)
{
    TPSPVideoForm& form = open();
    select_rows(form.OnPSPListBox, {0});
    services_.prompts.answers = {IDCANCEL};
    form.bsSkinButton5->click();
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].text, "Do you realy want to delete video file?");
    EXPECT_EQ(asked()[0].caption, "Query");
    EXPECT_EQ(asked()[0].type, unsigned(MB_OKCANCEL | MB_ICONQUESTION));
    EXPECT_TRUE(fs::exists(videos_ + "/M4V00001.MP4"));

    // The video is made read-only. The delete still succeeds, because removing a file depends on
    // the folder's rights, and its thumbnail goes with it.
    fs::permissions(videos_ + "/M4V00001.MP4", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    asked().clear();
    services_.prompts.answers = {IDOK};
    select_rows(form.OnPSPListBox, {0});
    form.bsSkinButton5->click();
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_EQ(tree(videos_), (std::map<std::string, std::string>{}));
    EXPECT_EQ(names(form.OnPSPImageList), (std::vector<std::string>{"M4V00005.MP4"}));

    // The number is free again, and the old thumbnail does not come back.
    form.GenThumCheckBox->setChecked(false);
    select_rows(form.PSPVideoListBox, {2});
    form.CopyToBtn->click();
    EXPECT_EQ(tree(videos_), (std::map<std::string, std::string>{{"M4V00001.MP4", read_file(plain_)}}));
    EXPECT_EQ(colours(form.OnPSPImageList), (std::vector<std::string>{"blue", "green"}));
}

TEST_F(PspForm, DeleteOnTheComputerSide)
{
    TPSPVideoForm& form = open();
    // Rows 0 and 3 are broken.mp4 and nothing.psp. broken.thm beside broken.mp4 goes too, while
    // film.thm stays.
    select_rows(form.PSPVideoListBox, {0, 3});
    form.bsSkinButton3->click();
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_FALSE(fs::exists(computer_ + "/broken.mp4"));
    EXPECT_FALSE(fs::exists(computer_ + "/broken.thm"));
    EXPECT_FALSE(fs::exists(computer_ + "/nothing.psp"));
    EXPECT_EQ(names(form.PSPImageList), (std::vector<std::string>{"film.mp4", "plain.mp4"}));
    EXPECT_TRUE(fs::exists(computer_ + "/film.thm"));
    // Nothing selected: no question.
    form.PSPVideoListBox->clearSelection();
    form.bsSkinButton3->click();
    EXPECT_EQ(asked().size(), 1u);
}

// The player fills up: no file may grow past 16 KiB, half a fixture video.
TEST_F(PspForm, CopyOntoAFullPlayerReportsTheFileAndKeepsBothSides)
{
    TPSPVideoForm& form = open();
    const auto player = tree(root_);
    const auto computer = tree(computer_);
    select_rows(form.PSPVideoListBox, {1});
    // SIGXFSZ is ignored so that a write past RLIMIT_FSIZE fails with EFBIG instead of ending the
    // process. Limit and handler are restored right after the click, before any assertion can
    // return early.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    form.CopyToBtn->click();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].text, "These files could not be copied:\nfilm.mp4: M4V00002.MP4: File too large");
    EXPECT_EQ(asked()[0].caption, "ERROR");
    EXPECT_EQ(asked()[0].type, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(tree(root_), player);
    EXPECT_EQ(tree(computer_), computer);
}

// The player says it is full after the first mebibyte of a 3 MiB video:
// the copy fails with the reason, and the player holds nothing new -- no
// shortened video, no private file.
TEST_F(PspForm, CopyOntoAPlayerThatFillsUpReportsTheFileAndPlacesNothing)
{
    // 3 MiB and 11 bytes of 'v'. It is no video, but it is listed by its name, first in byte
    // order.
    touch(computer_ + "/big.mp4", std::string(3 * (1 << 20) + 11, 'v'));
    TPSPVideoForm& form = open();
    ASSERT_EQ(names(form.PSPImageList),
              (std::vector<std::string>{"big.mp4", "broken.mp4", "film.mp4", "plain.mp4", "nothing.psp"}));
    const auto player = tree(root_);
    const auto names_before = names_in(videos_);
    int chunks = 0;
    // The first chunk succeeds and every later one reports ENOSPC. chunks ending at 2 shows the
    // copy stopped at the first failure.
    SetCopyWriteFaultHookForTesting([&](const std::string&) { return chunks++ >= 1 ? ENOSPC : 0; });
    select_rows(form.PSPVideoListBox, {0});
    form.CopyToBtn->click();
    SetCopyWriteFaultHookForTesting({});
    EXPECT_EQ(chunks, 2);
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].text, "These files could not be copied:\nbig.mp4: M4V00002.MP4: No space left on device");
    EXPECT_EQ(tree(root_), player);
    // names_in also lists entries tree skips, such as links, so nothing at all may be left beside
    // the videos.
    EXPECT_EQ(names_in(videos_), names_before);
    EXPECT_EQ(names(form.OnPSPImageList), (std::vector<std::string>{"M4V00001.MP4", "M4V00005.MP4"}));
}

TEST_F(PspForm, CopyOntoAReadOnlyTargetReportsEveryFileAndKeepsBothSides)
{
    TPSPVideoForm& form = open();
    const auto player = tree(root_);
    const auto computer = tree(computer_);
    // Both folders can be read and entered but not written. Rights come back for computer_ below
    // and for videos_ in TearDown.
    fs::permissions(videos_, fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(computer_, fs::perms::owner_read | fs::perms::owner_exec);
    {
        PermissionsEnforced enforced;
        select_rows(form.PSPVideoListBox, {1, 2});
        form.CopyToBtn->click();
        select_rows(form.OnPSPListBox, {1});
        form.CopyFromBtn->click();
    }
    fs::permissions(computer_, fs::perms::owner_all);
    ASSERT_EQ(asked().size(), 2u);
    // Both selected files are reported, each with M4V00002.MP4, since neither created the name and
    // so neither advanced the numbering.
    EXPECT_EQ(asked()[0].text,
              "These files could not be copied:\nfilm.mp4: M4V00002.MP4: Permission denied\n"
              "plain.mp4: M4V00002.MP4: Permission denied");
    EXPECT_EQ(asked()[1].text, "These files could not be copied:\nM4V00005.MP4: M4V00005.MP4: Permission denied");
    EXPECT_EQ(tree(root_), player);
    EXPECT_EQ(tree(computer_), computer);
}

TEST_F(PspForm, APlayerArrivingIsSelectedAndLeavingClearsTheTarget)
{
    // The player leaves the table before the form opens, so the form starts without a target.
    const VolumeInfo player = volumes_.list[1];
    volumes_.list.pop_back();
    TPSPVideoForm& form = open();
    EXPECT_EQ(form.psp_root(), "");
    EXPECT_EQ(form.OnPSPImageList->rowCount(), 0);
    // A watcher is set, so the form subscribed to device changes.
    ASSERT_TRUE(volumes_.watcher);

    volumes_.list.push_back(player);
    // nothing.psp goes before the change; its absence shows that a device change also refills the
    // computer list.
    fs::remove(computer_ + "/nothing.psp");
    volumes_.changed();
    EXPECT_EQ(form.psp_root(), root_);
    EXPECT_EQ(names(form.OnPSPImageList), (std::vector<std::string>{"M4V00001.MP4", "M4V00005.MP4"}));
    EXPECT_EQ(names(form.PSPImageList), (std::vector<std::string>{"broken.mp4", "film.mp4", "plain.mp4"}));
    EXPECT_TRUE(form.CopyToBtn->isEnabled());

    volumes_.list.pop_back();
    // Called directly, as the watcher would call it.
    form.onDevicesChanged();
    EXPECT_EQ(form.PSPDriveComboBox->count(), 0);
    EXPECT_EQ(form.psp_root(), "");
    EXPECT_EQ(form.OnPSPImageList->rowCount(), 0);
    EXPECT_FALSE(form.CopyToBtn->isEnabled());
    EXPECT_FALSE(form.bsSkinButton5->isEnabled());
}

TEST_F(PspForm, ChoosingAFolderRefillsTheLeftList)
{
    TPSPVideoForm& form = open();
    // The fake returns this path; the question's caption must be the current folder.
    services_.prompts.paths = {root_ + "MP_ROOT/101MNV01"};
    form.OutputDirectoryButton->click();
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].kind, "folder");
    EXPECT_EQ(asked()[0].caption, computer_);
    EXPECT_EQ(names(form.PSPImageList), (std::vector<std::string>{"M4V00005.MP4"}));
    // No path is queued for the second click, which counts as cancelled.
    form.OutputDirectoryButton->click();  // cancelled: unchanged
    EXPECT_EQ(form.OutputDirectoryEdit->text().toStdString(), root_ + "MP_ROOT/101MNV01");
}

// Records what a delegate draws: the pictures with their places and the
// texts with their base points.
class RecordingEngine final : public QPaintEngine {
public:
    // Accepts all drawing but records only images with their places and text items with their base
    // points, so a test can check what a delegate places without a screen.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF& place, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        images.push_back({place.toRect(), image});
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override { texts.push_back({at, item.text()}); }
    Type type() const override { return User; }

    std::vector<std::pair<QRect, QImage>> images;
    std::vector<std::pair<QPointF, QString>> texts;
};

class RecordingDevice final : public QPaintDevice {
public:
    // mutable because paintEngine is const while QPainter must change the engine's records.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // A 400x200, 32-bit, 96 dpi device at pixel ratio 1, large enough for the 300x40 row.
        switch (metric) {
        case PdmWidth:
            return 400;
        case PdmHeight:
            return 200;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled ratio is the scale factor times the ratio of 1.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

TEST(PspVideoDelegate, DrawsThePictureTheNameAndTheLength)
{
    PspVideoListModel model;
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::string longest;
    // Repeats the phrase up to 251 characters, then adds ".mp4" for 255: far too long for a row,
    // so it must be elided.
    while (longest.size() < 251)
        longest += "Holiday_in_the_mountains_";
    longest.resize(251);
    longest += ".mp4";
    model.set_rows({{"/media/psp/MP_ROOT/100MNV01/M4V00001.MP4", picture, 3723},
                    {"/home/me/film.mp4", picture, 0},
                    {"/home/me/" + longest, picture, 0}});
    PspVideoItemDelegate delegate;
    QStyleOptionViewItem option;
    option.rect = QRect(10, 50, 300, 40);
    option.font = QApplication::font();
    option.fontMetrics = QFontMetrics(option.font);
    EXPECT_EQ(delegate.sizeHint(option, model.index(0)).height(), 40);
    // A row asks no more width for a longer name: the list never scrolls
    // sideways.
    EXPECT_EQ(delegate.sizeHint(option, model.index(2)), delegate.sizeHint(option, model.index(1)));
    EXPECT_LT(delegate.sizeHint(option, model.index(2)).width(), 300);
    for (int row : {0, 1, 2}) {
        RecordingDevice device;
        {
            QPainter painter(&device);
            delegate.paint(&painter, option, model.index(row));
        }
        ASSERT_EQ(device.engine.images.size(), 1u);
        // The picture sits 2 pixels in from the row's corner: 10+2, 50+2.
        EXPECT_EQ(device.engine.images[0].first, QRect(12, 52, 64, 36));
        EXPECT_EQ(device.engine.images[0].second, picture);
        ASSERT_EQ(device.engine.texts.size(), 2u);
        // A name too long for the row's 230 pixels loses its middle: its
        // start and its end show.
        const QString name = device.engine.texts[0].second;
        if (row == 2) {
            EXPECT_TRUE(name.startsWith("Holiday_in") && name.contains(QChar(0x2026)) &&
                        name.endsWith("mountains_H.mp4"))
                << name.toStdString();
            EXPECT_LE(option.fontMetrics.horizontalAdvance(name), 230);
        } else {
            EXPECT_EQ(name, row == 0 ? "M4V00001.MP4" : "film.mp4");
        }
        EXPECT_EQ(device.engine.texts[1].second, row == 0 ? "Length: 01:02:03" : "Length: N/A");
        // The whole path is the row's tool tip.
        EXPECT_EQ(model.data(model.index(row), Qt::ToolTipRole).toString().remove('\n').toStdString(),
                  model.row(row).path);
        // Text starts at x 80, that is 12 for the picture's left, 64 for its width and 4 more.
        // That leaves the 230 pixels of the 300-wide row; the length line lies 20 pixels below the
        // name.
        EXPECT_EQ(device.engine.texts[0].first.x(), 80);
        EXPECT_EQ(device.engine.texts[1].first.x(), 80);
        EXPECT_EQ(device.engine.texts[1].first.y() - device.engine.texts[0].first.y(), 20);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before any form or picture is built.
    QApplication app(argc, argv);
    // The undecodable fixtures would fill the log with demuxer complaints.
    av_log_set_level(AV_LOG_QUIET);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(60));
    return RUN_ALL_TESTS();
}
