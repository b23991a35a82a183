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
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

extern "C" {
#include <libavutil/log.h>
}

#include "convert/output_profiles.h"
#include "engine/callouts.h"
#include "platform/qt_callout_host.h"
#include "platform/qt_prompts.h"
#include "platform/settings_store.h"
#include "platform/tick_source.h"
#include "ui/about_form.h"
#include "ui/main_window_settings.h"
#include "ui/qt_language_load.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"
#include "ui/ui_texts.h"
#include "ui/vexa_sel_skin_form.h"
#include "ui/vob_list_model.h"

TKorvoDVDMainForm* KorvoDVDMainForm = nullptr;

namespace {

// The source list: draws the window's picture in the middle while it is
// empty.
class SourceListView final : public QTreeView {
public:
    SourceListView(QWidget* parent, const QPixmap& picture) : QTreeView(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QTreeView::paintEvent(event);
        if (model() && model()->rowCount() > 0)
            return;
        QPainter painter(viewport());
        const QRect area = viewport()->rect();
        const QPoint at(area.center().x() - picture_.width() / 2, area.center().y() - picture_.height() / 2);
        painter.drawPixmap(at, picture_);
    }

private:
    const QPixmap& picture_;
};

// The picture of the empty list: a disc.
QPixmap disc_picture()
{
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

QString profile_entry_text(const _OUTPUT_PROFILE& profile)
{
    return QString::fromStdString(OutputProfileListText(&profile));
}

}  // namespace

TKorvoDVDMainForm::TKorvoDVDMainForm(WindowServices& services, QWidget* owner)
    : QMainWindow(owner), services_(services)
{
    setObjectName("TKorvoDVDMainForm");
    KorvoDVDMainForm = this;
    QApplication::setApplicationName(ui_text::kProductTitle);
    fcImager1 = disc_picture();
    // The skin held before the stored choice is read.
    LoadSkinSheet(kDefaultSkinSheet);
    build_menus();
    build_tool_bar();
    build_central();
    build_status_bar();
    FormCreate();
    resize(596, 448 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TKorvoDVDMainForm::~TKorvoDVDMainForm()
{
    FormDestroy();
    if (KorvoDVDMainForm == this)
        KorvoDVDMainForm = nullptr;
}

QAction* TKorvoDVDMainForm::add_action(QMenu* menu, const char* text, const char* name)
{
    QAction* action = menu->addAction(QString(text));
    action->setObjectName(name);
    return action;
}

void TKorvoDVDMainForm::build_menus()
{
    MainMenuFile = menuBar()->addMenu(ui_text::kMenuFile);
    MainMenuFile->setObjectName("File1");
    add_action(MainMenuFile, ui_text::kOpen, "Open1")->setEnabled(false);
    add_action(MainMenuFile, ui_text::kOpenDvdRoot, "OpenDVDRoot1")->setEnabled(false);
    connect(add_action(MainMenuFile, ui_text::kExit, "Exit1"), &QAction::triggered, this,
            &TKorvoDVDMainForm::Exit1Click);

    MainMenuOption = menuBar()->addMenu(ui_text::kMenuOption);
    MainMenuOption->setObjectName("Option1");
    connect(add_action(MainMenuOption, ui_text::kChangeSkin, "Skin1"), &QAction::triggered, this,
            &TKorvoDVDMainForm::Skin1Click);
    MainMenuOption->addSeparator();
    // Entries that act on selected sources: disabled until a source is chosen.
    add_action(MainMenuOption, ui_text::kChooseOutputFilename, "OutputFileMenuItem")->setEnabled(false);
    Chooseoutputtype1 = MainMenuOption->addMenu(ui_text::kChooseOutputProfile);
    Chooseoutputtype1->setObjectName("Chooseoutputtype1");
    Chooseoutputtype1->menuAction()->setEnabled(false);
    QMenu* audio = MainMenuOption->addMenu(ui_text::kChooseAudioLanguage);
    audio->setObjectName("AudioLanguageMenuItem");
    audio->menuAction()->setEnabled(false);
    QMenu* subtitle = MainMenuOption->addMenu(ui_text::kChooseSubtitle);
    subtitle->setObjectName("SubtitleMenuItem");
    subtitle->menuAction()->setEnabled(false);
    for (const char* hidden : {ui_text::kChooseFrameRate, ui_text::kChooseSplitMode, ui_text::kChooseConvertRatio})
        MainMenuOption->addMenu(hidden)->menuAction()->setVisible(false);
    add_action(MainMenuOption, ui_text::kSetFrameSize, "SetFrameSizeMenuItem")->setEnabled(false);
    add_action(MainMenuOption, ui_text::kSetFrameRate, "SetFrameRateMenuItem")->setEnabled(false);
    add_action(MainMenuOption, ui_text::kSetSampleRate, "SetSampleRateMenuItem")->setEnabled(false);
    MainMenuOption->addSeparator();
    add_action(MainMenuOption, ui_text::kProperties, "PropertiesMenuItem")->setEnabled(false);
    add_action(MainMenuOption, ui_text::kChooseDefaultOutputDirectory, "Choosedefaultoutputdirectory1")
        ->setEnabled(false);

    MainMenuTools = menuBar()->addMenu(ui_text::kMenuTools);
    MainMenuTools->setObjectName("Tools1");
    add_action(MainMenuTools, ui_text::kViewCodecLogs, "ViewCodecLogs1")->setEnabled(false);
    MainMenuTools->addSeparator();
    add_action(MainMenuTools, ui_text::kPspVideoTransfer, "PSPVideoTransfer1")->setEnabled(false);

    MainMenuHelp = menuBar()->addMenu(ui_text::kMenuHelp);
    MainMenuHelp->setObjectName("Help1");
    add_action(MainMenuHelp, ui_text::kHelp, "Help2")->setEnabled(false);
    MainMenuHelp->addSeparator();
    add_action(MainMenuHelp, ui_text::kSupport, "Support1")->setEnabled(false);
    add_action(MainMenuHelp, ui_text::kHome, "Home1")->setEnabled(false);
    MainMenuHelp->addSeparator();
    connect(add_action(MainMenuHelp, ui_text::kAbout, "About1"), &QAction::triggered, this,
            &TKorvoDVDMainForm::About1Click);

    VobPopupMenu = new QMenu(this);
    VobPopupMenu->setObjectName("VobPopupMenu");
    add_action(VobPopupMenu, ui_text::kAddFile, "AddFileMenuItem")->setEnabled(false);
    add_action(VobPopupMenu, ui_text::kDeleteSelectedItem, "DeleteMenuItem")->setEnabled(false);
    VobPopupMenu->addSeparator();
    add_action(VobPopupMenu, ui_text::kGoToOutputFolder, "Gotooutputfolder1")->setEnabled(false);
    VobPopupMenu->addSeparator();
    add_action(VobPopupMenu, ui_text::kChooseOutputFilename, "PopupOutputFileMenuItem")->setEnabled(false);
    OutputTypeMenuItem = VobPopupMenu->addMenu(ui_text::kChooseOutputProfile);
    OutputTypeMenuItem->setObjectName("OutputTypeMenuItem");
    OutputTypeMenuItem->menuAction()->setEnabled(false);
    for (const char* hidden : {ui_text::kChooseFrameRate, ui_text::kChooseSplitMode, ui_text::kChooseConvertRatio})
        VobPopupMenu->addMenu(hidden)->menuAction()->setVisible(false);
    for (const char* text : {ui_text::kChooseAudioLanguage, ui_text::kChooseSubtitle})
        VobPopupMenu->addMenu(text)->menuAction()->setEnabled(false);
    for (const char* text : {ui_text::kSetFrameSize, ui_text::kSetFrameRate, ui_text::kSetSampleRate})
        VobPopupMenu->addAction(text)->setEnabled(false);
    VobPopupMenu->addSeparator();
    VobPopupMenu->addAction(ui_text::kProperties)->setEnabled(false);
    VobPopupMenu->addSeparator();
    add_action(VobPopupMenu, ui_text::kClipAndConvertVideo, "ClipMenuItem")->setEnabled(false);
    add_action(VobPopupMenu, ui_text::kConvertAllCheckedVideoItem, "ConvertAllMenuItem")->setEnabled(false);
    add_action(VobPopupMenu, ui_text::kBurnVcd, "BurnVCDMenuItem")->setVisible(false);
}

void TKorvoDVDMainForm::build_tool_bar()
{
    QToolBar* bar = addToolBar("ToolBar");
    bar->setObjectName("ToolBar");
    bar->setMovable(false);
    bar->setIconSize(QSize(32, 32));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto button = [&](const char* name, QStyle::StandardPixmap icon, const char* hint) {
        auto* tool = new QToolButton(bar);
        tool->setObjectName(name);
        tool->setIcon(style()->standardIcon(icon));
        tool->setAutoRaise(true);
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
    for (QToolButton* tool : {bsSkinButton1, bsSkinButton2, DeleteBtn, PropertyBtn, BurnVCDBtn, ClipBtn,
                              ConvertWizBtn})
        tool->setEnabled(false);
    // Hidden on its own QAction: a widget in a tool bar is shown by its action.
    for (QAction* action : bar->actions()) {
        if (bar->widgetForAction(action) == BurnVCDBtn)
            action->setVisible(false);
    }
}

void TKorvoDVDMainForm::build_central()
{
    auto* central = new QWidget(this);
    central->setObjectName("CentralPanel");
    auto* layout = new QVBoxLayout(central);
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
    profile_row->addStretch();
    layout->addLayout(profile_row);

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
    for (int column = 0; column < VobListModel::kColumnCount; ++column)
        VobListView->setColumnWidth(column, ui_text::kColumnWidths[column]);
    layout->addWidget(VobListView, 1);
    setCentralWidget(central);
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
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    MainGauge->setFormat(ui_text::kGaugeFormat);
    MainGauge->setTextVisible(false);
    MainGauge->setFixedWidth(160);
    CapacityText = new QLabel(bar);
    CapacityText->setObjectName("CapacityText");
    CapacityText->setAlignment(Qt::AlignCenter);
    CapacityText->setMinimumWidth(120);
    bar->addWidget(TotalStatusPanel, 1);
    bar->addPermanentWidget(MainGauge);
    bar->addPermanentWidget(CapacityText);
}

void TKorvoDVDMainForm::FormCreate()
{
    LoadWindowLanguage(language, this);
    codec_log.clear();
    // FFmpeg has no getter for the installed callback; at this point the
    // library's own is the one installed.
    saved_log_callback = av_log_default_callback;
    setWindowTitle(ui_text::kProductTitle);
    LoadSkinSetting();

    const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    const OutputFolderChoice folder = LoadOutputDirectory(services_.settings, documents, QDir::homePath().toStdString());
    output_folder = folder.folder;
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
    for (int row = 0; OutputProfileTable[row].name; ++row)
        OutputProfileComboBox->addItem(profile_entry_text(OutputProfileTable[row]), row);
    OutputProfileComboBox->setCurrentIndex(0);
}

void TKorvoDVDMainForm::LoadSkinSetting()
{
    const SkinTableRows table = FilledSkinTable();
    skin_row_ = ChooseStartSkin(services_.settings, services_.ticks.ticks());
    LoadSkinSheet(table[skin_row_].skin);
    SaveSkinName(services_.settings, table[skin_row_].name);
}

void TKorvoDVDMainForm::BuildProfileMenus()
{
    for (QMenu* menu : {Chooseoutputtype1, OutputTypeMenuItem}) {
        menu->clear();
        auto* group = new QActionGroup(menu);
        group->setExclusive(true);
        for (int row = 0; OutputProfileTable[row].name; ++row) {
            QAction* entry = menu->addAction(profile_entry_text(OutputProfileTable[row]));
            entry->setCheckable(true);
            entry->setChecked(false);
            entry->setData(row);
            entry->setStatusTip(OutputProfileTable[row].name);
            entry->setToolTip(OutputProfileTable[row].name);
            group->addAction(entry);
        }
    }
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

void TKorvoDVDMainForm::Exit1Click() { close(); }

void TKorvoDVDMainForm::closeEvent(QCloseEvent* event)
{
    // An engine call that pumps messages is still on the stack: the window
    // must outlive it.
    if (EnginePumpActive()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TKorvoDVDMainForm::FormDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    vob_list_->clear();
    setAcceptDrops(false);
    delete log_window.data();
}
