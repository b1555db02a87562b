// A headless engine for widget tests: GameCore with the resource, scene, paint and input
// modules on a manual clock, pictures made in memory, and input injected through the input
// module's window-message entry points.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/kernel/draw_list.h"
#include "engine/kernel/game_core.h"
#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "engine/core/scene_object.h"
#include "engine/core/visual_object.h"
#include "engine/graphics/fixed_glyph_source.h"
#include "engine/graphics/paint_module.h"
#include "engine/graphics/resource_module.h"
#include "platform/clock.h"
#include "support/temp_home.h"

// The paint module's cache without drawing: lists are given back at once.
class HeadlessPaint : public PaintModule {
public:
    void SetViewSize(int32_t w, int32_t h) override { StoreViewSize(w, h); }
    void Render(DrawList* list) override { ReleaseDrawList(list); }
    void DrawItem(DrawListItem*, PictureHandle*) override {}
    void DrawPictureToBackground(const PictureInfo&, int32_t, int32_t, int32_t, int32_t, double) override {}
    void FillBackground(uint32_t) override {}
    DrawTarget GetBackgroundTarget() override { return {}; }
};

// An owner that records the events it gets (kept outside it: the scene deletes it).
struct EventRecord {
    uint32_t code;
    intptr_t p1, p2;
    std::vector<double> numbers;  // the three doubles of a scroll event, or the chosen value
    uint32_t time;
};

class Recorder : public VisualObject {
public:
    explicit Recorder(std::vector<EventRecord>* log) : m_log(log) {}
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        EventRecord r{ev->code, ev->p1, ev->p2, {}, Now()};
        if (ev->code == 19840362 && ev->p1) {  // EVT_SCROLL_CHANGED
            const auto* d = reinterpret_cast<const double*>(ev->p1);
            r.numbers.assign(d, d + 3);
        } else if (ev->code == 19840374 && ev->p1) {  // EVT_VALUE_CHOSEN
            r.numbers.push_back(*reinterpret_cast<const double*>(ev->p1));
        }
        m_log->push_back(r);
        if (onEvent) onEvent(ev);
        return 1;
    }
    std::function<void(const ObjectEvent*)> onEvent;

private:
    std::vector<EventRecord>* m_log;
};

class WidgetTest : public testutil::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        plat::SetClock(&clock);
        core = std::make_unique<GameCore>();
        core->SetWindow(0);
        resources = new ResourceModule;
        ASSERT_EQ(core->LoadModule(resources, true, false), AURELON_RETURN_OK);
        scene = new ObjectModule(&glyphs);
        ASSERT_EQ(core->LoadModule(scene, true, false), AURELON_RETURN_OK);
        paint = new HeadlessPaint;
        ASSERT_EQ(core->LoadModule(paint, true, false), AURELON_RETURN_OK);
        input = new InputModule;
        ASSERT_EQ(core->LoadModule(input, true, false), AURELON_RETURN_OK);
        scene->SetViewCentre(400, 300);
        scene->SetViewSize(800, 600);
        paint->SetViewSize(800, 600);
        root = new Recorder(&events);
        scene->AddObject(root, nullptr);
        root->Activate();
    }
    void TearDown() override {
        core.reset();
        plat::SetClock(nullptr);
        TempHomeTest::TearDown();
    }

    // One engine tick after `ms` of clock.
    void Step(uint32_t ms = 11) {
        clock.Advance(ms);
        core->Tick();
    }
    // Enough ticks for posted input and posted events to arrive.
    void Settle(int ticks = 4) {
        for (int i = 0; i < ticks; ++i) Step();
    }
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) Step(10);
    }

    // Input, in view (= window client) coordinates.
    void MoveTo(int32_t x, int32_t y) {
        input->OnMouseMove(x, y, 0);
        Settle();
    }
    // The window reports the pointer's move before a press, as the host does.
    void Press(int32_t x, int32_t y) {
        input->OnMouseMove(x, y, 0);
        input->OnLButtonDown(x, y, 1);
        Settle();
    }
    void Release(int32_t x, int32_t y) {
        input->OnLButtonUp(x, y, 0);
        Settle();
    }
    void DragTo(int32_t x, int32_t y) {
        input->OnMouseMove(x, y, 1);
        Settle();
    }
    void Click(int32_t x, int32_t y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    void Key(uint32_t vk) {
        input->OnKeyDown(vk, 1, 0);
        Settle();
        input->OnKeyUp(vk, 1, 0);
        Settle();
    }

    // A picture of `frames` frames of w x h, frame f filled with colour(f) (BGRA words).
    PictureInfo AddPicture(const char* name, int32_t w, int32_t h, int32_t frames,
                           std::function<uint32_t(int32_t f, int32_t x, int32_t y)> colour = nullptr) {
        ImageDescriptor d;
        d.width = uint16_t(w);
        d.height = uint16_t(h);
        d.frameCount = uint16_t(frames);
        d.flags = IMAGE_FLAG_ALPHA;
        d.dataSize = uint32_t(w * h * frames * 4);
        d.pixels = static_cast<uint8_t*>(std::calloc(1, d.dataSize ? d.dataSize : 4));
        auto* px = reinterpret_cast<uint32_t*>(d.pixels);
        for (int32_t f = 0; f < frames; ++f)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    px[(f * h + y) * w + x] = colour ? colour(f, x, y) : 0xFF000000u | uint32_t(0x101010 * (f + 1));
        paint->AddImage(MakeNameKey((std::string(name) + ".imge").c_str()), d);
        return Picture(name);
    }
    PictureInfo Picture(const char* name, int32_t frame = 0) { return paint->GetPictureInfo(name, frame); }

    // Adds a widget under the root; Create is the caller's, then Show.
    template <class W>
    W* Add(W* w) {
        root->AddChild(w);
        return w;
    }
    template <class W>
    W* Show(W* w) {
        w->Activate();
        w->Refresh();
        return w;
    }
    bool Alive(uint32_t id) { return scene->FindObject(id) != nullptr; }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> c;
        for (const EventRecord& r : events) c.push_back(r.code);
        return c;
    }

    plat::ManualClock clock{5000};
    FixedGlyphSource glyphs;
    std::unique_ptr<GameCore> core;
    ResourceModule* resources = nullptr;
    ObjectModule* scene = nullptr;
    HeadlessPaint* paint = nullptr;
    InputModule* input = nullptr;
    Recorder* root = nullptr;
    std::vector<EventRecord> events;
};
