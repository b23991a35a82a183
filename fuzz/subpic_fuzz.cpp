// libFuzzer target: subpicture payloads in random pieces and packets, with
// a random picture size, colour flag and vertical shift; every unit that
// shows is blended into a picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "engine/subpic/subpic.h"

namespace {

struct Size {
    int32_t width, height;
};
// Small sizes keep each run fast; 720x576 is the DVD picture.
constexpr Size kSizes[] = {{16, 16}, {64, 48}, {176, 144}, {720, 576}, {8, 2}, {4096, 16}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const Size picture = kSizes[input.ConsumeIntegralInRange<size_t>(0, std::size(kSizes) - 1)];
    uint8_t palette[16][3];
    for (auto& entry : palette)
        for (auto& channel : entry)
            channel = input.ConsumeIntegral<uint8_t>();
    // The planes are kept from run to run (subpic_init refills them), as
    // when a title is opened again at the same size.
    subpic_set_options(0, input.ConsumeBool(), input.ConsumeIntegralInRange<int32_t>(-600, 600));
    subpic_set_palette(palette);
    subpic_set_picture_geometry(picture.width, picture.height, input.ConsumeBool() ? 1 : 2);
    subpic_init();

    static std::vector<uint8_t> y, u, v;
    y.assign(static_cast<size_t>(picture.width) * picture.height, 16);
    u.assign(y.size() / 4, 128);
    v.assign(y.size() / 4, 128);
    double time = 0.0;
    while (input.remaining_bytes() > 0) {
        uint8_t control = input.ConsumeIntegral<uint8_t>();
        if (control & 1) {
            time += (control >> 4) * 0.1;
            subpic_begin_packet(control & 2, time);
        }
        size_t length = input.ConsumeIntegralInRange<size_t>(0, (control & 4) ? 4096 : 64);
        std::vector<uint8_t> piece = input.ConsumeBytes<uint8_t>(length);
        subpic_add_data(piece.data(), static_cast<int>(piece.size()));
        if (subpic_is_shown_at(time + 1.0))
            subpic_blend(y.data(), u.data(), v.data());
    }
    return 0;
}
