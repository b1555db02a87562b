// One engine frame on the headless display: tick (scene update, draw list), render into the
// paint module's buffers and present to the window, for a 1024 x 768 scene of 300 picture
// objects of which 20 move alpha-blended. A full redraw and a redraw of the moving objects only;
// the process's resident memory with the running engine is reported as counters.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/aurelon_wnd.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/graphics/gdi_paint_module.h"
#include "engine/graphics/image_descriptor.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace {

constexpr int32_t kW = 1024, kH = 768, kObjects = 300, kMoving = 20;

// Resident memory of the process in MB (VmRSS).
double ResidentMb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// A 32-bit picture owned by the benchmark (the scene's handles only borrow it).
struct Picture {
    ImageDescriptor d;
    PictureInfo info;
    Picture(int w, int h, bool alpha) {
        d.width = uint16_t(w);
        d.height = uint16_t(h);
        d.frameCount = 1;
        d.framesPerRow = 1;
        d.flags = alpha ? IMAGE_FLAG_ALPHA : 0;
        d.dataSize = uint32_t(w * h * 4);
        d.pixels = static_cast<uint8_t*>(std::malloc(d.dataSize));
        auto* px = reinterpret_cast<uint32_t*>(d.pixels);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int dx = x - w / 2, dy = y - h / 2;
                const uint32_t a = alpha ? uint32_t(std::max(0, 255 - (dx * dx + dy * dy) * 255 / (w * w / 4))) : 255;
                px[y * w + x] = a << 24 | uint32_t(x * 5) << 16 | uint32_t(y * 3) << 8 | 0x40;
            }
        info.image = &d;
        info.width = w;
        info.height = h;
        info.blendColor = 0xff00ff;
    }
    ~Picture() { std::free(d.pixels); }
};

struct Engine {
    plat::ManualClock clock{5000};
    std::unique_ptr<CAurelonWnd> wnd;
    ObjectModule* scene = nullptr;
    GdiPaintModule* paint = nullptr;
    std::vector<PictureEntity*> moving;
    Picture tile{48, 64, false};
    Picture ball{56, 56, true};
    double baseMb = 0, runningMb = 0;
    int step = 0;

    Engine() {
        static const std::string home = [] {
            std::string dir = (std::filesystem::temp_directory_path() / "kwzp-bench-XXXXXX").string();
            if (!mkdtemp(dir.data())) std::abort();
            return dir;
        }();
        setenv("KWZP_HOME", home.c_str(), 1);
        setenv("KWZP_PROGRAM_DIR", home.c_str(), 1);
        plat::SelectDisplay(plat::DisplayKind::Headless);
        plat::SetClock(&clock);
        baseMb = ResidentMb();
        wnd = std::make_unique<CAurelonWnd>();
        if (!wnd->Create("bench", plat::WINDOW_VISIBLE, plat::Rect{0, 0, kW, kH})) std::abort();
        auto* root = new LayoutObject;
        wnd->StartEngine(root);
        scene = dynamic_cast<ObjectModule*>(wnd->GetCore()->FindModule(MODULE_OBJECT));
        paint = dynamic_cast<GdiPaintModule*>(wnd->GetCore()->FindModule(MODULE_PAINT));
        paint->FillBackground(0x306020);
        plat::SeedRandom(7);
        for (int i = 0; i < kObjects - kMoving; ++i) {
            PictureEntity* p = scene->CreatePicture(&tile.info, root);
            p->MoveTo(plat::RandomBelow(kW), plat::RandomBelow(kH));
            p->Activate();
            p->Refresh();
        }
        for (int i = 0; i < kMoving; ++i) {
            PictureEntity* p = scene->CreatePicture(&ball.info, root);
            p->MoveTo(plat::RandomBelow(kW), plat::RandomBelow(kH));
            p->Activate();
            p->Refresh();
            moving.push_back(p);
        }
        Frame();
        runningMb = ResidentMb();
    }
    ~Engine() {
        wnd.reset();
        plat::Message m;
        while (plat::PeekNextMessage(&m, true)) {}
        plat::SetClock(nullptr);
    }

    // One tick with the scene's Update due, then the paint message that presents.
    void Frame() {
        clock.Advance(11);
        wnd->OnEngineTick();
        plat::Message m;
        while (plat::PeekNextMessage(&m, true))
            if (m.message == plat::WM_PAINT) plat::DispatchMessage(m);
    }
    void MoveAll() {
        ++step;
        for (size_t i = 0; i < moving.size(); ++i) {
            const int d = (step % 40) < 20 ? 3 : -3;
            EntityGeometry g;
            moving[i]->GetGeometry(&g);
            moving[i]->MoveTo(g.x + d, g.y + (i % 2 ? d : -d));
            moving[i]->Refresh();
        }
    }
};

// One frame of each kind, kept out of line so that scripts/bench-instructions can count it alone.
[[gnu::noinline]] void FullRedrawFrame(Engine& e) {
    e.scene->RedrawAll();
    e.Frame();
}

[[gnu::noinline]] void MovingObjectsFrame(Engine& e) {
    e.MoveAll();
    e.Frame();
}

void FullRedraw(benchmark::State& state) {
    Engine e;
    const uint64_t presents = e.paint->GetPresentCount();
    for (auto _ : state) FullRedrawFrame(e);
    if (e.paint->GetPresentCount() - presents != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a frame was not presented");
    state.counters["base_MB"] = e.baseMb;
    state.counters["engine_MB"] = e.runningMb - e.baseMb;
    state.counters["rss_MB"] = e.runningMb;
}
BENCHMARK(FullRedraw)->Unit(benchmark::kMillisecond);

void MovingObjectsOnly(benchmark::State& state) {
    Engine e;
    const uint64_t presents = e.paint->GetPresentCount();
    for (auto _ : state) MovingObjectsFrame(e);
    if (e.paint->GetPresentCount() - presents != static_cast<uint64_t>(state.iterations()))
        state.SkipWithError("a frame was not presented");
    state.counters["engine_MB"] = e.runningMb - e.baseMb;
}
BENCHMARK(MovingObjectsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
