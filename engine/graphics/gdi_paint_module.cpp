/*
 * Keeps the still scene, a working copy and what the window shows in separate buffers, so moving
 * pictures can be redrawn without repainting what lies under them. Render carries the dirty
 * rectangles from m_background to m_work, has DrawItem and BlitItem draw the list there, and
 * copies the same rectangles to m_output; the pixels reach the window later, when a repaint
 * message calls Present. The buffers share the view's size, so SetViewSize must run before
 * anything can be drawn, and after Shutdown they are empty and drawing into them does nothing.
 */
#include "engine/graphics/gdi_paint_module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "engine/kernel/engine_log.h"
#include "engine/kernel/game_core.h"
#include "platform/window.h"

namespace {

// The "%s" keeps percent signs in the line from being read as a format.
void LogDrawFailure(const char* line) { WriteDailyLog("%s", line); }

int32_t Trunc32(double v) {
    // Written as a negated test so that NaN, which fails both comparisons, gives 0 as well;
    // casting a value outside the range would be undefined.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

GdiPaintModule::~GdiPaintModule() = default;

bool GdiPaintModule::Init() {
    const bool ok = PaintModule::Init();
    if (ok) WriteRunLog("GDI PaintModule Load!");
    if (GetCore()) GetCore()->SetConfigInt(CFG_GDI_PAINT, 1);
    return ok;
}

void GdiPaintModule::Shutdown() {
    // Swapping with an empty buffer gives the memory back, which clear() would not do.
    FrameBuffer().swap(m_background);
    FrameBuffer().swap(m_work);
    FrameBuffer().swap(m_output);
    PaintModule::Shutdown();
}

int32_t GdiPaintModule::OnMessage(uint32_t message, intptr_t p1, intptr_t p2) {
    if (message == PAINTMSG_REPAINT) {
        Present(reinterpret_cast<const plat::Rect*>(p1));
        return 0;
    }
    return PaintModule::OnMessage(message, p1, p2);
}

void GdiPaintModule::SetViewSize(int32_t width, int32_t height) {
    if (width == GetViewWidth() && height == GetViewHeight()) return;
    if (width <= 0 || height <= 0) return;
    // The old pixels are not carried over: the background has to be drawn again after a change of
    // size.
    StoreViewSize(width, height);
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // New buffers come zeroed from the system: writing the zeros again touched every page of
    // three 4 MB buffers at the client's start.
    for (FrameBuffer* b : {&m_background, &m_work, &m_output}) {
        FrameBuffer fresh;
        fresh.resize(n);
        b->swap(fresh);
    }
}

DrawTarget GdiPaintModule::TargetOf(FrameBuffer& buffer) {
    DrawTarget t;
    t.pixels = buffer.empty() ? nullptr : reinterpret_cast<uint8_t*>(buffer.data());
    t.width = buffer.empty() ? 0 : GetViewWidth();
    t.height = buffer.empty() ? 0 : GetViewHeight();
    t.bytesPerPixel = 4;
    t.colorKey = 0xff00ff;
    t.log = LogDrawFailure;
    return t;
}

void GdiPaintModule::CopyRect(const EntityRect& r, const FrameBuffer& from, FrameBuffer& to) {
    const int32_t w = GetViewWidth(), h = GetViewHeight();
    if (from.empty() || to.empty()) return;
    int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
    int32_t right = std::min(r.right, w), bottom = std::min(r.bottom, h);
    // Keeps the row length from going negative, which memcpy would take as a huge size: columns
    // 900 to 950 in a view 800 wide become 800 to 800, and nothing is copied.
    left = std::min(left, right);
    top = std::min(top, bottom);
    for (int32_t y = top; y < bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * w + left;
        std::memcpy(&to[at], &from[at], static_cast<size_t>(right - left) * 4);
    }
}

// Takes over the list and releases it at the end, so the caller must not use it afterwards. The
// order matters: the view centre is stored before BlitItem reads it, and the background is copied
// in before the items, which would otherwise land on their own earlier images.
void GdiPaintModule::Render(DrawList* list) {
    if (!list) return;
    StoreViewCentre(list->viewX, list->viewY);
    for (int32_t i = 0; i < list->rectCount; ++i) CopyRect(list->rects[i], m_background, m_work);
    for (DrawListItem* item = list->first; item; item = item->next) DrawItem(item, item->picture);
    for (int32_t i = 0; i < list->rectCount; ++i) CopyRect(list->rects[i], m_work, m_output);
    if (GameCore* core = GetCore()) {
        const plat::WindowId window = static_cast<plat::WindowId>(core->GetWindow());
        for (int32_t i = 0; i < list->rectCount; ++i) {
            const EntityRect& r = list->rects[i];
            plat::Rect rect{r.left, r.top, r.right, r.bottom};
            plat::InvalidateRect(window, &rect);
        }
    }
    ReleaseDrawList(list);
}

void GdiPaintModule::DrawItem(DrawListItem* item, PictureHandle* handle) {
    if (!item || !handle) return;
    if (!handle->IsCurrent() && !RefreshPicture(handle)) return;
    if (!handle->IsEmpty()) BlitItem(item, handle);
}

void GdiPaintModule::BlitItem(DrawListItem* item, PictureHandle* handle) {
    if (m_work.empty()) return;
    PictureInfo info;
    handle->GetInfo(&info);
    const ImageDescriptor* d = handle->GetImage();
    if (!d) return;
    const EntityGeometry& g = item->geometry;
    // Items come relative to the view's top-left; the clip rectangle is in scene coordinates.
    const int32_t viewLeft = GetViewCentreX() - (GetViewWidth() + 1) / 2;
    const int32_t viewTop = GetViewCentreY() - (GetViewHeight() + 1) / 2;
    DrawPlacement p;
    p.angle = g.angle;
    p.centreX = Trunc32(g.x);
    p.centreY = Trunc32(g.y);
    p.worldX = p.centreX - viewLeft;
    p.worldY = p.centreY - viewTop;
    p.width = Trunc32(g.width);
    p.height = Trunc32(g.height);
    // Half the diagonal, which is how far the corners reach at any angle: 30 by 40 gives the root
    // of 225 + 400, which is 25.
    p.radius = p.width > 0 && p.height > 0
                   ? Trunc32(std::sqrt((p.width / 2.0) * (p.width / 2.0) + (p.height / 2.0) * (p.height / 2.0)))
                   : 0;
    p.flags = g.flags;
    p.clip = g.clip;
    // Frames lie below one another in the image: with a height of 64, frame 2 starts 128 rows
    // below srcY.
    DrawImage(TargetOf(m_work), p, *d, info.srcX, info.srcY + info.frame * d->height, info.width, info.height, g.alpha,
              info.blendColor);
}

void GdiPaintModule::DrawInfo(FrameBuffer& buffer, const PictureInfo& info, int32_t x, int32_t y, int32_t w, int32_t h,
                              double angle) {
    if (!info.image || buffer.empty()) return;
    DrawPlacement p;
    p.angle = angle;
    // DrawPlacement goes by the centre, so the top-left corner is moved by half the size in whole
    // pixels: x 10 and w 5 give 12.
    p.centreX = x + w / 2;
    p.centreY = y + h / 2;
    p.width = w;
    p.height = h;
    DrawImage(TargetOf(buffer), p, *info.image, info.srcX, info.srcY + info.frame * info.image->height, info.width,
              info.height, 1.0, info.blendColor);
}

void GdiPaintModule::DrawPictureToBackground(const PictureInfo& info, int32_t x, int32_t y, int32_t width,
                                             int32_t height, double angle) {
    DrawInfo(m_background, info, x, y, width, height, angle);
}

void GdiPaintModule::DrawPictureDirect(const PictureInfo& info, int32_t x, int32_t y, int32_t w, int32_t h,
                                       double angle) {
    DrawInfo(m_output, info, x, y, w, h, angle);
}

// Reaches m_output with a later Render, and there just within that list's rectangles.
void GdiPaintModule::FillBackground(uint32_t colorref) {
    std::fill(m_background.begin(), m_background.end(), PixelOf(colorref));
}

void GdiPaintModule::Clear(uint32_t colorref) { std::fill(m_output.begin(), m_output.end(), PixelOf(colorref)); }

// The pixel pointer holds until SetViewSize or Shutdown replaces the buffer.
DrawTarget GdiPaintModule::GetBackgroundTarget() { return TargetOf(m_background); }

void GdiPaintModule::Present(const plat::Rect* area) {
    GameCore* core = GetCore();
    if (!core || m_output.empty()) return;
    const plat::WindowId window = static_cast<plat::WindowId>(core->GetWindow());
    if (plat::PresentPixels(window, reinterpret_cast<const uint8_t*>(m_output.data()), GetViewWidth(), GetViewHeight(),
                            static_cast<size_t>(GetViewWidth()) * 4, area))
        ++m_presents;
}
