/*
 * Builds and runs the convert window: a preview area, a slider over the title with the clip bar
 * under it, time edits, the clip list and a status row. The window posts itself WM_CLIP_OPEN as it
 * is made; handling it lists the source's titles, opens the title through the TitleDecoder, fills
 * the clip rows and, in automatic mode, starts converting. Seeks from the slider, the jump edit,
 * Prev/Next and a double-clicked row go through SecondsToSector and the decoder, then DrawPreview
 * shows the queued picture. EngineCall raises a busy counter around decoder calls, which keeps
 * handlers and closing out while the decoder pumps messages; source_open and converting decide
 * which controls are enabled.
 */
#include "convert/korvo_dvd2vcd_form.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "convert/clip_list.h"
#include "convert/clip_window_geometry.h"
#include "convert/clip_window_messages.h"
#include "convert/clip_window_texts.h"
#include "convert/preview_picture.h"
#include "convert/title_decoder.h"
#include "convert/title_open.h"
#include "convert/vob_parts.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "platform/qt_callout_host.h"
#include "platform/qt_prompts.h"
#include "platform/qt_window_messages.h"

namespace {

// The size VideoShow is made with; the preview size follows from it.
constexpr int kVideoShowWidth = kDefaultPreviewWidth;
// The preview size computed in FormCreate comes from this size, rounded down to multiples of 16.
constexpr int kVideoShowHeight = kDefaultPreviewHeight;
// SliderSeconds assumes this maximum: it multiplies by 0.002, one step of 500.
constexpr int kTrackBarMaximum = 500;
// The clip bar's colour: blue 255, green 128, red 128.
const QColor kClipBarColour(128, 128, 255);

// The gauge's one text rule, for every source, before a run, during it
// and after it: its share in per cent.
void ShowGaugeShare(QProgressBar* gauge)
{
    // "%p" is Qt's placeholder for the bar's value as a percentage of its range.
    gauge->setTextVisible(true);
    gauge->setFormat(QStringLiteral("%p%"));
}

// ScanGauge and ScanStatusPanel name this window's status controls for the
// time of one engine open or scan. A loose file's scan shows its own text
// on the gauge and clears it at its end; the gauge then goes back to its
// rule, at the start.
class ScanTargets {
public:
    // The engine reports an open's or a scan's progress to these globals while this object lives.
    ScanTargets(QProgressBar* gauge, QLabel* panel) : gauge_(gauge)
    {
        ScanGauge = gauge;
        ScanStatusPanel = panel;
    }
    ~ScanTargets()
    {
        ScanGauge = nullptr;
        ScanStatusPanel = nullptr;
        // Back to 0 of 100 with the percentage text, so a scan's own range or text does not
        // outlive it.
        gauge_->setRange(0, 100);
        gauge_->setValue(0);
        ShowGaugeShare(gauge_);
    }
    ScanTargets(const ScanTargets&) = delete;
    ScanTargets& operator=(const ScanTargets&) = delete;

private:
    QProgressBar* gauge_;
};

class WaitCursor {
public:
    // The override cursor is put back on every return path, since the destructor runs however the
    // scope ends.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* make_button(const char* text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    // Enter belongs to the time edits, never to a default button.
    button->setAutoDefault(false);
    return button;
}

// The window's layout, never narrower than its controls' whole widths. A
// skin's min-width becomes a button's minimum, down to which a layout
// squeezes the button and cuts its text when the window is narrower than
// its controls, as a window first shown is (at most two thirds of the
// screen's width).
class WholeWidthLayout final : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    QSize minimumSize() const override
    {
        QSize size = QVBoxLayout::minimumSize();
        // The layout's minimum width is raised to its preferred width, so the window cannot be
        // made narrower than its controls want.
        size.setWidth(std::max(size.width(), sizeHint().width()));
        return size;
    }
};

QLineEdit* make_time_edit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Each "9" needs a digit and the colons are fixed.
    edit->setInputMask(clip_text::kTimeMask);
    edit->setText(clip_text::kZeroTime);
    // Fixed to the width of a full time text in the edit's own font, plus 16 pixels of room.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance("00:00:00") + 16);
    return edit;
}

}  // namespace

// -- the preview area ----------------------------------------------------------------

PreviewVideoShow::PreviewVideoShow(QWidget* parent) : QWidget(parent)
{
    setObjectName("VideoShow");
    // paintEvent fills the whole area black first, so Qt need not erase the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Never smaller than the default preview size, so the size FormCreate reads from it is at
    // least 448 x 368.
    setMinimumSize(kVideoShowWidth, kVideoShowHeight);
    resize(kVideoShowWidth, kVideoShowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PreviewVideoShow::set_picture(const QImage& picture, bool custom_aspect)
{
    picture_ = picture;
    custom_aspect_ = custom_aspect;
    update();
}

void PreviewVideoShow::clear_picture()
{
    picture_ = QImage();
    update();
}

QRect PreviewVideoShow::picture_rect() const
{
    // Without an aspect callback the aspect is 0, and AspectPlacement then gives the whole area.
    const double aspect = picture_aspect ? picture_aspect() : 0;
    // The custom mode corrects the picture's width to its proportions and places it unscaled or
    // fitted; the other modes fill the largest centred rectangle of the aspect. Example: a 4:3
    // aspect in the 448 x 368 area is 448 wide and 336 high, 16 rows from the top.
    const BoxRect at = custom_aspect_ ? CustomPreviewPlacement(PictureWidthAt(aspect, picture_.width(),
                                                                              picture_.height()),
                                                               picture_.height(), width(), height())
                                      : AspectPlacement(aspect, width(), height());
    // BoxRect's right and bottom are exclusive, so their differences are the width and the height.
    return QRect(at.left, at.top, at.right - at.left, at.bottom - at.top);
}

void PreviewVideoShow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The black fill is what remains as bars around a picture narrower or shorter than the area.
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = picture_rect();
    painter.drawImage(target, picture_);
    if (!custom_aspect_)
        return;
    // Clipped to the area outside the picture, so the black diagonal cross on white hatches the
    // bars and never the picture.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(target)));
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(rect(), QBrush(Qt::black, Qt::DiagCrossPattern));
}

// -- the clip bar --------------------------------------------------------------------

ClipBarPanel::ClipBarPanel(QWidget* parent, TKorvoDVD2VCDForm* form) : QWidget(parent), form_(form)
{
    setObjectName("ClipBar");
    setFixedHeight(14);
    setAttribute(Qt::WA_StyledBackground);
}

void ClipBarPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The frame is drawn every time; the clips' bars only while a title is open.
    if (!form_->source_open)
        return;
    // ClipBarRects gives a bar for each checked clip whose start lies before its end, scaled to
    // this panel over the title's length.
    for (const BoxRect& r : ClipBarRects(form_->clips, width(), height(), form_->title_length()))
        painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), kClipBarColour);
}

// -- the window ----------------------------------------------------------------------

// Marks the window busy for the time of one title decoder call: the
// decoder pumps window messages, and no handler of this window may start
// another call or close it meanwhile.
class TKorvoDVD2VCDForm::EngineCall {
public:
    // A counter, not a flag: nested calls, such as OpenSource's and then OpenTitle's, keep the
    // window busy until the outermost one ends.
    explicit EngineCall(TKorvoDVD2VCDForm& form) : form_(form) { ++form_.engine_busy_; }
    ~EngineCall() { --form_.engine_busy_; }
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;

private:
    TKorvoDVD2VCDForm& form_;
};

// FormCreate runs here, so the open message is posted while the window is made and handled only
// once the event loop runs.
TKorvoDVD2VCDForm::TKorvoDVD2VCDForm(QWidget* owner, bool automatic, _VOB_INFO* source,
                                     WindowServices& services, TitleDecoder& decoder)
    : QDialog(owner), automatic(automatic), services_(services), decoder_(decoder), source_(source), owner_(owner)
{
    setObjectName("KorvoDVD2VCDForm");
    FormCreate();
}

TKorvoDVD2VCDForm::~TKorvoDVD2VCDForm() { FormDestroy(); }

void TKorvoDVD2VCDForm::FormCreate()
{
    setWindowTitle(QCoreApplication::applicationName());
    ready = true;
    stop_request = false;
    build_controls();
    // The window reads and changes its own copies of the source's reading options and preview
    // settings.
    reading = source_->reading;
    settings = source_->settings;
    // Rounded down to multiples of 16. VideoShow has just been made 448 x 368, which already are;
    // a width of 450 would give 448.
    preview_width = VideoShow->width() / 16 * 16;
    preview_height = VideoShow->height() / 16 * 16;
    // Posted rather than called, so the source is opened only once the event loop hands the
    // message back, after the window is shown.
    PostWindowMessage(this, WM_CLIP_OPEN, 0, 0);
    // Nothing here works before a title opens; OpenSource enables the panel once the clip rows are
    // filled.
    ControlPanel->setEnabled(false);
    update_controls();
}

void TKorvoDVD2VCDForm::build_controls()
{
    VideoShow = new PreviewVideoShow(this);
    // The preview's aspect is worked out on each paint from the current reading options and
    // settings, so changes to them show at the next draw.
    VideoShow->picture_aspect = [this] {
        return PreviewDisplayAspect(PreviewGeometryOf(reading, settings, preview_width, preview_height));
    };

    ControlPanel = new QWidget(this);
    ControlPanel->setObjectName("ControlPanel");
    TrackBar1 = new QSlider(Qt::Horizontal, ControlPanel);
    TrackBar1->setObjectName("TrackBar1");
    TrackBar1->setRange(0, kTrackBarMaximum);
    ClipBar = new ClipBarPanel(ControlPanel, this);
    PrevBtn = make_button(clip_text::kPrev, "PrevBtn", ControlPanel);
    NextBtn = make_button(clip_text::kNext, "NextBtn", ControlPanel);
    EndOfBtn = make_button(clip_text::kEndOfClip, "EndOfBtn", ControlPanel);
    BeginOfBtn = make_button(clip_text::kBeginOfClip, "BeginOfBtn", ControlPanel);
    // Hidden, but update_controls still switches them with the others.
    EndOfBtn->hide();
    BeginOfBtn->hide();
    JumpToTimeEdit = make_time_edit("JumpToTimeEdit", ControlPanel);
    TotalTimeLabel = new QLabel(QString::asprintf(clip_text::kTotalTimeFormat, clip_text::kZeroTime), ControlPanel);
    TotalTimeLabel->setObjectName("TotalTimeLabel");
    JumpToBtn = make_button(clip_text::kJumpTo, "JumpToBtn", ControlPanel);
    fcLabel2 = new QLabel(clip_text::kFrom, ControlPanel);
    StartTimeEdit = make_time_edit("StartTimeEdit", ControlPanel);
    fcLabel1 = new QLabel(clip_text::kTo, ControlPanel);
    EndTimeEdit = make_time_edit("EndTimeEdit", ControlPanel);
    MainHideCheckBox = new QCheckBox(clip_text::kHideMainWindow, ControlPanel);
    MainHideCheckBox->setObjectName("MainHideCheckBox");
    ConvertBtn = make_button(clip_text::kConvert, "ConvertBtn", ControlPanel);
    SaveClipsBtn = make_button(clip_text::kSaveClips, "SaveClipsBtn", ControlPanel);

    auto* clip_panel = new QWidget(ControlPanel);
    clip_panel->setObjectName("bsSkinPanel5");
    auto* clip_caption = new QLabel(clip_text::kClipList, clip_panel);
    ClipListBox = new QListWidget(clip_panel);
    ClipListBox->setObjectName("ClipListBox");
    ClipListBox->setMinimumWidth(200);
    // The list fills the height of the controls beside it, no more.
    ClipListBox->setMinimumHeight(90);
    ClipListBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    CreateClipBtn = make_button(clip_text::kCreateNewClip, "CreateClipBtn", clip_panel);
    DelClipBtn = make_button(clip_text::kDeleteClip, "DelClipBtn", clip_panel);
    auto* clip_column = new QVBoxLayout(clip_panel);
    clip_column->setContentsMargins(0, 0, 0, 0);
    clip_column->addWidget(clip_caption);
    clip_column->addWidget(ClipListBox, 1);
    auto* clip_buttons = new QHBoxLayout;
    clip_buttons->addWidget(CreateClipBtn);
    clip_buttons->addWidget(DelClipBtn);
    clip_column->addLayout(clip_buttons);

    auto* navigation = new QHBoxLayout;
    navigation->addWidget(PrevBtn);
    navigation->addWidget(NextBtn);
    navigation->addSpacing(8);
    navigation->addWidget(JumpToTimeEdit);
    navigation->addWidget(TotalTimeLabel);
    navigation->addWidget(JumpToBtn);
    navigation->addStretch(1);
    auto* range = new QHBoxLayout;
    range->addWidget(fcLabel2);
    range->addWidget(StartTimeEdit);
    range->addWidget(fcLabel1);
    range->addWidget(EndTimeEdit);
    range->addStretch(1);
    range->addWidget(MainHideCheckBox);
    auto* actions = new QHBoxLayout;
    actions->addWidget(SaveClipsBtn);
    actions->addStretch(1);
    actions->addWidget(ConvertBtn);
    auto* left = new QVBoxLayout;
    left->addWidget(TrackBar1);
    left->addWidget(ClipBar);
    left->addLayout(navigation);
    left->addLayout(range);
    left->addSpacing(6);
    left->addLayout(actions);
    auto* panel = new QHBoxLayout(ControlPanel);
    panel->setContentsMargins(6, 6, 6, 6);
    panel->addLayout(left, 1);
    panel->addWidget(clip_panel);

    auto* status = new QWidget(this);
    status->setObjectName("bsSkinPanel10");
    TotalStatusPanel = new ElidedLabel(status);
    TotalStatusPanel->setObjectName("TotalStatusPanel");
    TotalStatusPanel->setMinimumWidth(200);
    // The status may name a file of any length: it shares the row with the
    // gauge instead of asking for its text's width.
    CapacityText = new ElidedLabel(status);
    CapacityText->setObjectName("CapacityText");
    CapacityText->setMinimumWidth(160);
    CapacityText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    MainGauge = new QProgressBar(status);
    MainGauge->setObjectName("MainGauge");
    MainGauge->setRange(0, 100);
    MainGauge->setValue(0);
    ShowGaugeShare(MainGauge);
    auto* status_row = new QHBoxLayout(status);
    status_row->setContentsMargins(6, 2, 6, 2);
    status_row->addWidget(TotalStatusPanel);
    // The status text takes two shares of the row's spare width and the gauge one.
    status_row->addWidget(CapacityText, 2);
    status_row->addWidget(MainGauge, 1);

    auto* window = new WholeWidthLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    // The preview takes all the height the control panel and the status row leave.
    window->addWidget(VideoShow, 1);
    window->addWidget(ControlPanel);
    window->addWidget(status);

    // valueChanged also fires on setValue from code; TrackBar1Change ignores it while
    // track_bar_busy_ is set.
    connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    connect(JumpToBtn, &QPushButton::clicked, this, [this] { JumpToBtnClick(); });
    connect(PrevBtn, &QPushButton::clicked, this, [this] { PrevBtnClick(); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });
    connect(CreateClipBtn, &QPushButton::clicked, this, [this] { CreateClipBtnClick(); });
    connect(DelClipBtn, &QPushButton::clicked, this, [this] { DelClipBtnClick(); });
    connect(ClipListBox, &QListWidget::currentRowChanged, this, [this] { ClipListBoxClick(); });
    connect(ClipListBox, &QListWidget::itemDoubleClicked, this, [this] { ClipListBoxDblClick(); });
    // Fires for each change to an item, including the check boxes; FillClipListBox blocks the
    // list's signals while it builds the rows.
    connect(ClipListBox, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { ClipListBoxClickCheck(item); });
    connect(MainHideCheckBox, &QCheckBox::clicked, this, [this] { MainHideCheckBoxClick(); });
    connect(ConvertBtn, &QPushButton::clicked, this, [this] { ConvertBtnClick(); });
    // accept goes through done, which refuses while a run or a decoder call is under way.
    connect(SaveClipsBtn, &QPushButton::clicked, this, [this] { accept(); });
    // Lets eventFilter turn Enter in the jump edit into a jump.
    JumpToTimeEdit->installEventFilter(this);
}

void TKorvoDVD2VCDForm::FormDestroy()
{
    // The worker is joined before the title is closed, so no worker call reaches the decoder while
    // it closes.
    JoinWorker();
    // The title this window opened goes with it: a title left open keeps the
    // reading buffer, the frame queue and the files until the next open.
    if (titles_listed_) {
        decoder_.close();
        decoder_.free_titles();
    }
    // A source that never opened keeps the clips it had: the rows built
    // without an open title have no sectors.
    if (ever_opened_)
        source_->saved_clips = clips;
    // Shown again whatever the Hide Main Window box left it as.
    if (owner_)
        owner_->setVisible(true);
}

_TITLE_INFO* TKorvoDVD2VCDForm::title() const
{
    const _TITLE_LIST& list = decoder_.title_list();
    // Null when the index lies outside the listed titles or no list is held.
    if (reading.title_index < 0 || reading.title_index >= list.count || !list.titles)
        return nullptr;
    return &list.titles[reading.title_index];
}

int TKorvoDVD2VCDForm::box(const char* text, const char* caption)
{
    return services_.prompts.message_box(this, text, caption, MB_OK);
}

bool TKorvoDVD2VCDForm::may_handle_input() const { return !engine_busy(); }

void TKorvoDVD2VCDForm::OpenSource()
{
    // A second open that arrives while the decoder pumps messages is ignored.
    if (engine_busy())
        return;
    EngineCall call(*this);
    const std::string path = source_->source_path;
    // An open title is closed before the source is listed again.
    if (source_open) {
        decoder_.close();
        SetSourceOpen(false);
    }
    // Lives until the end of the function, so the title's open in OpenTitleFiles reports to the
    // same gauge and panel.
    ScanTargets targets(MainGauge, CapacityText);
    bool listed = false;
    // A single file is scanned for its titles; a disc folder's IFO is parsed, with the reading's
    // source path set for the VOB parts to be found from.
    if (source_->single_file) {
        listed = decoder_.scan_file(path, reading.use_aspi, reading.read_mode, reading.detect_film,
                                    reading.force_film);
    } else {
        reading.source_path = path;
        listed = decoder_.parse_ifo(path);
    }
    // On failure source_open stays false, and the WM_CLIP_OPEN handler ends the window with the
    // not-opened text.
    if (!listed)
        return;
    titles_listed_ = true;
    if (source_->single_file) {
        // Mode 1 takes the file by name; mode 0 collects the VOB parts beside the IFO.
        reading.source_path.clear();
        OpenTitleFiles(1, {path});
    } else {
        OpenTitleFiles(0, {});
    }
    // Set so this reset does not start a seek through TrackBar1Change.
    track_bar_busy_ = true;
    TrackBar1->setRange(0, kTrackBarMaximum);
    TrackBar1->setValue(0);
    track_bar_busy_ = false;
    // Clips kept from an earlier window of this source come back; otherwise the default rows are
    // built for the title.
    clips = source_->saved_clips ? *source_->saved_clips : DefaultClipRows(title(), title_length(), source_open);
    FillClipListBox();
    ControlPanel->setEnabled(true);
    TotalTimeLabel->setText(
        QString::asprintf(clip_text::kTotalTimeFormat, FormatHms(WholeSeconds(title_length())).c_str()));
    ClipBar->update();
}

bool TKorvoDVD2VCDForm::OpenTitleFiles(int mode, const std::vector<std::string>& names)
{
    reading.file_names.clear();
    int left_out = 0;
    // Names beyond kMaxTitleFiles are counted, not read.
    if (mode == 1) {
        for (const std::string& name : names) {
            if (int(reading.file_names.size()) < kMaxTitleFiles)
                reading.file_names.push_back(name);
            else
                ++left_out;
        }
    } else {
        VobParts parts = CollectVobParts(reading.source_path, reading.first_vob_flag != 0, kMaxTitleFiles);
        if (parts.names.empty()) {
            // Without a VOB part there is nothing to open: the box is shown and the title stays
            // closed.
            ShowErrorOnce(clip_text::kNoVobFound);
            return false;
        }
        reading.file_names = std::move(parts.names);
        left_out = parts.left_out;
    }
    // One warning with the number of parts read and the number left out, before the title is
    // opened.
    if (left_out > 0) {
        box(QString::asprintf(clip_text::kTooManyVobParts, int(reading.file_names.size()), left_out)
                .toStdString()
                .c_str(),
            clip_text::kCaptionWarning);
    }
    return OpenTitle();
}

bool TKorvoDVD2VCDForm::OpenTitle(bool show_first_picture)
{
    // The title's streams are chosen before the open, which reads them from the reading options.
    ChooseTitleStreams(&reading, decoder_.title_list());
    WaitCursor cursor;
    EngineCall call(*this);
    decoder_.set_decode_mode(kDecodeAudioVideo);
    // The c_str pointers stay valid because reading.file_names is not changed until the open
    // returns.
    std::vector<const char*> pointers;
    for (const std::string& name : reading.file_names)
        pointers.push_back(name.c_str());
    TitleOpenResult result;
    const bool opened = decoder_.open(OpenArgsFromReadOptions(reading, pointers), &result);
    if (opened) {
        // Stored only on success; ever_opened_ lets FormDestroy write the clips back to the
        // source.
        StoreOpenResult(&reading, result);
        ever_opened_ = true;
    }
    SetSourceOpen(opened);
    // The title list is read even after a failed open: title() depends on the chosen index, not on
    // the open. The position starts at the first cell's first sector.
    if (const _TITLE_INFO* t = title()) {
        reading.title_duration = t->duration;
        position = t->cell_count > 0 && t->cells ? int32_t(t->cells[0].first_sector) : 0;
    }
    // A title whose length the reading session could not tell is taken as
    // six seconds long, before the rows that cover it are built.
    if (source_open && reading.title_duration == 0) {
        reading.title_duration = 6.0;
        if (_TITLE_INFO* t = title(); t && t->cell_count > 0 && t->cells)
            t->cells[0].seconds = 6.0;
    }
    // Ready before the first draw, so the opened title's first picture shows.
    preview_ready = source_open;
    if (show_first_picture)
        DrawPreview();
    return opened;
}

void TKorvoDVD2VCDForm::ReopenAfterRun()
{
    // Nothing to reopen while a decoder call is under way or when no file names were gathered.
    if (engine_busy() || reading.file_names.empty())
        return;
    // A Stop's request that the reader give up belonged to its run.
    g_abort_read = 0;
    // The first seek (the slider, "Jump to") shows the picture it lands on.
    OpenTitle(false);
}

int32_t TKorvoDVD2VCDForm::SecondsToSector(double seconds)
{
    const _TITLE_INFO* t = title();
    if (!source_open || !t)
        return -1;
    // A negative sector means the time could not be placed; the position changes only when one is
    // found.
    const int32_t sector = TitleSecondsToSector(*t, title_length(), seconds);
    if (sector >= 0)
        position = sector;
    return sector;
}

void TKorvoDVD2VCDForm::SeekToSeconds(double seconds)
{
    const int32_t sector = SecondsToSector(seconds);
    if (sector < 0)
        return;
    position = sector;
    {
        // The busy mark covers the seek only.
        EngineCall call(*this);
        decoder_.seek_sector(sector);
    }
    // A failed seek may have closed the title.
    SetSourceOpen(decoder_.is_open());
    if (source_open)
        DrawPreview();
}

int TKorvoDVD2VCDForm::SecondsToFrames(double seconds) const
{
    // The choice is clamped into the table and the product truncated: were the chosen rate 25,
    // 10.5 seconds would give 262.5, counted as 262 frames.
    const int choice = std::clamp(reading.frame_rate_choice, 0, kFrameRateCount - 1);
    return int(seconds * FrameRateTable[choice].value());
}

void TKorvoDVD2VCDForm::DrawPreview()
{
    // An audio-only decode leaves no picture to show.
    if (!source_open || decoder_.decode_mode() == kDecodeAudioOnly)
        return;
    // The box about a zero preview size is shown once for the window's life; later draws return
    // quietly.
    if (preview_width <= 0 || preview_height <= 0) {
        if (!zero_size_told_) {
            zero_size_told_ = true;
            box(GetEngineMessage(kMsgZeroSize), GetErrorCaption());
        }
        return;
    }
    if (!preview_ready)
        return;
    // No picture queued, or none convertible, leaves the preview as it was.
    const auto planes = QueuedPreviewPlanes(decoder_, reading, settings, preview_width, preview_height);
    if (!planes)
        return;
    const std::vector<uint8_t> pixels = PreviewToBgr24(*planes, reading.chroma_format);
    if (pixels.empty())
        return;
    // This QImage constructor wraps `pixels` without copying, three bytes a pixel per row; copy()
    // gives the preview its own buffer before `pixels` goes out of scope.
    const QImage image(pixels.data(), planes->width, planes->height, planes->width * 3, QImage::Format_BGR888);
    VideoShow->set_picture(image.copy(), settings.aspect_mode == 4);
}

void TKorvoDVD2VCDForm::FillClipListBox()
{
    // Without the blocker, clearing and refilling the list would fire currentRowChanged and
    // itemChanged, and ClipListBoxClickCheck would rewrite the clips' checks from a half-built
    // list.
    const QSignalBlocker blocker(ClipListBox);
    ClipListBox->clear();
    for (const _CLIP_INFO& clip : clips) {
        auto* item = new QListWidgetItem(QString::fromStdString(clip.caption), ClipListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(clip.checked ? Qt::Checked : Qt::Unchecked);
    }
    // The current row is gone after the refill, which changes whether Delete is enabled.
    update_controls();
}

void TKorvoDVD2VCDForm::ShowClipRange()
{
    const int row = ClipListBox->currentRow();
    // No row chosen: the status shows nothing rather than a stale range.
    if (row < 0 || row >= int(clips.size())) {
        TotalStatusPanel->clear();
        return;
    }
    const std::string text = clip_text::kClipRangeFrom + FormatHms(clips[row].start_second) +
                             clip_text::kClipRangeTo + FormatHms(clips[row].end_second);
    TotalStatusPanel->setText(QString::fromStdString(text));
}

void TKorvoDVD2VCDForm::SetSourceOpen(bool open)
{
    // Unchanged state does nothing, so controls and the clip bar are redrawn only on a change.
    if (open == source_open)
        return;
    source_open = open;
    // A run's title closes at the end of its data or after a read error:
    // the picture it decoded last stays.
    if (!open && !worker_running_)
        VideoShow->clear_picture();
    update_controls();
    ClipBar->update();
}

void TKorvoDVD2VCDForm::SetConverting(bool on)
{
    if (on == converting)
        return;
    converting = on;
    update_controls();
}

// The navigation and clip controls work on an open title while no
// conversion runs; during one only the Convert button (then Stop) does.
void TKorvoDVD2VCDForm::update_controls()
{
    const bool on = source_open && !converting;
    for (QWidget* control : std::initializer_list<QWidget*>{
             PrevBtn, NextBtn, BeginOfBtn, EndOfBtn, JumpToBtn, CreateClipBtn, JumpToTimeEdit, TrackBar1,
             StartTimeEdit, EndTimeEdit, ClipListBox, SaveClipsBtn})
        control->setEnabled(on);
    // Delete needs a chosen row as well.
    DelClipBtn->setEnabled(on && ClipListBox->currentRow() >= 0);
    // During a run the Convert button stays enabled, as it then serves as Stop.
    ConvertBtn->setEnabled(on || converting);
}

// -- handlers ------------------------------------------------------------------------

void TKorvoDVD2VCDForm::TrackBar1Change()
{
    // A seek starts only from the user's move of an open title's slider, never during a run or a
    // decoder call.
    if (track_bar_busy_ || !source_open || converting || engine_busy())
        return;
    // Held across the seek, so a valueChanged arriving while the decoder pumps messages is
    // ignored.
    track_bar_busy_ = true;
    SeekToSeconds(SliderSeconds());
    ShowSliderTime();
    track_bar_busy_ = false;
}

// Example: position 250 on a title of 3600 seconds gives 250 x 3600 x 0.002 = 1800 seconds.
double TKorvoDVD2VCDForm::SliderSeconds() const
{
    // 0.002 is one step of kTrackBarMaximum (500).
    return TrackBar1->value() * title_length() * 0.002;
}

void TKorvoDVD2VCDForm::ShowSliderTime()
{
    const double seconds = SliderSeconds();
    // Whole seconds only: 1800.9 shows as 00:30:00.
    JumpToTimeEdit->setText(source_open ? QString::fromStdString(FormatHms(int(seconds))) : clip_text::kZeroTime);
}

void TKorvoDVD2VCDForm::JumpToBtnClick()
{
    if (!may_handle_input() || converting)
        return;
    // A time that does not parse, or lies past the title's length, does nothing.
    const auto seconds = ParseHms(JumpToTimeEdit->text().toStdString());
    if (!seconds || *seconds > title_length())
        return;
    track_bar_busy_ = true;
    // The slider follows the time, rounded down to its steps: 900 seconds of 3600 give position
    // 125. The busy flag keeps this from seeking a second time.
    TrackBar1->setValue(title_length() > 0 ? int(*seconds * double(kTrackBarMaximum) / title_length()) : 0);
    SeekToSeconds(*seconds);
    track_bar_busy_ = false;
}

void TKorvoDVD2VCDForm::PrevBtnClick()
{
    if (!source_open || !may_handle_input())
        return;
    // One second back through the jump; at 0 nothing moves.
    const auto seconds = ParseHms(JumpToTimeEdit->text().toStdString());
    if (!seconds || *seconds <= 0)
        return;
    JumpToTimeEdit->setText(QString::fromStdString(FormatHms(*seconds - 1)));
    JumpToBtnClick();
}

void TKorvoDVD2VCDForm::NextBtnClick()
{
    if (!source_open || !may_handle_input())
        return;
    // One second on through the jump, up to the title's length.
    const auto seconds = ParseHms(JumpToTimeEdit->text().toStdString());
    if (!seconds || *seconds >= title_length())
        return;
    JumpToTimeEdit->setText(QString::fromStdString(FormatHms(*seconds + 1)));
    JumpToBtnClick();
}

void TKorvoDVD2VCDForm::CreateClipBtnClick()
{
    const _TITLE_INFO* t = title();
    if (!source_open || !t || !may_handle_input() || converting)
        return;
    const auto start = ParseHms(StartTimeEdit->text().toStdString());
    const auto end = ParseHms(EndTimeEdit->text().toStdString());
    if (!start || !end)
        return;
    // The range is checked against the title first; a refused range shows the reason and adds no
    // row.
    if (const auto error = NewClipError(*t, title_length(), *start, *end)) {
        box(error->c_str(), clip_text::kCaptionError);
        return;
    }
    // The new clip goes to the end of the rows, and the list is rebuilt from them.
    clips.push_back(NewClip(*t, title_length(), *start, *end));
    FillClipListBox();
}

void TKorvoDVD2VCDForm::DelClipBtnClick()
{
    if (!may_handle_input() || converting)
        return;
    const int row = ClipListBox->currentRow();
    if (row < 0 || row >= int(clips.size()))
        return;
    // Row 0 is the Convert All row and stays.
    if (row == 0) {
        box(clip_text::kCannotDeleteConvertAll, clip_text::kCaptionError);
        return;
    }
    // The clip and its list row are removed together, so row indexes keep matching the clips.
    clips.erase(clips.begin() + row);
    {
        const QSignalBlocker blocker(ClipListBox);
        // takeItem removes the item without freeing it; the delete frees it.
        delete ClipListBox->takeItem(row);
    }
    ClipBar->update();
    update_controls();
    ShowClipRange();
}

void TKorvoDVD2VCDForm::ClipListBoxClick()
{
    update_controls();
    ShowClipRange();
}

void TKorvoDVD2VCDForm::ClipListBoxDblClick()
{
    const int row = ClipListBox->currentRow();
    if (!source_open || row < 0 || row >= int(clips.size()))
        return;
    // Double-clicking a row jumps to its clip's start.
    JumpToTimeEdit->setText(QString::fromStdString(FormatHms(clips[row].start_second)));
    JumpToBtnClick();
}

void TKorvoDVD2VCDForm::ClipListBoxClickCheck(QListWidgetItem*)
{
    // Every row's check is copied, not just the changed item's; the min keeps the loop inside both
    // the list and the clips.
    const int rows = std::min(ClipListBox->count(), int(clips.size()));
    for (int row = 0; row < rows; ++row)
        clips[row].checked = ClipListBox->item(row)->checkState() == Qt::Checked;
    ClipBar->update();
}

void TKorvoDVD2VCDForm::MainHideCheckBoxClick()
{
    const bool hide_main = MainHideCheckBox->isChecked();
    // The main window is hidden or shown to match the box; showing it brings this window back to
    // the front.
    if (owner_)
        owner_->setVisible(!hide_main);
    if (!hide_main) {
        raise();
        activateWindow();
    }
}

void TKorvoDVD2VCDForm::done(int result)
{
    // Neither accept, reject nor Esc ends the window while a run or a decoder call is under way.
    if (converting || worker_running_ || engine_busy())
        return;
    QDialog::done(result);
}

void TKorvoDVD2VCDForm::closeEvent(QCloseEvent* event)
{
    // The close is refused for the same reasons as in done.
    if (converting || worker_running_ || engine_busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TKorvoDVD2VCDForm::customEvent(QEvent* event)
{
    // Only this program's window messages are handled here; other custom events go to QDialog.
    const WindowMessageEvent* message = AsWindowMessage(event);
    if (!message)
        return QDialog::customEvent(event);
    switch (message->message) {
    case WM_CLIP_OPEN:
        OpenSource();
        // Without a title there is nothing to show, cut or convert: the
        // window says so and goes (a batch goes on with its next source).
        if (!source_open) {
            EndWithoutRun(ConversionEnd::NotOpened,
                          QString::asprintf(clip_text::kSourceNotOpened, source_->source_path.c_str()).toStdString());
            done(QDialog::Rejected);
        } else if (automatic) {
            // Automatic windows convert as soon as the title is open.
            ConvertBtnClick();
        }
        break;
    default:
        // Every other message comes from the conversion worker.
        HandleWorkerMessage(message->message, message->wparam, message->lparam);
        break;
    }
}

void TKorvoDVD2VCDForm::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the jump edit; it never closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool TKorvoDVD2VCDForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == JumpToTimeEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Consumed here, so the dialog never sees this Enter.
            JumpToBtnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
