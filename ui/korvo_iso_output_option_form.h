// The option wizard: edits one source's reading choices and a private copy
// of its job, page by page. Finish writes both into the source; Cancel
// leaves the source's job as it was.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QDialog>

#include "convert/output_profiles.h"
#include "convert/source_record.h"
#include "platform/window_services.h"
#include "ui/window_runners.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

// The four sides a rectangle dialog returns on OK (left, top, right, bottom).
using RectSides = std::array<int, 4>;
using RectEditor = std::function<std::optional<RectSides>(QWidget* owner, const RectSides& start)>;

class TKorvoISOOutputOptionForm final : public QDialog {
    Q_OBJECT
public:
    TKorvoISOOutputOptionForm(QWidget* owner, _VOB_INFO* item, WindowServices& services);
    ~TKorvoISOOutputOptionForm() override;

    // -- frame -----------------------------------------------------------------
    QStackedWidget* OptionPageControl;
    QWidget* ReadParamTabSheet;
    QWidget* VidContextTabSheet;
    QWidget* WriteParamTabSheet;
    QWidget* OutputTabSheet;
    QPushButton* FinishBtn;
    QPushButton* CancelBtn;
    QPushButton* NextBtn;
    QPushButton* BackBtn;
    QRadioButton* NoneRadioBox;
    QRadioButton* OddRadioBox;
    QRadioButton* EvenRadioBox;
    QRadioButton* InterpolateRadioBox;

    // -- reading page ----------------------------------------------------------
    QComboBox* SegmentComboBox;
    QComboBox* AngleComboBox;
    QComboBox* FrameRateComboBox1;
    QComboBox* TrackComboBox;
    QComboBox* SubTitleComboBox;
    QDoubleSpinBox* VolumeSpinEdit2;
    QCheckBox* DolbyCheckBox;
    QCheckBox* AVSYNCHCheckBox;
    QCheckBox* Detect23fpsCheckBox;
    QCheckBox* Force23fpsCheckBox;

    // -- output page: the controls with rules of their own; the uniform
    //    numbers, flags and named options are found by object name ----------
    QComboBox* OutputProfileComboBox;
    QTabWidget* OutputPageControl;
    QLineEdit* OutputVideoFileEdit;
    QToolButton* OutputVideoFileButton;
    QToolButton* GotoFolderBtn;
    QComboBox* VideoFormatComboBox;
    QComboBox* TargetComboBox;
    QCheckBox* StartTimeCheckBox;
    QLineEdit* StartTimeEdit;
    QRadioButton* DurationCheckBox;
    QRadioButton* FullTimeCheckRadioBox;
    QLineEdit* DurationTimeEdit;
    QLabel* TimeLabel;
    QLineEdit* TimeStampTimeEdit;
    QComboBox* VideoCodecComboBox;
    QCheckBox* DVCheckBox;
    QComboBox* BitrateComboBox;
    QComboBox* FrameRateComboBox;
    QComboBox* FrameSizeComboBox;
    QLineEdit* PadEdit;
    QComboBox* PadColorComboBox;
    QLineEdit* CropEdit;
    QCheckBox* AspectCheckBox;
    QLineEdit* AspectEdit;
    QDoubleSpinBox* PassSpinEdit;
    QComboBox* AudioComboBox;
    QComboBox* AudioBitrateComboBox;
    QComboBox* SampleRateComboBox;
    QComboBox* ChannelComboBox;
    QCheckBox* PFCheckBox;
    QComboBox* PFComboBox;
    QLineEdit* RCEQEdit;
    QComboBox* MEComboBox;

    // -- settings pages (never shown) ------------------------------------------
    QRadioButton* VCDRadioBox;
    QRadioButton* SVCDRadioBox;
    QRadioButton* AVIRadioBox;
    QWidget* MPEGPanel;
    QWidget* AVIPanel;
    QDoubleSpinBox* VBRSpinEdit;
    QComboBox* ABRComboBox;
    QComboBox* QualityComboBox;
    QPushButton* RestoreBtn;
    QComboBox* AVIComboBox;
    QComboBox* AVIAudioComboBox;
    QPushButton* AVIAudioBtn;
    QPushButton* AVIBtn;
    QPushButton* AVI2ndBtn;
    QCheckBox* VideoCheckBox;
    QCheckBox* Check2ndCheckBox;
    QDoubleSpinBox* VideoWidthSpinEdit;
    QDoubleSpinBox* VideoHeightSpinEdit;
    QComboBox* RatioComboBox;
    QLineEdit* OutputFileEdit;
    QComboBox* VolumeComboBox;
    QDoubleSpinBox* VolumeSizeSpinEdit;

    // The combo box an opener wants focused when the wizard shows
    // (FrameSizeComboBox, FrameRateComboBox or SampleRateComboBox).
    QComboBox* FFocusCombo = nullptr;
    // Runs the rectangle dialog; tests replace it.
    RectEditor edit_rect;

    // -- frame, navigation and finish ---------------------------------------------
    void NextBtnClick();
    void BackBtnClick();
    void OptionPageControlChange();
    void SegmentComboBoxChange();
    void FillTrackLists(int title);
    void VCDRadioBoxClick();
    void RestoreBtnClick();
    void FillAviCodecList();
    void Check2ndCheckBoxClick();
    void AVIAudioComboBoxChange();
    void AVIAudioBtnClick() {}
    void AVIBtnClick() {}
    void AVI2ndBtnClick() {}
    void VolumeComboBoxChange();
    void ShowProfilePages(const _OUTPUT_PROFILE* row);
    const _OUTPUT_PROFILE* GetSelectedProfile() const;
    void OutputProfileComboBoxChange();
    _JOB_OPTIONS* GetEditedJob() const { return FEditedJob; }
    void FinishBtnClick();
    // The wizard's own copy of the job.
    const _JOB_OPTIONS& Job() const { return FJob; }

    // -- page filling ----------------------------------------------------------------
    void FillPagesMpeg1();
    void FillPagesMpeg2();
    void FillPagesAvi();
    void FillPagesRm();
    void FillPagesMp4();
    void FillPagesAudio();
    void FillPagesWav();
    void FillPages(ProfileFamily family);
    void FillProfileCombo();
    void FillFormatLists();

    // -- loading ---------------------------------------------------------------------
    void LoadControls(const _JOB_OPTIONS* job);

    // -- handlers. Each returns false when it refused the value (and said so).
    //    `force` writes even when the control was not edited since loading.
    bool NumberEditExit(const std::string& spin, bool force = false);
    bool NamedValueEditExit(const std::string& spin, bool force = false);
    void NamedSwitchClick(const std::string& check);
    void FlagClick(const std::string& check);
    bool MetadataEditExit(const std::string& edit, bool force = false);
    bool PairTextEditExit(const std::string& edit, bool force = false);
    bool RCEQEditExit(bool force = false);
    bool OutputVideoFileEditExit(bool force = false);
    void OutputVideoFileButtonClick();
    void PassSpinEditChange();
    void VideoFormatComboBoxChange();
    void VideoCodecComboBoxChange();
    void AudioComboBoxChange();
    bool BitrateComboBoxExit(bool force = false);
    bool AudioBitrateComboBoxExit(bool force = false);
    bool FrameRateComboBoxExit(bool force = false);
    bool FrameSizeComboBoxExit(bool force = false);
    bool SampleRateComboBoxExit(bool force = false);
    bool ChannelComboBoxExit(bool force = false);
    void PadColorComboBoxChange();
    void PFComboBoxChange();
    void MEComboBoxChange();
    void TargetComboBoxChange();
    bool StartTimeEditExit(bool force = false);
    bool DurationTimeEditExit(bool force = false);
    bool TimeStampTimeEditExit(bool force = false);
    bool PadEditExit(bool force = false);
    bool CropEditExit(bool force = false);
    void PadEditButtonClick();
    void CropEditButtonClick();
    bool AspectEditExit(bool force = false);
    void GotoFolderBtnClick();
    // An enable pair's check box: the partner follows it and is committed.
    void PairCheckBoxClick(QAbstractButton* check);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Pair {
        QAbstractButton* check;
        QWidget* partner;
    };

    void build_frame();
    void build_reading_page();
    void build_output_page();
    void build_settings_pages();
    void build_general_tab(QWidget* tab);
    void build_video_tab(QWidget* tab);
    void build_audio_tab(QWidget* tab);
    void build_advanced_tab(QWidget* tab);
    void build_codec1_tab(QWidget* tab);
    void build_codec2_tab(QWidget* tab);
    void build_codec3_tab(QWidget* tab);
    void connect_handlers();
    void FormCreate();

    QCheckBox* check_box(const char* name) const;
    QDoubleSpinBox* spin_edit(const char* name) const;
    QLineEdit* line_edit(const char* name) const;
    // Registers what leaving a control commits, and marks it edited on user input.
    void on_exit(QWidget* control, std::function<bool(bool force)> commit);
    bool run_commit(QWidget* control, bool force);
    bool take_edited(QWidget* control, bool force);
    void mark_edited(QWidget* control);
    void show_error(const std::string& text, QWidget* control);
    void sync_pairs();
    void load_numbers(const _JOB_OPTIONS& job);
    void load_named_options(const _JOB_OPTIONS& job);
    void set_combo_text(QComboBox* combo, const QString& text);
    bool commit_focused();

    WindowServices& services_;
    _VOB_INFO* FVobInfo;
    _JOB_OPTIONS FJob;
    _JOB_OPTIONS* FEditedJob = nullptr;
    std::vector<Pair> pairs_;
    std::map<QWidget*, std::function<bool(bool)>> commits_;
    std::set<QWidget*> edited_;
    std::set<QWidget*> committing_;   // handlers running, against re-entry from a box
};

// Opens the wizard modally on one source, with `focus` (null or one of the
// wizard's three combo names: "FrameSizeComboBox", "FrameRateComboBox",
// "SampleRateComboBox") focused. Returns QDialog::Accepted when Finish wrote
// the source.
int RunOptionWizard(QWidget* owner, _VOB_INFO* item, WindowServices& services, const char* focus = nullptr);

// The main window's way to the wizard.
class OptionWizardRunner final : public WizardRunner {
public:
    explicit OptionWizardRunner(WindowServices& services) : services_(services) {}
    int run(QWidget* owner, _VOB_INFO* record, const char* focus_combo) override;

private:
    WindowServices& services_;
};
