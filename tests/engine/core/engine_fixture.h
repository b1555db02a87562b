// A whole engine on a manual clock, as the host window loads it: resources, the scene, a paint
// module that records its direct draws, and the input module with a scripted window system.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/kernel/game_core.h"
#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/fixed_glyph_source.h"
#include "engine/graphics/paint_module.h"
#include "engine/graphics/resource_module.h"
#include "platform/clock.h"
#include "support/temp_home.h"

// Draws nothing; remembers the direct draws and fills, counts the lists it is handed.
class RecordingPaint : public PaintModule {
public:
    struct Draw {
        PictureInfo info;
        int32_t x, y, w, h;
        double angle;
    };
    void SetViewSize(int32_t w, int32_t h) override { StoreViewSize(w, h); }
    void Render(DrawList* list) override {
        ++lists;
        ReleaseDrawList(list);
    }
    void DrawItem(DrawListItem*, PictureHandle*) override {}
    void DrawPictureToBackground(const PictureInfo& info, int32_t x, int32_t y, int32_t w, int32_t h,
                                 double angle) override {
        draws.push_back({info, x, y, w, h, angle});
    }
    void FillBackground(uint32_t colorref) override { fills.push_back(colorref); }
    DrawTarget GetBackgroundTarget() override { return {}; }

    std::vector<Draw> draws;
    std::vector<uint32_t> fills;
    int lists = 0;
};

// The window system as a test scripts it: cursor loads give numbered handles, the pointer
// and the window rectangle are set by the test.
class FakeWindowSystem : public InputWindowSystem {
public:
    CursorHandle LoadSystemCursor(uint32_t id) override { return id == 0 ? 0 : 0x10000 + id; }
    CursorHandle LoadCursorFile(const char* path) override {
        return path && std::strstr(path, ".cur") ? 0x20000 + std::strlen(path) : 0;
    }
    CursorHandle LoadCursorResource(uint32_t id) override { return id == 288 || id == 291 ? 0x30000 + id : 0; }
    void SetCursor(CursorHandle c) override { cursorsSet.push_back(c); }
    int32_t ShowCursor(bool show) override { return displayCount += show ? 1 : -1; }
    bool GetCursorPos(int32_t* x, int32_t* y) override {
        *x = pointerX;
        *y = pointerY;
        return true;
    }
    bool GetWindowRect(uintptr_t, EntityRect* out) override {
        *out = window;
        return true;
    }

    std::vector<CursorHandle> cursorsSet;
    int32_t displayCount = 0;
    int32_t pointerX = -100, pointerY = -100;
    EntityRect window{0, 0, 800, 600};
};

// What an object saw: (object id, code, a copy of the input state when p2 carried one).
struct Seen {
    uint32_t id;
    uint32_t code;
    InputState state;
};

// A scene object that records its events and runs an optional hook first.
class Probe : public SceneObject {
public:
    explicit Probe(std::vector<Seen>* log) : m_log(log) {}
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        InputState s;
        if (IsInputEventCode(ev->code) && ev->p2) s = *reinterpret_cast<const InputState*>(ev->p2);
        if (m_log) m_log->push_back({GetId(), ev->code, s});
        if (hook) hook(ev);
        // Input events are only recorded (the base would move the object on a drag).
        return IsInputEventCode(ev->code) ? 1 : SceneObject::HandleEvent(ev);
    }
    std::function<void(const ObjectEvent*)> hook;

private:
    std::vector<Seen>* m_log;
};

class EngineTest : public testutil::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        plat::SetClock(&clock);
        core = std::make_unique<GameCore>();
        core->SetWindow(1);
        resources = new ResourceModule;
        scene = MakeScene();
        paint = new RecordingPaint;
        input = new InputModule;
        ASSERT_EQ(core->LoadModule(resources, true, true), AURELON_RETURN_OK);
        ASSERT_EQ(core->LoadModule(scene, true, false), AURELON_RETURN_OK);
        ASSERT_EQ(core->LoadModule(paint, true, true), AURELON_RETURN_OK);
        ASSERT_EQ(core->LoadModule(input, true, true), AURELON_RETURN_OK);
        input->SetWindowSystem(&windows);
        scene->SetViewCentre(400, 300);
        scene->SetViewSize(800, 600);
        paint->SetViewSize(800, 600);
        root = new Probe(&seen);
        scene->AddObject(root, nullptr);
    }
    void TearDown() override {
        core.reset();
        plat::SetClock(nullptr);
        TempHomeTest::TearDown();
    }
    virtual ObjectModule* MakeScene() { return new ObjectModule(&glyphs); }

    // Advances the clock and runs one engine tick.
    void Step(uint32_t ms = 11) {
        clock.Advance(ms);
        core->Tick();
    }
    // Enough ticks for posted messages to be handled and their events delivered.
    void Settle() {
        for (int i = 0; i < 3; ++i) Step();
    }

    // An input-enabled probe of w x h centred at (x, y), active and shown.
    Probe* AddProbe(double x, double y, double w, double h, SceneEntity* parent = nullptr) {
        auto* p = new Probe(&seen);
        p->MoveTo(x, y);
        p->SetSize(w, h);
        p->Activate();
        p->SetInputEnabled(true);
        scene->AddObject(p, parent ? parent : root);
        return p;
    }

    // The codes one object received, in order.
    std::vector<uint32_t> CodesOf(uint32_t id) const {
        std::vector<uint32_t> out;
        for (const Seen& s : seen)
            if (s.id == id) out.push_back(s.code);
        return out;
    }

    plat::ManualClock clock{5000};
    FixedGlyphSource glyphs;
    FakeWindowSystem windows;
    std::unique_ptr<GameCore> core;
    ResourceModule* resources = nullptr;
    ObjectModule* scene = nullptr;
    RecordingPaint* paint = nullptr;
    InputModule* input = nullptr;
    Probe* root = nullptr;
    std::vector<Seen> seen;
};
