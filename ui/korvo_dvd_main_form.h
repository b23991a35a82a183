// The main window: the source list, menus and tool buttons, the output
// profile choice, the default settings of every new source, the output
// folder, the codec log and the language objects. It owns the skin that
// every window shares.
#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include "convert/source_record.h"
#include "platform/window_services.h"
#include "ui/korvo_language.h"
#include "ui/list_commands.h"
#include "ui/window_runners.h"

class DriveProvider;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeView;
class VobListModel;
struct _OUTPUT_PROFILE;

using LogCallback = void (*)(void*, int, const char*, va_list);

class TKorvoDVDMainForm final : public QMainWindow {
    Q_OBJECT
public:
    // `drives` null: the optical drives of the mount table.
    TKorvoDVDMainForm(WindowServices& services, QWidget* owner = nullptr, WindowRunners runners = {},
                      DriveProvider* drives = nullptr);
    ~TKorvoDVDMainForm() override;

    // -- controls ------------------------------------------------------------------
    QToolButton* bsSkinButton1;
    QToolButton* bsSkinButton2;
    QToolButton* DeleteBtn;
    QToolButton* PropertyBtn;
    QToolButton* BurnVCDBtn;
    QToolButton* ClipBtn;
    QToolButton* ConvertWizBtn;
    QLabel* bsSkinStdLabel1;
    QComboBox* OutputProfileComboBox;
    QTreeView* VobListView;
    QPixmap fcImager1;  // the picture drawn in the empty list
    QLabel* TotalStatusPanel;
    QProgressBar* MainGauge;
    QLabel* CapacityText;
    QMenu* MainMenuFile;
    QMenu* MainMenuOption;
    QMenu* MainMenuTools;
    QMenu* MainMenuHelp;
    QMenu* Chooseoutputtype1;    // the Option menu's profile list
    QMenu* OutputTypeMenuItem;   // the popup menu's profile list
    QMenu* AudioMenu;            // "Choose Audio Language", in both menus
    QMenu* SubtitleMenu;         // "Choose Subtitle", in both menus
    QMenu* FrameRateMenu;        // the three hidden groups, in both menus
    QMenu* SplitModeMenu;
    QMenu* ConvertRatioMenu;
    QMenu* VobPopupMenu;
    // Commands (one action serves both menus where an entry is in both).
    QAction* Open1;
    QAction* OpenDVDRoot1;
    QAction* Exit1;
    QAction* Skin1;
    QAction* OutputFileMenuItem;
    QAction* PropertiesMenuItem;
    QAction* Setoutputframesize1;
    QAction* Setoutputframerate1;
    QAction* Setoutputaudisosmaplesrate1;
    QAction* Choosedefaultoutputdirectory1;
    QAction* ViewCodecLogs1;
    QAction* PSPVideoTransfer1;
    QAction* Help2;
    QAction* Support1;
    QAction* Home1;
    QAction* About1;
    QAction* AddFileMenuItem;
    QAction* DeleteMenuItem;
    QAction* Gotooutputfolder1;
    QAction* ClipMenuItem;
    QAction* ConvertAllMenuItem;
    QAction* BurnVCDMenuItem;

    // -- own fields ----------------------------------------------------------------
    _READ_OPTIONS read_options;         // defaults of every new source; the adding code's work block
    _CONVERT_SETTINGS settings;         // defaults of every new source
    std::string output_folder;
    std::vector<std::string> codec_log;
    std::mutex codec_log_lock;
    QPointer<QWidget> log_window;       // the open codec-log window
    LogCallback saved_log_callback = nullptr;
    KorvoMultiLanguage language;

    VobListModel* vob_list() const { return vob_list_; }
    int skin_row() const { return skin_row_; }
    // True while an engine call of this window runs.
    bool busy() const { return busy_; }

    // -- creation, settings and skins -----------------------------------------------
    void LoadSkinSetting();
    void BuildProfileMenus();

    // -- adding sources ------------------------------------------------------------
    // Parses `path` and adds it as a source; the wizard opens on it. The row,
    // or -1 when the engine refused the file (a file without MPEG video is
    // named in a warning). A VIDEO_TS.IFO adds its folder's title sets.
    int AddSourceFile(const std::string& path);
    void UpdateItemCaptions(int row);
    // Adds every title set of the video folder of `root` (a drive's mount
    // point or a disc's copy); the wizard opens on the first and its job
    // goes to the others. The first new row, or -1 when none was added.
    int AddTitleSetFolder(const std::string& root, bool optical);

    // -- the handlers -----------------------------------------------------------------
    void Open1Click();
    void OpenDVDRoot1Click();
    void VobPopupMenuPopup();
    void VobListViewSelectItem();
    void BuildStreamMenus();
    void AudioMenuItemClick(QAction* entry);
    void SubtitleMenuItemClick(QAction* entry);
    void DeleteMenuItemClick();
    void OutputFileMenuItemClick();
    void ProfileMenuItemClick(QAction* entry);
    void OutputProfileComboBoxChange(int index);
    void PropertiesMenuItemClick();
    void Setoutputframesize1Click();
    void Setoutputframerate1Click();
    void Setoutputaudisosmaplesrate1Click();
    void Gotooutputfolder1Click();
    void ConvertWizBtnClick();
    void ClipBtnClick();
    void Choosedefaultoutputdirectory1Click();
    void PSPVideoTransfer1Click();
    void ViewCodecLogs1Click();
    void Skin1Click();
    void About1Click();
    void Help2Click();
    void Support1Click();
    void Home1Click();
    void Exit1Click();
    // Every selected row, in list order.
    std::vector<int> GetSelectedItems() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build_menus();
    void build_tool_bar();
    void build_central();
    void build_status_bar();
    // A hidden group of fixed values writing one field of the selected
    // source.
    using RecordField = int& (*)(_VOB_INFO&);
    void build_hidden_group(QMenu* menu, const char* const* entries, int count, RecordField field);
    void FormCreate();
    void FormDestroy();
    void add_record_row(std::unique_ptr<_VOB_INFO> record);
    int selected_row() const;  // the first selected row, or -1
    _VOB_INFO* selected_record() const;
    const _OUTPUT_PROFILE* chosen_profile() const;
    bool on_optical_disc(const std::string& path);
    // The row's output name made unique against what the other rows plan
    // and, in a batch, what its runs so far left (`kept`).
    void make_output_unique(int row, const std::vector<std::string>& kept = {});
    void refresh_profile_checks(const _VOB_INFO* record);
    void run_set_output(SetOutputValue value);
    void enable_item_entries(bool enabled);

    WindowServices& services_;
    WindowRunners runners_;
    std::unique_ptr<DriveProvider> own_drives_;
    DriveProvider* drives_;
    VobListModel* vob_list_ = nullptr;
    int skin_row_ = 0;
    bool destroyed_ = false;
    bool busy_ = false;
};

// The main window, while it exists.
extern TKorvoDVDMainForm* KorvoDVDMainForm;
