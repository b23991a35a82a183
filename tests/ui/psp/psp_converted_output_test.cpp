// A video converted with the PSP profile by the transcoder, listed in the
// transfer window: its picture is the thumbnail the transcoder wrote, and
// it goes to the player with that thumbnail.
#include <filesystem>
#include <string>

#include <QApplication>
#include <QListView>
#include <QPushButton>

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "convert/psp_thumbnail.h"
#include "platform/file_copier.h"
#include "tests/convert/transcoder/transcoder_test_util.h"
#include "tests/support/fake_volume_provider.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"
#include "ui/psp_video_form.h"
#include "ui/psp_video_list_model.h"

namespace fs = std::filesystem;

namespace {

// The container's duration in whole seconds as libavformat reads it.
int64_t probed_seconds(const std::string& path)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    int64_t seconds = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE)
        seconds = format->duration / AV_TIME_BASE;
    avformat_close_input(&format);
    return seconds;
}

// The thumbnail file as the list shows it: stretched to 64x36.
QImage listed_thumbnail(const fs::path& thm)
{
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(thm.string()), "JPEG"));
    EXPECT_EQ(image.size(), QSize(160, 120));
    return image.scaled(64, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

TEST(PspConvertedOutput, TheTranscodersThumbnailIsTheListPictureAndGoesToThePlayer)
{
    const ScratchFolder folder("psp-converted");
    const fs::path computer = folder / "computer";
    const fs::path player = folder / "psp";
    fs::create_directories(computer);
    fs::create_directories(player);

    ConversionSource source;
    ASSERT_TRUE(open_two_second_title(&source));
    _JOB_OPTIONS job = profile_job("PSP Video Format", (computer / "title.mp4").string());
    RecordingReporter reporter;
    const ConversionResult result = RunConversion(source.input(&job), reporter);
    source.close();
    JobOptionsFree(job);
    ASSERT_EQ(result.end, ConversionEnd::Complete);
    const fs::path thm = computer / "title.thm";
    ASSERT_TRUE(fs::exists(thm));

    FakeWindowServices services;
    FakeVolumeProvider volumes;
    volumes.list = {{player.string() + "/", true, "SONY    ", "PSP             "}};
    PosixFileCopier copier;
    TPSPVideoForm form(nullptr, services.services, volumes, copier, computer.string());
    ASSERT_EQ(form.PSPImageList->rowCount(), 1);
    const PspVideoRow& row = form.PSPImageList->row(0);
    EXPECT_EQ(row.path, (computer / "title.mp4").string());
    EXPECT_EQ(row.duration, probed_seconds((computer / "title.mp4").string()));
    EXPECT_EQ(row.duration, 2);
    const QImage shown = listed_thumbnail(thm);
    EXPECT_EQ(row.picture, shown);
    // Not the picture the list would decode itself: the thumbnail is a
    // 160x120 JPEG of the first picture, stretched again.
    ThumbnailPicture decoded;
    ASSERT_TRUE(DecodeFirstFrame(row.path, 64, 36, &decoded, nullptr));
    EXPECT_NE(row.picture, QImage(decoded.rgb.data(), 64, 36, 64 * 3, QImage::Format_RGB888)
                               .convertToFormat(QImage::Format_RGB32));

    form.PSPVideoListBox->selectionModel()->select(form.PSPImageList->index(0), QItemSelectionModel::Select);
    form.CopyToBtn->click();
    const fs::path copied = player / "MP_ROOT" / "100MNV01";
    EXPECT_EQ(read_file(copied / "M4V00001.MP4"), read_file(computer / "title.mp4"));
    EXPECT_EQ(read_file(copied / "M4V00001.thm"), read_file(thm));
    ASSERT_EQ(form.OnPSPImageList->rowCount(), 1);
    EXPECT_EQ(form.OnPSPImageList->row(0).picture, shown);
    EXPECT_TRUE(services.prompts.asked.empty());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    // Every test here may wait on a window, a box or a worker.
    HangGuardEveryTest::Install(std::chrono::seconds(180));
    return RUN_ALL_TESTS();
}
