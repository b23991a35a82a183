// The main window's commands on its sources: menus kept in step with the
// selection, deleting, output names and profiles, options, conversion, the
// output folder, the utility windows and the help.
#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeView>


#include "base/callout_host.h"
#include "convert/output_profiles.h"
#include "platform/drive_provider.h"
#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "ui/about_form.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/main_window_settings.h"
#include "ui/shell_open.h"
#include "ui/skin_table.h"
#include "ui/source_paths.h"
#include "ui/ui_texts.h"
#include "ui/vexa_sel_skin_form.h"
#include "ui/vexa_video_log_form.h"
#include "ui/vob_list_model.h"

std::vector<int> TKorvoDVDMainForm::GetSelectedItems() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : VobListView->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TKorvoDVDMainForm::selected_row() const
{
    const std::vector<int> rows = GetSelectedItems();
    return rows.empty() ? -1 : rows.front();
}

_VOB_INFO* TKorvoDVDMainForm::selected_record() const { return vob_list_->record(selected_row()); }

void TKorvoDVDMainForm::enable_item_entries(bool enabled)
{
    const bool wizard = enabled && runners_.wizard != nullptr;
    for (QAction* entry : {DeleteMenuItem, OutputFileMenuItem, Chooseoutputtype1->menuAction(),
                           OutputTypeMenuItem->menuAction(), FrameRateMenu->menuAction(), SplitModeMenu->menuAction(),
                           ConvertRatioMenu->menuAction(), ClipMenuItem, BurnVCDMenuItem, Gotooutputfolder1})
        entry->setEnabled(enabled);
    for (QAction* entry : {PropertiesMenuItem, Setoutputframesize1, Setoutputframerate1, Setoutputaudisosmaplesrate1})
        entry->setEnabled(wizard);
}

void TKorvoDVDMainForm::refresh_profile_checks(const _VOB_INFO* record)
{
    for (QMenu* menu : {Chooseoutputtype1, OutputTypeMenuItem}) {
        bool found = false;
        for (QAction* entry : menu->actions()) {
            const bool match = !found && record &&
                               entry->statusTip().compare(QString::fromStdString(record->job.profile_name),
                                                          Qt::CaseInsensitive) == 0;
            entry->setChecked(match);
            found = found || match;
        }
    }
}

void TKorvoDVDMainForm::VobPopupMenuPopup()
{
    _VOB_INFO* record = selected_record();
    enable_item_entries(record != nullptr);
    const bool one = record && GetSelectedItems().size() == 1;
    if (one)
        BuildStreamMenus();
    AudioMenu->menuAction()->setEnabled(one);
    SubtitleMenu->menuAction()->setEnabled(one);
    // Looking at a source never changes it: a stored value that no entry
    // stands for leaves its group unchecked.
    refresh_profile_checks(record);
    const std::pair<QMenu*, int> groups[] = {
        {FrameRateMenu, record ? record->reading.frame_rate_choice : -1},
        {SplitModeMenu, record ? record->settings.split_mode : -1},
        {ConvertRatioMenu, record ? record->settings.aspect_mode : -1},
    };
    for (const auto& [menu, value] : groups)
        for (QAction* entry : menu->actions())
            entry->setChecked(entry->data().toInt() == value);
}

void TKorvoDVDMainForm::VobListViewSelectItem()
{
    VobPopupMenuPopup();
    const int row = selected_row();
    if (row < 0) {
        DeleteBtn->setEnabled(false);
        PropertyBtn->setEnabled(false);
        BurnVCDBtn->setEnabled(false);
        return;
    }
    if (const _VOB_INFO* record = vob_list_->record(row)) {
        if (const _OUTPUT_PROFILE* profile = FindOutputProfile(record->job.profile_name.c_str())) {
            const QSignalBlocker quiet(OutputProfileComboBox);
            OutputProfileComboBox->setCurrentIndex(OutputProfileComboBox->findData(int(profile - OutputProfileTable)));
        }
    }
    DeleteBtn->setEnabled(true);
    PropertyBtn->setEnabled(runners_.wizard != nullptr);
    BurnVCDBtn->setEnabled(true);
}

void TKorvoDVDMainForm::BuildStreamMenus()
{
    AudioMenu->clear();
    SubtitleMenu->clear();
    const _VOB_INFO* record = selected_record();
    if (!record || record->reading.title_index < 0 || record->reading.title_index >= record->titles.count)
        return;
    const _TITLE_INFO& title = record->titles.titles[record->reading.title_index];
    auto* subtitles = new QActionGroup(SubtitleMenu);
    QAction* none = SubtitleMenu->addAction(ui_text::kNoSubtitle);
    none->setStatusTip(ui_text::kNoSubtitle);
    none->setCheckable(true);
    none->setChecked(record->reading.subtitle_index == 0);
    subtitles->addAction(none);
    auto* audio = new QActionGroup(AudioMenu);
    for (int i = 0; i < title.audio_count && i < kTitleMaxStreams; ++i) {
        const QString text = QString::fromUtf8(title.audio_text[i] ? title.audio_text[i] : "");
        QAction* entry = AudioMenu->addAction(text);
        entry->setStatusTip(text);
        entry->setCheckable(true);
        entry->setChecked(i == record->reading.audio_track_index);
        audio->addAction(entry);
    }
    for (int i = 0; i < title.subpic_count && i < kTitleMaxStreams; ++i) {
        const QString text = QString::fromUtf8(title.subpic_text[i] ? title.subpic_text[i] : "");
        QAction* entry = SubtitleMenu->addAction(text);
        entry->setStatusTip(text);
        entry->setCheckable(true);
        entry->setChecked(i + 1 == record->reading.subtitle_index);
        subtitles->addAction(entry);
    }
}

void TKorvoDVDMainForm::AudioMenuItemClick(QAction* entry)
{
    _VOB_INFO* record = selected_record();
    if (!record || record->reading.title_index < 0 || record->reading.title_index >= record->titles.count)
        return;
    const int position = static_cast<int>(AudioMenu->actions().indexOf(entry));
    if (position >= 0 && position < record->titles.titles[record->reading.title_index].audio_count)
        record->reading.audio_track_index = position;
}

void TKorvoDVDMainForm::SubtitleMenuItemClick(QAction* entry)
{
    _VOB_INFO* record = selected_record();
    if (!record || record->reading.title_index < 0 || record->reading.title_index >= record->titles.count)
        return;
    const int position = static_cast<int>(SubtitleMenu->actions().indexOf(entry));
    if (position >= 0 && position < record->titles.titles[record->reading.title_index].subpic_count + 1)
        record->reading.subtitle_index = position;
}

void TKorvoDVDMainForm::DeleteMenuItemClick()
{
    if (busy_)
        return;
    // The selection is taken first and rows go from the last: deleting a row
    // moves the ones below it.
    const std::vector<int> rows = GetSelectedItems();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        vob_list_->remove_row(*row);
    VobListViewSelectItem();
    VobListView->viewport()->update();
}

void TKorvoDVDMainForm::OutputFileMenuItemClick()
{
    const int row = selected_row();
    _VOB_INFO* record = vob_list_->record(row);
    if (!record)
        return;
    const auto path = services_.prompts.save_file(this, ui_text::kSaveFilter, record->job.output_path);
    if (!path)
        return;
    record->settings.output_name = *path;
    record->job.output_path = *path;
    UpdateItemCaptions(row);
}

void TKorvoDVDMainForm::ProfileMenuItemClick(QAction* entry)
{
    const std::vector<int> rows = GetSelectedItems();
    if (rows.empty())
        return;
    const _OUTPUT_PROFILE* profile = FindOutputProfile(entry->statusTip().toStdString().c_str());
    if (!profile)
        return;
    for (int row : rows) {
        if (_VOB_INFO* record = vob_list_->record(row)) {
            ApplyOutputProfile(profile, &record->job);
            make_output_unique(row);
            UpdateItemCaptions(row);
        }
    }
    refresh_profile_checks(selected_record());
}

void TKorvoDVDMainForm::OutputProfileComboBoxChange(int index)
{
    const std::vector<int> rows = GetSelectedItems();
    if (index < 0 || rows.empty())
        return;
    const int table_row = OutputProfileComboBox->itemData(index).toInt();
    if (table_row < 0 || table_row >= kOutputProfileCount)
        return;
    for (int row : rows) {
        if (_VOB_INFO* record = vob_list_->record(row)) {
            ApplyOutputProfile(&OutputProfileTable[table_row], &record->job);
            make_output_unique(row);
            UpdateItemCaptions(row);
        }
    }
}

void TKorvoDVDMainForm::PropertiesMenuItemClick()
{
    const std::vector<int> rows = GetSelectedItems();
    if (rows.empty() || !runners_.wizard)
        return;
    _VOB_INFO* first = vob_list_->record(rows.front());
    if (!first || runners_.wizard->run(this, first, nullptr) != 1)
        return;
    make_output_unique(rows.front());
    UpdateItemCaptions(rows.front());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (_VOB_INFO* other = vob_list_->record(rows[i])) {
            CopyJobToRecord(*first, *other);
            make_output_unique(rows[i]);
            UpdateItemCaptions(rows[i]);
        }
    }
}

void TKorvoDVDMainForm::run_set_output(SetOutputValue value)
{
    const std::vector<int> rows = GetSelectedItems();
    if (rows.empty() || !runners_.wizard)
        return;
    _VOB_INFO* first = vob_list_->record(rows.front());
    if (!first || runners_.wizard->run(this, first, FocusComboOf(value)) != 1)
        return;
    UpdateItemCaptions(rows.front());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (_VOB_INFO* other = vob_list_->record(rows[i])) {
            CopySetOutputValue(value, *first, *other);
            UpdateItemCaptions(rows[i]);
        }
    }
}

void TKorvoDVDMainForm::Setoutputframesize1Click() { run_set_output(SetOutputValue::FrameSize); }
void TKorvoDVDMainForm::Setoutputframerate1Click() { run_set_output(SetOutputValue::FrameRate); }
void TKorvoDVDMainForm::Setoutputaudisosmaplesrate1Click() { run_set_output(SetOutputValue::SampleRate); }

void TKorvoDVDMainForm::Gotooutputfolder1Click()
{
    const _VOB_INFO* record = selected_record();
    if (!record || record->job.output_path.empty())
        return;
    OpenWithShell(services_, this, OutputFolderToOpen(record->job.output_path, QDir::currentPath().toStdString()));
}

void TKorvoDVDMainForm::ConvertWizBtnClick()
{
    if (busy_ || !runners_.convert)
        return;
    // The checked rows, taken once: their rows and the names the summary
    // gives them, told apart from every row of the list.
    std::vector<int> checked_rows;
    std::vector<std::string> paths;
    std::vector<std::string> unchecked_paths;
    const int rows = vob_list_->rowCount();
    for (int row = 0; row < rows; ++row) {
        const _VOB_INFO* record = vob_list_->record(row);
        if (!record)
            continue;
        if (!vob_list_->checked(row)) {
            unchecked_paths.push_back(record->source_path);
            continue;
        }
        checked_rows.push_back(row);
        paths.push_back(record->source_path);
    }
    if (checked_rows.empty())
        return;
    const std::vector<std::string> names = BatchSourceNames(paths, unchecked_paths);
    std::vector<BatchEntry> entries;
    // Every file a run of this batch left (outputs and thumbnails), so that
    // no later run takes or replaces one of them.
    std::vector<std::string> kept;
    bool stopped = false;
    for (size_t i = 0; i < checked_rows.size(); ++i) {
        _VOB_INFO* record = vob_list_->record(checked_rows[i]);
        // A source on a mounted disc says which, as its list caption does.
        const std::string name = WithMountRoot(names[i], drives_->mount_root_of(paths[i]));
        const std::string planned = record->job.output_path;
        // Stop ends the batch (a failure does not); the summary still names
        // the sources it did not come to.
        if (stopped) {
            ConversionResult not_run;
            not_run.end = ConversionEnd::NotRun;
            entries.push_back({name, not_run, planned});
            continue;
        }
        // An earlier run may have kept its output under this row's name
        // (beside a file it could not replace): the row takes the next free
        // name now, when its run comes.
        make_output_unique(checked_rows[i], kept);
        UpdateItemCaptions(checked_rows[i]);
        entries.push_back({name, runners_.convert->run(this, record, true), planned});
        const ConversionResult& result = entries.back().result;
        for (const std::string& left : {result.output_path, result.thumbnail_path})
            if (!left.empty())
                kept.push_back(left);
        stopped = result.end == ConversionEnd::Stopped;
    }
    const BatchReport report = SummariseBatch(entries);
    services_.prompts.message_box(this, report.text, report.caption, report.type);
}

void TKorvoDVDMainForm::ClipBtnClick()
{
    if (busy_)
        return;
    const int row = selected_row();
    _VOB_INFO* record = vob_list_->record(row);
    if (!record) {
        services_.prompts.message_box(this, ui_text::kNoSelectedItemToClip, ui_text::kCaptionWarning, MB_OK);
        return;
    }
    VobListView->selectionModel()->select(vob_list_->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (runners_.convert)
        runners_.convert->run(this, record, false);
}

void TKorvoDVDMainForm::Choosedefaultoutputdirectory1Click()
{
    const auto folder = services_.prompts.choose_folder(this, ui_text::kSelectFolder, output_folder);
    if (!folder)
        return;
    output_folder = *folder;
    g_outputing_path = output_folder;
    SaveOutputDirectory(services_.settings, output_folder);
}

void TKorvoDVDMainForm::PSPVideoTransfer1Click()
{
    if (runners_.psp)
        runners_.psp->run(this, output_folder);
}

void TKorvoDVDMainForm::ViewCodecLogs1Click()
{
    // One window for the program's life: closing it only hides it.
    if (!log_window)
        log_window = new TVexaVideoLogForm(this, codec_log, codec_log_lock);
    log_window->show();
    log_window->raise();
}

void TKorvoDVDMainForm::Skin1Click()
{
    const SkinTableRows table = FilledSkinTable();
    TVexaSelSkinForm chooser(this, table.data(), services_.settings);
    chooser.exec();
}

void TKorvoDVDMainForm::About1Click()
{
    TAboutForm about(this);
    about.exec();
}

void TKorvoDVDMainForm::Help2Click()
{
    OpenWithShell(services_, this,
                  QDir(QCoreApplication::applicationDirPath()).filePath(ui_text::kHelpFile).toStdString());
}

void TKorvoDVDMainForm::Support1Click() { OpenWithShell(services_, this, ui_text::kSupportMail); }

void TKorvoDVDMainForm::Home1Click() { OpenWithShell(services_, this, ui_text::kHomePage); }

void TKorvoDVDMainForm::Exit1Click() { close(); }
