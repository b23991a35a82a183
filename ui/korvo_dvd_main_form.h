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

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeView;
class VobListModel;

using LogCallback = void (*)(void*, int, const char*, va_list);

class TKorvoDVDMainForm final : public QMainWindow {
    Q_OBJECT
public:
    explicit TKorvoDVDMainForm(WindowServices& services, QWidget* owner = nullptr);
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
    QMenu* VobPopupMenu;

    // -- own fields ----------------------------------------------------------------
    _READ_OPTIONS read_options;         // defaults of every new source
    _CONVERT_SETTINGS settings;         // defaults of every new source
    std::string output_folder;
    std::vector<std::string> codec_log;
    std::mutex codec_log_lock;
    QPointer<QWidget> log_window;       // the open codec-log window
    LogCallback saved_log_callback = nullptr;
    KorvoMultiLanguage language;

    VobListModel* vob_list() const { return vob_list_; }
    // The skin row loaded at start.
    int skin_row() const { return skin_row_; }

    void LoadSkinSetting();
    void BuildProfileMenus();
    void Skin1Click();
    void About1Click();
    void Exit1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menus();
    void build_tool_bar();
    void build_central();
    void build_status_bar();
    QAction* add_action(QMenu* menu, const char* text, const char* name);
    void FormCreate();
    void FormDestroy();

    WindowServices& services_;
    VobListModel* vob_list_ = nullptr;
    int skin_row_ = 0;
    bool destroyed_ = false;
};

// The main window, while it exists.
extern TKorvoDVDMainForm* KorvoDVDMainForm;
