// The convert window: opens one source's title through the title decoder,
// shows the picture at the slider's position, lets the user move through
// the title, set clip start and end times and list clips, and keeps the
// clips with the source when it closes. Shown modally, in automatic mode
// (one source of a batch, converting at once) or manual mode (Clip &
// Convert). The conversion itself (the Convert button and the worker's
// messages) is added by the conversion worker.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPointer>

#include "convert/clip_window_progress.h"
#include "convert/preview_scaler.h"
#include "convert/source_record.h"
#include "convert/transcoder.h"
#include "platform/manual_reset_event.h"
#include "platform/qt_long_text.h"
#include "platform/window_services.h"
#include "platform/worker_thread.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QSlider;
class TitleDecoder;
class TKorvoDVD2VCDForm;

// The preview area: draws the last preview picture at the proportions it
// stands for, centred, on black (on a hatched ground in the custom aspect
// mode); black while there is none.
class PreviewVideoShow final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewVideoShow(QWidget* parent);
    void set_picture(const QImage& picture, bool custom_aspect);
    const QImage& picture() const { return picture_; }
    void clear_picture();
    // The proportions of the picture shown (width / height; 0 unknown),
    // asked at every paint: the source and the aspect mode decide them.
    std::function<double()> picture_aspect;
    // Where the picture is drawn in the area now.
    QRect picture_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    bool custom_aspect_ = false;
};

// The bar under the slider: one coloured stretch per checked clip.
class ClipBarPanel final : public QWidget {
    Q_OBJECT
public:
    ClipBarPanel(QWidget* parent, TKorvoDVD2VCDForm* form);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TKorvoDVD2VCDForm* form_;
};

// The conversion a worker runs: RunConversion, or a stand-in in tests.
using ConversionFunction = std::function<ConversionResult(const ConversionInput&, ConversionReporter&)>;

class TKorvoDVD2VCDForm : public QDialog {
    Q_OBJECT
public:
    // `owner` is the main window (hidden and shown again by the window);
    // `source` the list row's record, which must outlive the window.
    TKorvoDVD2VCDForm(QWidget* owner, bool automatic, _VOB_INFO* source, WindowServices& services,
                      TitleDecoder& decoder);
    ~TKorvoDVD2VCDForm() override;

    // -- controls --------------------------------------------------------------------
    PreviewVideoShow* VideoShow;
    QWidget* ControlPanel;
    QSlider* TrackBar1;
    ClipBarPanel* ClipBar;
    QPushButton* PrevBtn;
    QPushButton* NextBtn;
    QPushButton* BeginOfBtn;   // not shown
    QPushButton* EndOfBtn;     // not shown
    QLabel* TotalStatusPanel;
    QLabel* CapacityText;
    QProgressBar* MainGauge;
    QPushButton* ConvertBtn;
    QListWidget* ClipListBox;
    QPushButton* CreateClipBtn;
    QPushButton* DelClipBtn;
    QPushButton* JumpToBtn;
    QLabel* TotalTimeLabel;
    QLabel* fcLabel1;          // "to"
    QLabel* fcLabel2;          // "From"
    QCheckBox* MainHideCheckBox;
    QLineEdit* JumpToTimeEdit;
    QLineEdit* EndTimeEdit;
    QLineEdit* StartTimeEdit;
    QPushButton* SaveClipsBtn;

    // -- state -----------------------------------------------------------------------
    _READ_OPTIONS reading;            // the source's, with the open call's outputs
    _CONVERT_SETTINGS settings;       // the source's
    int preview_width = 0;            // VideoShow's size at creation, down to multiples of 16
    int preview_height = 0;
    bool source_open = false;
    bool preview_ready = false;       // the preview may show the decoder's queued picture
    int32_t position = 0;             // sector last sought
    std::vector<_CLIP_INFO> clips;
    bool converting = false;
    std::atomic<bool> stop_request{false};  // read by the worker after every picture
    bool ready = true;                // a conversion may start
    const bool automatic;
    ManualResetEvent convert_event;   // the worker's handshake
    // How the source fared, for a batch's summary: empty until a run has
    // ended or the window has decided that none takes place (NotOpened,
    // Skipped, or Failed with the refusal). `end` is the run's, Stopped for
    // a run that failed after Stop; `output_path` the file it left; and
    // `messages` every text the window showed for it in a box, in order
    // (the run's boxes as shown, its own refusals), or the job's status
    // when a failed run showed none.
    std::optional<ConversionResult> outcome;
    // The worker's message box, written by the worker before WM_CLIP_MSGBOX.
    std::string msgbox_text;
    std::string msgbox_caption;
    unsigned msgbox_type = 0;
    // The worker messages handled, in order (state messages as
    // 0x513 * 16 + state), for tests of the protocol.
    std::vector<unsigned> handled_messages;
    // The texts of the boxes shown for the run under way (WM_CLIP_MSGBOX).
    std::vector<std::string> run_messages;

    // The conversion the worker runs (RunConversion unless set).
    void set_conversion(ConversionFunction conversion) { conversion_ = std::move(conversion); }
    // How the worker thread is started (StartWorkerThread unless set).
    void set_thread_starter(WorkerThreadStarter starter) { start_thread_ = std::move(starter); }
    // A worker exists: from the Convert click that starts it until the
    // window has handled its final idle message.
    bool worker_running() const { return worker_running_; }
    // The services the worker's boxes go through.
    WindowServices& services() { return services_; }

    // The title being shown in the decoder's title list; null when the list
    // does not hold the chosen title.
    _TITLE_INFO* title() const;
    double title_length() const { return reading.title_duration; }
    // True while the window is inside a title decoder call.
    bool engine_busy() const { return engine_busy_ > 0; }

    // -- operations ------------------------------------------------------------------
    void OpenSource();
    bool OpenTitleFiles(int mode, const std::vector<std::string>& names);
    int32_t SecondsToSector(double seconds);
    void SeekToSeconds(double seconds);
    int SecondsToFrames(double seconds) const;
    void FillClipListBox();
    void ShowClipRange();
    void SetSourceOpen(bool open);
    void SetConverting(bool on);
    void DrawPreview();

    // -- handlers --------------------------------------------------------------------
    void TrackBar1Change();
    void JumpToBtnClick();
    void PrevBtnClick();
    void NextBtnClick();
    void CreateClipBtnClick();
    void DelClipBtnClick();
    void ClipListBoxClick();
    void ClipListBoxDblClick();
    void ClipListBoxClickCheck(QListWidgetItem* item);
    void MainHideCheckBoxClick();
    // Starts or stops a conversion; the conversion worker fills it in.
    virtual void ConvertBtnClick();

    // A conversion may not be left, nor an engine call.
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class EngineCall;
    class WorkerReporter;
    // Joins the worker thread once it has finished (the destructor calls it
    // first); the worker never waits on the window then.
    void JoinWorker();
    // Before a run: refuses an output that is one of the source's files or
    // cannot be written, and asks before existing files (the output and its
    // PSP thumbnail) are replaced. False when no run starts.
    bool MayWriteOutput();
    void StartWorker();
    // The window after the worker's final idle message: outcome, status
    // text and the gauge at the run's end.
    void EndRun();
    // The run's end as the window reports it (Stopped for a failure after
    // Stop).
    ConversionEnd EndOfRun(const ConversionResult& result) const;
    // The status text and the gauge for a run's end.
    void ShowRunEnd(const ConversionResult& result);
    // A source's fate decided without a run: its outcome, and `text` shown
    // (an error box) and kept among its messages unless empty.
    void EndWithoutRun(ConversionEnd end, const std::string& text);
    // Opens the title of the reading options' files (the streams chosen,
    // the open's outputs stored, the first picture shown unless the window
    // keeps its picture).
    bool OpenTitle(bool show_first_picture = true);
    // After a run that left the title closed: the title opened again, the
    // window still showing where the run ended.
    void ReopenAfterRun();
    // The slider and the time box at a title time the run reached.
    void ShowRunPlace(double seconds);
    // The title time the slider stands at.
    double SliderSeconds() const;
    // The "Jump to" time box reads the time the slider stands at (00:00:00
    // with no title open).
    void ShowSliderTime();
    // No worker any more (it ended, or never started): boxes are shown
    // directly again and the preview may read the decoder.
    void EndWorker();
    void ConvertThreadBody();
    ConversionInput MakeConversionInput();
    // The worker's messages (WM_CLIP_PREVIEW .. WM_CLIP_MSGBOX) on the GUI
    // thread; each sets the convert event once handled.
    void HandleWorkerMessage(unsigned message, intptr_t wparam, intptr_t lparam);
    void FormCreate();
    void FormDestroy();
    void build_controls();
    void update_controls();
    bool may_handle_input() const;
    int box(const char* text, const char* caption);

    WindowServices& services_;
    TitleDecoder& decoder_;
    _VOB_INFO* source_;
    QPointer<QWidget> owner_;
    int engine_busy_ = 0;
    bool track_bar_busy_ = false;
    bool titles_listed_ = false;      // the decoder's title list is this window's
    bool ever_opened_ = false;        // the title opened at least once
    bool zero_size_told_ = false;     // the zero preview size box was shown
    // -- the conversion worker ---------------------------------------------------------
    ConversionFunction conversion_;
    WorkerThreadStarter start_thread_ = StartWorkerThread;
    std::thread worker_;
    bool replace_existing_ = false;   // the user agreed to replace the output file
    bool worker_running_ = false;     // GUI thread only
    bool run_ending_ = false;         // the run has ended, its boxes are being shown
    std::vector<const char*> reopen_names_;
    TitleOpenArgs reopen_args_;
    // The run's result, written by the worker before its final message.
    ConversionResult last_result_;
    int run_total_ = 0;               // pictures the run announced (WM_CLIP_TOTAL)
    int run_reached_ = 0;             // where in them the last progress stood (the picture's stamp)
    // Where the run's pictures stand by their stamps; made by the GUI
    // thread before the worker starts, then the worker's until its last
    // message.
    RunProgressMap run_map_;
};

// The window whose worker runs, or null.
extern std::atomic<TKorvoDVD2VCDForm*> ActiveConvertForm;

// Installed as the engine's MessageBoxHook while a worker runs: a box asked
// for on the worker is shown by the window on the GUI thread; one asked for
// on the GUI thread is shown directly.
int WorkerMessageBoxHook(void* owner, const char* text, const char* caption, unsigned type);
