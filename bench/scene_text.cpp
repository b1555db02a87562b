// Text into a surface with the installed faces (cold and warm glyph cache), and one redraw
// pass of a 500-object scene in which 10 objects move per tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/draw_list.h"
#include "engine/kernel/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/font_renderer.h"
#include "engine/graphics/picture_handle.h"
#include "platform/fonts.h"

namespace {

// 40 characters: 20 Chinese and 20 Latin, interleaved in runs.
constexpr char kLine[] = "东南Ok西北 1中发2白胡Round了杠3碰吃 abc听牌第二XYZ局确定wq取";

// Holds what a text draw needs. The surface is given the renderer and the renderer the font
// library, both by raw pointer, so the member order matters: destruction runs in reverse and the
// library goes last.
struct TextBench {
    std::unique_ptr<plat::FontLibrary> fonts;
    FontRenderer renderer;
    SurfaceEntity surface;
    TextBench(int height) {
        std::string error;
        fonts = plat::FontLibrary::Open(&error);
        if (!fonts) {
            // Without a font library there is nothing to measure, and the code below would use a
            // null pointer, so the whole process ends here.
            std::fprintf(stderr, "fonts: %s\n", error.c_str());
            std::abort();
        }
        renderer.Init(fonts.get());
        surface.Create(640, 32, 0xffffff, &renderer);
        surface.SetFont(height, 400, "宋体");
    }
};

void CountCharacters(benchmark::State& state) {
    size_t n = 0;
    // Counts characters, not bytes: a byte of 0x81 or more is taken as the lead of a two-byte
    // character and its second byte is skipped unread. "东南Ok" thus advances 2+2+1+1 bytes and
    // counts 4; the whole line gives 40. This holds only while the literal is compiled to a
    // two-byte encoding such as GBK.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(kLine); *p; p += *p >= 0x81 ? 2 : 1) ++n;
    state.counters["chars"] = double(n);
}

void BM_TextLineWarm(benchmark::State& state) {
    TextBench b(static_cast<int>(state.range(0)));
    b.surface.DrawTextAt(0, 4, kLine);  // fills the cache
    for (auto _ : state) {
        b.surface.DrawTextAt(0, 4, kLine);
        benchmark::DoNotOptimize(b.surface.GetPixels());
    }
    CountCharacters(state);
}
BENCHMARK(BM_TextLineWarm)->Arg(14)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_TextLineCold(benchmark::State& state) {
    TextBench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The clearing stays outside the timing, so each measured draw starts from an empty cache
        // but does not pay for emptying it.
        state.PauseTiming();
        b.fonts->ClearCache();
        state.ResumeTiming();
        b.surface.DrawTextAt(0, 4, kLine);
        benchmark::DoNotOptimize(b.surface.GetPixels());
    }
    CountCharacters(state);
}
BENCHMARK(BM_TextLineCold)->Arg(14)->Arg(20)->Unit(benchmark::kMicrosecond);

// Frees every draw list as the real paint module does, without drawing.
class DiscardPaint : public EngineModule {
public:
    uint32_t GetId() override { return MODULE_PAINT; }
    const char* GetName() override { return "PaintModule"; }
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        if (message == PAINTMSG_RENDER) {
            auto* list = reinterpret_cast<DrawList*>(p1);
            // Reset for each list, so the counters describe the latest pass and not a sum. The
            // items are counted before the release, after which the list must not be touched.
            items = 0;
            for (DrawListItem* i = list->first; i; i = i->next) ++items;
            rects = list->rectCount;
            ReleaseDrawList(list);
        }
        return 0;
    }
    int items = 0;
    int rects = 0;
};

class Tile : public SceneEntity {
public:
    PictureHandle* GetPicture() override { return &m_picture; }

private:
    PictureHandle m_picture;
};

// Has no coverage for any glyph, so the scene can be built without installed fonts.
class NoGlyphs : public plat::GlyphSource {
public:
    int32_t FindFace(const char*) override { return 0; }
    const plat::GlyphCoverage* GetGlyph(int32_t, int32_t, uint32_t, uint32_t, int32_t) override { return nullptr; }
};

// The two variables are set without overwriting, so values already in the environment win.
void BM_SceneRedrawPass(benchmark::State& state) {
    ::setenv("KWZP_HOME", "/tmp", 0);
    ::setenv("KWZP_PROGRAM_DIR", "/tmp", 0);
    NoGlyphs glyphs;
    GameCore core;
    auto* scene = new ObjectModule(&glyphs);
    core.LoadModule(scene, true, false);
    auto* paint = new DiscardPaint;
    core.LoadModule(paint, true, false);
    scene->SetViewCentre(960, 540);
    scene->SetViewSize(1920, 1080);
    std::vector<SceneEntity*> tiles;
    for (int i = 0; i < 500; ++i) {
        auto* t = new Tile;
        // A grid of 25 columns and 20 rows. Tile 499 is in column 24, row 19, at (1816, 990),
        // still inside the 1920 x 1080 view; the steps of 74 and 50 exceed the 60 x 44 size, so
        // neighbours start out apart.
        t->MoveTo(40 + (i % 25) * 74, 40 + (i / 25) * 50);
        t->SetSize(60, 44);
        t->Activate();
        scene->AddObject(t, nullptr);
        tiles.push_back(t);
    }
    // Takes the first drawing of the new scene out of the timed loop.
    scene->Redraw();
    size_t next = 0;
    double step = 1;
    for (auto _ : state) {
        for (int k = 0; k < 10; ++k) {
            SceneEntity* t = tiles[next];
            // 37 shares no factor with 500, so all tiles get their turn before one repeats (50
            // passes of 10), and the ones moved in a pass are spread over the grid.
            next = (next + 37) % tiles.size();
            t->MoveBy(step, 0);
            t->Refresh();
        }
        step = -step;
        scene->Redraw();
    }
    state.counters["items"] = paint->items;
    state.counters["rects"] = paint->rects;
}
BENCHMARK(BM_SceneRedrawPass)->Unit(benchmark::kMicrosecond);

}  // namespace
