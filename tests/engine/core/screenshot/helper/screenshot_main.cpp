// Opens the engine in a real window (SDL, the X11 driver under xvfb-run), shows a small scene of
// pictures, text and a moving object, and writes what the window shows, read back from the X
// server, as a PNG: kwzp_engine_screenshot <out.png>. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/aurelon_wnd.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/gdi_paint_module.h"
#include "engine/graphics/resource_module.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "png_writer.h"

// SDL and the X libraries keep their allocations for the life of the process.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int32_t kW = 640, kH = 480;

// A picture registered in memory as "<name>.png": a framed tile, or a soft ball with alpha.
void AddPicture(ResourceModule* res, const char* name, bool ball) {
    const uint32_t w = ball ? 48 : 40, h = ball ? 48 : 56;
    std::vector<uint32_t> px(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t& p = px[y * w + x];
            if (ball) {
                const int dx = int(x) - 24, dy = int(y) - 24, d2 = dx * dx + dy * dy;
                const uint32_t a = d2 >= 576 ? 0 : 255 - d2 * 255 / 576;
                p = a << 24 | 0xF0C020;
            } else {
                const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
                p = edge ? 0xFF2050A0u : 0xFFF4F0E0u - ((x * 3 + y) & 0x1F);
            }
        }
    const std::string png = testutil::EncodePng(px.data(), w, h);
    auto* block = static_cast<uint8_t*>(std::malloc(png.size()));
    std::memcpy(block, png.data(), png.size());
    res->AddMemory((std::string(name) + ".png").c_str(), block, static_cast<uint32_t>(png.size()));
}

void Pump() {
    plat::Message m;
    while (plat::PeekNextMessage(&m, true)) plat::DispatchMessage(m);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kwzp_engine_screenshot <out.png>\n");
        return 2;
    }
    plat::SelectDisplay(plat::DisplayKind::Sdl);
    CAurelonWnd wnd;
    if (!wnd.Create("引擎截图", plat::WINDOW_VISIBLE, plat::Rect{40, 40, 40 + kW, 40 + kH})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return 3;
    }
    auto* res = new ResourceModule;
    AddPicture(res, "tile", false);
    AddPicture(res, "ball", true);
    auto* root = new LayoutObject;
    wnd.StartEngine(root, res);
    auto* scene = dynamic_cast<ObjectModule*>(wnd.GetCore()->FindModule(MODULE_OBJECT));
    auto* paint = dynamic_cast<GdiPaintModule*>(wnd.GetCore()->FindModule(MODULE_PAINT));
    if (!scene || !paint) return 4;

    paint->FillBackground(0x306020);  // table green
    PictureInfo tile = paint->GetPictureInfo("tile", 0);
    PictureInfo ball = paint->GetPictureInfo("ball", 0);
    if (!tile.image || !ball.image) return 5;
    for (int i = 0; i < 10; ++i) {
        PictureEntity* t = scene->CreatePicture(&tile, root);
        t->MoveTo(110 + i * 44, 380);
        t->Activate();
        t->Refresh();
    }
    SurfaceEntity* text = scene->CreateSurface(400, 48, 0xff00ff, root);
    text->SetFont(32, 700, "黑体");
    text->SetTextColour(0xFFFFFF, 1.0);
    text->DrawTextAt(0, 0, "麻将 engine 画面");
    text->MoveTo(320, 80);
    text->Activate();
    text->Refresh();
    PictureEntity* moving = scene->CreatePicture(&ball, root);
    moving->Activate();
    scene->RedrawAll();

    // About half a second of real engine time; the ball crosses the table meanwhile.
    const uint64_t start = plat::SteadyMs();
    for (uint64_t now = start; now - start < 600; now = plat::SteadyMs()) {
        moving->MoveTo(80 + static_cast<double>(now - start) * 0.6, 240);
        moving->Refresh();
        Pump();
        plat::SleepMs(5);
    }
    Pump();
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[1])) return failed;
    // The display thread still runs SDL: leave without tearing the process down around it.
    std::fflush(nullptr);
    std::_Exit(0);
}
