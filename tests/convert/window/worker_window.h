// What the convert window's worker tests share: a window over the fake
// title decoder and fake services, the event loop pumped until a condition
// holds, and stand-in conversions.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QApplication>

#include <gtest/gtest.h>

#include "convert/clip_window_messages.h"
#include "convert/korvo_dvd2vcd_form.h"
#include "tests/support/fake_title_decoder.h"
#include "tests/support/fake_window_services.h"

inline std::unique_ptr<_VOB_INFO> loose_record()
{
    auto record = std::make_unique<_VOB_INFO>();
    ReadOptionsInit(&record->reading);
    ConvertSettingsInit(&record->settings);
    record->single_file = 1;
    record->source_path = "/media/clip.mpg";
    return record;
}

// Runs the event loop until `done` holds (the worker's messages are
// handled there).
template <class Done>
void pump_until(Done done)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < give_up)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(done());
}

inline ConversionResult ended(ConversionEnd end, int frames = 0)
{
    ConversionResult result;
    result.end = end;
    result.frames_done = frames;
    result.video_frames = frames;
    return result;
}

// A decoded 720x576 4:2:0 picture of zeros, for the previews of stand-in
// runs.
inline _FRAME_INFO blank_frame()
{
    static uint8_t y[720 * 576], u[360 * 288], v[360 * 288];
    _FRAME_INFO frame{};
    frame.y = y;
    frame.u = u;
    frame.v = v;
    return frame;
}

// A run of `pictures` pictures with a preview every second picture.
inline ConversionResult scripted_run(const ConversionInput& input, ConversionReporter& reporter, int pictures)
{
    reporter.clip_total(pictures);
    const _FRAME_INFO frame = blank_frame();
    for (int i = 0; i < pictures; ++i) {
        if (i % 2 == 0)
            reporter.preview(frame, input.width, input.height, "Converting frame 1 / 3");
        reporter.progress(i + 1, (i + 1) * 500 / pictures);
        if (reporter.stop_requested())
            break;
    }
    reporter.state(1, "ignored text");
    return ended(ConversionEnd::Complete, pictures);
}

// How the window's source fared so far; empty until an end.
inline std::optional<ConversionEnd> end_of(const TKorvoDVD2VCDForm& form)
{
    return form.outcome ? std::optional<ConversionEnd>(form.outcome->end) : std::nullopt;
}

constexpr unsigned kState2 = WM_CLIP_STATE * 16 + 2;
constexpr unsigned kState1 = WM_CLIP_STATE * 16 + 1;
constexpr unsigned kState0 = WM_CLIP_STATE * 16 + 0;
constexpr unsigned kStateEnded = WM_CLIP_STATE * 16 + kStateEnding;

// A shown convert window over the fake decoder, on a loose source unless
// the test gives a record.
struct WorkerWindow {
    explicit WorkerWindow(bool automatic = false, std::unique_ptr<_VOB_INFO> source = loose_record())
        : record(std::move(source)),
          form(std::make_unique<TKorvoDVD2VCDForm>(nullptr, automatic, record.get(), fakes.services, decoder))
    {
        form->show();
    }
    void open()
    {
        QCoreApplication::processEvents();  // WM_CLIP_OPEN
    }
    void wait_idle()
    {
        pump_until([this] { return !form->worker_running(); });
    }
    FakeWindowServices fakes;
    FakeTitleDecoder decoder;
    std::unique_ptr<_VOB_INFO> record;
    std::unique_ptr<TKorvoDVD2VCDForm> form;
};
