// The main window as the skin tests measure it: made over fake services
// (which loads the stored skin), then put under the skin being measured,
// with one source in its list. Header-only, shared by the skin tests.
#pragma once

#include <memory>

#include "tests/support/fake_window_services.h"
#include "ui/korvo_dvd_main_form.h"
#include "ui/skin_loader.h"
#include "ui/vob_list_model.h"

struct SkinnedMainWindow {
    explicit SkinnedMainWindow(const char* sheet)
    {
        LoadSkinSheet(sheet);
        auto record = std::make_unique<_VOB_INFO>();
        record->source_path = "/videos/film/VTS_01_0.IFO";
        window.vob_list()->add_row(std::move(record), {"VTS_01_0.IFO", "PSP Video Format", "00:00:04", "a.mp4"});
    }

    FakeWindowServices fakes;
    TKorvoDVDMainForm window{fakes.services};
};
