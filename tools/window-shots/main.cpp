// window-shots OUTDIR [SOURCE ...]: renders every window of the program
// under every skin into OUTDIR/<skin>-<window>.png, so their looks can be
// reviewed; the SOURCEs are added to the main window's list first.
// Settings are kept in memory; nothing is stored.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QMessageBox>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include "convert/clip_window_texts.h"
#include "convert/korvo_dvd2vcd_form.h"
#include "convert/transcoder_texts.h"
#include "platform/qt_callout_host.h"
#include "platform/file_copier.h"
#include "platform/qt_prompts.h"
#include "platform/qt_shell.h"
#include "platform/settings_store.h"
#include "platform/tick_source.h"
#include "platform/volume_provider.h"
#include "ui/about_form.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/korvo_iso_output_option_form.h"
#include "ui/list_commands.h"
#include "ui/lumadra_application.h"
#include "ui/psp_video_form.h"
#include "ui/psp_video_list_model.h"
#include "ui/psp_video_texts.h"
#include "ui/psp_video_transfer.h"
#include "ui/skin_loader.h"
#include "ui/skin_table.h"
#include "ui/text_format.h"
#include "ui/vexa_rect_form.h"
#include "ui/vexa_sel_skin_form.h"
// The convert window is shown over the tests' stand-in decoder: a title of
// three cells with a flat picture, so no media is needed.
#include "tests/support/fake_title_decoder.h"
#include "tests/support/long_names.h"

namespace {

void save(QWidget& window, const QString& path)
{
    window.show();
    window.raise();
    QCoreApplication::processEvents();
    // The window system may report the first size after the grab would
    // run: the layout's size is set now.
    if (window.layout())
        window.layout()->activate();
    if (!window.grab().save(path))
        std::fprintf(stderr, "window-shots: cannot write %s\n", qPrintable(path));
}

// One volume laid out like the player, always there.
class ShotVolumes final : public VolumeProvider {
public:
    explicit ShotVolumes(std::string root) : root_(std::move(root)) {}
    std::vector<VolumeInfo> volumes() override { return {{root_, true, "SONY    ", "PSP             "}}; }
    void watch(std::function<void()>) override {}

private:
    std::string root_;
};

// Videos with thumbnails on both sides of the PSP window: the videos are
// stand-ins (no length), each with a 160x120 JPEG of its own colour.
void fill_psp_folders(const QString& computer, const QString& player)
{
    const std::string longest = longest_name(".mp4");
    const struct {
        const QString* folder;
        const char* name;
        QColor colour;
    } videos[] = {
        {&computer, "Holiday.mp4", QColor(40, 120, 200)}, {&computer, "Concert.mp4", QColor(200, 60, 40)},
        {&computer, "Garden.psp", QColor(60, 160, 60)},   {&computer, longest.c_str(), QColor(200, 200, 200)},
        {&player, "M4V00001.MP4", QColor(220, 180, 40)},  {&player, "M4V00002.MP4", QColor(120, 60, 160)},
    };
    for (const auto& video : videos) {
        QDir().mkpath(*video.folder);
        const QString name = QString::fromUtf8(video.name);
        const QString base = *video.folder + "/" + name.left(name.lastIndexOf('.'));
        QFile file(*video.folder + "/" + name);
        if (file.open(QIODevice::WriteOnly))
            file.write("a stand-in video");
        QImage thumbnail(160, 120, QImage::Format_RGB32);
        thumbnail.fill(video.colour);
        QPainter painter(&thumbnail);
        painter.setPen(Qt::white);
        painter.drawEllipse(QRect(50, 30, 60, 60));
        painter.end();
        thumbnail.save(base + ".thm", "JPEG");
    }
}

// The real copier, which saves a picture of `window` as its first copy
// starts: the progress line then names the video being copied.
class ShotCopier final : public FileCopier {
public:
    CopyOutcome copy_beside(const std::string& source, const std::string& target, const Progress& progress) override
    {
        return real_.copy_beside(source, target, [&](uint64_t done, uint64_t total) {
            if (window && !path.isEmpty()) {
                save(*window, path);
                path.clear();
            }
            return progress(done, total);
        });
    }
    QWidget* window = nullptr;
    QString path;

private:
    PosixFileCopier real_;
};

// The tool tip `text` as the program shows it over `owner`, saved whole;
// its size and place on the screen follow the name.
void save_tool_tip(QWidget& owner, const QString& text, const QString& path)
{
    QToolTip::showText(owner.mapToGlobal(QPoint(owner.width() / 2, owner.height() / 2)), text, &owner);
    QCoreApplication::processEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->inherits("QTipLabel") || !widget->isVisible())
            continue;
        std::printf("%s: %dx%d at %d,%d\n", qPrintable(path), widget->width(), widget->height(), widget->x(),
                    widget->y());
        if (!widget->grab().save(path))
            std::fprintf(stderr, "window-shots: cannot write %s\n", qPrintable(path));
    }
    QToolTip::hideText();
}

// A source of two titles, as the wizard shows it.
void fill_sample_source(_VOB_INFO* item)
{
    item->titles.count = 2;
    item->titles.titles = static_cast<_TITLE_INFO*>(std::calloc(2, sizeof(_TITLE_INFO)));
    item->titles.titles[0].description = ifo_copy_text("[01] Length:01:32:10");
    item->titles.titles[0].audio_count = 2;
    item->titles.titles[0].audio_text[0] = ifo_copy_text("English AC3 6ch");
    item->titles.titles[0].audio_text[1] = ifo_copy_text("Francais AC3 2ch");
    item->titles.titles[0].subpic_count = 1;
    item->titles.titles[0].subpic_text[0] = ifo_copy_text("English");
    item->titles.titles[1].description = ifo_copy_text("[02] Length:00:03:05");
    item->job.source_path = "/home/user/Videos/VTS_01_0.IFO";
    ApplyOutputProfile(FindOutputProfile("DivX Movie"), &item->job);
}

void save_box(QWidget& owner, const std::string& text, const char* caption, unsigned type, const QString& path)
{
    const std::unique_ptr<QMessageBox> box =
        MakeQtMessageBox(&owner, QString::fromStdString(text), QString::fromUtf8(caption), type);
    save(*box, path);
    box->hide();
}

// The boxes that name files, with names of the longest length: each must
// fit the screen and show where every name ends.
void save_boxes(QWidget& owner, const QString& prefix)
{
    const std::string folder = "/home/user/Videos/";
    save_box(owner,
             FormatWithText(clip_text::kOutputsExist, folder + longest_name(".mp4"), folder + longest_name(".thm")),
             clip_text::kCaptionQuery, MB_YESNO | MB_ICONQUESTION, prefix + "-box-replace.png");
    ConversionResult kept;
    kept.end = ConversionEnd::Incomplete;
    kept.output_path = folder + longest_name(" (2).mp4");
    ConversionResult saved;
    saved.end = ConversionEnd::Complete;
    saved.output_path = folder + longest_name(" (2) (2).mp4");
    ConversionResult skipped;
    skipped.end = ConversionEnd::Skipped;
    const BatchReport report = SummariseBatch({{longest_name(".IFO"), kept, folder + longest_name(".mp4")},
                                               {"VTS_02_0.IFO", saved, folder + longest_name(" (2).mp4")},
                                               {"clip.mpg", skipped, folder + "clip.mp4"}});
    save_box(owner, report.text, report.caption.c_str(), report.type, prefix + "-box-summary.png");
    save_box(owner, FormatWithText(transcoder_text::kIncomplete, "00:02", "01:32:10"), transcoder_text::kWarningCaption,
             MB_OK | MB_ICONWARNING, prefix + "-box-warning.png");
    const std::string player = "/media/user/PSP/MP_ROOT/100MNV01/";
    save_box(owner, ReplaceQuestion({player + longest_name(".MP4"), player + longest_name(".THM")}),
             psp_text::kCaptionQuery, MB_YESNO | MB_ICONQUESTION, prefix + "-box-psp-replace.png");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window-shots OUTDIR [SOURCE ...]\n");
        return 2;
    }
    LumadraApplication application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QtPrompts prompts;
    MemorySettingsStore settings;
    QtShell shell;
    SteadyTickSource ticks;
    WindowServices services{prompts, settings, shell, ticks};
    TKorvoDVDMainForm main_window(services);
    // Two sources, when media are given, so the list is seen with rows.
    for (int i = 2; i < argc; ++i)
        main_window.AddSourceFile(argv[i]);
    QTemporaryDir psp_folders;
    const QString computer = psp_folders.path() + "/computer";
    const QString player = psp_folders.path() + "/psp/";
    fill_psp_folders(computer, player + "MP_ROOT/100MNV01");
    ShotVolumes volumes(player.toStdString());
    PosixFileCopier copier;
    ShotCopier shot_copier;
    const SkinTableRows table = FilledSkinTable();
    for (int row = 0; row < kSkinCount; ++row) {
        LoadSkinSheet(table[row].skin);
        const QString skin = QString(table[row].name).replace(' ', '_').replace('#', 'N');
        save(main_window, out.filePath(skin + "-main.png"));
        save_boxes(main_window, out.filePath(skin));
        main_window.VobPopupMenuPopup();
        main_window.VobPopupMenu->popup(main_window.mapToGlobal(QPoint(200, 200)));
        save(*main_window.VobPopupMenu, out.filePath(skin + "-popup.png"));
        main_window.VobPopupMenu->hide();
        TVexaSelSkinForm chooser(&main_window, table.data(), settings);
        save(chooser, out.filePath(skin + "-skins.png"));
        TAboutForm about(&main_window);
        save(about, out.filePath(skin + "-about.png"));
        TVexaRectForm rect(&main_window, 2, 4, 6, 8);
        save(rect, out.filePath(skin + "-rect.png"));
        TPSPVideoForm psp(&main_window, services, volumes, copier, computer.toStdString());
        psp.PSPVideoListBox->selectionModel()->select(psp.PSPImageList->index(1), QItemSelectionModel::Select);
        save(psp, out.filePath(skin + "-psp.png"));
        // The row of the longest name, and its tool tip: the whole path.
        for (int row = 0; row < psp.PSPImageList->rowCount(); ++row) {
            const bool longest = psp.PSPImageList->row(row).path.size() > 255;
            psp.PSPVideoListBox->selectionModel()->select(
                psp.PSPImageList->index(row), longest ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
            if (longest)
                save_tool_tip(*psp.PSPVideoListBox,
                              psp.PSPImageList->data(psp.PSPImageList->index(row), Qt::ToolTipRole).toString(),
                              out.filePath(skin + "-psp-tooltip.png"));
        }
        // The longest name copied to the player: the window keeps its size
        // while the progress line names it, and after.
        shot_copier.path = out.filePath(skin + "-psp-copying.png");
        TPSPVideoForm copying(&main_window, services, volumes, shot_copier, computer.toStdString());
        psp.hide();
        for (int row = 0; row < copying.PSPImageList->rowCount(); ++row)
            if (copying.PSPImageList->row(row).path.size() > 255)
                copying.PSPVideoListBox->selectionModel()->select(copying.PSPImageList->index(row),
                                                                  QItemSelectionModel::Select);
        shot_copier.window = &copying;
        copying.show();
        copying.CopyToBtnClick();
        save(copying, out.filePath(skin + "-psp-copied.png"));
        copying.hide();
        FakeTitleDecoder decoder;
        _VOB_INFO source;
        InitLooseSource(source, "clip.mpg");
        TKorvoDVD2VCDForm convert(&main_window, false, &source, services, decoder);
        QCoreApplication::processEvents();
        convert.ClipListBox->setCurrentRow(2);
        save(convert, out.filePath(skin + "-convert.png"));
        // A run kept beside an earlier file under a 200-character name: the
        // status names it, and the window must still fit the screen.
        const std::string long_name = std::string(200, 'n') + " (2).mp4";
        convert.CapacityText->setText(
            QString::asprintf(clip_text::kSavedAsFormat, clip_text::kConvertIncomplete, long_name.c_str()));
        save(convert, out.filePath(skin + "-convert-long-name.png"));
        _VOB_INFO wizard_source;
        fill_sample_source(&wizard_source);
        TKorvoISOOutputOptionForm wizard(&main_window, &wizard_source, services);
        save(wizard, out.filePath(skin + "-wizard-reading.png"));
        wizard.NextBtnClick();
        for (int tab = 0; tab < wizard.OutputPageControl->count(); ++tab) {
            wizard.OutputPageControl->setCurrentIndex(tab);
            save(wizard, out.filePath(skin + QString("-wizard-tab%1.png").arg(tab)));
        }
        wizard.hide();
    }
    return 0;
}
