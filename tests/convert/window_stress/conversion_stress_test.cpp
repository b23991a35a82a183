// Convert and Stop clicked at random moments, with close attempts between,
// over the real engine and transcoder on a short title: every run must end
// in one of the three end states with the window idle again, and nothing
// may hang. Built under ThreadSanitizer as well (LUMADRA_TSAN), where a
// race between the worker and the window is an error.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include "convert/title_decoder.h"
#include "convert/korvo_dvd2vcd_form.h"
#include "convert/output_profiles.h"
#include "tests/support/fake_window_services.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace {

// Pumps the event loop for `ms` milliseconds or until `done` holds.
template <class Done>
bool pump(int ms, Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

int runs_wanted()
{
    const char* runs = std::getenv("LUMADRA_STRESS_RUNS");
    return runs ? std::atoi(runs) : 40;
}

TEST(ConversionStress, RandomConvertStopAndCloseEndInAStateEveryTime)
{
    ScratchFolder scratch("stress");
    FakeWindowServices fakes;
    EngineTitleDecoder decoder;
    _VOB_INFO record;
    ReadOptionsInit(&record.reading);
    ConvertSettingsInit(&record.settings);
    record.reading.title_index = 1;  // the 2 s title
    record.source_path = fixture_path("dvd1/VIDEO_TS/VTS_01_0.IFO").string();
    record.reading.source_path = record.source_path;
    record.job.source_path = record.source_path;
    record.job.output_path = (scratch / "stress.mp4").string();
    ApplyOutputProfile(FindOutputProfile("PSP Video Format"), &record.job);
    record.job.output_path = (scratch / "stress.mp4").string();

    TKorvoDVD2VCDForm form(nullptr, false, &record, fakes.services, decoder);
    form.show();
    ASSERT_TRUE(pump(30000, [&] { return form.source_open; }));

    std::mt19937 random(20261214);
    int complete = 0, stopped = 0, failed = 0;
    const int runs = runs_wanted();
    for (int run = 0; run < runs; ++run) {
        // Every run after the first asks before replacing the last one's file.
        if (std::filesystem::exists(record.job.output_path))
            fakes.prompts.answers = {IDYES};
        form.ConvertBtn->click();
        ASSERT_TRUE(form.worker_running()) << run;
        const int wait_ms = int(random() % 40);
        pump(wait_ms, [] { return false; });
        if (random() % 4 == 0) {
            form.close();  // refused while the worker exists
            EXPECT_TRUE(form.isVisible()) << run;
        }
        if (random() % 10 != 0) {
            form.ConvertBtn->click();
            if (random() % 2)
                form.ConvertBtn->click();  // while stopping: nothing
        }
        ASSERT_TRUE(pump(120000, [&] { return !form.worker_running(); })) << "run " << run << " hangs";
        EXPECT_FALSE(form.converting) << run;
        EXPECT_EQ(form.ConvertBtn->text(), "Convert") << run;
        ASSERT_TRUE(form.outcome) << run;
        switch (form.outcome->end) {
        case ConversionEnd::Complete:
            ++complete;
            break;
        case ConversionEnd::Stopped:
            ++stopped;
            break;
        case ConversionEnd::Failed:
            ++failed;
            break;
        default:
            ADD_FAILURE() << "run " << run << " ended without an end state";
        }
    }
    EXPECT_EQ(complete + stopped + failed, runs);
    EXPECT_GT(stopped, 0);
    EXPECT_EQ(failed, 0) << (fakes.prompts.asked.empty() ? "" : fakes.prompts.asked.back().text);
    form.close();
    EXPECT_FALSE(form.isVisible());
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
