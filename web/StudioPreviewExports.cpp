// The Looks panel's small live pictures: a fountain of its own for each look, run as the live one
// is, at the same ticks and level samples.
#include "web/StudioSession.h"

#include <emscripten/emscripten.h>

#include <array>
#include <memory>

namespace {

constexpr int32_t PreviewCount = 16;

std::array<std::unique_ptr<LiveFountain>, PreviewCount>& Previews() {
    static std::array<std::unique_ptr<LiveFountain>, PreviewCount> previews;
    return previews;
}

LiveFountain* Preview(int32_t index) {
    return index >= 0 && index < PreviewCount ? Previews()[index].get() : nullptr;
}

} // namespace

extern "C" {

// A fresh run of preview `index` (0 to 15) with the look's values (a settings list, as the
// page hands them over), started with the seed at the tick.
EMSCRIPTEN_KEEPALIVE void studio_preview_start(int32_t index, uint32_t seed, uint32_t tick,
                                               const double* list) {
    if (index < 0 || index >= PreviewCount || list == nullptr) {
        return;
    }
    auto& preview = Previews()[index];
    if (!preview) {
        preview = std::make_unique<LiveFountain>();
    }
    preview->SetSettings(
        FromSettingsList(std::span<const double, SettingsLineCount>(list, SettingsLineCount)));
    preview->Start(seed, tick);
}

EMSCRIPTEN_KEEPALIVE void studio_preview_frame(int32_t index, uint32_t tick, int32_t levelSample) {
    if (LiveFountain* preview = Preview(index)) {
        preview->Frame(tick, static_cast<uint8_t>(levelSample));
    }
}

// The preview's last picture, 400 by 300 RGBA bytes; null for a preview never started.
EMSCRIPTEN_KEEPALIVE const uint8_t* studio_preview_picture(int32_t index) {
    LiveFountain* preview = Preview(index);
    return preview ? preview->Picture().data() : nullptr;
}

} // extern "C"
