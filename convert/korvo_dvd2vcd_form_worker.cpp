// The convert window's conversion worker: the Convert button, the worker
// thread that runs the conversion, and the window messages through which
// the worker shows everything (it never touches a control itself). Each
// worker message is a synchronous exchange: the worker resets the window's
// convert event, posts the message and waits until the window has handled
// it on the GUI thread.
#include <algorithm>
#include <filesystem>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QThread>

extern "C" {
#include <libavutil/log.h>
}

#include "convert/clip_list.h"
#include "convert/clip_window_messages.h"
#include "convert/clip_window_texts.h"
#include "convert/codec_log.h"
#include "convert/korvo_dvd2vcd_form.h"
#include "convert/output_target.h"
#include "convert/preview_picture.h"
#include "convert/title_open.h"
#include "convert/transcoder_texts.h"
#include "engine/callouts.h"
#include "engine/engine_globals.h"
#include "platform/qt_long_text.h"
#include "platform/qt_prompts.h"
#include "platform/qt_window_messages.h"

namespace fs = std::filesystem;

std::atomic<TKorvoDVD2VCDForm*> ActiveConvertForm{nullptr};

namespace {

bool on_gui_thread(const QObject* window) { return QThread::currentThread() == window->thread(); }

// The worker's box: its fields go into the window, the window shows it.
int worker_box(TKorvoDVD2VCDForm* form, const char* text, const char* caption, unsigned type)
{
    int answer = IDOK;
    form->msgbox_text = text ? text : "";
    form->msgbox_caption = caption ? caption : "";
    form->msgbox_type = type;
    PostWindowMessageAndWait(form, form->convert_event, WM_CLIP_MSGBOX, 0, reinterpret_cast<intptr_t>(&answer));
    return answer;
}

}  // namespace

int WorkerMessageBoxHook(void* owner, const char* text, const char* caption, unsigned type)
{
    TKorvoDVD2VCDForm* form = ActiveConvertForm.load();
    if (form && !on_gui_thread(form))
        return worker_box(form, text, caption, type);
    if (form)
        return form->services().prompts.message_box(static_cast<QWidget*>(owner), text ? text : "",
                                                     caption ? caption : "", type);
    return IDOK;
}

// What the run reports, turned into the window's messages. Lives on the
// worker; every call waits until the window has handled its message.
class TKorvoDVD2VCDForm::WorkerReporter final : public ConversionReporter {
public:
    explicit WorkerReporter(TKorvoDVD2VCDForm& form)
        : form_(form),
          scaler_(SetupPreviewScaler(PreviewGeometryOf(form.reading, form.settings, form.preview_width,
                                                       form.preview_height))),
          luma_fill_(LetterboxLumaFill(form.reading.luminance_filter != 0, form.reading.luminance_gain,
                                       form.reading.luminance_offset))
    {
        if (scaler_)
            planes_ = MakePreviewPlanes(*scaler_);
    }

    // Boxes that ask nothing (the decoder's errors, the run's errors and
    // warnings) are held and shown once the run has ended (ShowHeldBoxes),
    // after the window says how it ended, so that the warning that ends an
    // incomplete run can say why in the same box and no box stands over a
    // window that still reads "Converting". A question is shown at once,
    // after what was held.
    int message_box(const char* text, const char* caption, unsigned type) override
    {
        if ((type & kButtonsMask) == MB_OK) {
            held_.push_back({text ? text : "", caption ? caption : "", type, false});
            return IDOK;
        }
        ShowHeldBoxes(false);
        return worker_box(&form_, text, caption, type);
    }
    bool holds_boxes() const { return !held_.empty(); }
    // Shows the held boxes in order. With `fold_reasons` (the run ended
    // incomplete) the decoder's errors before the last warning go into that
    // warning as its reasons instead of boxes of their own.
    void ShowHeldBoxes(bool fold_reasons)
    {
        std::vector<HeldBox> held = std::move(held_);
        held_.clear();
        const auto last_warning = std::find_if(held.rbegin(), held.rend(), [](const HeldBox& box) {
            return box.caption == clip_text::kCaptionWarning;
        });
        if (fold_reasons && last_warning != held.rend()) {
            HeldBox& warning = *last_warning;
            std::string reasons;
            for (HeldBox* box = held.data(); box != &warning; ++box) {
                if (box->caption != GetErrorCaption())
                    continue;
                reasons += (reasons.empty() ? "" : clip_text::kReasonSeparator) + box->text;
                box->folded = true;
            }
            if (!reasons.empty())
                warning.text = QString::asprintf(clip_text::kWarningWithReason, warning.text.c_str(), reasons.c_str())
                                   .toStdString();
        }
        for (const HeldBox& box : held)
            if (!box.folded)
                worker_box(&form_, box.text.c_str(), box.caption.c_str(), box.type);
    }
    void clip_total(int frames) override { send(WM_CLIP_TOTAL, 0, frames); }
    // The status names the picture by its own stamp where it has one: past
    // a gap the pictures delivered fall short of where the picture is.
    void preview(const _FRAME_INFO& frame, int width, int height, const char* text) override
    {
        if (!previewable(frame, width, height))
            return;
        std::string status = text ? text : "";
        if (frame.stamp >= 0) {
            form_.run_map_.picture_at(frame.stamp);
            status = converting_status();
        }
        show(frame, status.c_str());
        last_shown_ = true;
    }
    // The gauge, the slider and the time box follow the picture delivered
    // last, by its stamp; without one (no picture, or none stamped yet) by
    // the run's own count.
    void progress(int frames_done, int position) override
    {
        _FRAME_INFO frame;
        int32_t width = 0, height = 0;
        if (form_.decoder_.last_picture(&frame, &width, &height) && frame.stamp >= 0) {
            form_.run_map_.picture_at(frame.stamp);
            kept_valid_ = !last_shown_ && keep_last(frame, width, height);
            last_shown_ = false;
            send(WM_CLIP_PROGRESS, form_.run_map_.pictures(), std::llround(form_.run_map_.seconds() * 1000));
            return;
        }
        kept_valid_ = false;
        last_shown_ = false;
        send(WM_CLIP_PROGRESS, frames_done, std::llround(position * form_.title_length() * 2));
    }
    // The run has ended: its last picture is shown if no preview showed it,
    // so that the window ends on the picture its gauge and time stand at.
    void show_last_picture()
    {
        if (!kept_valid_)
            return;
        kept_valid_ = false;
        _FRAME_INFO frame;
        frame.y = kept_.y.data();
        frame.u = kept_.u.data();
        frame.v = kept_.v.data();
        // The status already says how the run ended.
        show(frame, nullptr);
    }
    void state(int state, const char* text) override
    {
        send(WM_CLIP_STATE, state, reinterpret_cast<intptr_t>(text));
    }
    void source_open(bool open) override { send(WM_CLIP_SOURCE_OPEN, open ? 1 : 0, 0); }
    bool stop_requested() override { return form_.stop_request.load(); }

    void send(unsigned message, intptr_t wparam, intptr_t lparam)
    {
        PostWindowMessageAndWait(&form_, form_.convert_event, message, wparam, lparam);
    }

private:
    bool previewable(const _FRAME_INFO& frame, int width, int height) const
    {
        return scaler_ && width == form_.reading.picture_width && height == form_.reading.picture_height &&
               frame.y && frame.u && frame.v;
    }
    // The preview-size copy is made here, while the decoded planes are
    // valid; the window turns it into a picture. A null status leaves the
    // window's as it is.
    void show(const _FRAME_INFO& frame, const char* status)
    {
        CropLetterbox(*scaler_, frame.y, frame.u, frame.v, luma_fill_, &planes_);
        send(WM_CLIP_PREVIEW, reinterpret_cast<intptr_t>(&planes_), reinterpret_cast<intptr_t>(status));
    }
    // "Converting frame n / N" for the picture the run stands at.
    std::string converting_status() const
    {
        return QString::asprintf(transcoder_text::kConvertingFrame, std::max(form_.run_map_.pictures() - 1, 0),
                                 form_.run_map_.total())
            .toStdString();
    }
    // A copy of a picture the preview did not show, at the coded size (the
    // decoder's planes are gone once the title closes at the run's end);
    // false when it cannot be shown.
    bool keep_last(const _FRAME_INFO& frame, int width, int height)
    {
        if (!previewable(frame, width, height))
            return false;
        const int chroma_format = form_.reading.chroma_format;
        const size_t luma = size_t(width) * size_t(height);
        const size_t chroma_width = chroma_format == kChroma444 ? size_t(width) : size_t(width + 1) / 2;
        const size_t chroma_height = chroma_format == kChroma420 ? size_t(height + 1) / 2 : size_t(height);
        const size_t chroma = chroma_width * chroma_height;
        kept_.y.assign(frame.y, frame.y + luma);
        kept_.u.assign(frame.u, frame.u + chroma);
        kept_.v.assign(frame.v, frame.v + chroma);
        return true;
    }
    struct HeldBox {
        std::string text;
        std::string caption;
        unsigned type = 0;
        bool folded = false;  // said in the warning instead
    };
    // The button bits of a box type: MB_OK (0) asks nothing.
    static constexpr unsigned kButtonsMask = 0xF;
    TKorvoDVD2VCDForm& form_;
    std::vector<HeldBox> held_;
    std::optional<PreviewScaler> scaler_;
    PreviewPlanes planes_;
    uint8_t luma_fill_;
    bool last_shown_ = false;     // the picture delivered last was previewed
    struct {
        std::vector<uint8_t> y, u, v;
    } kept_;                      // the last picture delivered, when not previewed
    bool kept_valid_ = false;
};

ConversionInput TKorvoDVD2VCDForm::MakeConversionInput()
{
    ConversionInput input;
    input.job = &source_->job;
    for (const _CLIP_INFO& clip : clips)
        input.clips.push_back({clip.start_sector, clip.end_sector, clip.start_time, clip.end_time, clip.checked});
    input.frame_rate_choice = reading.frame_rate_choice;
    input.width = reading.picture_width;
    input.height = reading.picture_height;
    input.chroma_format = reading.chroma_format;
    input.title_seconds = reading.title_duration;
    input.preview_interval = preview_width > 0 && preview_height > 0 ? settings.preview_interval : 0;
    reopen_names_.clear();
    for (const std::string& name : reading.file_names)
        reopen_names_.push_back(name.c_str());
    reopen_args_ = OpenArgsFromReadOptions(reading, reopen_names_);
    input.reopen = &reopen_args_;
    input.input_files = reading.file_names;
    input.replace_existing = replace_existing_;
    input.codec_log = CodecLogCallback;
    return input;
}

void TKorvoDVD2VCDForm::ConvertBtnClick()
{
    // A worker runs: the click is a stop, once; clicks until the worker has
    // cleaned up change nothing, nor do clicks once its run has ended.
    if (worker_running_) {
        if (!stop_request && !run_ending_) {
            g_abort_read = 1;
            stop_request = true;
        }
        return;
    }
    if (!source_open || engine_busy())
        return;
    bool any_checked = false;
    for (const _CLIP_INFO& clip : clips)
        any_checked = any_checked || clip.checked;
    if (!any_checked) {
        if (clips.empty())
            return;
        if (services_.prompts.message_box(this, clip_text::kNoClipSelected, clip_text::kCaptionQuery,
                                          MB_OKCANCEL) != IDOK)
            return;
        clips.front().checked = true;
        FillClipListBox();
    }
    if (!MayWriteOutput())
        return;
    StartWorker();
}

bool TKorvoDVD2VCDForm::MayWriteOutput()
{
    replace_existing_ = false;
    const _JOB_OPTIONS& job = source_->job;
    if (job.output_path.empty())
        return true;  // the run itself says that a name is missing
    // The verdict and rule the run follows as well, so the two agree.
    const OutputVerdict verdict = JudgeOutput(job.output_path, ProtectedFilesOf(source_->source_path, reading.file_names),
                                              job.psp_thumbnail != 0);
    const OutputDecision decision = DecideOutput(verdict, {OutputSituation::Question::CanAsk, false});
    // One of the source's files, a name that cannot be written at all, or
    // an output that could be kept nowhere beside what is there: no run.
    if (decision.action == OutputAction::Refuse) {
        EndWithoutRun(ConversionEnd::Failed,
                      QString::asprintf(clip_text::kOutputRefused, decision.reason.c_str()).toStdString());
        return false;
    }
    // Nothing there, or nothing the run may replace: it takes the name or
    // keeps its output beside what is there, without a question that would
    // hold up an unattended batch.
    if (decision.action != OutputAction::Ask)
        return true;
    const QString question =
        verdict.existing.size() > 1
            ? QString::asprintf(clip_text::kOutputsExist, verdict.existing[0].c_str(), verdict.existing[1].c_str())
            : QString::asprintf(clip_text::kOutputExists, verdict.existing[0].c_str());
    if (services_.prompts.message_box(this, question.toStdString(), clip_text::kCaptionQuery,
                                      MB_YESNO | MB_ICONQUESTION) == IDYES) {
        replace_existing_ = true;
        return true;
    }
    // No keeps the file: the batch goes on with its next source.
    EndWithoutRun(ConversionEnd::Skipped, "");
    if (automatic)
        done(QDialog::Rejected);
    return false;
}

void TKorvoDVD2VCDForm::StartWorker()
{
    JoinWorker();  // the previous run's thread, long finished
    // Everything the worker reads is set here, before it starts, so a Stop
    // click at once is never lost.
    g_decoder_stop = 0;
    g_abort_read = 0;
    stop_request = false;
    preview_ready = false;
    msgbox_text.clear();
    run_messages.clear();
    run_total_ = 0;
    run_reached_ = 0;
    worker_running_ = true;
    ActiveConvertForm = this;
    MessageBoxHook = WorkerMessageBoxHook;
    if (!conversion_)
        conversion_ = RunConversion;
    const ConversionInput input = MakeConversionInput();
    run_map_ = RunProgressMap(input.clips, input.frame_rate_choice, input.title_seconds, reading.source_frame_rate);
    const bool started = start_thread_(worker_, [this, input] {
        WorkerReporter reporter(*this);
        reporter.send(WM_CLIP_STATE, 2, reinterpret_cast<intptr_t>(clip_text::kStop));
        ConversionResult result;
        // Whatever the run does, the worker's closing steps run.
        try {
            result = conversion_(input, reporter);
        } catch (...) {
            result.end = ConversionEnd::Failed;
        }
        av_log_set_callback(av_log_default_callback);
        CodecLogReset();
        reporter.show_last_picture();
        // Read by the window once it handles the ending or idle state below.
        const bool incomplete = result.end == ConversionEnd::Incomplete;
        last_result_ = std::move(result);
        // The window says how the run ended before the boxes that say why.
        if (reporter.holds_boxes()) {
            reporter.send(WM_CLIP_STATE, kStateEnding, reinterpret_cast<intptr_t>(clip_text::kConvertIdle));
            reporter.ShowHeldBoxes(incomplete);
        }
        reporter.send(WM_CLIP_STATE, 0, reinterpret_cast<intptr_t>(clip_text::kConvertIdle));
        // The window has handled the idle state; nothing waits on it now.
    });
    if (started)
        return;
    // No worker: the window is idle as before the click, and says why.
    EndWorker();
    EndWithoutRun(ConversionEnd::Failed, clip_text::kThreadNotStarted);
}

void TKorvoDVD2VCDForm::EndWithoutRun(ConversionEnd end, const std::string& text)
{
    ConversionResult result;
    result.end = end;
    if (!text.empty()) {
        services_.prompts.message_box(this, text, clip_text::kCaptionError, MB_OK | MB_ICONERROR);
        result.messages.push_back(text);
    }
    outcome = std::move(result);
}

void TKorvoDVD2VCDForm::EndWorker()
{
    worker_running_ = false;
    ActiveConvertForm = nullptr;
    MessageBoxHook = nullptr;
    preview_ready = source_open;
}

namespace {

// The status a run's end leaves (a complete run's came with its state
// message).
const char* end_status(ConversionEnd end)
{
    switch (end) {
    case ConversionEnd::Complete: return clip_text::kConvertComplete;
    case ConversionEnd::Incomplete: return clip_text::kConvertIncomplete;
    case ConversionEnd::Stopped: return clip_text::kConvertStopped;
    default: return clip_text::kConvertFailed;
    }
}

}  // namespace

ConversionEnd TKorvoDVD2VCDForm::EndOfRun(const ConversionResult& result) const
{
    // The reader gives up when Stop is pressed, which a run may report as
    // its failure.
    if (result.end == ConversionEnd::Failed && stop_request)
        return ConversionEnd::Stopped;
    return result.end;
}

void TKorvoDVD2VCDForm::EndRun()
{
    ConversionResult result = std::move(last_result_);
    result.end = EndOfRun(result);
    result.messages = std::move(run_messages);
    run_messages.clear();
    if (result.end == ConversionEnd::Failed && result.messages.empty() && source_->job.status)
        result.messages.push_back("status " + std::to_string(source_->job.status));
    ShowRunEnd(result);
    outcome = std::move(result);
}

void TKorvoDVD2VCDForm::ShowRunEnd(const ConversionResult& result)
{
    // The gauge shows where the run ended, never the busy animation of a
    // run that announced no pictures. A run that went through to the end
    // of its last range (complete, or incomplete with its last picture
    // there) shows that end; any other stays at its last picture, where
    // its progress left the gauge, the slider and the time box (a run
    // without progress at the pictures it took).
    MainGauge->setRange(0, std::max(run_total_, 1));
    const bool went_through =
        run_map_.stamped() ? run_map_.reached_end() : run_total_ > 0 && run_reached_ >= run_total_;
    if (result.end == ConversionEnd::Complete || (result.end == ConversionEnd::Incomplete && went_through)) {
        MainGauge->setValue(MainGauge->maximum());
        run_map_.at_end();
        ShowRunPlace(run_map_.seconds());
    } else {
        MainGauge->setValue(std::clamp(run_reached_ > 0 ? run_reached_ : result.frames_done, 0, MainGauge->maximum()));
    }
    // A file already had the output's name and was kept: the run's file
    // went beside it.
    std::string saved_as;
    if (!result.output_path.empty() && result.output_path != source_->job.output_path)
        saved_as = result.output_path;
    // A complete run's status came with its state message.
    if (result.end != ConversionEnd::Complete || !saved_as.empty()) {
        const char* status = end_status(result.end);
        const std::string name = fs::path(saved_as).filename().string();
        CapacityText->setText(saved_as.empty() ? QString::fromUtf8(status)
                                               : QString::asprintf(clip_text::kSavedAsFormat, status, name.c_str()));
        CapacityText->setToolTip(WrappedToolTip(QString::fromStdString(saved_as)));
    }
}

void TKorvoDVD2VCDForm::ShowRunPlace(double seconds)
{
    track_bar_busy_ = true;
    TrackBar1->setValue(RunProgressMap::SliderOf(seconds, title_length()));
    track_bar_busy_ = false;
    JumpToTimeEdit->setText(QString::fromStdString(FormatHms(int(seconds))));
}

void TKorvoDVD2VCDForm::JoinWorker()
{
    if (worker_.joinable())
        worker_.join();
}

void TKorvoDVD2VCDForm::HandleWorkerMessage(unsigned message, intptr_t wparam, intptr_t lparam)
{
    switch (message) {
    case WM_CLIP_PREVIEW: {
        handled_messages.push_back(message);
        const auto* planes = reinterpret_cast<const PreviewPlanes*>(wparam);
        const std::vector<uint8_t> pixels = PreviewToBgr24(*planes, reading.chroma_format);
        if (!pixels.empty()) {
            const QImage image(pixels.data(), planes->width, planes->height, planes->width * 3,
                               QImage::Format_BGR888);
            VideoShow->set_picture(image.copy(), settings.aspect_mode == 4);
        }
        if (lparam)
            CapacityText->setText(QString::fromUtf8(reinterpret_cast<const char*>(lparam)));
        break;
    }
    case WM_CLIP_PROGRESS:
        handled_messages.push_back(message);
        run_reached_ = int(wparam);
        MainGauge->setValue(int(wparam));
        ShowRunPlace(double(lparam) / 1000);
        break;
    case WM_CLIP_TOTAL:
        handled_messages.push_back(message);
        run_total_ = int(lparam);
        run_reached_ = 0;
        MainGauge->setRange(0, int(lparam));
        MainGauge->setValue(0);
        break;
    case WM_CLIP_STATE:
        handled_messages.push_back(message * 16 + unsigned(wparam));
        if (wparam == 2) {
            ConvertBtn->setText(QString::fromUtf8(reinterpret_cast<const char*>(lparam)));
            SetConverting(true);
        } else if (wparam == 1) {
            CapacityText->setText(clip_text::kConvertComplete);
        } else if (wparam == kStateEnding) {
            // The run has ended and its boxes follow: the window reads as
            // it will once idle (status, gauge, the button's caption), but
            // stays busy until the worker's last message.
            run_ending_ = true;
            ConvertBtn->setText(QString::fromUtf8(reinterpret_cast<const char*>(lparam)));
            ConversionResult ending;
            ending.end = EndOfRun(last_result_);
            ending.frames_done = last_result_.frames_done;
            ending.output_path = last_result_.output_path;
            ShowRunEnd(ending);
        } else {
            run_ending_ = false;
            ConvertBtn->setText(QString::fromUtf8(reinterpret_cast<const char*>(lparam)));
            SetConverting(false);
            EndRun();
            // The worker's last exchange: the window is idle again.
            EndWorker();
            convert_event.set();
            // Only a complete run closes an automatic window: after any
            // other end the user reads what the window and its boxes say.
            if (automatic && !stop_request && outcome->end == ConversionEnd::Complete) {
                done(QDialog::Accepted);
                return;
            }
            // The window stays where the run ended: its picture, slider,
            // time box and gauge. The run may have left the title closed
            // (its data ended, or could not be read), or open but with no
            // place to read from (a seek a Stop broke off): it is opened
            // again, so that the window can go on (the worker's thread is
            // done with the decoder), without showing its first picture.
            JoinWorker();
            if (!decoder_.is_open() || !source_open)
                ReopenAfterRun();
            return;
        }
        break;
    case WM_CLIP_REPAINT:
        DrawPreview();
        break;
    case WM_CLIP_MSGBOX: {
        handled_messages.push_back(message);
        run_messages.push_back(msgbox_text);
        const int answer = services_.prompts.message_box(this, msgbox_text, msgbox_caption, msgbox_type);
        *reinterpret_cast<int*>(lparam) = answer;
        break;
    }
    case WM_CLIP_SOURCE_OPEN:
        SetSourceOpen(wparam != 0);
        break;
    default:
        return;
    }
    convert_event.set();
}
