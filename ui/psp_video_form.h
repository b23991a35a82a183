// The PSP transfer window: the videos of a computer folder on the left, the
// videos of the player's video folders on the right, copies both ways with
// progress and Cancel, and deleting. It finds the player among the mounted
// volumes and follows volumes coming and going.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

#include "platform/file_copier.h"
#include "platform/window_services.h"

class PspVideoListModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;
class VolumeProvider;

class TPSPVideoForm final : public QDialog {
    Q_OBJECT
public:
    TPSPVideoForm(QWidget* owner, WindowServices& services, VolumeProvider& volumes, FileCopier& copier,
                  const std::string& initial_folder);
    ~TPSPVideoForm() override;

    // -- controls ------------------------------------------------------------------
    QLineEdit* OutputDirectoryEdit;
    QToolButton* OutputDirectoryButton;
    QListView* PSPVideoListBox;
    QListView* OnPSPListBox;
    PspVideoListModel* PSPImageList;    // rows of the left list
    PspVideoListModel* OnPSPImageList;  // rows of the right list
    QPushButton* CopyToBtn;
    QPushButton* CopyFromBtn;
    QPushButton* PSPVideoRefreshBtn;
    QPushButton* OnPSPRefreshBtn;
    QPushButton* bsSkinButton3;  // Delete on the left
    QPushButton* bsSkinButton5;  // Delete on the right
    QCheckBox* GenThumCheckBox;
    QLabel* TextStatusStdLabel;
    QProgressBar* CopyGauge;
    QPushButton* CancelBtn;
    QPushButton* bsSkinButton1;  // Close
    QComboBox* PSPDriveComboBox;
    QToolButton* PSPFolderButton;  // a folder chosen by hand as the player's root

    // The volume root the right side shows; empty when none is chosen.
    std::string psp_root() const;
    bool copying() const { return copying_; }

    void OutputDirectoryEditChange();
    void OutputDirectoryButtonClick();
    void PSPFolderButtonClick();
    void PSPVideoRefreshBtnClick();
    void PSPDriveComboBoxChange();
    void OnPSPRefreshBtnClick();
    void CopyToBtnClick();
    void CopyFromBtnClick();
    void bsSkinButton3Click();
    void bsSkinButton5Click();
    void CancelBtnClick();
    // The volumes changed: the player is looked for again among the volumes
    // that may be one and both lists refreshed; while a copy runs this waits
    // until it has ended.
    void onDevicesChanged();

    // Closing (Esc, the title bar) while copying cancels the copy instead.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const std::string& initial_folder);
    void ListPspVideos();
    void refresh_both();
    void update_controls();
    void begin_copy();
    void end_copy();
    bool CopyProgressRoutine(uint64_t done, uint64_t total);
    FileCopier::Progress progress_routine();
    // The progress line names the file being copied; none when `source` is
    // empty.
    void show_copying(const std::string& source);
    void report(const char* heading, const std::vector<std::string>& failures);
    void delete_selected(QListView* list, PspVideoListModel* model);
    std::vector<std::string> selected_paths(QListView* list, PspVideoListModel* model) const;

    WindowServices& services_;
    VolumeProvider& volumes_;
    FileCopier& copier_;
    bool cancel_ = false;
    bool copying_ = false;
    bool devices_changed_while_copying_ = false;
    std::string hand_chosen_root_;  // listed beside the volumes once chosen
};

// Opens the window modally over `owner` on the program's volumes and files,
// with `initial_folder` on the left, and frees it when it is closed.
void ShowPspVideoForm(QWidget* owner, WindowServices& services, const std::string& initial_folder);
