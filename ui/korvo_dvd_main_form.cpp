/*
 * Builds the main window and sets its first state. The constructor makes the menus, tool bar,
 * central panel and status bar, then `FormCreate` loads the language, codec log target, skin,
 * output folder, profile menus and source defaults. That order matters, because `FormCreate` fills
 * widgets and menus that the build steps create. The Option menu and the list's popup menu share
 * one `QAction` per common command and the same stream and hidden submenus, so enabling or hiding
 * one entry changes both menus. The global `KorvoDVDMainForm` points at the window from
 * construction until destruction.
 */
#include "ui/korvo_dvd_main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

extern "C" {
#include <libavutil/log.h>
}

#include "convert/codec_log.h"
#include "convert/output_profiles.h"
#include "engine/callouts.h"
#include "platform/qt_callout_host.h"
#include "platform/qt_prompts.h"
#include "platform/settings_store.h"
#include "platform/tick_source.h"
#include "ui/glyph_tool_button.h"
#include "ui/main_window_settings.h"
#include "ui/optical_drives.h"
#include "ui/qt_language_load.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"
#include "ui/ui_texts.h"
#include "ui/vob_list_model.h"

// Set in the constructor and cleared in the destructor, but only while it still points at the
// window being destroyed, so a newer window's pointer is never wiped.
TKorvoDVDMainForm* KorvoDVDMainForm = nullptr;

namespace {

// The source list: draws the window's picture in the middle while it is
// empty.
class SourceListView final : public QTreeView {
public:
    // Keeps a reference, not a copy, so the pixmap passed in must stay alive for as long as the
    // view can paint.
    SourceListView(QWidget* parent, const QPixmap& picture) : QTreeView(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The rows and header are painted first, and the picture goes over the empty viewport
        // afterwards.
        QTreeView::paintEvent(event);
        // Draws the picture when there is no model or the model has no rows.
        if (model() && model()->rowCount() > 0)
            return;
        QPainter painter(viewport());
        const QRect area = viewport()->rect();
        // Centred, then moved 10 pixels down. A 112-pixel picture in a 400×300 viewport lands at
        // (144, 104).
        const QPoint at(area.width() / 2 - picture_.width() / 2, area.height() / 2 - picture_.height() / 2 + 10);
        painter.drawPixmap(at, picture_);
    }

    // The centre moves when the viewport resizes, so the whole viewport is repainted while the
    // list is empty. A partial repaint would leave the old picture behind.
    void resizeEvent(QResizeEvent* event) override
    {
        QTreeView::resizeEvent(event);
        // The picture stays in the middle.
        if (model() && model()->rowCount() == 0)
            viewport()->update();
    }

private:
    const QPixmap& picture_;
};

// The picture of the empty list: a disc.
QPixmap disc_picture()
{
    // A 112-pixel transparent square: an outer disc from 4 to 108 whose shine is centred up and to
    // the left at (40, 40), a light hub 32 wide and a ring 14 wide, all centred on (56, 56).
    QPixmap picture(112, 112);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(QPointF(40, 40), 70);
    shine.setColorAt(0, QColor(235, 240, 250));
    shine.setColorAt(0.6, QColor(170, 185, 215));
    shine.setColorAt(1, QColor(120, 135, 170));
    painter.setPen(QPen(QColor(90, 100, 130), 2));
    painter.setBrush(shine);
    painter.drawEllipse(QRectF(4, 4, 104, 104));
    painter.setBrush(QColor(250, 250, 252));
    painter.drawEllipse(QRectF(40, 40, 32, 32));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(90, 100, 130), 1.5));
    painter.drawEllipse(QRectF(49, 49, 14, 14));
    return picture;
}

// The one text used for a profile in both the combo box and the two profile menus, so all three
// show the same wording.
QString profile_entry_text(const _OUTPUT_PROFILE& profile)
{
    return QString::fromStdString(OutputProfileListText(&profile));
}

// Sets an object name so that `findChild` or a style-sheet selector can address the action by
// name. `new_menu` below does the same for menus.
QAction* new_action(QObject* parent, const char* text, const char* name)
{
    auto* action = new QAction(QString(text), parent);
    action->setObjectName(name);
    return action;
}

QMenu* new_menu(QWidget* parent, const char* text, const char* name)
{
    auto* menu = new QMenu(QString(text), parent);
    menu->setObjectName(name);
    return menu;
}

// Each accessor returns a reference to one field of a source record, so it matches `RecordField`
// and a hidden group can write that field without knowing which one it is.
int& frame_rate_field(_VOB_INFO& record) { return record.reading.frame_rate_choice; }
int& split_mode_field(_VOB_INFO& record) { return record.settings.split_mode; }
int& aspect_mode_field(_VOB_INFO& record) { return record.settings.aspect_mode; }

}  // namespace

// When `drives` is null, the window creates and owns a `MountTableDrives`. Otherwise the caller's
// provider must outlive the window.
TKorvoDVDMainForm::TKorvoDVDMainForm(WindowServices& services, QWidget* owner, WindowRunners runners,
                                     DriveProvider* drives)
    : QMainWindow(owner), services_(services), runners_(runners)
{
    if (!drives) {
        own_drives_ = std::make_unique<MountTableDrives>();
        drives = own_drives_.get();
    }
    drives_ = drives;
    setObjectName("TKorvoDVDMainForm");
    // Assigned before any build step runs.
    KorvoDVDMainForm = this;
    QApplication::setApplicationName(ui_text::kProductTitle);
    // Must be filled before `build_central`, because the list view keeps a reference to this
    // pixmap.
    fcImager1 = disc_picture();
    // The skin held before the stored choice is read.
    LoadSkinSheet(kDefaultSkinSheet);
    // Menus come before the tool bar and central panel, and all of them come before `FormCreate`,
    // which fills the profile menus and combo box and writes to the status panel.
    build_menus();
    build_tool_bar();
    build_central();
    build_status_bar();
    FormCreate();
    // A 596×448 area plus the heights of the menu bar and status bar. The window is then centred
    // on the primary screen's available area, if there is one.
    resize(596, 448 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TKorvoDVDMainForm::~TKorvoDVDMainForm()
{
    // `FormDestroy` guards itself with `destroyed_`, so a second call does nothing.
    FormDestroy();
    if (KorvoDVDMainForm == this)
        KorvoDVDMainForm = nullptr;
}

// Entry `value` stands for the integer `value`, from 0 to `count - 1`, and is also stored as the
// action's data. `entries` must hold at least `count` texts.
void TKorvoDVDMainForm::build_hidden_group(QMenu* menu, const char* const* entries, int count, RecordField field)
{
    // Exclusive but optional: a stored value no entry stands for leaves
    // every entry unchecked (the record is not changed by looking at it).
    auto* group = new QActionGroup(menu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int value = 0; value < count; ++value) {
        QAction* entry = menu->addAction(entries[value]);
        entry->setCheckable(true);
        entry->setData(value);
        group->addAction(entry);
        // Writes through the accessor into the selected source only. With nothing selected,
        // choosing an entry changes nothing.
        connect(entry, &QAction::triggered, this, [this, field, value] {
            if (_VOB_INFO* record = selected_record())
                field(*record) = value;
        });
    }
    // Hides the submenu's own action. Both menus add this same action, so the group is hidden in
    // both of them.
    menu->menuAction()->setVisible(false);
}

void TKorvoDVDMainForm::build_menus()
{
    // Every action is parented to the window. An action added to both menus is a single object, so
    // its enabled state and visibility are shared between the menus.
    Open1 = new_action(this, ui_text::kOpen, "Open1");
    OpenDVDRoot1 = new_action(this, ui_text::kOpenDvdRoot, "OpenDVDRoot1");
    Exit1 = new_action(this, ui_text::kExit, "Exit1");
    Skin1 = new_action(this, ui_text::kChangeSkin, "Skin1");
    OutputFileMenuItem = new_action(this, ui_text::kChooseOutputFilename, "OutputFileMenuItem");
    PropertiesMenuItem = new_action(this, ui_text::kProperties, "PropertiesMenuItem");
    Setoutputframesize1 = new_action(this, ui_text::kSetFrameSize, "Setoutputframesize1");
    Setoutputframerate1 = new_action(this, ui_text::kSetFrameRate, "Setoutputframerate1");
    Setoutputaudisosmaplesrate1 = new_action(this, ui_text::kSetSampleRate, "Setoutputaudisosmaplesrate1");
    Choosedefaultoutputdirectory1 =
        new_action(this, ui_text::kChooseDefaultOutputDirectory, "Choosedefaultoutputdirectory1");
    ViewCodecLogs1 = new_action(this, ui_text::kViewCodecLogs, "ViewCodecLogs1");
    PSPVideoTransfer1 = new_action(this, ui_text::kPspVideoTransfer, "PSPVideoTransfer1");
    Help2 = new_action(this, ui_text::kHelp, "Help2");
    Support1 = new_action(this, ui_text::kSupport, "Support1");
    Home1 = new_action(this, ui_text::kHome, "Home1");
    About1 = new_action(this, ui_text::kAbout, "About1");
    AddFileMenuItem = new_action(this, ui_text::kAddFile, "AddFileMenuItem");
    DeleteMenuItem = new_action(this, ui_text::kDeleteSelectedItem, "DeleteMenuItem");
    Gotooutputfolder1 = new_action(this, ui_text::kGoToOutputFolder, "Gotooutputfolder1");
    ClipMenuItem = new_action(this, ui_text::kClipAndConvertVideo, "ClipMenuItem");
    ConvertAllMenuItem = new_action(this, ui_text::kConvertAllCheckedVideoItem, "ConvertAllMenuItem");
    BurnVCDMenuItem = new_action(this, ui_text::kBurnVcd, "BurnVCDMenuItem");
    BurnVCDMenuItem->setVisible(false);

    // Two separate profile menus, one for the Option menu and one for the popup, both filled by
    // `BuildProfileMenus`.
    Chooseoutputtype1 = new_menu(this, ui_text::kChooseOutputProfile, "Chooseoutputtype1");
    OutputTypeMenuItem = new_menu(this, ui_text::kChooseOutputProfile, "OutputTypeMenuItem");
    AudioMenu = new_menu(this, ui_text::kChooseAudioLanguage, "AudioMenu");
    SubtitleMenu = new_menu(this, ui_text::kChooseSubtitle, "SubtitleMenu");
    FrameRateMenu = new_menu(this, ui_text::kChooseFrameRate, "FrameRateMenu");
    SplitModeMenu = new_menu(this, ui_text::kChooseSplitMode, "SplitModeMenu");
    ConvertRatioMenu = new_menu(this, ui_text::kChooseConvertRatio, "ConvertRatioMenu");
    // The counts 5, 5 and 4 must match the lengths of the `ui_text` entry arrays.
    build_hidden_group(FrameRateMenu, ui_text::kFrameRateEntries, 5, frame_rate_field);
    build_hidden_group(SplitModeMenu, ui_text::kSplitModeEntries, 5, split_mode_field);
    build_hidden_group(ConvertRatioMenu, ui_text::kConvertRatioEntries, 4, aspect_mode_field);

    MainMenuFile = menuBar()->addMenu(ui_text::kMenuFile);
    MainMenuFile->setObjectName("File1");
    MainMenuFile->addActions({Open1, OpenDVDRoot1, Exit1});

    MainMenuOption = menuBar()->addMenu(ui_text::kMenuOption);
    MainMenuOption->setObjectName("Option1");
    MainMenuOption->addAction(Skin1);
    MainMenuOption->addSeparator();
    MainMenuOption->addAction(OutputFileMenuItem);
    MainMenuOption->addMenu(Chooseoutputtype1);
    MainMenuOption->addMenu(AudioMenu);
    MainMenuOption->addMenu(SubtitleMenu);
    for (QMenu* hidden : {FrameRateMenu, SplitModeMenu, ConvertRatioMenu})
        MainMenuOption->addAction(hidden->menuAction());
    MainMenuOption->addActions({Setoutputframesize1, Setoutputframerate1, Setoutputaudisosmaplesrate1});
    MainMenuOption->addSeparator();
    MainMenuOption->addActions({PropertiesMenuItem, Choosedefaultoutputdirectory1});

    MainMenuTools = menuBar()->addMenu(ui_text::kMenuTools);
    MainMenuTools->setObjectName("Tools1");
    MainMenuTools->addAction(ViewCodecLogs1);
    MainMenuTools->addSeparator();
    MainMenuTools->addAction(PSPVideoTransfer1);

    MainMenuHelp = menuBar()->addMenu(ui_text::kMenuHelp);
    MainMenuHelp->setObjectName("Help1");
    MainMenuHelp->addAction(Help2);
    MainMenuHelp->addSeparator();
    MainMenuHelp->addActions({Support1, Home1});
    MainMenuHelp->addSeparator();
    MainMenuHelp->addAction(About1);

    VobPopupMenu = new QMenu(this);
    VobPopupMenu->setObjectName("VobPopupMenu");
    VobPopupMenu->addActions({AddFileMenuItem, DeleteMenuItem});
    VobPopupMenu->addSeparator();
    VobPopupMenu->addAction(Gotooutputfolder1);
    VobPopupMenu->addSeparator();
    VobPopupMenu->addAction(OutputFileMenuItem);
    VobPopupMenu->addMenu(OutputTypeMenuItem);
    for (QMenu* hidden : {FrameRateMenu, SplitModeMenu, ConvertRatioMenu})
        VobPopupMenu->addAction(hidden->menuAction());
    VobPopupMenu->addMenu(AudioMenu);
    VobPopupMenu->addMenu(SubtitleMenu);
    VobPopupMenu->addActions({Setoutputframesize1, Setoutputframerate1, Setoutputaudisosmaplesrate1});
    VobPopupMenu->addSeparator();
    VobPopupMenu->addAction(PropertiesMenuItem);
    VobPopupMenu->addSeparator();
    VobPopupMenu->addActions({ClipMenuItem, ConvertAllMenuItem, BurnVCDMenuItem});

    connect(Open1, &QAction::triggered, this, &TKorvoDVDMainForm::Open1Click);
    // Adding a file from the popup runs the same handler as File > Open.
    connect(AddFileMenuItem, &QAction::triggered, this, &TKorvoDVDMainForm::Open1Click);
    connect(OpenDVDRoot1, &QAction::triggered, this, &TKorvoDVDMainForm::OpenDVDRoot1Click);
    connect(Exit1, &QAction::triggered, this, &TKorvoDVDMainForm::Exit1Click);
    connect(Skin1, &QAction::triggered, this, &TKorvoDVDMainForm::Skin1Click);
    connect(OutputFileMenuItem, &QAction::triggered, this, &TKorvoDVDMainForm::OutputFileMenuItemClick);
    connect(PropertiesMenuItem, &QAction::triggered, this, &TKorvoDVDMainForm::PropertiesMenuItemClick);
    connect(Setoutputframesize1, &QAction::triggered, this, &TKorvoDVDMainForm::Setoutputframesize1Click);
    connect(Setoutputframerate1, &QAction::triggered, this, &TKorvoDVDMainForm::Setoutputframerate1Click);
    connect(Setoutputaudisosmaplesrate1, &QAction::triggered, this,
            &TKorvoDVDMainForm::Setoutputaudisosmaplesrate1Click);
    connect(Choosedefaultoutputdirectory1, &QAction::triggered, this,
            &TKorvoDVDMainForm::Choosedefaultoutputdirectory1Click);
    connect(ViewCodecLogs1, &QAction::triggered, this, &TKorvoDVDMainForm::ViewCodecLogs1Click);
    connect(PSPVideoTransfer1, &QAction::triggered, this, &TKorvoDVDMainForm::PSPVideoTransfer1Click);
    connect(Help2, &QAction::triggered, this, &TKorvoDVDMainForm::Help2Click);
    connect(Support1, &QAction::triggered, this, &TKorvoDVDMainForm::Support1Click);
    connect(Home1, &QAction::triggered, this, &TKorvoDVDMainForm::Home1Click);
    connect(About1, &QAction::triggered, this, &TKorvoDVDMainForm::About1Click);
    connect(DeleteMenuItem, &QAction::triggered, this, &TKorvoDVDMainForm::DeleteMenuItemClick);
    connect(Gotooutputfolder1, &QAction::triggered, this, &TKorvoDVDMainForm::Gotooutputfolder1Click);
    connect(ClipMenuItem, &QAction::triggered, this, &TKorvoDVDMainForm::ClipBtnClick);
    connect(ConvertAllMenuItem, &QAction::triggered, this, &TKorvoDVDMainForm::ConvertWizBtnClick);
    // Both menus refresh the shared entries from the selection just before they open, because they
    // show the same actions.
    connect(MainMenuOption, &QMenu::aboutToShow, this, &TKorvoDVDMainForm::VobPopupMenuPopup);
    connect(VobPopupMenu, &QMenu::aboutToShow, this, &TKorvoDVDMainForm::VobPopupMenuPopup);
    // These submenus report the chosen entry's action, so one handler serves all of their entries.
    connect(AudioMenu, &QMenu::triggered, this, &TKorvoDVDMainForm::AudioMenuItemClick);
    connect(SubtitleMenu, &QMenu::triggered, this, &TKorvoDVDMainForm::SubtitleMenuItemClick);

    // Windows not built into this program yet keep their commands off.
    for (QAction* needs_wizard :
         {PropertiesMenuItem, Setoutputframesize1, Setoutputframerate1, Setoutputaudisosmaplesrate1})
        needs_wizard->setProperty("needs_wizard", true);
    // The PSP command works only when a PSP runner was supplied.
    PSPVideoTransfer1->setEnabled(runners_.psp != nullptr);
    // The per-source entries start disabled, because the list is empty when the window is built.
    enable_item_entries(false);
    AudioMenu->menuAction()->setEnabled(false);
    SubtitleMenu->menuAction()->setEnabled(false);
}

void TKorvoDVDMainForm::build_tool_bar()
{
    // A fixed bar of 32-pixel, icon-only buttons. Each button is a `GlyphToolButton`, so its glyph
    // follows the skin's text colour.
    QToolBar* bar = addToolBar("ToolBar");
    bar->setObjectName("ToolBar");
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto button = [&](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* tool = new GlyphToolButton(icon, bar);
        tool->setObjectName(name);
        tool->setAutoRaise(true);
        // A null hint leaves the button with neither a tool tip nor a status tip.
        if (hint) {
            tool->setToolTip(hint);
            tool->setStatusTip(hint);
        }
        bar->addWidget(tool);
        return tool;
    };
    bsSkinButton1 = button("bsSkinButton1", QStyle::SP_DialogOpenButton, ui_text::kHintOpenFiles);
    bsSkinButton2 = button("bsSkinButton2", QStyle::SP_DriveDVDIcon, ui_text::kHintOpenDisc);
    bar->addSeparator();
    DeleteBtn = button("DeleteBtn", QStyle::SP_TrashIcon, nullptr);
    PropertyBtn = button("PropertyBtn", QStyle::SP_FileDialogDetailedView, nullptr);
    BurnVCDBtn = button("BurnVCDBtn", QStyle::SP_DriveCDIcon, nullptr);
    bar->addSeparator();
    ClipBtn = button("ClipBtn", QStyle::SP_MediaSeekForward, ui_text::kHintClipConvert);
    ConvertWizBtn = button("ConvertWizBtn", QStyle::SP_MediaPlay, ui_text::kHintConvertAll);
    // These buttons act on a selection, so they start disabled.
    DeleteBtn->setEnabled(false);
    PropertyBtn->setEnabled(false);
    BurnVCDBtn->setEnabled(false);
    // Hidden on its own QAction: a widget in a tool bar is shown by its action.
    for (QAction* action : bar->actions()) {
        // The action that `addWidget` returned was not kept, so the button's action is found by
        // searching the bar's actions for the widget.
        if (bar->widgetForAction(action) == BurnVCDBtn)
            action->setVisible(false);
    }
    // The tool buttons call the same handlers as the matching menu actions.
    connect(bsSkinButton1, &QToolButton::clicked, this, &TKorvoDVDMainForm::Open1Click);
    connect(bsSkinButton2, &QToolButton::clicked, this, &TKorvoDVDMainForm::OpenDVDRoot1Click);
    connect(DeleteBtn, &QToolButton::clicked, this, &TKorvoDVDMainForm::DeleteMenuItemClick);
    connect(PropertyBtn, &QToolButton::clicked, this, &TKorvoDVDMainForm::PropertiesMenuItemClick);
    connect(ClipBtn, &QToolButton::clicked, this, &TKorvoDVDMainForm::ClipBtnClick);
    connect(ConvertWizBtn, &QToolButton::clicked, this, &TKorvoDVDMainForm::ConvertWizBtnClick);
}

void TKorvoDVDMainForm::build_central()
{
    auto* central = new QWidget(this);
    central->setObjectName("CentralPanel");
    auto* layout = new QVBoxLayout(central);
    // Thin margins, with a slightly smaller bottom margin above the status bar.
    layout->setContentsMargins(6, 6, 6, 4);
    auto* profile_row = new QHBoxLayout;
    bsSkinStdLabel1 = new QLabel(ui_text::kOutputProfilesLabel, central);
    bsSkinStdLabel1->setObjectName("bsSkinStdLabel1");
    OutputProfileComboBox = new QComboBox(central);
    OutputProfileComboBox->setObjectName("OutputProfileComboBox");
    OutputProfileComboBox->setMaxVisibleItems(16);
    OutputProfileComboBox->setMinimumWidth(300);
    profile_row->addWidget(bsSkinStdLabel1);
    profile_row->addWidget(OutputProfileComboBox);
    // The stretch keeps the label and combo box at the left edge.
    profile_row->addStretch();
    layout->addLayout(profile_row);

    // The model is parented to the window, not the view, so its lifetime is tied to the window.
    vob_list_ = new VobListModel(this);
    VobListView = new SourceListView(central, fcImager1);
    VobListView->setObjectName("VobListView");
    VobListView->setModel(vob_list_);
    VobListView->setRootIsDecorated(false);
    VobListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VobListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    VobListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VobListView->setContextMenuPolicy(Qt::CustomContextMenu);
    VobListView->setAlternatingRowColors(true);
    VobListView->setAcceptDrops(false);  // the window takes the drops
    // `kColumnWidths` must have at least `VobListModel::kColumnCount` entries.
    for (int column = 0; column < VobListModel::kColumnCount; ++column)
        VobListView->setColumnWidth(column, ui_text::kColumnWidths[column]);
    // A stretch factor of 1 gives the list all the spare height.
    layout->addWidget(VobListView, 1);
    setCentralWidget(central);

    // Only the user's choice applies a profile; selecting a row shows its
    // profile without applying it.
    connect(OutputProfileComboBox, &QComboBox::activated, this, &TKorvoDVDMainForm::OutputProfileComboBoxChange);
    // Connected only after `setModel`, because `setModel` replaces the view's selection model. A
    // connection made earlier would be to the old one.
    connect(VobListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TKorvoDVDMainForm::VobListViewSelectItem);
    // The request position is in viewport coordinates, so it is mapped to global coordinates
    // before the popup opens.
    connect(VobListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { VobPopupMenu->popup(VobListView->viewport()->mapToGlobal(at)); });
}

void TKorvoDVDMainForm::build_status_bar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(false);
    TotalStatusPanel = new QLabel(bar);
    TotalStatusPanel->setObjectName("TotalStatusPanel");
    MainGauge = new QProgressBar(bar);
    MainGauge->setObjectName("MainGauge");
    // The gauge counts from 0 to 100. Its text is hidden, but its format is set ready for when the
    // text is shown.
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setFormat(ui_text::kGaugeFormat);
    MainGauge->setTextVisible(false);
    MainGauge->setFixedWidth(160);
    CapacityText = new QLabel(bar);
    CapacityText->setObjectName("CapacityText");
    CapacityText->setAlignment(Qt::AlignCenter);
    CapacityText->setMinimumWidth(120);
    // The status panel takes the stretch on the left, and the gauge and capacity text stay fixed
    // at the right.
    bar->addWidget(TotalStatusPanel, 1);
    bar->addPermanentWidget(MainGauge);
    bar->addPermanentWidget(CapacityText);
}

void TKorvoDVDMainForm::FormCreate()
{
    // The language is loaded first, so the prompts shown later in this method use it.
    LoadWindowLanguage(language, services_.prompts, this);
    codec_log.clear();
    // Points the codec log at this window's vector and lock, after clearing any earlier lines.
    SetCodecLogTarget({&codec_log, &codec_log_lock});
    // FFmpeg has no getter for the installed callback; at this point the
    // library's own is the one installed.
    saved_log_callback = av_log_default_callback;
    setWindowTitle(ui_text::kProductTitle);
    LoadSkinSetting();

    const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    // Uses the Documents folder and the home folder as fallbacks. When the stored folder cannot be
    // used, the returned warning is shown, but the window still takes the folder that was chosen.
    const OutputFolderChoice folder = LoadOutputDirectory(services_.settings, documents, QDir::homePath().toStdString());
    output_folder = folder.folder;
    // A global copy of the output folder, kept equal to `output_folder` here.
    g_outputing_path = output_folder;
    if (!folder.warning.empty())
        services_.prompts.message_box(this, folder.warning, ui_text::kCaptionWarning, MB_OK | MB_ICONWARNING);

    BuildProfileMenus();
    InstallMemcpyHook();
    ReadOptionsInit(&read_options);
    ConvertSettingsInit(&settings);
    ConvertSettingsInitExtra(&settings);
    setAcceptDrops(true);

    OutputProfileComboBox->clear();
    // `OutputProfileTable` ends at the first row whose name is null. Each item's data is its table
    // row, which `chosen_profile` reads back.
    for (int row = 0; OutputProfileTable[row].name; ++row)
        OutputProfileComboBox->addItem(profile_entry_text(OutputProfileTable[row]), row);
    OutputProfileComboBox->setCurrentIndex(0);
}

void TKorvoDVDMainForm::LoadSkinSetting()
{
    // `ChooseStartSkin` must return a row inside `table`, because the row is used unchecked. The
    // chosen skin's name is then saved back to the settings.
    const SkinTableRows table = FilledSkinTable();
    skin_row_ = ChooseStartSkin(services_.settings, services_.ticks.ticks());
    LoadSkinSheet(table[skin_row_].skin);
    SaveSkinName(services_.settings, table[skin_row_].name);
}

void TKorvoDVDMainForm::BuildProfileMenus()
{
    // The menus are emptied and rebuilt from the same table as the combo box. `UniqueConnection`
    // stops a repeated call from connecting the handler twice.
    for (QMenu* menu : {Chooseoutputtype1, OutputTypeMenuItem}) {
        menu->clear();
        auto* group = new QActionGroup(menu);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (int row = 0; OutputProfileTable[row].name; ++row) {
            QAction* entry = menu->addAction(profile_entry_text(OutputProfileTable[row]));
            entry->setCheckable(true);
            entry->setChecked(false);
            entry->setData(row);
            // The full profile name becomes the status tip, so it appears in the status panel
            // while the pointer is over the entry.
            entry->setStatusTip(OutputProfileTable[row].name);
            entry->setToolTip(OutputProfileTable[row].name);
            group->addAction(entry);
        }
        connect(menu, &QMenu::triggered, this, &TKorvoDVDMainForm::ProfileMenuItemClick, Qt::UniqueConnection);
    }
}

bool TKorvoDVDMainForm::event(QEvent* event)
{
    // The long hint of whatever the pointer is over goes to the status panel.
    if (event->type() == QEvent::StatusTip) {
        // Returning true keeps `QMainWindow` from showing the tip in the status bar's message
        // area. An empty tip clears the panel.
        TotalStatusPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TKorvoDVDMainForm::closeEvent(QCloseEvent* event)
{
    // An engine call is still on the stack: the window must outlive it.
    if (busy_ || EnginePumpActive()) {
        // The close is ignored, so the window stays open and the user must close it again after
        // the call returns.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TKorvoDVDMainForm::FormDestroy()
{
    // Also reached from the destructor, so the flag makes the teardown run only once.
    if (destroyed_)
        return;
    destroyed_ = true;
    vob_list_->clear();
    setAcceptDrops(false);
    // `QPointer` is null if the log window is already gone, and deleting null does nothing.
    delete log_window.data();
    // Detaches the codec log from this window's vector and lock before they are destroyed with the
    // window.
    SetCodecLogTarget({});
}
