// The main window's adding of sources: a chosen or dropped file, and a scan
// of the optical drives for title sets.
#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

#include "base/callout_host.h"
#include "convert/output_profiles.h"
#include "convert/psp_thumbnail.h"
#include "convert/source_protection.h"
#include "engine/dvd_title.h"
#include "engine/ifo/title_list.h"
#include "platform/drive_provider.h"
#include "platform/qt_prompts.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/source_adding.h"
#include "ui/source_paths.h"
#include "ui/text_format.h"
#include "ui/ui_texts.h"
#include "ui/vob_list_model.h"
#include "ui/window_busy.h"

namespace {

// A dropped file is only read: the drag source is told it was copied, so a
// file manager never deletes it as it would after a move. A source that
// offers no copy is refused.
bool accept_as_copy(QDropEvent* event)
{
    if (!(event->possibleActions() & Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

const _OUTPUT_PROFILE* TKorvoDVDMainForm::chosen_profile() const
{
    const int index = OutputProfileComboBox->currentIndex();
    if (index < 0)
        return &OutputProfileTable[0];
    const int row = OutputProfileComboBox->itemData(index).toInt();
    return row >= 0 && row < kOutputProfileCount ? &OutputProfileTable[row] : &OutputProfileTable[0];
}

bool TKorvoDVDMainForm::on_optical_disc(const std::string& path)
{
    for (const std::string& mount : drives_->optical_mount_points()) {
        if (path.size() > mount.size() && path.compare(0, mount.size(), mount) == 0 &&
            (path[mount.size()] == '/' || (!mount.empty() && mount.back() == '/')))
            return true;
    }
    return false;
}

void TKorvoDVDMainForm::make_output_unique(int row, const std::vector<std::string>& kept)
{
    _VOB_INFO* record = vob_list_->record(row);
    if (!record)
        return;
    // Not another source's planned output or thumbnail, nothing a run of
    // the batch left, and none of the files any source of the batch
    // protects (by identity, its DVD's new names too).
    std::vector<std::string> taken = kept, read;
    for (int other = 0; other < vob_list_->rowCount(); ++other) {
        const _VOB_INFO* source = vob_list_->record(other);
        if (!source)
            continue;
        if (other != row) {
            taken.push_back(source->job.output_path);
            if (source->job.psp_thumbnail)
                taken.push_back(PspThumbnailPath(source->job.output_path));
        }
        read.push_back(source->source_path);
        read.insert(read.end(), source->reading.file_names.begin(), source->reading.file_names.end());
    }
    record->job.output_path = UniqueOutputPath(record->job.output_path, taken, ProtectedFilesOf({}, read),
                                               record->job.psp_thumbnail != 0);
}

void TKorvoDVDMainForm::add_record_row(std::unique_ptr<_VOB_INFO> record)
{
    const int row = vob_list_->add_row(std::move(record), {});
    make_output_unique(row);
    UpdateItemCaptions(row);
}

void TKorvoDVDMainForm::UpdateItemCaptions(int row)
{
    const _VOB_INFO* record = vob_list_->record(row);
    if (!record)
        return;
    vob_list_->set_cell(row, VobListModel::kFileName, QString::fromStdString(SourceCaption(
                                                          record->source_path, drives_->mount_root_of(record->source_path))));
    vob_list_->set_cell(row, VobListModel::kTarget, QString::fromStdString(record->job.profile_name));
    vob_list_->set_cell(row, VobListModel::kDuration,
                        QString::fromStdString(DurationText(record->reading.title_duration)));
    vob_list_->set_cell(row, VobListModel::kDestination, QString::fromStdString(FileNameOf(record->job.output_path)));
}

int TKorvoDVDMainForm::AddSourceFile(const std::string& path)
{
    if (busy_)
        return -1;
    // The disc's menu file holds no titles of its own: choosing it means
    // the disc, whose title sets are added as a drive's are.
    if (DiscFileOf(FileNameOf(path)) == DiscFile::MenuInfo) {
        const std::string folder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
        return AddTitleSetFolder(folder, on_optical_disc(path));
    }
    std::unique_ptr<_VOB_INFO> record;
    {
        WindowBusy busy(this, busy_, MainGauge, CapacityText);
        if (!ParseSourceFile(path, read_options)) {
            // The scan stays silent about a file without video; the engine
            // has spoken for every other refusal.
            if (!IsIfoPath(path) && dvd_scan_found_no_video())
                services_.prompts.message_box(this, FormatWithText(ui_text::kNoMpegVideo, path),
                                              ui_text::kCaptionWarning, MB_OK | MB_ICONWARNING);
            return -1;
        }
        NewSourceDefaults defaults{read_options, settings, chosen_profile(), on_optical_disc(path), output_folder};
        record = BuildSourceRecord(path, !IsIfoPath(path), defaults);
    }
    _VOB_INFO* kept = record.get();
    add_record_row(std::move(record));
    const int row = vob_list_->rowCount() - 1;
    if (runners_.wizard && runners_.wizard->run(this, kept, nullptr) == 1) {
        make_output_unique(row);
        UpdateItemCaptions(row);
    }
    VobListView->selectionModel()->select(vob_list_->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return row;
}

void TKorvoDVDMainForm::Open1Click()
{
    if (busy_)
        return;
    const auto path = services_.prompts.open_file(this, ui_text::kOpenFilter);
    if (!path)
        return;
    AddSourceFile(*path);
}

void TKorvoDVDMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!busy_ && event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile())
        accept_as_copy(event);
}

void TKorvoDVDMainForm::dropEvent(QDropEvent* event)
{
    // Only the first of several dropped files is taken.
    if (busy_ || !event->mimeData()->hasUrls())
        return;
    const QUrl first = event->mimeData()->urls().front();
    if (!first.isLocalFile() || !accept_as_copy(event))
        return;
    const std::string path = first.toLocalFile().toStdString();
    // A folder is a disc's copy: its title sets, as a drive's are added.
    if (QFileInfo(first.toLocalFile()).isDir())
        AddTitleSetFolder(path, on_optical_disc(path));
    else
        AddSourceFile(path);
}

void TKorvoDVDMainForm::OpenDVDRoot1Click()
{
    if (busy_)
        return;
    const std::vector<std::string> mounts = drives_->optical_mount_points();
    // No mounted disc, or none with title sets: said, so the command does
    // not look as if it did nothing.
    if (std::none_of(mounts.begin(), mounts.end(),
                     [](const std::string& mount) { return !TitleSetFiles(mount).empty(); })) {
        services_.prompts.message_box(this, ui_text::kNoDiscFound, ui_text::kCaptionInformation,
                                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    for (const std::string& mount : mounts)
        AddTitleSetFolder(mount, true);
}

int TKorvoDVDMainForm::AddTitleSetFolder(const std::string& root, bool optical)
{
    std::vector<_VOB_INFO*> records;
    std::vector<int> rows;
    for (const std::string& path : TitleSetFiles(root)) {
        std::unique_ptr<_VOB_INFO> record;
        {
            WindowBusy busy(this, busy_, nullptr, nullptr);
            if (!ParseSourceFile(path, read_options))
                continue;
            NewSourceDefaults defaults{read_options, settings, chosen_profile(), optical, output_folder};
            record = BuildSourceRecord(path, false, defaults);
        }
        if (vob_list_->rowCount() == 0)
            VobListView->viewport()->update();
        records.push_back(record.get());
        add_record_row(std::move(record));
        rows.push_back(vob_list_->rowCount() - 1);
    }
    // One wizard for the folder; its job goes to the folder's other title
    // sets.
    if (records.empty())
        return -1;
    if (!runners_.wizard || runners_.wizard->run(this, records.front(), nullptr) != 1)
        return rows.front();
    QItemSelectionModel* selection = VobListView->selectionModel();
    selection->clearSelection();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            CopyJobToRecord(*records.front(), *records[i]);
        make_output_unique(rows[i]);
        UpdateItemCaptions(rows[i]);
        selection->select(vob_list_->index(rows[i], 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    return rows.front();
}
