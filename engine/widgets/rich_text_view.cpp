// The rich-text view as an object: creation, surfaces, text area, background, face table,
// the markup hooks and the event dispatch.
#include "engine/widgets/rich_text_view.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include "engine/kernel/game_core.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/kernel/text_values.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/object_holder.h"
#include "engine/widgets/scroll_bar.h"
#include "engine/widgets/text_link.h"
#include "engine/widgets/widget_support.h"
#include "platform/shell.h"

namespace {
constexpr uint32_t FOLLOW_CANVAS = 0x1980A3;
constexpr uint32_t FOLLOW_SELECTION = 0x19C0A2;
constexpr uint32_t FOLLOW_CARET = 0x1C0A3;
constexpr uint32_t ENTITY_FLAG_SELECTION = 0x800;
constexpr uint32_t SELECTION_COLOUR = 0x7CA781;

// dst must have room for RICHTEXT_FACE_BYTES. At most 31 bytes are copied, 30 when the 31st would
// split a pair, and the zero fill supplies the terminator. A null src gives an empty name.
void CopyFace(char* dst, const char* src) {
    std::string cut = CutRichText(src ? src : "", RICHTEXT_FACE_BYTES - 1);
    std::memset(dst, 0, RICHTEXT_FACE_BYTES);
    std::memcpy(dst, cut.data(), cut.size());
}
}  // namespace

// Elements are taken from m_pool, in blocks of one TextElement. The faces are entered here already
// so that FindFontName has an entry 0 to fall back to before Create is called.
RichTextView::RichTextView() : m_pool(std::make_unique<MemoryPool>(static_cast<uint32_t>(sizeof(TextElement)), 1024)) {
    AddFontName("宋体");
    AddFontName("黑体");
    AddFontName("幼圆");
    CopyFace(m_format.face, "宋体");
}

RichTextView::~RichTextView() = default;

void RichTextView::Create(int32_t width, int32_t height, uint32_t flags, int32_t) {
    SceneEntity::SetSize(width, height);
    // New surfaces start where the view is (it may have been placed before Create).
    const double x = SceneEntity::GetX(), y = SceneEntity::GetY(), z = SceneEntity::GetZ();
    m_backgroundSurface = CreateSurface(width, height, 0xFFFFFF);
    m_canvas = CreateSurface(width, height, SURFACE_KEY_COLOUR);
    if (m_backgroundSurface && m_canvas) {
        m_backgroundSurface->MoveTo(x, y);
        m_backgroundSurface->SetZ(z);
        m_canvas->MoveTo(x, y);
        // The layers are stacked in steps of 0.01: the canvas over the background, the selection
        // layer over the canvas, the caret over the selection layer.
        m_canvas->SetZ(m_backgroundSurface->GetZ() + 0.01);
        SetInner(m_backgroundSurface, CF_FOLLOW_ALL);
        m_backgroundSurface->AttachComponent(m_canvas, FOLLOW_CANVAS);
    }
    // Flags come before the size: SetViewFlags makes the selection layer at 10 by 10 and decides
    // on the scroll bars, and SetSize then fits the layer to the text area and leaves room for a
    // shown bar.
    SetViewFlags(flags);
    SetSize(width, height);
    // The constructor has filled the table already; without this reset the three faces would be
    // entered twice.
    m_fontNameCount = 0;
    AddFontName("宋体");
    AddFontName("黑体");
    AddFontName("幼圆");
    int32_t size = GetConfigInt(CFG_TEXT_FONT_SIZE);
    // A missing or negative configured size gives 14.
    SetFontSize(size > 0 ? size : 14);
    Clear();
}

// Replaces all the flags at once, then makes or removes the surfaces, bars and extra object to
// match. It may be called again on a live view: the selection layer and the caret are made only
// when they do not exist yet.
void RichTextView::SetViewFlags(uint32_t flags) {
    m_flags = flags;
    SetFocusable(true);
    BindEventToSelf(EVT_MOUSE_MOVE);
    BindEventToSelf(EVT_FOCUS_LOST);
    BindEventToSelf(EVT_WHEEL_UP);
    BindEventToSelf(EVT_WHEEL_DOWN);
    if (flags & RICHTEXT_FLAG_SELECTABLE) {
        SetSelectable(true);
        if (!m_selectionLayer && m_canvas) {
            m_selectionLayer = CreateSurface(10, 10, SURFACE_KEY_COLOUR);
            if (m_selectionLayer) {
                m_selectionLayer->MoveTo(m_canvas->GetX(), m_canvas->GetY());
                m_selectionLayer->SetZ(m_canvas->GetZ() + 0.01);
                m_selectionLayer->SetTextColour(SELECTION_COLOUR, 1.0);
                m_selectionLayer->AddFlags(ENTITY_FLAG_SELECTION);
                m_canvas->AttachComponent(m_selectionLayer, FOLLOW_SELECTION);
                // The layer stays inactive until SelectRange has something to show.
                m_selectionLayer->Deactivate();
            }
        }
        // The caret is attached to the selection layer, so the caret flag has an effect only
        // together with the selectable one.
        if (flags & RICHTEXT_FLAG_CARET) CreateCaret();
    }
    if (flags & RICHTEXT_FLAG_SCROLLBARS) {
        CreateScrollBars();
        UpdateScrollBars();
    } else {
        // Read before the shown marks are zeroed below. The marks must be zero by the time SetSize
        // runs, since ApplyTextAreaSize leaves room for a bar that is marked as shown.
        const bool barShown = m_vertBarShown || m_horzBarShown;
        if (m_vertBar) RemoveObject(m_vertBar, true);
        if (m_horzBar) RemoveObject(m_horzBar, true);
        m_vertBar = m_horzBar = nullptr;
        m_vertBarShown = m_horzBarShown = 0;
        // The text area takes back the room the bar had.
        if (barShown)
            SetSize(static_cast<int32_t>(SceneEntity::GetWidth()), static_cast<int32_t>(SceneEntity::GetHeight()));
    }
    if (flags & RICHTEXT_FLAG_EXTRA) {
        CreateExtra();
    } else if (m_extraObject) {
        RemoveObject(m_extraObject, true);
        m_extraObject = nullptr;
    }
}

// Keeps the flag in step with the event bindings, because OnLButtonDown, OnDrag and OnDblClick
// test the flag themselves.
void RichTextView::SetSelectable(bool on) {
    if (on) {
        BindEventToSelf(EVT_LBUTTON_DOWN);
        BindEventToSelf(EVT_LBUTTON_UP);
        BindEventToSelf(EVT_DRAG);
        BindEventToSelf(EVT_DBLCLICK);
        BindEventToSelf(EVT_KEY_DOWN);
        m_flags |= RICHTEXT_FLAG_SELECTABLE;
    } else {
        UnbindEvent(EVT_LBUTTON_DOWN);
        UnbindEvent(EVT_DRAG);
        UnbindEvent(EVT_DBLCLICK);
        UnbindEvent(EVT_KEY_DOWN);
        m_flags &= ~RICHTEXT_FLAG_SELECTABLE;
    }
}

// Takes effect on text parsed from now on: AppendLink and ParseObjectTag look at the flag as they
// build elements, and links already in the text are not changed.
void RichTextView::EnableLinks(bool on) {
    if (on)
        m_flags |= RICHTEXT_FLAG_LINKS;
    else
        m_flags &= ~RICHTEXT_FLAG_LINKS;
}

// Does nothing when a caret exists or there is no selection layer to attach it to. The caret stays
// inactive until PlaceCaret shows it.
void RichTextView::CreateCaret() {
    if (m_caretSurface || !m_selectionLayer) return;
    m_caretSurface = CreateSurface(1, 10, 0);
    if (!m_caretSurface) return;
    m_caretSurface->SetZ(m_selectionLayer->GetZ() + 0.01);
    EntityRect r = GetTextRect();
    m_caretSurface->SetRect(r.left, r.top, r.right, r.bottom);
    m_selectionLayer->AttachComponent(m_caretSurface, FOLLOW_CARET);
    m_caretSurface->Deactivate();
}

// The colour is remembered even without a caret surface; PlaceCaret applies it each time it draws
// the caret.
void RichTextView::SetCaretColor(uint32_t colour) {
    m_caretColour = colour;
    if (!m_caretSurface) return;
    m_caretSurface->SetBackground(colour);
    m_caretSurface->Clear();
}

// Changes the format used for text added later, and the caret with it. Elements already in the
// view are not touched here.
void RichTextView::SetTextColor(uint32_t colour) {
    m_format.colour = colour;
    SetCaretColor(colour);
}

void RichTextView::SetFontFace(const char* face) { CopyFace(m_format.face, face); }

// Stored as zero or below whatever the sign given: 4 and -4 both become -4. Going through double
// lets the smallest int32_t be negated without overflow.
void RichTextView::SetLineSpacing(int32_t n) { m_lineSpacing = -std::fabs(static_cast<double>(n)); }

void RichTextView::SetLayoutOffset(int32_t x, int32_t y) {
    m_layoutOffsetX = x;
    m_layoutOffsetY = y;
    SetSize(static_cast<int32_t>(m_textWidth), static_cast<int32_t>(m_textHeight));
}

// The text area in scene coordinates, built round the canvas's centre. A width of 100 centred at
// 200 gives 150 to 250. Halves are rounded up, so an odd width of 101 gives 149 to 251, one pixel
// more than the text. Without a canvas the rectangle is all zero.
EntityRect RichTextView::GetTextRect() {
    EntityRect r{};
    if (!m_canvas) return r;
    const double cx = m_canvas->GetX(), cy = m_canvas->GetY();
    const int32_t hw = static_cast<int32_t>((m_textWidth + 1) / 2), hh = static_cast<int32_t>((m_textHeight + 1) / 2);
    r.left = static_cast<int32_t>(cx - hw);
    r.top = static_cast<int32_t>(cy - hh);
    r.right = static_cast<int32_t>(cx + hw);
    r.bottom = static_cast<int32_t>(cy + hh);
    return r;
}

// The rectangle is in scene coordinates, so this has to follow every move and resize of the view;
// otherwise the canvas and the hosted objects would be clipped to the old place.
void RichTextView::UpdateClip() {
    if (!m_canvas) return;
    EntityRect r = GetTextRect();
    m_canvas->SetRect(r.left, r.top, r.right, r.bottom);
    ClipHostedObjects();
}

void RichTextView::MoveTo(double x, double y) {
    VisualObject::MoveTo(x, y);
    UpdateClip();
}

void RichTextView::MoveBy(double dx, double dy) {
    VisualObject::MoveBy(dx, dy);
    UpdateClip();
}

void RichTextView::Scale(double sx, double sy) {
    VisualObject::Scale(sx, sy);
    // The text area follows the scaled size of the view (its own, not its background's).
    SetSize(static_cast<int32_t>(SceneEntity::GetWidth()), static_cast<int32_t>(SceneEntity::GetHeight()));
}

void RichTextView::SetDraggable(bool) {
    if (m_backgroundSurface) m_backgroundSurface->BindEvent(EVT_DRAG, GetId(), EVT_MOVE_BY, 0, 0);
}

// The canvas must exist; SetSize checks that before calling. At most one bar gets room, the
// vertical one first. The results are m_textWidth and m_textHeight, which the rest of SetSize
// builds on.
void RichTextView::ApplyTextAreaSize(int32_t width, int32_t height) {
    // Placement of the canvas and the shown bar for the view's new size. The size is the one
    // asked for: the background may be larger (a skin drawn around the text) and must not widen
    // the text area.
    const double vx = GetX(), vy = GetY();
    if ((m_flags & RICHTEXT_FLAG_SCROLLBARS) && m_vertBar && m_vertBarShown) {
        const int32_t b = static_cast<int32_t>(m_vertBar->GetWidth());
        // A bar wider than the view would make the difference negative, and that would turn into a
        // huge unsigned width; 1 is the least.
        m_textWidth = static_cast<uint32_t>(std::max(1, width - b));
        m_textHeight = static_cast<uint32_t>(height);
        // Positions are centres, so the canvas moves left by half the bar. For a view 200 wide
        // with a bar of 16 and no offset, the text is 184 wide and centred 8 left of the middle,
        // and the bar's centre lands 92 right of the middle, flush with the view's edge.
        m_canvas->MoveTo(vx + m_layoutOffsetX - b / 2, vy + m_layoutOffsetY);
        m_vertBar->MoveTo(m_canvas->GetX() + static_cast<int32_t>(m_textWidth / 2) + b / 2, m_canvas->GetY());
        m_vertBar->SetSize(b, height);
        m_vertBar->Refresh();
    } else if ((m_flags & RICHTEXT_FLAG_SCROLLBARS) && m_horzBar && m_horzBarShown) {
        const int32_t b = static_cast<int32_t>(m_horzBar->GetHeight());
        m_textWidth = static_cast<uint32_t>(width);
        m_textHeight = static_cast<uint32_t>(std::max(1, height - b));
        // The same split downwards: a view 100 high with a bar of 16 has 84 for text, centred 8
        // above the middle, and the bar's centre 42 below it.
        m_canvas->MoveTo(vx, vy - b / 2);
        m_horzBar->MoveTo(m_canvas->GetX(), m_canvas->GetY() + static_cast<int32_t>(m_textHeight / 2) + b / 2);
        m_horzBar->SetSize(width, b);
        m_horzBar->Refresh();
    } else {
        m_textWidth = static_cast<uint32_t>(width);
        m_textHeight = static_cast<uint32_t>(height);
        m_canvas->MoveTo(vx + m_layoutOffsetX, vy + m_layoutOffsetY);
    }
}

// Resizes the surfaces and lays the whole text out again for the new width. It has no effect
// before there is a canvas, or for a width or height of zero or less, so the last good size stays
// in force.
void RichTextView::SetSize(int32_t width, int32_t height) {
    if (!m_canvas || width <= 0 || height <= 0) return;
    SceneEntity::SetSize(width, height);
    ApplyTextAreaSize(width, height);
    const int32_t tw = static_cast<int32_t>(m_textWidth), th = static_cast<int32_t>(m_textHeight);
    m_canvas->Resize(tw, th);
    m_canvas->SetSize(tw, th);
    m_canvas->Clear();
    if (m_selectionLayer) {
        m_selectionLayer->Resize(tw, th);
        m_selectionLayer->SetSize(tw, th);
        m_selectionLayer->MoveTo(m_canvas->GetX(), m_canvas->GetY());
        m_selectionLayer->Clear();
    }
    // Has to come before the layout below, which places the elements by the widths and heights
    // this call refreshes.
    ResizeHostedObjects();
    UpdateClip();
    // One entry per pixel of the text area. The factors are widened before the multiplication so
    // that it is not done in 32-bit int.
    m_pixelCache.assign(static_cast<size_t>(tw) * static_cast<size_t>(th), 0);
    m_drawnScrollY = 0x0F000000;
    if (m_elementCount == 0 || !m_head) {
        m_contentWidth = 0;
        m_contentHeight = 0;
        m_scrollY = m_topOrigin;
    } else {
        // Remembers the element at the top of the view before the lines move. After the layout the
        // view scrolls to that element's new line: if its line went from 400 to 520, m_scrollY
        // becomes 520 and the reader keeps the place.
        TextElement* top = ElementAtLine(m_scrollY);
        // The pen and line counters go back to the start because LayoutRun places the whole list
        // again from m_topOrigin.
        m_penX = 0;
        m_penY = m_topOrigin;
        m_lineHeight = 0;
        m_lineCount = 0;
        InvalidateMarks();
        LayoutRun(0, m_topOrigin, m_head, m_elementCount, &m_penX, &m_penY);
        if (top) m_scrollY = top->lineTop;
        TextElement* l = LastElement();
        m_contentHeight = static_cast<uint32_t>(std::max(0, l->y + l->height - m_topOrigin));
        // A single line can be wider than the view, so its width comes from the last element's
        // right edge and does not shrink here. Otherwise the content is as wide as the text area.
        if (m_flags & RICHTEXT_FLAG_SINGLE_LINE)
            m_contentWidth = std::max<uint32_t>(m_contentWidth, static_cast<uint32_t>(std::max(0, l->x + l->width)));
        else
            m_contentWidth = m_textWidth;
        UpdateExtents();
        AutoScroll();
    }
    // Repeated because the layout and the scrolling have given the hosted objects' elements new
    // places since the first call.
    UpdateClip();
    Render(false);
}

void RichTextView::SetMaxLines(int32_t n) {
    m_maxLines = n;
    UpdateExtents();
}

void RichTextView::RedrawBackground() {
    if (!m_backgroundSurface) return;
    m_backgroundSurface->Clear();
    if ((m_flags & RICHTEXT_FLAG_BG_PICTURE) && !m_backgroundPictureName.empty()) {
        PictureInfo info;
        GetPictureInfo(&info, m_backgroundPictureName.c_str(), 0);
        m_backgroundSurface->DrawPicture(&info, 0, 0, -1, -1, 0.0, 1.0);
    }
    m_backgroundSurface->Refresh();
}

// Only the background changes size. The text area keeps its own, as ApplyTextAreaSize works from
// the size asked for and not from the background's.
void RichTextView::SetBackgroundSize(int32_t width, int32_t height) {
    if (!m_backgroundSurface) return;
    m_backgroundSurface->Resize(width, height);
    m_backgroundSurface->SetSize(width, height);
    RedrawBackground();
}

void RichTextView::SetBackgroundColor(uint32_t colour) {
    // Colour and picture exclude each other: each setter raises its own flag and drops the
    // other's, and RedrawBackground draws the picture only while its flag is set.
    m_flags = (m_flags | RICHTEXT_FLAG_BG_COLOR) & ~RICHTEXT_FLAG_BG_PICTURE;
    m_backgroundColour = colour;
    if (m_backgroundSurface) m_backgroundSurface->SetBackground(colour);
    RedrawBackground();
}

void RichTextView::SetBackgroundPicture(const char* name) {
    m_flags = (m_flags | RICHTEXT_FLAG_BG_PICTURE) & ~RICHTEXT_FLAG_BG_COLOR;
    m_backgroundPictureName = name ? name : "";
    if (m_backgroundSurface) m_backgroundSurface->SetBackground(SURFACE_KEY_COLOUR);
    RedrawBackground();
}

// Draws straight onto the surface and stores nothing, so the next RedrawBackground, after a change
// of colour, picture or size, wipes it.
void RichTextView::DrawBackgroundPicture(PictureInfo info, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (m_backgroundSurface) m_backgroundSurface->DrawPicture(&info, x, y, w, h, 0.0, 1.0);
}

// Answers the number of faces after the call, so a new entry is at the answer minus one. A full
// table drops the name and answers the unchanged number. Duplicates are not looked for.
int32_t RichTextView::AddFontName(const char* name) {
    if (m_fontNameCount >= RICHTEXT_MAX_FACES) return m_fontNameCount;
    CopyFace(m_fontNames[m_fontNameCount], name);
    return ++m_fontNameCount;
}

const char* RichTextView::FindFontName(const char* name) {
    char key[RICHTEXT_FACE_BYTES];
    // The name is cut in the same way as the stored ones. A long name compared uncut would never
    // equal its shortened entry, and each lookup would add another.
    CopyFace(key, name);
    for (int32_t i = 0; i < m_fontNameCount; ++i)
        if (std::strcmp(m_fontNames[i], key) == 0) return m_fontNames[i];
    // Unknown faces are counted, so that no entry an element points at is ever rewritten;
    // with a full table they fall back to the default face.
    if (m_fontNameCount < RICHTEXT_MAX_FACES) {
        std::memcpy(m_fontNames[m_fontNameCount], key, RICHTEXT_FACE_BYTES);
        return m_fontNames[m_fontNameCount++];
    }
    return m_fontNames[0];
}

double RichTextView::GetHostZ() { return (m_canvas ? m_canvas->GetZ() : GetZ()) + 0.01; }

// Id 0 means no object and is answered without a search.
SceneEntity* RichTextView::FindSceneObject(uint32_t id) { return id ? FindObject(id) : nullptr; }

void RichTextView::RemoveLater(SceneEntity* object) {
    if (object) RemoveObject(object, true);
}

// The code of an object element is its holder's scene id. Each holder is told the new text area
// and then asked for its size, as it may have changed in response; elements whose id finds no
// holder keep their old size.
void RichTextView::ResizeHostedObjects() {
    for (TextElement* e = m_head; e; e = e->next) {
        if (!(e->flags & RICHTEXT_ELEM_OBJECT)) continue;
        auto* holder = dynamic_cast<ObjectHolder*>(FindSceneObject(e->code));
        if (!holder) continue;
        ObjectEvent ev = MakeObjectEvent(holder->GetId(), RICHTEXT_EVT_RESIZE, static_cast<intptr_t>(m_textWidth),
                                         static_cast<intptr_t>(m_textHeight));
        holder->HandleEvent(&ev);
        // The fields are 16 bits unsigned; a negative size such as -1 would be stored as 65535, so
        // it is raised to 0 first.
        e->width = static_cast<uint16_t>(std::max(0, holder->GetWidthInt()));
        e->height = static_cast<uint16_t>(std::max(0, holder->GetHeightInt()));
    }
}

// Removes the scene objects behind the elements, not the elements. A link has one TextLink for its
// whole run and is therefore looked up only at the run's first element.
void RichTextView::RemoveHostedObjects() {
    for (TextElement* e = m_head; e; e = e->next) {
        if (e->flags & RICHTEXT_ELEM_OBJECT) {
            RemoveLater(FindSceneObject(e->code));
        } else if ((e->flags & RICHTEXT_STYLE_LINK) && (e->flags & RICHTEXT_ELEM_LINK_START)) {
            TextLink* link = LinkFromStart(e);
            // The hover pointer is dropped before the link is removed, or the next mouse move
            // would call HidePreview on a link that is gone.
            if (link == m_hoveredLink) m_hoveredLink = nullptr;
            RemoveLater(link);
        }
    }
    m_linkMap.clear();
}

// ---- Markup hooks.

void RichTextView::SaveFormat() { m_savedFormat = m_format; }

void RichTextView::RestoreFormat() { m_format = m_savedFormat; }

// In a view with a caret the selected text is deleted and the new text takes its place. Without
// one the old text stays, and the null caret element sends the new text to the end.
void RichTextView::ReplaceSelection() {
    if (m_flags & RICHTEXT_FLAG_CARET) {
        DeleteForward();
        ClearSelection();
    } else {
        m_caretElement = nullptr;
    }
}

void RichTextView::AppendText(const Markup& text) { AppendMarkupBytes(MarkupBytes::Of(text)); }

void RichTextView::AppendMarkupBytes(const char* text) {
    // Empty text returns before the selection is looked at, so adding nothing does not delete what
    // is selected.
    if (!text || !*text) return;
    if (m_selectionFirst) {
        ReplaceSelection();
    } else if (!(m_flags & RICHTEXT_FLAG_CARET)) {
        // A view without a caret takes new text at its end, wherever the last click left the caret
        // element.
        m_caretElement = nullptr;
    }
    ParseText(text);
    AutoScroll();
    Redraw();
}

// Takes ownership: text must come from new and must not be used after the call. It is how the text
// carried by UIE_RICHTEXT_APPEND is released.
void RichTextView::AppendTextAndFree(Markup* text) {
    if (text) AppendText(*text);
    delete text;
}

// Walks the markup through a Walker, which builds new elements, and lays them out together
// afterwards. Tags change m_format as they are met; the format is restored at the end, so a colour
// or size left open in one text does not carry over to the next.
void RichTextView::ParseText(const char* text) {
    if (!text) return;
    // WalkRichText starts at the sink's position, not at the start of the text, so the position
    // left by an earlier parse has to be cleared.
    m_parsePos = 0;
    m_runHead = m_runTail = nullptr;
    m_runCount = 0;
    m_parseText = text;
    // There is a single slot for a saved format. Its content is put aside here and put back at the
    // end, so a format the caller has saved survives the parse.
    const Format outer = m_savedFormat;
    SaveFormat();
    Walker walker(this);
    WalkRichText(text, walker);
    LayoutNewElements();
    RestoreFormat();
    m_savedFormat = outer;
    m_parseText = nullptr;
}

// Adds characters without reading tags. The loop moves on by what AppendChar answers, so that
// answer must not be 0 for a character before the terminator.
void RichTextView::AppendPlain(const std::string& text) {
    const char* p = text.c_str();
    while (*p) p += AppendChar(p);
}

void RichTextView::AppendLink(const std::string& target, const std::string& shown, const std::string& hover) {
    const uint32_t colour = m_format.colour, style = m_format.style;
    // Without the links flag the shown text is added in the current format, and no TextLink is
    // made.
    if (!(m_flags & RICHTEXT_FLAG_LINKS)) {
        AppendPlain(shown);
        return;
    }
    // A COLORREF has blue in its high byte, so this is pure blue. The colour and style from before
    // are put back at the end.
    m_format.colour = 0xFF0000;
    m_format.style |= RICHTEXT_STYLE_LINK | RICHTEXT_STYLE_UNDERLINE;
    auto* link = new TextLink();
    AddChild(link);
    link->Set(target.c_str(), hover.c_str(), GetId());
    const char* p = shown.c_str();
    bool first = true;
    while (*p) {
        int n = AppendChar(p);
        p += n;
        // The first element made carries the start mark and the link's id, and the last one the
        // end mark; for "abc" that is a and c, and a single character has both. m_runTail is
        // checked because a character may be dropped without making an element.
        if (first && m_runTail) {
            m_runTail->flags |= RICHTEXT_ELEM_LINK_START;
            BindLink(m_runTail, link->GetId());
            first = false;
        }
    }
    if (first) {
        // Nothing shown: nothing can reach the link.
        RemoveLater(link);
    } else if (m_runTail) {
        m_runTail->flags |= RICHTEXT_ELEM_LINK_END;
    }
    m_format.colour = colour;
    m_format.style = style;
}

int RichTextView::ParseTag(std::string inner) {
    RichTextTag t = ReadRichTextTag(inner, m_maxFontSize, (m_flags & RICHTEXT_FLAG_URL_LOAD) != 0);
    // A notify tag is taken as read, and the other values in it are not applied.
    if (t.notify) return 1;
    // The format is changed before the links are added, so a size in the same tag applies to the
    // link's text. A colour does not, since AppendLink sets its own, but it is in force again
    // after the link.
    m_format.style |= t.styleBits;
    if (t.hasColour) m_format.colour = t.colour;
    if (t.hasSize) m_format.size = t.size;
    if (t.hasFace) CopyFace(m_format.face, t.face.c_str());
    if (t.hasUrl) AppendLink(t.url, t.url, std::string());
    if (t.hasUrlText) AppendLink(t.urlTarget, t.urlShown, t.urlHover);
    int result = t.recognised ? 1 : 0;
    // The answer of OnUrlLoad replaces the one from the other keywords, even if some of them took
    // effect. An empty extra value is passed as null.
    if (t.hasUrlLoad)
        result = OnUrlLoad(t.loadB.c_str(), t.loadA.c_str(), t.loadValue,
                           t.loadExtra.empty() ? nullptr : t.loadExtra.c_str());
    return result;
}

ObjectHolder* RichTextView::NewHolder() {
    auto* holder = new ObjectHolder();
    AddChild(holder);
    return holder;
}

// Answers 0 when the tag is not an object tag, or is a link button in a view without links, and 1
// when it was consumed. A link button has at least two fields and the other kinds at least one, so
// the indexes used without a size check are in range.
int RichTextView::ParseObjectTag(std::string inner) {
    RichObjectTag t = ReadRichObjectTag(inner);
    if (t.kind == RichObjectKind::None) return 0;
    if (t.kind == RichObjectKind::LinkButton && !(m_flags & RICHTEXT_FLAG_LINKS)) return 0;
    // A size counts only with exactly four fields: name, 0, 40, 30 gives 40 by 30. Any other
    // number of fields passes 0 by 0 to the holder.
    const bool sized = t.fields.size() == 4;
    const int32_t w = sized ? ParseInt(t.fields[2].c_str()) : 0;
    const int32_t h = sized ? ParseInt(t.fields[3].c_str()) : 0;
    PictureInfo info;
    // A link button has its target first and its picture second; the other kinds start with the
    // picture's name.
    const std::string& name = t.kind == RichObjectKind::LinkButton ? t.fields[1] : t.fields[0];
    int32_t frame = t.kind == RichObjectKind::Picture && t.fields.size() >= 2 ? ParseInt(t.fields[1].c_str()) : 0;
    GetPictureInfo(&info, name.c_str(), frame);
    if (!info.image) return 1;  // a missing picture consumes the tag silently
    ObjectHolder* holder = NewHolder();
    if (t.kind == RichObjectKind::Picture) {
        holder->HostPicture(info, w, h);
        holder->SetDescription("[图片]");
        AppendElement(MakeObjectElement(holder));
    } else if (t.kind == RichObjectKind::Animation) {
        holder->HostAnimation(name.c_str(), w, h);
        holder->SetDescription("[图片]");
        AppendElement(MakeObjectElement(holder));
    } else {
        holder->HostButton(name.c_str(), GetId(), w, h);
        holder->SetValue(t.fields[0].c_str());
        // The description is what SelectionText copies for an object, so a copied button gives its
        // first field as text.
        holder->SetDescription(t.fields[0].c_str());
        EntityRect r = GetTextRect();
        holder->SetClipRect(r);
        holder->SetZ(GetHostZ());
        // The pool hands out raw memory, so the element is constructed in place before its fields
        // are set.
        auto* e = static_cast<TextElement*>(m_pool->Alloc(sizeof(TextElement)));
        new (e) TextElement();
        e->flags = RICHTEXT_ELEM_OBJECT | RICHTEXT_ELEM_BUTTON;
        e->width = static_cast<uint16_t>(std::max(0, holder->GetWidthInt()));
        e->height = static_cast<uint16_t>(std::max(0, holder->GetHeightInt()));
        // The element keeps the holder's scene id and not a pointer; resizing, removal and copying
        // look the holder up by it.
        e->code = holder->GetId();
        AppendElement(e);
    }
    return 1;
}

// This version takes nothing, and ParseTag passes its 0 on as the result of a tag with
// "url_load=".
int RichTextView::OnUrlLoad(const char*, const char*, int32_t, const char*) { return 0; }

void RichTextView::OpenLink(const char* url) {
    // Only web pages open, in the desktop's browser; local paths and other schemes are refused.
    if (!url || !plat::IsWebUrl(url)) return;
    plat::OpenUrl(url);
}

// ---- Events.

uint32_t RichTextView::HandleEvent(const ObjectEvent* ev) {
    // Input points are view coordinates; the view works in scene coordinates.
    auto point = [this, ev](int32_t* x, int32_t* y) {
        *x = *y = 0;
        // The p2 of an input event holds the address of an InputState. Without one the point stays
        // 0, 0.
        if (ev->p2) {
            const auto* s = reinterpret_cast<const InputState*>(ev->p2);
            *x = widgets::PointerX(this, *s);
            *y = widgets::PointerY(this, *s);
        }
    };
    int32_t x = 0, y = 0;
    switch (ev->code) {
    case EVT_MOUSE_MOVE:
        point(&x, &y);
        OnMouseMove(x, y);
        return 1;
    case EVT_LBUTTON_DOWN:
        point(&x, &y);
        OnLButtonDown(x, y);
        return 1;
    case EVT_LBUTTON_UP:
        point(&x, &y);
        OnLButtonUp(x, y);
        return 1;
    case EVT_DRAG:
        if (m_flags & RICHTEXT_FLAG_SELECTABLE) {
            point(&x, &y);
            OnDrag(x, y);
        }
        return 1;
    case EVT_DBLCLICK:
        point(&x, &y);
        OnDblClick(x, y);
        return 1;
    case EVT_WHEEL_UP:
    case EVT_SCROLL_UP:
        OnWheelUp();
        return 1;
    case EVT_WHEEL_DOWN:
    case EVT_SCROLL_DOWN:
        OnWheelDown();
        return 1;
    case EVT_KEY_DOWN:
        if (ev->p2) {
            const auto* s = reinterpret_cast<const InputState*>(ev->p2);
            OnKeyDown(s->keyPressed, s->keyFlags);
        }
        return 1;
    case EVT_FOCUS_LOST:
        OnFocusLost();
        return 1;
    case EVT_SCROLL_CHANGED:
        // The p1 here is the address of a double, counted from the top of the content, while
        // ScrollTo takes a position that includes m_topOrigin: with an origin of 4, 120.0 scrolls
        // to 124.
        if (ev->p1) ScrollTo(static_cast<int32_t>(m_topOrigin + *reinterpret_cast<const double*>(ev->p1)));
        return 0;
    case UIE_RICHTEXT_APPEND:
        // The event hands over a Markup made with new; it is deleted in this call, so the sender
        // must not touch it again.
        AppendTextAndFree(reinterpret_cast<Markup*>(ev->p1));
        return 1;
    case UIE_RICHTEXT_RENDER:
        Render(true);
        return 1;
    case UIE_RICHTEXT_COPY:
        CopySelection();
        return 1;
    case UIE_RICHTEXT_POINT:
        point(&x, &y);
        OnPointEvent(x, y);
        return 1;
    case UIE_RICHTEXT_CLEAR:
        Clear();
        return 1;
    case UIE_RICHTEXT_OPEN_RUN:
        // The element may have been removed since the event was posted; OpenUrlRun only compares
        // the pointer with those in the list.
        OpenUrlRun(reinterpret_cast<TextElement*>(ev->p1));
        return 0;
    case UIE_RICHTEXT_OPEN_LINK:
        OpenLink(reinterpret_cast<const char*>(ev->p1));
        return 0;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
