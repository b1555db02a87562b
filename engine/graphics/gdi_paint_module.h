// The paint module the engine runs (id 1003): composes every frame in software in three
// 32-bit buffers of the view's size (background, work, output; blue-green-red-alpha, rows
// top-down) and presents the output buffer to the engine window through the platform display.
// A redraw restores its dirty rectangles from the background, draws the listed items back to
// front into the work buffer, copies the rectangles to the output buffer and invalidates them
// in the window; the window's WM_PAINT then sends PAINTMSG_REPAINT, which presents. UI thread only.
#pragma once
#include <cstdint>
#include <vector>
#include "engine/graphics/paint_module.h"
#include "platform/heap.h"
#include "platform/window.h"

// Integer setting this module sets to 1 when it is loaded.
constexpr int32_t CFG_GDI_PAINT = 18;

// The window's frames are large: their pages come from huge pages where the system has them.
using FrameBuffer = std::vector<uint32_t, plat::LargeBufferAllocator<uint32_t>>;

class GdiPaintModule : public PaintModule {
public:
    GdiPaintModule() = default;
    ~GdiPaintModule() override;

    // The base's Init, a run-log line when it succeeds, and setting 18 = 1 in either case.
    bool Init() override;
    void Shutdown() override;
    // PAINTMSG_REPAINT presents the output buffer (p1: the plat::Rect of the window's update
    // region, or 0 for all of it); everything else goes to the base. Answers 0.
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t p2) override;

    // Makes the three buffers (zero-filled) for a new size; nothing for the current size or a
    // size that is not positive.
    void SetViewSize(int32_t width, int32_t height) override;
    void Render(DrawList* list) override;
    void DrawItem(DrawListItem* item, PictureHandle* handle) override;
    // Into the background buffer, so it stays under every later redraw.
    void DrawPictureToBackground(const PictureInfo& info, int32_t x, int32_t y, int32_t width, int32_t height,
                                 double angle) override;
    void FillBackground(uint32_t colorref) override;
    DrawTarget GetBackgroundTarget() override;

    virtual void BlitItem(DrawListItem* item, PictureHandle* handle);
    // Copies the output buffer, or the area of it (client coordinates) when one is given, to the
    // engine window (GameCore::GetWindow).
    virtual void Present(const plat::Rect* area = nullptr);

    // One-off draws straight into the output buffer; the next redraw of the area paints over
    // them. The picture is drawn opaque, w x h with its centre at (x + w/2, y + h/2), turned by
    // the angle in degrees; nothing without a descriptor.
    void DrawPictureDirect(const PictureInfo& info, int32_t x, int32_t y, int32_t w, int32_t h, double angle);
    // Every output pixel becomes the COLORREF's colour with alpha 255.
    void Clear(uint32_t colorref);

    // The buffers (width x height pixels each), for tests and the screenshot.
    const uint32_t* GetOutputPixels() const { return m_output.data(); }
    const uint32_t* GetBackgroundPixels() const { return m_background.data(); }
    uint64_t GetPresentCount() const { return m_presents; }

    // The pixel a COLORREF (0x00BBGGRR) becomes: 0xFFRRGGBB.
    static uint32_t PixelOf(uint32_t colorref) {
        return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
    }

private:
    DrawTarget TargetOf(FrameBuffer& buffer);
    void CopyRect(const EntityRect& rect, const FrameBuffer& from, FrameBuffer& to);
    void DrawInfo(FrameBuffer& buffer, const PictureInfo& info, int32_t x, int32_t y, int32_t w, int32_t h,
                  double angle);

    FrameBuffer m_background;
    FrameBuffer m_work;
    FrameBuffer m_output;
    uint64_t m_presents = 0;
};
