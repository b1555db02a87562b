/*
 * Builds a framed window by cutting a skin picture into pieces and stretching them round a client
 * area. SetSkin measures the source rectangles into m_source, SetClientSize derives the matching
 * destinations in m_dest, and DrawFrame paints one onto the other and refits the title and content
 * surfaces. The order matters, because SetClientSize takes its border widths from m_source;
 * CreateParts therefore runs SetSkin, then SetClientSize, and only then makes the surfaces and
 * draws. Until both surfaces exist DrawFrame returns at once.
 */
#include "engine/widgets/dialog_box.h"

#include "engine/core/surface_entity.h"
#include "engine/graphics/picture_handle.h"
#include "engine/widgets/widget_support.h"

namespace {

int32_t Width(const EntityRect& r) { return r.right - r.left; }
int32_t Height(const EntityRect& r) { return r.bottom - r.top; }

}  // namespace

void DialogBox::CreateWithSkin(const PictureInfo& skin, const PictureInfo& clientPicture, int32_t clientWidth,
                               int32_t clientHeight) {
    m_clientPicture = clientPicture;
    CreateParts(skin, clientWidth, clientHeight);
}

void DialogBox::CreateWithColour(const PictureInfo& skin, uint32_t colour, int32_t clientWidth, int32_t clientHeight) {
    m_backColour = colour;
    CreateParts(skin, clientWidth, clientHeight);
}

void DialogBox::CreateParts(const PictureInfo& skin, int32_t clientWidth, int32_t clientHeight) {
    SetSkin(skin);
    SetClientSize(clientWidth, clientHeight);
    m_frameSurface = CreateSurface(100, 100, SURFACE_KEY_COLOUR);
    m_titleSurface = CreateSurface(0, 0, SURFACE_KEY_COLOUR);
    if (!m_frameSurface || !m_titleSurface) return;
    m_frameSurface->SetTopMost();
    m_titleSurface->SetTopMost();
    DrawFrame();
    m_titleSurface->SetZ(m_frameSurface->GetZ() + 0.01);
    m_frameSurface->AttachComponent(m_titleSurface, CF_FOLLOW_ALL);
    SetInner(m_frameSurface, CF_FOLLOW_ALL);
}

void DialogBox::SetTitle(const Markup& text) {
    m_title = text;
    // Before creation this only stores the text; CreateParts draws it later through DrawFrame.
    DrawTitle();
}

uint8_t DialogBox::SkinAlpha(int32_t x, int32_t y) const {
    const ImageDescriptor* d = m_skin.image;
    if (!d || x < 0 || y < 0 || x >= d->width || y >= d->height) return 0;
    PictureHandle h;
    h.SetInfo(m_skin);
    return h.GetAlphaAt(x, y);
}

void DialogBox::SetSkin(const PictureInfo& skin) {
    m_skin = skin;
    const int32_t sx = skin.srcX, sy = skin.srcY, w = skin.width, h = skin.height;
    const int32_t cx = sx + w / 2;
    // The scan runs down the centre column: past transparent rows outside the frame, through the
    // top border, to the first transparent row, my. In a 30 by 30 skin at (0, 0) with a 5 pixel
    // border, cx is 15 and my is 5.
    int32_t top = sy, bottom = sy + h;
    while (top < bottom && SkinAlpha(cx, top) == 0) ++top;
    while (top < bottom - 1 && SkinAlpha(cx, bottom - 1) == 0) --bottom;
    int32_t my = top;
    while (my < bottom && SkinAlpha(cx, my) != 0) ++my;
    // With no gap in the column the middle row is used; on an opaque skin the hole then stays
    // empty and the four corners meet at the centre.
    if (my == bottom) my = sy + h / 2;

    EntityRect& whole = m_source[0];
    whole = {sx, sy, sx + w, sy + h};
    // The hole grows from one point along row my and column cx only, so it is taken to be a
    // rectangle. In the 30 by 30 example it becomes {5, 5, 25, 25}.
    EntityRect hole{cx, my, cx, my};
    while (hole.left - 1 >= whole.left && SkinAlpha(hole.left - 1, my) == 0) --hole.left;
    while (hole.right < whole.right && SkinAlpha(hole.right, my) == 0) ++hole.right;
    while (hole.top - 1 >= whole.top && SkinAlpha(cx, hole.top - 1) == 0) --hole.top;
    while (hole.bottom < whole.bottom && SkinAlpha(cx, hole.bottom) == 0) ++hole.bottom;
    m_source[DIALOG_CLIENT] = hole;

    const int32_t x[4] = {whole.left, hole.left, hole.right, whole.right};
    const int32_t y[4] = {whole.top, hole.top, hole.bottom, whole.bottom};
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t col = 0; col < 3; ++col) {
            // Rows and columns map to pieces 1 to 9: row 2, column 1 gives 8, the bottom edge,
            // which is {5, 25, 25, 30} in the example.
            const int32_t i = 1 + row * 3 + col;
            if (i != DIALOG_CLIENT) m_source[i] = {x[col], y[row], x[col + 1], y[row + 1]};
        }

    // Still null while CreateParts runs, which sets the client size itself. Later the outer size
    // is kept: a 210 by 110 frame given 8 pixel borders gets a 194 by 94 client area.
    if (m_frameSurface) {
        const int32_t fw = int32_t(m_frameSurface->GetWidth()), fh = int32_t(m_frameSurface->GetHeight());
        SetClientSize(fw - Width(m_source[1]) - Width(m_source[3]), fh - Height(m_source[1]) - Height(m_source[7]));
    }
}

void DialogBox::SetClientSize(int32_t cw, int32_t ch) {
    const int32_t lw = Width(m_source[1]), rw = Width(m_source[3]);
    const int32_t th = Height(m_source[1]), bh = Height(m_source[7]);
    // Corners keep their source size and the edges take up the rest: 5 pixel borders round a 200
    // by 100 client area give 210 by 110, and piece 8 becomes {5, 105, 205, 110}.
    const int32_t W = cw + lw + rw, H = ch + th + bh;
    m_dest[0] = {0, 0, W, H};
    m_dest[1] = {0, 0, lw, th};
    m_dest[2] = {lw, 0, W - rw, th};
    m_dest[3] = {W - rw, 0, W, th};
    m_dest[4] = {0, th, lw, H - bh};
    m_dest[5] = {lw, th, W - rw, H - bh};
    m_dest[6] = {W - rw, th, W, H - bh};
    m_dest[7] = {0, H - bh, lw, H};
    m_dest[8] = {lw, H - bh, W - rw, H};
    m_dest[9] = {W - rw, H - bh, W, H};
    DrawFrame();
}

void DialogBox::DrawTitle() {
    if (!m_titleSurface) return;
    m_titleSurface->Clear();
    m_titleSurface->SetFont(14, 400, WIDGET_FACE);
    m_titleSurface->DrawTextAt(7, 5, m_title);
    m_titleSurface->Refresh();
}

void DialogBox::PlaceOnClient(SurfaceEntity* s) {
    const EntityRect& c = m_dest[DIALOG_CLIENT];
    // MoveTo takes the centre, so half the size is added; the surface must have its final size
    // before this.
    s->MoveTo(m_frameSurface->GetLeft() + c.left + s->GetWidth() / 2,
              m_frameSurface->GetTop() + c.top + s->GetHeight() / 2);
}

void DialogBox::DrawFrame() {
    if (!m_frameSurface || !m_titleSurface) return;
    SurfaceEntity* f = m_frameSurface;
    auto size = [](SurfaceEntity* s, const EntityRect& r) {
        s->SetSize(Width(r), Height(r));
        s->Resize(Width(r), Height(r));
    };
    size(f, m_dest[0]);
    size(m_titleSurface, m_dest[2]);
    if (m_content) {
        size(m_content, m_dest[DIALOG_CLIENT]);
        PlaceOnClient(m_content);
        m_content->Refresh();
    }
    DrawTitle();
    m_titleSurface->MoveTo(f->GetLeft() + m_dest[2].left + m_titleSurface->GetWidth() / 2,
                           f->GetTop() + m_dest[2].top + m_titleSurface->GetHeight() / 2);
    f->Clear();
    // Pieces the skin does not have (or has only in part) are left out where missing.
    for (int32_t i = 1; i < DIALOG_PIECES; ++i) {
        if (i == DIALOG_CLIENT) continue;
        const EntityRect& s = m_source[i];
        const EntityRect& d = m_dest[i];
        widgets::DrawPicturePart(f, m_skin, s.left, s.top, Width(s), Height(s), d.left, d.top, Width(d), Height(d));
    }
    const EntityRect& c = m_dest[DIALOG_CLIENT];
    if (m_clientPicture.image) {
        widgets::DrawPicturePart(f, m_clientPicture, m_clientPicture.srcX, m_clientPicture.srcY, m_clientPicture.width,
                                 m_clientPicture.height, c.left, c.top, Width(c), Height(c));
    } else if (Width(c) > 0 && Height(c) > 0) {
        const uint32_t former = f->GetTextColour();
        f->SetTextColour(m_backColour, 1.0);
        f->DrawRect(c.left, c.top, c.right - 1, c.bottom - 1, true);
        f->SetTextColour(former, 1.0);
    }
    f->Refresh();
}

EntityRect* DialogBox::GetClientRect(EntityRect* out) {
    if (out) *out = m_dest[DIALOG_CLIENT];
    return out;
}

SurfaceEntity* DialogBox::GetContent() {
    if (m_content || !m_frameSurface) return m_content;
    const EntityRect& c = m_dest[DIALOG_CLIENT];
    m_content = CreateSurface(Width(c), Height(c), SURFACE_KEY_COLOUR);
    if (!m_content) return nullptr;
    m_content->SetTopMost();
    PlaceOnClient(m_content);
    m_content->SetZ(m_frameSurface->GetZ() + 0.01);
    if (IsActive()) m_content->Activate();
    m_content->Refresh();
    m_frameSurface->AttachComponent(m_content, CF_FOLLOW_ALL);
    return m_content;
}

void DialogBox::SetContent(SurfaceEntity* surface) {
    // Setting the same surface again must not reach RemoveObject, which would take the surface in
    // use out of the scene.
    if (surface == m_content) return;
    if (m_content) RemoveObject(m_content, false);
    // Size and place stay as the caller set them until the next DrawFrame fits the surface to the
    // client area.
    m_content = surface;
    if (!surface || !m_frameSurface) return;
    surface->SetZ(m_frameSurface->GetZ() + 0.01);
    if (IsActive()) surface->Activate();
    surface->Refresh();
    m_frameSurface->AttachComponent(surface, CF_FOLLOW_ALL);
}
