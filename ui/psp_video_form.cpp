/*
 * Builds and runs the transfer window between a computer folder and the player. The left list
 * shows the chosen folder's videos and the right list the player's two listed folders. A combo box
 * holds the possible player roots and is refilled whenever the volume provider reports a change.
 * Copies run inside the button handlers, and processEvents lets the gauge, Cancel and close
 * requests through. While copying_ is set, the controls are disabled, device changes wait for
 * end_copy, and close or Escape becomes a cancel.
 */
#include "ui/psp_video_form.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/callout_host.h"
#include "platform/qt_long_text.h"
#include "platform/qt_prompts.h"
#include "platform/qt_volume_provider.h"
#include "platform/volume_provider.h"
#include "ui/psp_scsi_inquiry.h"
#include "ui/psp_video_files.h"
#include "ui/psp_video_list_model.h"
#include "ui/psp_video_texts.h"
#include "ui/psp_video_transfer.h"

namespace {

// The gauge counts in thousandths, so files of any size fit its int range.
constexpr int kGaugeSteps = 1000;
// Each list shows about seven videos; the window keeps an even border.
constexpr int kListWidth = 200;
constexpr int kListHeight = 300;
// The same margin on all four sides of the window.
constexpr int kMargin = 18;

// Both lists share this setup. Extended selection lets several videos go in one copy or delete,
// and the delegate, parented to the list, is destroyed with it.
QListView* make_list(QWidget* parent, const char* name, PspVideoListModel* model)
{
    auto* list = new QListView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->setItemDelegate(new PspVideoItemDelegate(list));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setMinimumSize(kListWidth, kListHeight);
    return list;
}

QPushButton* make_button(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // With auto-default off, a button does not become the default when focused, so Enter never
    // presses whichever button was used last.
    button->setAutoDefault(false);
    return button;
}

// Refresh and Delete under a list.
QHBoxLayout* list_buttons(QPushButton* refresh, QPushButton* remove)
{
    auto* row = new QHBoxLayout;
    row->addWidget(refresh);
    row->addWidget(remove);
    row->addStretch();
    return row;
}

// Keeps its place while hidden, so the window does not change size when
// the copy controls come and go.
void keep_place(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace

// Every widget and model is parented to the dialog, so Qt deletes them with it. The button
// connections are made before FormCreate fills the lists.
TPSPVideoForm::TPSPVideoForm(QWidget* owner, WindowServices& services, VolumeProvider& volumes,
                             FileCopier& copier, const std::string& initial_folder)
    : QDialog(owner), services_(services), volumes_(volumes), copier_(copier)
{
    setObjectName("TPSPVideoForm");
    setWindowTitle(psp_text::kCaption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Read-only: the folder changes only through the chooser button, whose result is set here and
    // refreshes the left list through textChanged.
    OutputDirectoryEdit = new QLineEdit(this);
    OutputDirectoryEdit->setObjectName("OutputDirectoryEdit");
    OutputDirectoryEdit->setReadOnly(true);
    OutputDirectoryButton = new QToolButton(this);
    OutputDirectoryButton->setObjectName("OutputDirectoryButton");
    OutputDirectoryButton->setText("...");
    OutputDirectoryButton->setToolTip(psp_text::kSelectFolder);
    // A root chosen by hand may have a name of any length: the box keeps
    // its width.
    PSPDriveComboBox = new ElidedComboBox(this);
    PSPDriveComboBox->setObjectName("PSPDriveComboBox");
    PSPFolderButton = new QToolButton(this);
    PSPFolderButton->setObjectName("PSPFolderButton");
    PSPFolderButton->setText("...");
    PSPFolderButton->setToolTip(psp_text::kSelectPlayerFolder);

    // The models are parented to the dialog, not to their views.
    PSPImageList = new PspVideoListModel(this);
    PSPImageList->setObjectName("PSPImageList");
    OnPSPImageList = new PspVideoListModel(this);
    OnPSPImageList->setObjectName("OnPSPImageList");
    PSPVideoListBox = make_list(this, "PSPVideoListBox", PSPImageList);
    OnPSPListBox = make_list(this, "OnPSPListBox", OnPSPImageList);

    CopyToBtn = make_button(this, "CopyToBtn", psp_text::kCopyTo);
    CopyToBtn->setToolTip(psp_text::kCopyToHint);
    CopyFromBtn = make_button(this, "CopyFromBtn", psp_text::kCopyFrom);
    CopyFromBtn->setToolTip(psp_text::kCopyFromHint);
    PSPVideoRefreshBtn = make_button(this, "PSPVideoRefreshBtn", psp_text::kRefresh);
    bsSkinButton3 = make_button(this, "bsSkinButton3", psp_text::kDelete);
    OnPSPRefreshBtn = make_button(this, "OnPSPRefreshBtn", psp_text::kRefresh);
    bsSkinButton5 = make_button(this, "bsSkinButton5", psp_text::kDelete);

    GenThumCheckBox = new QCheckBox(this);
    GenThumCheckBox->setObjectName("GenThumCheckBox");
    // Thumbnails are made by default for copies to the player.
    GenThumCheckBox->setChecked(true);
    // The name being copied may be 255 bytes long: the line keeps the
    // window's width and shows the name's end.
    TextStatusStdLabel = new ElidedLabel(this);
    TextStatusStdLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TextStatusStdLabel->setObjectName("TextStatusStdLabel");
    CopyGauge = new QProgressBar(this);
    CopyGauge->setObjectName("CopyGauge");
    CopyGauge->setRange(0, kGaugeSteps);
    CancelBtn = make_button(this, "CancelBtn", psp_text::kCancel);
    bsSkinButton1 = make_button(this, "bsSkinButton1", psp_text::kClose);
    // The status line, gauge and Cancel start hidden; begin_copy shows them and end_copy hides
    // them again.
    for (QWidget* copy_control : std::initializer_list<QWidget*>{TextStatusStdLabel, CopyGauge, CancelBtn}) {
        keep_place(copy_control);
        copy_control->hide();
    }

    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(OutputDirectoryEdit);
    folder_row->addWidget(OutputDirectoryButton);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(CopyToBtn);
    arrows->addWidget(CopyFromBtn);
    arrows->addStretch();
    auto* sides = new QGridLayout;
    sides->addLayout(folder_row, 0, 0);
    auto* player_row = new QHBoxLayout;
    player_row->addWidget(PSPDriveComboBox, 1);
    player_row->addWidget(PSPFolderButton);
    sides->addLayout(player_row, 0, 2);
    sides->addWidget(PSPVideoListBox, 1, 0);
    sides->addLayout(arrows, 1, 1);
    sides->addWidget(OnPSPListBox, 1, 2);
    sides->addLayout(list_buttons(PSPVideoRefreshBtn, bsSkinButton3), 2, 0);
    sides->addLayout(list_buttons(OnPSPRefreshBtn, bsSkinButton5), 2, 2);
    // The check box and the copy status share one place: one shows while
    // the other is hidden.
    auto* bottom = new QGridLayout;
    // The check box spans the three columns of the first row, and the status label sits in that
    // row's first cell on top of it.
    bottom->addWidget(GenThumCheckBox, 0, 0, 1, 3);
    bottom->addWidget(TextStatusStdLabel, 0, 0);
    bottom->addWidget(CopyGauge, 1, 0);
    bottom->addWidget(CancelBtn, 1, 1);
    bottom->addWidget(bsSkinButton1, 1, 2);
    bottom->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addLayout(sides);
    layout->addLayout(bottom);
    // The window is fixed at its layout's size, which stays constant because the copy controls
    // keep their places.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OutputDirectoryButton, &QToolButton::clicked, this, &TPSPVideoForm::OutputDirectoryButtonClick);
    connect(PSPFolderButton, &QToolButton::clicked, this, &TPSPVideoForm::PSPFolderButtonClick);
    connect(OutputDirectoryEdit, &QLineEdit::textChanged, this, &TPSPVideoForm::OutputDirectoryEditChange);
    connect(PSPVideoRefreshBtn, &QPushButton::clicked, this, &TPSPVideoForm::PSPVideoRefreshBtnClick);
    connect(OnPSPRefreshBtn, &QPushButton::clicked, this, &TPSPVideoForm::OnPSPRefreshBtnClick);
    connect(CopyToBtn, &QPushButton::clicked, this, &TPSPVideoForm::CopyToBtnClick);
    connect(CopyFromBtn, &QPushButton::clicked, this, &TPSPVideoForm::CopyFromBtnClick);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TPSPVideoForm::bsSkinButton3Click);
    connect(bsSkinButton5, &QPushButton::clicked, this, &TPSPVideoForm::bsSkinButton5Click);
    connect(CancelBtn, &QPushButton::clicked, this, &TPSPVideoForm::CancelBtnClick);
    // Close ends the dialog with result 1 directly, not through accept or reject.
    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { done(1); });
    FormCreate(initial_folder);
}

TPSPVideoForm::~TPSPVideoForm()
{
    // An empty callback ends the watch, so no device change reaches onDevicesChanged on a
    // destroyed window.
    volumes_.watch({});
}

void TPSPVideoForm::FormCreate(const std::string& initial_folder)
{
    // The first fill below runs with the combo box's signals blocked and refreshes the lists
    // itself, so this connection only serves later changes of selection.
    connect(PSPDriveComboBox, &QComboBox::currentIndexChanged, this, &TPSPVideoForm::PSPDriveComboBoxChange);
    GenThumCheckBox->setText(psp_text::kGenerateThumbnail);

    {
        // Blocked so that setting the first folder does not list it now; onDevicesChanged
        // refreshes both lists just after.
        const QSignalBlocker quiet(OutputDirectoryEdit);
        OutputDirectoryEdit->setText(QString::fromStdString(initial_folder));
    }
    // Fills the drive list, selects the player and fills both lists.
    onDevicesChanged();
    // The watch starts only after the first fill; every later change repeats that fill.
    volumes_.watch([this] { onDevicesChanged(); });
}

std::string TPSPVideoForm::psp_root() const
{
    // The root is the item's data, not its text. With no item selected the data is empty, and so
    // is the root, which disables the copy buttons.
    return PSPDriveComboBox->currentData().toString().toStdString();
}

void TPSPVideoForm::onDevicesChanged()
{
    // During a copy the box and lists stay as they are; end_copy replays the change once, however
    // many arrived.
    if (copying_) {
        devices_changed_while_copying_ = true;
        return;
    }
    const std::vector<VolumeInfo> volumes = PossiblePlayerVolumes(volumes_.volumes(), QDir::homePath().toStdString());
    // The player when there is one; else the volume chosen before while it
    // is still there; else none: there is no default target.
    std::string chosen = DetectPspDrive(volumes).value_or(psp_root());
    {
        // Blocked while the box is cleared and refilled, so each index change during the fill
        // triggers no relist; refresh_both below does it once.
        const QSignalBlocker quiet(PSPDriveComboBox);
        PSPDriveComboBox->clear();
        for (const VolumeInfo& volume : volumes) {
            const QString root = QString::fromStdString(volume.root);
            PSPDriveComboBox->addItem(root, root);
        }
        // A root chosen by hand stays in the box after a refill even when no volume lists it, and
        // findData keeps it from appearing twice.
        const QString by_hand = QString::fromStdString(hand_chosen_root_);
        if (!by_hand.isEmpty() && PSPDriveComboBox->findData(by_hand) < 0)
            PSPDriveComboBox->addItem(by_hand, by_hand);
        // When `chosen` matches no item, findData gives -1 and the box shows no selection, so the
        // root is empty and the copy buttons are disabled.
        PSPDriveComboBox->setCurrentIndex(PSPDriveComboBox->findData(QString::fromStdString(chosen)));
    }
    refresh_both();
}

void TPSPVideoForm::refresh_both()
{
    // The left list first, then the player's list, then the enabled state, which depends on the
    // current root.
    PSPVideoRefreshBtnClick();
    ListPspVideos();
    update_controls();
}

void TPSPVideoForm::update_controls()
{
    const bool idle = !copying_;
    // The copy buttons and the player's Delete also need a root; every other control only needs
    // that no copy is running. Cancel is in neither list, so it stays enabled during a copy.
    const bool target = idle && !psp_root().empty();
    for (QWidget* control : std::initializer_list<QWidget*>{OutputDirectoryButton, PSPVideoListBox, PSPVideoRefreshBtn,
                                                            bsSkinButton3, GenThumCheckBox, PSPDriveComboBox,
                                                            PSPFolderButton, OnPSPListBox, OnPSPRefreshBtn,
                                                            bsSkinButton1})
        control->setEnabled(idle);
    for (QWidget* control : std::initializer_list<QWidget*>{CopyToBtn, CopyFromBtn, bsSkinButton5})
        control->setEnabled(target);
}

void TPSPVideoForm::OutputDirectoryEditChange()
{
    PSPVideoRefreshBtnClick();
}

void TPSPVideoForm::OutputDirectoryButtonClick()
{
    // A cancelled chooser changes nothing; a chosen folder set into the edit refreshes the left
    // list through textChanged.
    const auto folder =
        services_.prompts.choose_folder(this, psp_text::kSelectFolder, OutputDirectoryEdit->text().toStdString());
    if (folder)
        OutputDirectoryEdit->setText(QString::fromStdString(*folder));
}

void TPSPVideoForm::PSPFolderButtonClick()
{
    const auto folder = services_.prompts.choose_folder(this, psp_text::kSelectPlayerFolder, psp_root());
    if (!folder)
        return;
    // An empty choice is ignored like a cancel.
    if (folder->empty())
        return;
    hand_chosen_root_ = JoinPath(*folder, "");  // a root ends in "/", as a volume's
    const QString root = QString::fromStdString(hand_chosen_root_);
    // The signal is not blocked here, so selecting the new root relists the player's side and
    // updates the controls through PSPDriveComboBoxChange.
    if (PSPDriveComboBox->findData(root) < 0)
        PSPDriveComboBox->addItem(root, root);
    PSPDriveComboBox->setCurrentIndex(PSPDriveComboBox->findData(root));
}

void TPSPVideoForm::PSPVideoRefreshBtnClick()
{
    const std::string folder = OutputDirectoryEdit->text().toStdString();
    // An empty folder clears the left list instead of listing anything.
    PSPImageList->set_rows(folder.empty() ? std::vector<PspVideoRow>{} : ListFolderVideos(folder));
}

void TPSPVideoForm::PSPDriveComboBoxChange()
{
    // The player's list follows the selected root, and update_controls then enables the copy
    // buttons only when a root is selected.
    ListPspVideos();
    update_controls();
}

void TPSPVideoForm::OnPSPRefreshBtnClick()
{
    ListPspVideos();
}

void TPSPVideoForm::ListPspVideos()
{
    std::vector<PspVideoRow> rows;
    const std::string root = psp_root();
    // With no root, the player's list is emptied.
    if (!root.empty()) {
        // The two listed folders are read in turn, the written-to folder's videos first.
        for (const std::string& folder : PspListedFolders(root)) {
            for (PspVideoRow& row : ListFolderVideos(folder))
                rows.push_back(std::move(row));
        }
    }
    OnPSPImageList->set_rows(std::move(rows));
}

std::vector<std::string> TPSPVideoForm::selected_paths(QListView* list, PspVideoListModel* model) const
{
    // selectedRows comes in selection order; sorting by row makes copies and deletes follow the
    // list's order.
    QModelIndexList selected = list->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<std::string> paths;
    for (const QModelIndex& index : selected)
        paths.push_back(model->row(index.row()).path);
    return paths;
}

void TPSPVideoForm::begin_copy()
{
    // copying_ is set before update_controls runs, so every control but Cancel is disabled.
    copying_ = true;
    // cancel_ is cleared for each new copy, so a Cancel pressed during an earlier copy does not
    // stop this one.
    cancel_ = false;
    GenThumCheckBox->hide();
    CopyGauge->setValue(0);
    for (QWidget* copy_control : std::initializer_list<QWidget*>{TextStatusStdLabel, CopyGauge, CancelBtn})
        copy_control->show();
    update_controls();
}

void TPSPVideoForm::end_copy()
{
    for (QWidget* copy_control : std::initializer_list<QWidget*>{TextStatusStdLabel, CopyGauge, CancelBtn})
        copy_control->hide();
    GenThumCheckBox->show();
    // copying_ is cleared before the refresh so update_controls enables the controls again.
    copying_ = false;
    // A device change during the copy refills the drive box, which refreshes both lists too;
    // otherwise only the lists are refreshed, showing the copied files.
    if (devices_changed_while_copying_) {
        devices_changed_while_copying_ = false;
        onDevicesChanged();
    } else {
        refresh_both();
    }
}

void TPSPVideoForm::show_copying(const std::string& source)
{
    // An empty source blanks the line; this is used before a question, so the line no longer names
    // a finished copy.
    const QString line =
        source.empty() ? QString() : QString::fromStdString(psp_text::kCopyPrefix + FileNameOf(source));
    TextStatusStdLabel->setText(line);
    TextStatusStdLabel->setToolTip(WrappedToolTip(line));
    // The copy runs on this thread, so events are let through here to paint the new line before it
    // starts.
    QCoreApplication::processEvents();
}

bool TPSPVideoForm::CopyProgressRoutine(uint64_t done, uint64_t total)
{
    // Computed as done * 1000 / total, so 250 of 1000 bytes gives 250. A zero total shows the
    // gauge full. The product is 64-bit, so it overflows only when done exceeds about 1.8e16
    // bytes.
    CopyGauge->setValue(total == 0 ? kGaugeSteps : int(done * kGaugeSteps / total));
    // Letting events through here is what lets Cancel, Escape and a close set cancel_ during a
    // copy.
    QCoreApplication::processEvents();
    // Returning false asks the copier to stop.
    return !cancel_;
}

FileCopier::Progress TPSPVideoForm::progress_routine()
{
    // The routine captures `this`, so it may only be called while the window exists.
    return [this](uint64_t done, uint64_t total) { return CopyProgressRoutine(done, total); };
}

void TPSPVideoForm::report(const char* heading, const std::vector<std::string>& failures)
{
    const std::string text = FailureReport(heading, failures);
    // An empty report text shows no box.
    if (!text.empty())
        services_.prompts.message_box(this, text, psp_text::kCaptionError, MB_OK | MB_ICONERROR);
}

void TPSPVideoForm::CopyToBtnClick()
{
    const std::string root = psp_root();
    // A second click during a copy arrives through processEvents and is ignored here.
    if (copying_ || root.empty())
        return;
    // The folder is made before the selection is read; if it cannot be made, the command ends with
    // an error box.
    if (!MakePspVideoFolder(root)) {
        services_.prompts.message_box(this, psp_text::kCantMoveToPsp, psp_text::kCaptionError, MB_OK | MB_ICONERROR);
        return;
    }
    const std::string folder = PspVideoFolder(root);
    const std::vector<std::string> sources = selected_paths(PSPVideoListBox, PSPImageList);
    // With nothing selected, the command ends before the copy controls appear.
    if (sources.empty())
        return;
    begin_copy();
    std::vector<std::string> failures;
    bool full = false;
    for (const std::string& source : sources) {
        if (cancel_)
            break;
        // A free name is sought anew for each video, since the previous copy may have taken the
        // number found before.
        const std::optional<std::string> target = NextPspFileName(folder);
        if (!target) {
            // With every number taken the loop stops; the error box comes only after end_copy.
            full = true;
            break;
        }
        // A free number: nothing of that name is there to replace, and
        // whatever came to it since refuses the copy.
        const VideoCopyDecision decision = DecideVideoCopy(source, *target, false);
        if (decision.action != VideoCopyDecision::Action::Copy) {
            failures.push_back(decision.text);
            continue;
        }
        show_copying(source);
        // The thumbnail option follows the check box. The second option is false here, while the
        // copy back sets it only after a question was answered Yes. Every failure goes into one
        // list for a single report.
        CopyVideoWithThumbnail(copier_, source, *target, {GenThumCheckBox->isChecked(), false}, progress_routine(),
                               &failures);
    }
    // end_copy runs before any box, so the window is idle again when a box appears.
    end_copy();
    if (full)
        services_.prompts.message_box(this, psp_text::kCantMoveToPsp, psp_text::kCaptionError, MB_OK | MB_ICONERROR);
    report(psp_text::kCopyFailed, failures);
}

void TPSPVideoForm::CopyFromBtnClick()
{
    const std::string folder = OutputDirectoryEdit->text().toStdString();
    // Copying back needs both a player root and a computer folder.
    if (copying_ || psp_root().empty() || folder.empty())
        return;
    const std::vector<std::string> sources = selected_paths(OnPSPListBox, OnPSPImageList);
    if (sources.empty())
        return;
    begin_copy();
    std::vector<std::string> failures;
    for (const std::string& source : sources) {
        if (cancel_)
            break;
        // The video keeps its player file name on the computer's side.
        const std::string target = JoinPath(folder, FileNameOf(source));
        // The question names the video and the thumbnail the copy would
        // replace or remove; without Yes neither is touched. What may not
        // be replaced is said at once, never asked about.
        const VideoCopyDecision decision = DecideVideoCopy(source, target, true);
        if (decision.action == VideoCopyDecision::Action::Refuse) {
            failures.push_back(decision.text);
            continue;
        }
        if (decision.action == VideoCopyDecision::Action::Ask) {
            // The line named the copy before, which is over.
            show_copying({});
            const int answer = services_.prompts.message_box(this, decision.text, psp_text::kCaptionQuery,
                                                             MB_YESNOCANCEL | MB_ICONQUESTION);
            // Cancel ends the whole loop, while No skips only this video.
            if (answer == IDCANCEL)
                break;
            if (answer != IDYES)
                continue;
        }
        show_copying(source);
        // No thumbnail is made on the computer's side.
        CopyVideoWithThumbnail(copier_, source, target, {false, decision.action == VideoCopyDecision::Action::Ask},
                               progress_routine(), &failures);
    }
    // end_copy runs before the report, so the report box appears over an idle window.
    end_copy();
    report(psp_text::kCopyFailed, failures);
}

void TPSPVideoForm::delete_selected(QListView* list, PspVideoListModel* model)
{
    // Deleting is refused during a copy, since the copy's handler is still running below this
    // call.
    if (copying_)
        return;
    const std::vector<std::string> paths = selected_paths(list, model);
    if (paths.empty())
        return;
    // One question covers every selected video; any answer but OK deletes nothing.
    if (services_.prompts.message_box(this, psp_text::kDeleteQuestion, psp_text::kCaptionQuery,
                                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    std::vector<std::string> failures;
    for (const std::string& path : paths)
        DeleteVideoWithThumbnail(path, &failures);
    // Both lists are refreshed, whichever side the videos were deleted from.
    refresh_both();
    report(psp_text::kDeleteFailed, failures);
}

void TPSPVideoForm::bsSkinButton3Click()
{
    delete_selected(PSPVideoListBox, PSPImageList);
}

void TPSPVideoForm::bsSkinButton5Click()
{
    delete_selected(OnPSPListBox, OnPSPImageList);
}

void TPSPVideoForm::CancelBtnClick()
{
    // Only sets the flag; the copy loop and the progress routine see it at their next check.
    cancel_ = true;
}

void TPSPVideoForm::reject()
{
    // Escape during a copy cancels the copy and keeps the window open.
    if (copying_) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

void TPSPVideoForm::closeEvent(QCloseEvent* event)
{
    if (copying_) {
        cancel_ = true;
        // The close is ignored, so the window stays open until the copy loop has finished
        // unwinding.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ShowPspVideoForm(QWidget* owner, WindowServices& services, const std::string& initial_folder)
{
    // The volume provider, which asks disks through INQUIRY, and the copier are declared before
    // the form, which holds references to both. They are destroyed after it, so both outlive the
    // window's modal run.
    QtVolumeProvider volumes(InquireScsiDevice);
    PosixFileCopier copier;
    TPSPVideoForm form(owner, services, volumes, copier, initial_folder);
    form.exec();
}
