// The screenshot programs' window: the engine started in a real (SDL) window, the skin's packs
// loaded into it, and the message pump that lets pictures load and paint.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/aurelon_wnd.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/graphics/gdi_paint_module.h"
#include "engine/graphics/resource_module.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/msgloop.h"

namespace shot {

// Dispatches the messages waiting on the thread's queue.
inline void Pump() {
    plat::Message m;
    while (plat::PeekNextMessage(&m, true)) plat::DispatchMessage(m);
}

// Dispatches the window's messages for `ms` milliseconds so pictures load and paint.
inline void PumpMessages(uint32_t ms) {
    const uint64_t start = plat::SteadyMs();
    while (plat::SteadyMs() - start < ms) {
        Pump();
        plat::SleepMs(5);
    }
}

// The engine's modules in the window, a layout object its root.
struct ShotEngine {
    ResourceModule* res = nullptr;
    LayoutObject* root = nullptr;
    ObjectModule* scene = nullptr;
    GdiPaintModule* paint = nullptr;
};

// Opens the window of width x height at the top left and starts the engine in it: 0, or the
// screenshot programs' exit code 3 when there is no window (said on stderr), 4 when the engine
// has no scene or paint module.
inline int StartShotEngine(CAurelonWnd& wnd, const char* title, int width, int height, ShotEngine* e) {
    plat::SelectDisplay(plat::DisplayKind::Sdl);
    if (!wnd.Create(title, plat::WINDOW_VISIBLE, plat::Rect{0, 0, width, height})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return 3;
    }
    e->res = new ResourceModule;
    e->root = new LayoutObject;
    wnd.StartEngine(e->root, e->res);
    e->scene = dynamic_cast<ObjectModule*>(wnd.GetCore()->FindModule(MODULE_OBJECT));
    e->paint = dynamic_cast<GdiPaintModule*>(wnd.GetCore()->FindModule(MODULE_PAINT));
    return e->scene && e->paint ? 0 : 4;
}

// Loads every pack under the skin folder through the engine's root; answers how many loaded (0
// for a missing folder).
inline int LoadSkinPacks(LayoutObject* root, const std::string& skin) {
    std::error_code ec;
    int packs = 0;
    if (std::filesystem::is_directory(skin, ec)) {
        root->AddResourceDirectory(skin.c_str());
        for (const auto& e : std::filesystem::recursive_directory_iterator(skin, ec))
            if (e.path().extension() == ".ovr" && root->LoadResourcePack(e.path().c_str())) ++packs;
    }
    return packs;
}

}  // namespace shot
