/*
 * Runs the GDI paint module inside a GameCore with a headless display and a 32 x 24 window, and
 * checks pixels at three stages: background buffer, output buffer, window. Background fills and
 * pictures go into the first. A render message rebuilds the dirty rectangles of the output from it
 * and draws the list's pictures on top, and a repaint message copies output to the window. Clear
 * and direct draws write straight to the output, so the next render over the same area wipes them.
 */
#include "engine/graphics/gdi_paint_module.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/kernel/game_core.h"
#include "engine/graphics/resource_module.h"
#include "pixel_fixtures.h"
#include "platform/display.h"
#include "support/temp_home.h"
#include "platform/window.h"

namespace {

constexpr int32_t kW = 32, kH = 24;

// SetUp works in a fixed order: the display is selected before the window is created, and the core
// gets the window before the resource and paint modules are loaded.
class GdiPaint : public testutil::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        ASSERT_TRUE(plat::SelectDisplay(plat::DisplayKind::Headless));
        plat::WindowParams wp;
        wp.proc = plat::DefaultWindowProc;
        wp.width = kW;
        wp.height = kH;
        window = plat::CreateTopWindow(wp);
        ASSERT_NE(window, 0u);
        core.SetWindow(window);
        ASSERT_EQ(core.LoadModule(new ResourceModule, true, true), AURELON_RETURN_OK);
        paint = new GdiPaintModule;
        ASSERT_EQ(core.LoadModule(paint, true, true), AURELON_RETURN_OK);
        paint->SetViewSize(kW, kH);
        pool = std::make_unique<MemoryPool>(static_cast<uint32_t>(sizeof(DrawListItem)), 16);
        red = TestImage::Make32(4, 4);
        red.Fill(0xffff0000);
        // A pointer into the fixture's own image, so red has to stay alive and in place as long as
        // redInfo or a handle made from it is used.
        redInfo.image = &red.d;
        redInfo.width = 4;
        redInfo.height = 4;
        redInfo.blendColor = 0xff00ff;
        redHandle.SetInfo(redInfo);
    }
    void TearDown() override {
        core.UnloadAll();
        plat::DestroyWindow(window);
        // Drains the messages this test left in the queue, so that the next test starts with an
        // empty one.
        plat::Message m;
        while (plat::PeekNextMessage(&m, true)) {}
        TempHomeTest::TearDown();
    }

    // Indexes with kW as the row length, so it holds only while the view is kW wide. After a
    // resize the tests read the buffer directly.
    uint32_t Out(int x, int y) const { return paint->GetOutputPixels()[y * kW + x]; }

    // A list redrawing the rectangles with the items (pictures centred on the points).
    DrawList* MakeList(std::vector<EntityRect> rects,
                       std::vector<std::pair<PictureHandle*, std::pair<int, int>>> items) {
        auto* list = new DrawList;
        // With the view centred on (16, 12), list coordinates equal output pixels: a 4 x 4 picture
        // at (4, 4) covers 2 to 5 both ways.
        list->viewX = kW / 2;
        list->viewY = kH / 2;
        list->itemPool = pool.get();
        list->rectCount = static_cast<int32_t>(rects.size());
        list->rects = new EntityRect[rects.size()];
        for (size_t i = 0; i < rects.size(); ++i) list->rects[i] = rects[i];
        // Points at the link to fill next, first the list head and then each item's next, so items
        // keep the order given and the first needs no special case.
        DrawListItem** tail = &list->first;
        for (auto& [handle, at] : items) {
            auto* item = new (pool->Alloc(sizeof(DrawListItem))) DrawListItem;
            item->geometry.x = at.first;
            item->geometry.y = at.second;
            item->geometry.width = 4;
            item->geometry.height = 4;
            item->picture = handle;
            *tail = item;
            tail = &item->next;
        }
        return list;
    }

    GameCore core;
    GdiPaintModule* paint = nullptr;
    plat::WindowId window = 0;
    std::unique_ptr<MemoryPool> pool;
    TestImage red;
    PictureInfo redInfo;
    PictureHandle redHandle;
};

TEST_F(GdiPaint, LoadSetsTheSettingAndSizesKeepTheirBuffers) {
    EXPECT_EQ(core.GetConfigInt(CFG_GDI_PAINT), 1);
    paint->Clear(0x00FF00);
    paint->SetViewSize(kW, kH);  // the same size: contents kept
    EXPECT_EQ(Out(3, 3), 0xFF00FF00u);
    paint->SetViewSize(kW + 2, kH);
    EXPECT_EQ(paint->GetOutputPixels()[0], 0u);
    // A zero width must leave the earlier size in force, so the view is still 34 wide.
    paint->SetViewSize(0, kH);  // ignored
    EXPECT_EQ(paint->GetViewWidth(), kW + 2);
}

TEST_F(GdiPaint, ANewSizeStartsEveryBufferBlank) {
    // One size is smaller and one larger than the view, since a buffer that is reused could keep
    // old pixels in either case. Both buffers are filled again before each resize, so leftovers
    // would show as non-zero.
    for (const auto& [w, h] : {std::pair{kW - 3, kH - 1}, std::pair{kW + 5, kH + 2}}) {
        paint->Clear(0x00FF00);
        paint->FillBackground(0x0000FF);
        paint->SetViewSize(w, h);
        const size_t n = size_t(w) * size_t(h);
        size_t stale = 0;
        for (size_t i = 0; i < n; ++i)
            stale += (paint->GetOutputPixels()[i] != 0) + (paint->GetBackgroundPixels()[i] != 0);
        EXPECT_EQ(stale, 0u) << w << " x " << h;
    }
}

// Colours come in with red in the lowest byte, while the buffer keeps blue there. Pure red
// 0x0000FF therefore ends up as the bytes 00 00 FF FF, with alpha set to opaque.
TEST_F(GdiPaint, FillBackgroundStoresBlueGreenRedAlpha) {
    paint->FillBackground(0x0000FF);  // pure red
    const auto* bytes = reinterpret_cast<const uint8_t*>(paint->GetBackgroundPixels());
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFF);
    DrawTarget t = paint->GetBackgroundTarget();
    EXPECT_EQ(t.width, kW);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(t.pixels), paint->GetBackgroundPixels());
}

TEST_F(GdiPaint, RenderRedrawsOnlyTheDirtyRectanglesAndPresentsOnPaint) {
    paint->FillBackground(0x102030);
    paint->Clear(0xFFFFFF);
    // Empties the update region, so that the rectangle read after the render comes from the render
    // alone.
    plat::ValidateWindow(window);
    PictureHandle empty;  // no descriptor: skipped
    core.SendMessage(MODULE_PAINT, PAINTMSG_RENDER,
                     reinterpret_cast<intptr_t>(MakeList({{-5, -5, 10, 10}, {20, 20, 10, 30}},
                                                         {{&redHandle, {4, 4}}, {&empty, {2, 2}}, {nullptr, {1, 1}}})),
                     0);
    // Inside the first rectangle (clamped to the view): the picture over the background.
    EXPECT_EQ(Out(3, 3), 0xFFFF0000u);
    // Inside the dirty rectangle but beyond the picture, which ends at 5, so the background
    // replaces the white.
    EXPECT_EQ(Out(8, 8), GdiPaintModule::PixelOf(0x102030));
    // Outside it, and in the rectangle whose left is past its right: untouched.
    EXPECT_EQ(Out(12, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Out(22, 22), 0xFFFFFFFFu);
    // The first rectangle clamped to the view gives 0 to 10. The reversed one must not widen it.
    plat::Rect dirty = plat::GetUpdateRect(window);
    EXPECT_EQ(dirty.left, 0);
    EXPECT_EQ(dirty.right, 10);

    // Without a rectangle the whole output is copied. The present count of 1 afterwards shows that
    // rendering alone did not present.
    core.SendMessage(MODULE_PAINT, PAINTMSG_REPAINT, 0, 0);
    int32_t w = 0, h = 0;
    auto shown = plat::ReadWindowPixels(window, &w, &h);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kW * kH));
    EXPECT_EQ(shown, std::vector<uint32_t>(paint->GetOutputPixels(), paint->GetOutputPixels() + kW * kH));
    EXPECT_EQ(paint->GetPresentCount(), 1u);

    // The window's update region alone is copied when the paint names one.
    paint->Clear(0x0000FF);
    // Right and bottom are exclusive, so just the pixels (12, 12) and (13, 12) turn red. The
    // neighbours at x = 14 and y = 13 keep the white of the earlier paint, although the output is
    // red by now.
    plat::Rect area{12, 12, 14, 13};
    core.SendMessage(MODULE_PAINT, PAINTMSG_REPAINT, reinterpret_cast<intptr_t>(&area), 0);
    shown = plat::ReadWindowPixels(window, &w, &h);
    EXPECT_EQ(shown[12 * kW + 13], 0xFFFF0000u);
    EXPECT_EQ(shown[12 * kW + 14], 0xFFFFFFFFu);
    EXPECT_EQ(shown[13 * kW + 13], 0xFFFFFFFFu);
}

TEST_F(GdiPaint, BackgroundPicturesSurviveRedrawsAndDirectDrawsDoNot) {
    paint->DrawPictureToBackground(redInfo, 0, 0, 8, 8, 0.0);  // scaled to 8 x 8
    paint->DrawPictureDirect(redInfo, 16, 0, 4, 4, 0.0);
    EXPECT_EQ(Out(17, 1), 0xFFFF0000u);
    EXPECT_EQ(Out(1, 1), 0u);  // the background shows only after a redraw
    // A dirty rectangle over the full view with no items copies the bare background: the scaled
    // picture appears in 0 to 7, and the direct draw at x = 16 disappears.
    core.SendMessage(MODULE_PAINT, PAINTMSG_RENDER, reinterpret_cast<intptr_t>(MakeList({{0, 0, kW, kH}}, {})), 0);
    EXPECT_EQ(Out(7, 7), 0xFFFF0000u);
    EXPECT_EQ(Out(9, 9), 0u);
    EXPECT_EQ(Out(17, 1), 0u);  // painted over
    PictureInfo none;
    paint->DrawPictureToBackground(none, 0, 0, 8, 8, 0.0);  // no descriptor: nothing
    paint->DrawPictureDirect(none, 0, 0, 8, 8, 0.0);
}

TEST_F(GdiPaint, AnItemWithAStaleHandleThatCannotBeRefreshedIsSkipped) {
    PictureInfo stale = redInfo;
    stale.serial = 7;  // the descriptor's serial is 0: not current, and nothing cached under its key
    PictureHandle handle;
    handle.SetInfo(stale);
    core.SendMessage(MODULE_PAINT, PAINTMSG_RENDER,
                     reinterpret_cast<intptr_t>(MakeList({{0, 0, kW, kH}}, {{&handle, {4, 4}}})), 0);
    // The picture would have covered 2 to 5, so a blank pixel here means that it was not drawn.
    EXPECT_EQ(Out(4, 4), 0u);
}

}  // namespace
