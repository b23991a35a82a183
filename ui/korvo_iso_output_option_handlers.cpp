// The output page's handlers: each reads its control, lets a rule of
// wizard_option_rules.h write the edited job, and shows what the rule
// refused. None writes while no job is being edited (during loading).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "base/callout_host.h"
#include "convert/option_setters.h"
#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/list_commands.h"
#include "ui/shell_open.h"
#include "ui/ui_texts.h"
#include "ui/wizard_item_data.h"
#include "ui/wizard_option_rules.h"
#include "ui/wizard_texts.h"

// Looks the control up by object name. The table-driven handlers below use the result without a
// null check, so each rule's control name must match a child built on the pages.
QCheckBox* TKorvoISOOutputOptionForm::check_box(const char* name) const { return findChild<QCheckBox*>(name); }

QDoubleSpinBox* TKorvoISOOutputOptionForm::spin_edit(const char* name) const
{
    return findChild<QDoubleSpinBox*>(name);
}

QLineEdit* TKorvoISOOutputOptionForm::line_edit(const char* name) const { return findChild<QLineEdit*>(name); }

// Only counts while a job is being edited. Signals raised while the controls are filled, with no
// edited job, leave no mark, so loading never looks like user input.
void TKorvoISOOutputOptionForm::mark_edited(QWidget* control)
{
    if (FEditedJob)
        edited_.insert(control);
}

// Erasing the mark means one edit is committed once, and a second exit without new input writes
// nothing. With `force` set, an unmarked control still commits. PairCheckBoxClick relies on this
// when a box is unchecked and the partner was never touched.
bool TKorvoISOOutputOptionForm::take_edited(QWidget* control, bool force)
{
    // Leaving a control the user did not change writes nothing: a value shown
    // rounded or clamped must not replace the job's own.
    const bool edited = edited_.erase(control) > 0;
    return edited || force;
}

// The box is modal. When it closes, the focus goes back to the refused control so the user can
// correct it. That focus change can raise a second finish for the same control, which run_commit's
// committing_ set ignores.
void TKorvoISOOutputOptionForm::show_error(const std::string& text, QWidget* control)
{
    services_.prompts.message_box(this, text, wizard_text::kCaptionError, MB_OK | MB_ICONERROR);
    if (control)
        control->setFocus();
}

// Controls with no registered commit count as accepted. The committing_ set stops the handler from
// running inside itself. take_edited has already erased the mark, so a refused value is marked
// again, and leaving the control unchanged retries it instead of silently keeping the job's old
// value.
bool TKorvoISOOutputOptionForm::run_commit(QWidget* control, bool force)
{
    auto handler = commits_.find(control);
    // A box raised by this handler takes the focus, which can finish the
    // same edit a second time.
    if (handler == commits_.end() || committing_.count(control))
        return true;
    committing_.insert(control);
    const bool ok = handler->second(force);
    committing_.erase(control);
    if (!ok)
        edited_.insert(control);  // still not taken: the next exit tries again
    return ok;
}

// A control commits once, when editing finishes. Until then, only the user-input signal marks it
// edited. A combo box given here must be editable, because its line edit carries both signals. Any
// other widget type is registered for run_commit but gets no signals.
void TKorvoISOOutputOptionForm::on_exit(QWidget* control, std::function<bool(bool)> commit)
{
    commits_[control] = std::move(commit);
    auto finish = [this, control] { run_commit(control, false); };
    auto edited = [this, control] { mark_edited(control); };
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control)) {
        connect(spin, &QAbstractSpinBox::editingFinished, this, finish);
        connect(spin, &QDoubleSpinBox::valueChanged, this, edited);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        connect(edit, &QLineEdit::editingFinished, this, finish);
        connect(edit, &QLineEdit::textEdited, this, edited);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, finish);
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, edited);
        // Picking an item is a finished choice.
        connect(combo, &QComboBox::activated, this, [this, control] {
            mark_edited(control);
            run_commit(control, false);
        });
    }
}

// Enables each partner from its check box's state. The duration edit is not in pairs_: it follows
// the Duration radio button, so it is handled on its own line.
void TKorvoISOOutputOptionForm::sync_pairs()
{
    for (const Pair& pair : pairs_)
        pair.partner->setEnabled(pair.check->isChecked());
    DurationTimeEdit->setEnabled(DurationCheckBox->isChecked());
}

// Every pair with this box is handled, not only the first. The commit is forced so the job changes
// even if the partner was never edited. When the box is off, the partner's handler writes its off
// value: an unchecked number rule, an empty text, a zero aspect, a zero start time or pixel format
// -1.
void TKorvoISOOutputOptionForm::PairCheckBoxClick(QAbstractButton* check)
{
    for (const Pair& pair : pairs_) {
        if (pair.check != check)
            continue;
        pair.partner->setEnabled(check->isChecked());
        // The job follows the box at once: its value when checked, the off
        // value when not.
        run_commit(pair.partner, true);
    }
}

// Wires every control to its handler. It finds most controls by object name, so it must run after
// the pages are built. Pairs are collected first and their toggles connected last, so each pair is
// complete before any of its signals can fire.
void TKorvoISOOutputOptionForm::connect_handlers()
{
    connect(NextBtn, &QPushButton::clicked, this, &TKorvoISOOutputOptionForm::NextBtnClick);
    connect(BackBtn, &QPushButton::clicked, this, &TKorvoISOOutputOptionForm::BackBtnClick);
    connect(FinishBtn, &QPushButton::clicked, this, &TKorvoISOOutputOptionForm::FinishBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SegmentComboBox, &QComboBox::currentIndexChanged, this, &TKorvoISOOutputOptionForm::SegmentComboBoxChange);
    // Toggling in a radio group signals both the button going off and the one going on. Acting
    // only on `on` runs VCDRadioBoxClick once per switch.
    for (QRadioButton* box : {VCDRadioBox, SVCDRadioBox, AVIRadioBox})
        connect(box, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                VCDRadioBoxClick();
        });
    connect(RestoreBtn, &QPushButton::clicked, this, &TKorvoISOOutputOptionForm::RestoreBtnClick);
    connect(Check2ndCheckBox, &QCheckBox::toggled, this, &TKorvoISOOutputOptionForm::Check2ndCheckBoxClick);
    connect(AVIAudioComboBox, &QComboBox::currentIndexChanged, this, &TKorvoISOOutputOptionForm::AVIAudioComboBoxChange);
    connect(AVIAudioBtn, &QPushButton::clicked, this, &TKorvoISOOutputOptionForm::AVIAudioBtnClick);
    connect(AVIBtn, &QPushButton::clicked, this, &TKorvoISOOutputOptionForm::AVIBtnClick);
    connect(AVI2ndBtn, &QPushButton::clicked, this, &TKorvoISOOutputOptionForm::AVI2ndBtnClick);
    connect(VolumeComboBox, &QComboBox::currentIndexChanged, this, &TKorvoISOOutputOptionForm::VolumeComboBoxChange);
    connect(OutputProfileComboBox, &QComboBox::currentIndexChanged, this,
            &TKorvoISOOutputOptionForm::OutputProfileComboBoxChange);

    // Numbers, named options and texts from their tables.
    for (const NumberRule& rule : kNumberRules) {
        const std::string spin = rule.spin;
        on_exit(spin_edit(rule.spin), [this, spin](bool force) { return NumberEditExit(spin, force); });
        if (rule.check)
            pairs_.push_back({check_box(rule.check), spin_edit(rule.spin)});
    }
    // A named value always has a check box, so each one becomes a pair.
    for (const NamedValueRule& rule : kNamedValueRules) {
        const std::string spin = rule.spin;
        on_exit(spin_edit(rule.spin), [this, spin](bool force) { return NamedValueEditExit(spin, force); });
        pairs_.push_back({check_box(rule.check), spin_edit(rule.spin)});
    }
    // Switches and flags have no exit step: the job changes as soon as the box toggles.
    for (const NamedSwitchRule& rule : kNamedSwitchRules) {
        const std::string check = rule.check;
        connect(check_box(rule.check), &QCheckBox::toggled, this, [this, check] { NamedSwitchClick(check); });
    }
    for (const FlagRule& rule : kFlagRules) {
        const std::string check = rule.check;
        connect(check_box(rule.check), &QCheckBox::toggled, this, [this, check] { FlagClick(check); });
    }
    for (const TextRule& rule : kMetadataRules) {
        const std::string edit = rule.edit;
        on_exit(line_edit(rule.edit), [this, edit](bool force) { return MetadataEditExit(edit, force); });
    }
    for (const PairTextRule& rule : kPairTextRules) {
        const std::string edit = rule.edit;
        on_exit(line_edit(rule.edit), [this, edit](bool force) { return PairTextEditExit(edit, force); });
        pairs_.push_back({check_box(rule.check), line_edit(rule.edit)});
    }

    using F = TKorvoISOOutputOptionForm;
    // Adapts a member handler taking `force` to the commit signature that on_exit stores.
    auto exit = [this](QWidget* control, bool (F::*handler)(bool)) {
        on_exit(control, [this, handler](bool force) { return (this->*handler)(force); });
    };
    exit(RCEQEdit, &F::RCEQEditExit);
    exit(OutputVideoFileEdit, &F::OutputVideoFileEditExit);
    exit(BitrateComboBox, &F::BitrateComboBoxExit);
    exit(AudioBitrateComboBox, &F::AudioBitrateComboBoxExit);
    exit(FrameRateComboBox, &F::FrameRateComboBoxExit);
    exit(FrameSizeComboBox, &F::FrameSizeComboBoxExit);
    exit(SampleRateComboBox, &F::SampleRateComboBoxExit);
    exit(ChannelComboBox, &F::ChannelComboBoxExit);
    exit(StartTimeEdit, &F::StartTimeEditExit);
    exit(DurationTimeEdit, &F::DurationTimeEditExit);
    exit(TimeStampTimeEdit, &F::TimeStampTimeEditExit);
    exit(PadEdit, &F::PadEditExit);
    exit(CropEdit, &F::CropEditExit);
    exit(AspectEdit, &F::AspectEditExit);
    // These pairs are added after their commits are registered, so run_commit finds a handler when
    // the box toggles.
    pairs_.push_back({AspectCheckBox, AspectEdit});
    pairs_.push_back({StartTimeCheckBox, StartTimeEdit});
    // The pixel-format pair commits through the list's own change handler.
    commits_[PFComboBox] = [this](bool) {
        PFComboBoxChange();
        return true;
    };
    pairs_.push_back({PFCheckBox, PFComboBox});
    // Connected here, after all pairs are collected, so each pair, from the tables or added by
    // hand, reacts to its box.
    for (const Pair& pair : pairs_)
        connect(pair.check, &QAbstractButton::toggled, this, [this, check = pair.check] { PairCheckBoxClick(check); });
    // Full Time and Duration are one radio group; either switches the edit.
    for (QRadioButton* box : {DurationCheckBox, FullTimeCheckRadioBox})
        connect(box, &QRadioButton::toggled, this, [this](bool on) {
            // Only the button turning on acts, so one switch commits once. The commit is forced so
            // that choosing Full Time writes the zero duration even when the edit was never
            // changed.
            if (!on)
                return;
            DurationTimeEdit->setEnabled(DurationCheckBox->isChecked());
            run_commit(DurationTimeEdit, true);
        });

    // These controls commit on each change, not on exit. They carry no edited mark, and with no
    // edited job the handlers write nothing.
    connect(PassSpinEdit, &QDoubleSpinBox::valueChanged, this, &F::PassSpinEditChange);
    connect(VideoFormatComboBox, &QComboBox::currentIndexChanged, this, &F::VideoFormatComboBoxChange);
    connect(VideoCodecComboBox, &QComboBox::currentIndexChanged, this, &F::VideoCodecComboBoxChange);
    connect(AudioComboBox, &QComboBox::currentIndexChanged, this, &F::AudioComboBoxChange);
    connect(PadColorComboBox, &QComboBox::currentIndexChanged, this, &F::PadColorComboBoxChange);
    connect(PFComboBox, &QComboBox::currentIndexChanged, this, &F::PFComboBoxChange);
    connect(MEComboBox, &QComboBox::currentIndexChanged, this, &F::MEComboBoxChange);
    connect(TargetComboBox, &QComboBox::currentIndexChanged, this, &F::TargetComboBoxChange);
    connect(findChild<QToolButton*>("PadEditButton"), &QToolButton::clicked, this, &F::PadEditButtonClick);
    connect(findChild<QToolButton*>("CropEditButton"), &QToolButton::clicked, this, &F::CropEditButtonClick);
    connect(GotoFolderBtn, &QToolButton::clicked, this, &F::GotoFolderBtnClick);
    connect(OutputVideoFileButton, &QToolButton::clicked, this, &F::OutputVideoFileButtonClick);
}

// An unknown name or no edited job counts as accepted. A rule without a check box is always on.
// StoreNumber returns an empty text when it accepts, otherwise the text to show. Returning false
// keeps the control marked for a retry.
bool TKorvoISOOutputOptionForm::NumberEditExit(const std::string& spin_name, bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    const NumberRule* rule = FindNumberRule(spin_name);
    if (!job || !rule)
        return true;
    QDoubleSpinBox* spin = spin_edit(rule->spin);
    if (!take_edited(spin, force))
        return true;
    const bool checked = !rule->check || check_box(rule->check)->isChecked();
    const std::string message = StoreNumber(*rule, job, checked, spin->value());
    if (!message.empty())
        show_error(message, spin);
    return message.empty();
}

// Same path as NumberEditExit, except that a named value always has a check box, whose state goes
// to StoreNamedValue.
bool TKorvoISOOutputOptionForm::NamedValueEditExit(const std::string& spin_name, bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    const NamedValueRule* rule = FindNamedValueRule(spin_name);
    if (!job || !rule)
        return true;
    QDoubleSpinBox* spin = spin_edit(rule->spin);
    if (!take_edited(spin, force))
        return true;
    const std::string message = StoreNamedValue(*rule, job, check_box(rule->check)->isChecked(), spin->value());
    if (!message.empty())
        show_error(message, spin);
    return message.empty();
}

// Scans the whole table, so every rule with this check box's name is stored.
void TKorvoISOOutputOptionForm::NamedSwitchClick(const std::string& check)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return;
    for (const NamedSwitchRule& rule : kNamedSwitchRules)
        if (check == rule.check)
            StoreNamedSwitch(rule.name, job, check_box(rule.check)->isChecked());
}

// Writes 1 or 0 through the rule's member pointer into the edited job.
void TKorvoISOOutputOptionForm::FlagClick(const std::string& check)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return;
    for (const FlagRule& rule : kFlagRules)
        if (check == rule.check)
            job->*rule.field = check_box(rule.check)->isChecked() ? 1 : 0;
}

// Metadata texts are written as typed, empty included, and are never refused.
bool TKorvoISOOutputOptionForm::MetadataEditExit(const std::string& edit_name, bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return true;
    for (const TextRule& rule : kMetadataRules) {
        QLineEdit* edit = line_edit(rule.edit);
        if (edit_name == rule.edit && take_edited(edit, force))
            job->*rule.field = edit->text().toStdString();
    }
    return true;
}

// An unchecked box writes an empty text, whatever the edit still shows.
bool TKorvoISOOutputOptionForm::PairTextEditExit(const std::string& edit_name, bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return true;
    for (const PairTextRule& rule : kPairTextRules) {
        QLineEdit* edit = line_edit(rule.edit);
        if (edit_name != rule.edit || !take_edited(edit, force))
            continue;
        job->*rule.field = check_box(rule.check)->isChecked() ? edit->text().toStdString() : std::string();
    }
    return true;
}

// The rate-control equation is stored as typed, with no check.
bool TKorvoISOOutputOptionForm::RCEQEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (job && take_edited(RCEQEdit, force))
        job->rc_equation = RCEQEdit->text().toStdString();
    return true;
}

// The path is taken as typed, even empty. Nothing here checks it.
bool TKorvoISOOutputOptionForm::OutputVideoFileEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(OutputVideoFileEdit, force))
        return true;
    const std::string text = OutputVideoFileEdit->text().toStdString();
    if (text != job->output_path)
        job->output_path = text;
    return true;
}

// The save dialog starts from the current text. Cancel leaves both the edit and the job alone. A
// path set by code carries no edited mark, so the commit is forced.
void TKorvoISOOutputOptionForm::OutputVideoFileButtonClick()
{
    const std::optional<std::string> path =
        services_.prompts.save_file(this, ui_text::kSaveFilter, OutputVideoFileEdit->text().toStdString());
    if (!path)
        return;
    OutputVideoFileEdit->setText(QString::fromStdString(*path));
    OutputVideoFileEditExit(true);
}

// Runs on every value change rather than on exit. A refused pass count is shown, then the box is
// reset to 1.
void TKorvoISOOutputOptionForm::PassSpinEditChange()
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return;
    const std::string message = StorePass(job, PassSpinEdit->value());
    if (message.empty())
        return;
    show_error(message, PassSpinEdit);
    PassSpinEdit->setValue(1);
}

// The index is -1 when the list is empty. Each item's data holds the output format it stands for.
void TKorvoISOOutputOptionForm::VideoFormatComboBoxChange()
{
    _JOB_OPTIONS* job = GetEditedJob();
    const int index = VideoFormatComboBox->currentIndex();
    if (job && index >= 0)
        job->output_format = ItemPointer<AVOutputFormat>(VideoFormatComboBox->itemData(index));
}

namespace {

// The encoder is kept by name as well, so that one of two encoders of an id
// (mpeg4 or libxvid) stays chosen.
void store_codec(const QComboBox* combo, int* codec_id, std::string* codec_name)
{
    // An empty list, or an item whose data yields no codec, leaves the id and name as they were.
    const int index = combo->currentIndex();
    if (index < 0)
        return;
    if (const AVCodec* codec = ItemPointer<AVCodec>(combo->itemData(index))) {
        *codec_id = codec->id;
        *codec_name = codec->name;
    }
}

}  // namespace

// The video encoder is stored through store_codec as soon as the selection changes.
void TKorvoISOOutputOptionForm::VideoCodecComboBoxChange()
{
    if (_JOB_OPTIONS* job = GetEditedJob())
        store_codec(VideoCodecComboBox, &job->video_codec_id, &job->video_codec_name);
}

// The audio encoder is stored the same way as the video encoder.
void TKorvoISOOutputOptionForm::AudioComboBoxChange()
{
    if (_JOB_OPTIONS* job = GetEditedJob())
        store_codec(AudioComboBox, &job->audio_codec_id, &job->audio_codec_name);
}

// The text goes to StoreBitRate as it stands, with the message to show if it is refused. Parsing
// and the field it writes are up to the rule.
bool TKorvoISOOutputOptionForm::BitrateComboBoxExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(BitrateComboBox, force))
        return true;
    const std::string message = StoreBitRate(&JobOptionsFields::video_bit_rate, job,
                                             BitrateComboBox->currentText().toStdString(),
                                             wizard_text::kInvalidVideoBitrate);
    if (!message.empty())
        show_error(message, BitrateComboBox);
    return message.empty();
}

bool TKorvoISOOutputOptionForm::AudioBitrateComboBoxExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(AudioBitrateComboBox, force))
        return true;
    const std::string message = StoreBitRate(&JobOptionsFields::audio_bit_rate, job,
                                             AudioBitrateComboBox->currentText().toStdString(),
                                             wizard_text::kInvalidAudioBitrate);
    if (!message.empty())
        show_error(message, AudioBitrateComboBox);
    return message.empty();
}

// When the text equals an item's exact text, the rate comes from that item's data, not from
// parsing. For typed text, the rate stays empty and StoreFrameRate reads the text.
bool TKorvoISOOutputOptionForm::FrameRateComboBoxExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(FrameRateComboBox, force))
        return true;
    // An item's own exact rate; a typed text is parsed.
    const QString text = FrameRateComboBox->currentText();
    const int item = FrameRateComboBox->findText(text, Qt::MatchExactly);
    std::optional<AVRational> rate;
    if (item >= 0)
        rate = FrameRateComboBox->itemData(item).value<AVRational>();
    const std::string message = StoreFrameRate(job, rate, text.toStdString());
    if (!message.empty())
        show_error(message, FrameRateComboBox);
    return message.empty();
}

// When the text is an item's exact text, the size sent is that item's data string; otherwise it is
// the typed text.
bool TKorvoISOOutputOptionForm::FrameSizeComboBoxExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(FrameSizeComboBox, force))
        return true;
    const QString text = FrameSizeComboBox->currentText();
    const int item = FrameSizeComboBox->findText(text, Qt::MatchExactly);
    const QString size = item >= 0 ? FrameSizeComboBox->itemData(item).toString() : text;
    const std::string message = StoreFrameSize(job, size.toStdString());
    if (!message.empty())
        show_error(message, FrameSizeComboBox);
    return message.empty();
}

// StoreSampleRate gets LeadingNumber of the text. After it accepts, the combo shows the rate the
// job now holds, so the text matches what was stored.
bool TKorvoISOOutputOptionForm::SampleRateComboBoxExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(SampleRateComboBox, force))
        return true;
    const std::string message = StoreSampleRate(job, LeadingNumber(SampleRateComboBox->currentText().toStdString()));
    if (!message.empty()) {
        show_error(message, SampleRateComboBox);
        return false;
    }
    set_combo_text(SampleRateComboBox, QString::number(job->audio_sample_rate));
    return true;
}

// A refused count returns false so the control stays marked. An accepted one is shown back as the
// job's channel number.
bool TKorvoISOOutputOptionForm::ChannelComboBoxExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(ChannelComboBox, force))
        return true;
    // An item carries its count ("5.1" is six channels); a typed text is read.
    const QString text = ChannelComboBox->currentText();
    const int item = ChannelComboBox->findText(text, Qt::MatchExactly);
    const int channels = item >= 0 ? ChannelComboBox->itemData(item).toInt() : LeadingNumber(text.toStdString());
    const std::string message = StoreChannels(job, channels);
    if (!message.empty()) {
        show_error(message, ChannelComboBox);
        return false;
    }
    set_combo_text(ChannelComboBox, QString::number(job->audio_channels));
    return true;
}

// Each item's data carries the colour value stored in the job.
void TKorvoISOOutputOptionForm::PadColorComboBoxChange()
{
    _JOB_OPTIONS* job = GetEditedJob();
    const int index = PadColorComboBox->currentIndex();
    if (job && index >= 0)
        job->pad_color = PadColorComboBox->itemData(index).toUInt();
}

// -1 is written when the box is off or the list has no selection, so this one handler serves both
// the list change and the pair's forced commit.
void TKorvoISOOutputOptionForm::PFComboBoxChange()
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return;
    const int index = PFComboBox->currentIndex();
    job->pixel_format = PFCheckBox->isChecked() && index >= 0 ? PFComboBox->itemData(index).toInt() : -1;
}

// Stores the list position plus one: the first item gives 1. With no selection, 5 is stored.
void TKorvoISOOutputOptionForm::MEComboBoxChange()
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job)
        return;
    const int index = MEComboBox->currentIndex();
    job->motion_method = index >= 0 ? index + 1 : 5;
}

// StoreTarget can change many fields at once. LoadControls then shows the whole job again, whether
// or not the preset was applied.
void TKorvoISOOutputOptionForm::TargetComboBoxChange()
{
    _JOB_OPTIONS* job = GetEditedJob();
    const int index = TargetComboBox->currentIndex();
    if (!job || index < 0)
        return;
    // Presets report nothing; a refused one leaves the job as it was.
    StoreTarget(job, TargetComboBox->itemText(index).toStdString());
    LoadControls(job);
}

// With the box off, the start is written as "00:00:00". The setter's result is not checked, so
// this exit never refuses.
bool TKorvoISOOutputOptionForm::StartTimeEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(StartTimeEdit, force))
        return true;
    const std::string text = StartTimeCheckBox->isChecked() ? StartTimeEdit->text().toStdString() : "00:00:00";
    OptSetStartTime(job, text.c_str());
    return true;
}

// Same as the start time, but driven by the Duration radio: Full Time writes "00:00:00".
bool TKorvoISOOutputOptionForm::DurationTimeEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(DurationTimeEdit, force))
        return true;
    const std::string text = DurationCheckBox->isChecked() ? DurationTimeEdit->text().toStdString() : "00:00:00";
    OptSetDuration(job, text.c_str());
    return true;
}

// The timestamp text goes to StoreTimestamp, and this exit always accepts.
bool TKorvoISOOutputOptionForm::TimeStampTimeEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (job && take_edited(TimeStampTimeEdit, force))
        StoreTimestamp(job, TimeStampTimeEdit->text().toStdString());
    return true;
}

// StorePad checks the text; a refusal keeps the edit marked and focused.
bool TKorvoISOOutputOptionForm::PadEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(PadEdit, force))
        return true;
    const std::string message = StorePad(job, PadEdit->text().toStdString());
    if (!message.empty())
        show_error(message, PadEdit);
    return message.empty();
}

// The crop is checked against the source picture's width and height, so FVobInfo must point to the
// source being edited.
bool TKorvoISOOutputOptionForm::CropEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(CropEdit, force))
        return true;
    const std::string message = StoreCrop(job, CropEdit->text().toStdString(), FVobInfo->reading.picture_width,
                                          FVobInfo->reading.picture_height);
    if (!message.empty())
        show_error(message, CropEdit);
    return message.empty();
}

namespace {

// Text that ParseRectList cannot read gives all four sides as 0, which then opens the dialog.
RectSides rect_of(const QLineEdit* edit)
{
    int sides[4] = {0, 0, 0, 0};
    if (!ParseRectList(edit->text().toStdString().c_str(), sides))
        return {0, 0, 0, 0};
    return {sides[0], sides[1], sides[2], sides[3]};
}

}  // namespace

// edit_rect must hold a callable. An empty result (Cancel) changes nothing. Text set by code is
// not user input, so the mark is added by hand. Otherwise leaving the edit would write nothing.
void TKorvoISOOutputOptionForm::PadEditButtonClick()
{
    if (const std::optional<RectSides> sides = edit_rect(this, rect_of(PadEdit))) {
        PadEdit->setText(QString::fromStdString(RectText((*sides)[0], (*sides)[1], (*sides)[2], (*sides)[3])));
        edited_.insert(PadEdit);  // written when the edit is left
    }
}

// Same as the pad button, for the crop edit; the value is written when the edit is left.
void TKorvoISOOutputOptionForm::CropEditButtonClick()
{
    if (const std::optional<RectSides> sides = edit_rect(this, rect_of(CropEdit))) {
        CropEdit->setText(QString::fromStdString(RectText((*sides)[0], (*sides)[1], (*sides)[2], (*sides)[3])));
        edited_.insert(CropEdit);
    }
}

// With the box off, a zero aspect is written and any text is ignored. An accepted value is shown
// back rounded, for example 1.7777 as "1.78". Without a new edit, a later exit writes nothing, so
// the rounded text does not replace the stored value.
bool TKorvoISOOutputOptionForm::AspectEditExit(bool force)
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || !take_edited(AspectEdit, force))
        return true;
    if (!AspectCheckBox->isChecked()) {
        job->frame_aspect = 0;
        return true;
    }
    const std::string message = StoreAspect(job, AspectEdit->text().toStdString());
    if (!message.empty()) {
        show_error(message, AspectEdit);
        return false;
    }
    AspectEdit->setText(QString::asprintf("%.2f", job->frame_aspect));
    return true;
}

// Does nothing until an output path is set. OutputFolderToOpen gets the path and the process's
// current directory, and the result is opened through the shell.
void TKorvoISOOutputOptionForm::GotoFolderBtnClick()
{
    _JOB_OPTIONS* job = GetEditedJob();
    if (!job || job->output_path.empty())
        return;
    OpenWithShell(services_, this, OutputFolderToOpen(job->output_path, QDir::currentPath().toStdString()));
}

// Runs after the base class, and only once per focus request. The three output combos switch the
// wizard to VidContextTabSheet and the tab holding them: 2 for the sample rate, 1 for the other
// two. The buttons are then set up for that page, and the request is cleared so a later show keeps
// the user's page.
void TKorvoISOOutputOptionForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FFocusCombo || !isVisible())
        return;
    if (FFocusCombo == FrameSizeComboBox || FFocusCombo == FrameRateComboBox || FFocusCombo == SampleRateComboBox) {
        OptionPageControl->setCurrentWidget(VidContextTabSheet);
        OutputPageControl->setCurrentIndex(FFocusCombo == SampleRateComboBox ? 2 : 1);
    }
    OptionPageControlChange();
    FFocusCombo->setFocus();
    if (OptionPageControl->currentWidget() == VidContextTabSheet)
        NextBtn->setEnabled(false);
    BackBtn->setEnabled(true);
    FFocusCombo = nullptr;
}
