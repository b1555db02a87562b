// A scene on a manual clock: a GameCore with the ObjectModule (fixed glyphs, no fonts) and a
// paint module double that keeps a summary of every draw list it is handed.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/kernel/draw_list.h"
#include "engine/kernel/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/scene_entity.h"
#include "engine/graphics/fixed_glyph_source.h"
#include "engine/graphics/picture_handle.h"
#include "platform/clock.h"

// Module 1003 as the scene sees it: takes draw lists (and frees them as the real one does)
// and surface descriptors.
class CapturePaint : public EngineModule {
public:
    struct Frame {
        std::vector<EntityRect> rects;
        std::vector<PictureHandle*> pictures;
        std::vector<EntityGeometry> geometry;
        int32_t viewX = 0, viewY = 0;
    };

    uint32_t GetId() override { return MODULE_PAINT; }
    const char* GetName() override { return "PaintModule"; }
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t) override {
        if (message == PAINTMSG_RENDER) {
            auto* list = reinterpret_cast<DrawList*>(p1);
            Frame f;
            f.viewX = list->viewX;
            f.viewY = list->viewY;
            f.rects.assign(list->rects, list->rects + list->rectCount);
            for (DrawListItem* item = list->first; item; item = item->next) {
                f.pictures.push_back(item->picture);
                f.geometry.push_back(item->geometry);
            }
            frames.push_back(f);
            ReleaseDrawList(list);
        } else if (message == PAINTMSG_FREE_IMAGE) {
            auto* d = reinterpret_cast<ImageDescriptor*>(p1);
            FreeImageDescriptor(d);
            delete d;
            ++freedImages;
        }
        return 0;
    }

    std::vector<Frame> frames;
    int freedImages = 0;
};

// What the test entities saw; kept outside them because the scene deletes them.
struct EntityLog {
    std::vector<std::pair<uint32_t, uint32_t>> handled;   // (object id, code)
    std::vector<std::pair<uint32_t, uint32_t>> answered;  // (object id, code)
    std::vector<uint32_t> destroyed;
};

// A drawable box: a centre, a size, active and shown, with a (descriptor-less) picture.
class Box : public SceneEntity {
public:
    Box(EntityLog* log, double x, double y, double w, double h, bool drawable = true)
        : m_log(log), m_drawable(drawable) {
        MoveTo(x, y);
        SetSize(w, h);
        Activate();
    }
    ~Box() override {
        if (m_log) m_log->destroyed.push_back(GetId());
    }
    PictureHandle* GetPicture() override { return m_drawable ? &m_picture : nullptr; }
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (m_log) m_log->handled.push_back({GetId(), ev->code});
        if (onEvent) onEvent(ev);
        SceneEntity::HandleEvent(ev);
        return answer;
    }
    uint32_t AnswerEvent(const ObjectEvent* ev) override {
        if (m_log) m_log->answered.push_back({GetId(), ev->code});
        return 1;
    }

    std::function<void(const ObjectEvent*)> onEvent;
    uint32_t answer = 7;

private:
    EntityLog* m_log;
    bool m_drawable;
    PictureHandle m_picture;
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home =
            std::filesystem::temp_directory_path() / ("kwzp_scene_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_home);
        ::setenv("KWZP_HOME", m_home.c_str(), 1);
        ::setenv("KWZP_PROGRAM_DIR", m_home.c_str(), 1);
        plat::SetClock(&clock);
        core = std::make_unique<GameCore>();
        scene = new ObjectModule(&glyphs);
        ASSERT_EQ(core->LoadModule(scene, true, false), AURELON_RETURN_OK);
        paint = new CapturePaint;
        ASSERT_EQ(core->LoadModule(paint, true, false), AURELON_RETURN_OK);
        // As the host window does: centre at half the client size, then the size.
        scene->SetViewCentre(400, 300);
        scene->SetViewSize(800, 600);
        scene->Redraw();
        paint->frames.clear();
    }
    void TearDown() override {
        core.reset();
        plat::SetClock(nullptr);
        std::filesystem::remove_all(m_home);
    }

    // Advances the clock and runs one engine tick (the scene updates every 10 ms).
    void Step(uint32_t ms = 11) {
        clock.Advance(ms);
        core->Tick();
    }

    Box* Add(double x, double y, double w, double h, SceneEntity* parent = nullptr, bool drawable = true) {
        auto* b = new Box(&log, x, y, w, h, drawable);
        scene->AddObject(b, parent);
        return b;
    }

    plat::ManualClock clock{5000};
    FixedGlyphSource glyphs;
    std::unique_ptr<GameCore> core;
    ObjectModule* scene = nullptr;
    CapturePaint* paint = nullptr;
    EntityLog log;

private:
    std::filesystem::path m_home;
};

inline bool operator==(const EntityRect& a, const EntityRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const EntityRect& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}
