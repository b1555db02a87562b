// Layout of the element chain, the content extents and the line limit, scrolling, the
// render pass with its pixel cache, and the geometry queries.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include "engine/core/surface_entity.h"
#include "engine/widgets/object_holder.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/scroll_bar.h"

// Zero or a positive spacing is a factor of the line height, a negative one a fixed gap. A line of
// height 20 at y 0 is followed at 30 with spacing 0.5, and at 24 with spacing -4. LineGap follows
// the same rule, so hit tests cover the space between lines.
int32_t RichTextView::LineAdvance(int32_t y, int32_t h) const {
    if (m_lineSpacing >= 0) return static_cast<int32_t>(y + h + h * m_lineSpacing);
    return static_cast<int32_t>(y + h - m_lineSpacing);
}

int32_t RichTextView::LineGap(const TextElement* e) const {
    if (m_lineSpacing >= 0) return static_cast<int32_t>(e->LineHeight() * m_lineSpacing);
    return static_cast<int32_t>(-m_lineSpacing);
}

// Places the pending run by one of two ways. At the end of the text only the new elements are laid
// out and the line marks are extended. With a caret inside the text, what follows the caret is cut
// off and laid out again behind the run.
void RichTextView::LayoutNewElements() {
    if (!m_runHead) return;
    if (!m_caretElement || m_elementCount == 0 || !m_head || m_head == m_runHead) {
        if (m_tail && m_tail != m_runHead) m_tail->next = m_runHead;
        if (!m_head) m_head = m_runHead;
        LayoutRun(m_penX, m_penY, m_runHead, m_runCount, &m_penX, &m_penY);
        // Valid marks grow with the run, so appending does not force the index to be rebuilt from
        // the head.
        if (m_marksValid) ExtendMarks(m_runHead);
        m_tail = m_runTail;
        m_elementCount += m_runCount;
        if (m_tail) {
            m_contentHeight = static_cast<uint32_t>(std::max(0, m_tail->y + m_tail->height - m_topOrigin));
            UpdateExtents();
        }
    } else {
        TextElement* caret = m_caretElement;
        TruncateAt(caret);
        // The run ends in null because AppendElement clears next, so this call stops before the
        // old text. For "ac" with the caret at c, typing b attaches b and then c.
        AttachAndLayout(m_runHead);
        AttachAndLayout(caret);
        // The caret stays on the same element, so the next insertion goes behind this one.
        m_caretElement = caret;
    }
    m_runHead = m_runTail = nullptr;
    m_runCount = 0;
}

namespace {

bool IsWordChar(const TextElement* e) {
    if ((e->flags & (RICHTEXT_ELEM_CHAR | RICHTEXT_ELEM_DBCS | RICHTEXT_ELEM_LINE_FEED)) != RICHTEXT_ELEM_CHAR)
        return false;
    const uint32_t c = e->code;
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Whether no line may break between a and b: inside one link, or inside a word of letters and digits.
bool Joined(const TextElement* a, const TextElement* b) {
    // Two links that touch may be parted, because the second begins with its own start flag. A
    // link and plain text may also be parted, even in the middle of a word.
    if (a->flags & b->flags & RICHTEXT_STYLE_LINK) return !(b->flags & RICHTEXT_ELEM_LINK_START);
    if ((a->flags | b->flags) & RICHTEXT_STYLE_LINK) return false;
    return IsWordChar(a) && IsWordChar(b);
}

// A character of a typed web address: printable ASCII other than the space, outside a link.
bool IsAddressChar(const TextElement* e) {
    if ((e->flags & (RICHTEXT_ELEM_CHAR | RICHTEXT_ELEM_DBCS | RICHTEXT_ELEM_LINE_FEED)) != RICHTEXT_ELEM_CHAR)
        return false;
    if (e->flags & RICHTEXT_STYLE_LINK) return false;
    return e->code > ' ' && e->code < 0x7F;
}

// Whether the run of address characters from `start` reads as a web address: it holds "www." or
// "://". Such a run wraps whole, as a link does.
bool IsAddressRun(TextElement* start) {
    char last[4] = {};  // the run's last four characters, lower-cased, the newest at [3]
    size_t seen = 0;
    // The count limits the work on very long runs: an address mark beyond the first 1024
    // characters is not found.
    for (TextElement* p = start; p && IsAddressChar(p) && seen < 1024; p = NextVisibleElement(p), ++seen) {
        std::memmove(last, last + 1, 3);
        last[3] = static_cast<char>(std::tolower(static_cast<int>(p->code)));
        if (std::memcmp(last, "www.", 4) == 0 || std::memcmp(last + 1, "://", 3) == 0) return true;
    }
    return false;
}

// Where the line from `lineStart` breaks when `next` does not fit: before the word, link or typed
// web address that `next` continues, when that unit begins after the line's start and fits a line
// of `W` alone; otherwise before `next`. `carryX` and `carryH` receive the width and height moved down.
TextElement* BreakBefore(TextElement* lineStart, TextElement* next, int32_t W, int32_t* carryX, int32_t* carryH) {
    *carryX = 0;
    *carryH = 0;
    TextElement* unit = nullptr;
    TextElement* prev = nullptr;
    TextElement* run = nullptr;  // the start of the address characters that end at prev
    for (TextElement* p = lineStart; p && p != next; p = NextVisibleElement(p)) {
        // The unit restarts wherever a break is allowed, so at the end it is the start of the last
        // unbreakable piece before next.
        if (!prev || !Joined(prev, p)) unit = p;
        if (!IsAddressChar(p))
            run = nullptr;
        else if (!run)
            run = p;
        prev = p;
    }
    const bool address = run && next && IsAddressChar(next) && IsAddressRun(run);
    // An address may contain dots and slashes, at which Joined would allow a break. The run of
    // address characters therefore replaces the word as the unit, and the test for what continues
    // it changes to match.
    if (address) unit = run;
    auto joined = [address](const TextElement* a, const TextElement* b) {
        return address ? IsAddressChar(b) : Joined(a, b);
    };
    // A unit that begins the line cannot gain room by moving down, so it is split before next.
    if (!prev || !unit || unit == lineStart || !joined(prev, next)) return next;
    int32_t width = 0, height = 0;
    for (TextElement* p = unit; p && p != next; p = NextVisibleElement(p)) {
        width += p->Extent();
        height = std::max(height, static_cast<int32_t>(p->height));
    }
    // Take W = 100, characters 10 wide and "the answers". The line is full after "the answer", and
    // next is the final s. The unit starts at the a and measures 60, or 70 with the s, which fits
    // a line. It moves down as a whole and carryX is 60.
    int32_t whole = width;
    for (TextElement *p = next, *q = prev; p && joined(q, p); q = p, p = NextVisibleElement(p)) {
        whole += p->Extent();
        if (whole > W) return next;
    }
    *carryX = width;
    *carryH = height;
    return unit;
}

}  // namespace

// Gives count elements from first their positions, starting at the pen, and returns the pen behind
// them. A line is measured first and positioned when it closes, because the y of its elements
// depends on the tallest one. m_lineHeight carries the height of the unfinished line into the next
// call.
void RichTextView::LayoutRun(int32_t penX, int32_t penY, TextElement* first, int32_t count, int32_t* outX,
                             int32_t* outY) {
    TextElement* e = first;
    if (e && e->Hidden()) e = NextVisibleElement(e);
    // A single line does not wrap: x grows to the end of the chain, count is not consulted, and
    // scrolling brings the hidden part into view.
    if (m_flags & RICHTEXT_FLAG_SINGLE_LINE) {
        m_lineHeight = static_cast<int32_t>(m_textHeight);
        int32_t x = penX;
        for (; e; e = e->Hidden() ? e->next : e->next) {
            if (e->Hidden()) continue;
            e->x = x;
            e->y = std::max(0, e->lineTop + static_cast<int32_t>(m_textHeight) - e->height - 1);
            e->lineTop = penY;
            x += e->Extent();
            if (x > static_cast<int32_t>(m_contentWidth)) m_contentWidth = static_cast<uint32_t>(x);
        }
        *outX = x;
        *outY = penY;
        return;
    }
    const int32_t W = static_cast<int32_t>(m_textWidth);
    TextElement* lineStart = e;
    // x is the width used in the open line, lineX the place where lineStart goes, H the greatest
    // height so far and y the line's top.
    int32_t x = penX, lineX = penX, H = m_lineHeight, y = penY;
    bool feed = false;
    auto position = [&](TextElement* from, TextElement* to, int32_t startX, int32_t lineH, bool trackWidth) {
        int32_t rx = startX;
        for (TextElement* p = from; p && p != to; p = p->next) {
            if (p->Hidden()) continue;
            p->x = rx;
            // Bottoms are aligned at the line's lower edge. RemoveFirstLine and the search in
            // ElementAtLine depend on that.
            p->y = y + lineH - p->height;
            p->lineTop = y;
            rx += p->Extent();
            if (trackWidth && rx > static_cast<int32_t>(m_contentWidth)) m_contentWidth = static_cast<uint32_t>(rx);
        }
        return rx;
    };
    auto restartLine = [&]() {
        // New elements made a line that earlier text began taller: lay out the whole line again.
        if (lineX != 0 && H > m_lineHeight) {
            TextElement* s = ElementAtLine(y);
            if (s) lineStart = s;
            // Moves the reuse boundary above the changed line, so that DrawElement draws it afresh
            // instead of copying cached pixels.
            m_reuseX = 0;
            m_reuseY = y - 1;
            lineX = 0;
        }
    };
    for (int32_t i = 0; i < count && e; ++i) {
        // Arises for the first element of a run when the line the pen stands in has no room for
        // it. Later elements are tested at the foot of the loop, before their turn comes.
        if (x + e->Extent() > W && x > 0) {
            // The line so far is closed before e.
            restartLine();
            position(lineStart, e, lineX, H, false);
            lineStart = e;
            ++m_lineCount;
            y = LineAdvance(y, H);
            x = lineX = 0;
            H = 0;
            m_lineHeight = 0;
        }
        if (e->Extent() > W && x == 0) {
            // Wider than the text area: alone on its own line.
            lineStart = e;
            x = e->Extent();
            H = std::max(H, static_cast<int32_t>(e->height));
            e = NextVisibleElement(e);
            // Treated like a line feed, so that the line closes directly behind the element.
            feed = true;
        } else {
            x += e->Extent();
            H = std::max(H, static_cast<int32_t>(e->height));
            if (e->flags & RICHTEXT_ELEM_LINE_FEED) feed = true;
            e = NextVisibleElement(e);
        }
        if (feed || (e && x + e->Extent() > W)) {
            restartLine();
            int32_t carryX = 0, carryH = 0;
            // After a feed the line ends exactly at e. Only an overflow looks back for a word,
            // link or address to take along.
            TextElement* cut = feed ? e : BreakBefore(lineStart, e, W, &carryX, &carryH);
            position(lineStart, cut, lineX, H, true);
            lineStart = cut;
            ++m_lineCount;
            y = LineAdvance(y, H);
            lineX = 0;
            // The unit moved down is already counted in the new line's width and height, although
            // its elements are positioned when that line closes.
            x = carryX;
            H = carryH;
            m_lineHeight = 0;
            feed = false;
        }
    }
    restartLine();
    // The last line stays open but is positioned as well, so it can be drawn now and continued by
    // the next run.
    int32_t rx = position(lineStart, e, lineX, H, true);
    if (lineStart == e) rx = x;
    m_lineHeight = H;
    *outX = rx;
    *outY = y;
}

// Expects m_contentHeight freshly taken from the tail, as LayoutNewElements sets it. Padding is
// added to that value, and would pile up over repeated calls without the fresh start.
void RichTextView::UpdateExtents() {
    while (m_lineCount > m_maxLines && m_lineCount > 1) RemoveFirstLine();
    const uint32_t pad = static_cast<uint32_t>(std::max(0, m_bottomPadding));
    if (m_contentHeight > m_textHeight && m_tail && (m_flags & RICHTEXT_FLAG_CARET)) {
        // A view with a caret keeps room for one more line below the text, or the bottom padding
        // if that is larger, so the caret can be scrolled into view after a final line feed.
        const int32_t p = m_tail->LineHeight() + LineGap(m_tail);
        m_contentHeight += static_cast<uint32_t>(std::max(m_bottomPadding, p));
    } else if (m_tail && pad > 0 && m_contentHeight + pad > m_textHeight) {
        // A last line that ends within the padding of the bottom needs it as much as one below.
        m_contentHeight += pad;
    } else if (m_contentHeight < m_textHeight) {
        // Text that fits the area has nothing to scroll, so an old offset is taken back to the
        // top.
        m_scrollY = m_topOrigin;
    }
}

void RichTextView::AutoScroll() {
    if (m_flags & RICHTEXT_FLAG_AUTO_HEIGHT) {
        const int32_t viewH = GetViewHeight();
        if (static_cast<int64_t>(m_contentHeight) < viewH - GetHeight() && m_contentHeight != m_textHeight &&
            m_contentHeight > 0) {
            // The top edge is read before the size changes. MoveTo takes the centre, so adding
            // half the new height keeps the top where it was.
            const double top = GetTop();
            SetSize(static_cast<int32_t>(m_textWidth), static_cast<int32_t>(m_contentHeight));
            MoveTo(GetX(), top + static_cast<double>(m_contentHeight) / 2);
            Refresh();
            return;
        }
    }
    if (!(m_flags & RICHTEXT_FLAG_FOLLOW)) return;
    if (!(m_flags & RICHTEXT_FLAG_SINGLE_LINE)) {
        if (!m_caretElement) {
            ScrollToEnd();
        } else {
            const TextElement* c = m_caretElement;
            // The view moves only when the caret's line has left it, so editing within the visible
            // part does not make the text jump.
            if (c->lineTop + c->height >= m_scrollY + static_cast<int32_t>(m_textHeight) || c->lineTop < m_scrollY)
                ScrollTo(c->lineTop);
        }
    } else {
        int32_t r = static_cast<int32_t>(m_contentWidth);
        if (m_caretElement) r = m_caretElement->x + m_caretElement->width;
        // Leaves 2 units to the right of the caret's element: a right edge at 210 in an area 200
        // wide gives an offset of 12.
        if (r - m_scrollX >= static_cast<int32_t>(m_textWidth)) m_scrollX = r - static_cast<int32_t>(m_textWidth) + 2;
    }
}

void RichTextView::ScrollToTop() {
    if (m_scrollY != m_topOrigin) {
        m_scrollY = m_topOrigin;
        Redraw();
    }
}

void RichTextView::ScrollToEnd() {
    if (m_flags & RICHTEXT_FLAG_SINGLE_LINE) {
        if (m_contentWidth < m_textWidth) return;
        m_scrollX = static_cast<int32_t>(m_contentWidth - m_textWidth);
    } else {
        if (m_contentHeight < m_textHeight) return;
        m_scrollY = m_topOrigin + static_cast<int32_t>(m_contentHeight - m_textHeight);
    }
    Redraw();
}

// Gathers several changes into one render. While a timer is pending further calls return at once,
// and Render clears the flag. A detached view without the immediate flag draws nothing.
void RichTextView::Redraw() {
    if (m_redrawPending) return;
    if (m_flags & RICHTEXT_FLAG_IMMEDIATE) {
        Render(true);
        return;
    }
    if (!IsAttached()) return;
    m_redrawPending = 1;
    ObjectEvent ev = MakeObjectEvent(GetId(), UIE_RICHTEXT_RENDER, 0, 0);
    // Without a timer no event would come to clear the flag and later redraws would be swallowed,
    // so the view is rendered on the spot.
    if (!StartTimer(5, &ev)) {
        m_redrawPending = 0;
        Render(true);
    }
}

void RichTextView::ScrollTo(int32_t p) {
    if (m_flags & RICHTEXT_FLAG_SINGLE_LINE) {
        m_scrollX = std::max(0, p);
        if (m_contentWidth < m_textWidth) m_scrollX = 0;
        if (m_textWidth <= m_contentWidth && m_contentWidth < static_cast<uint32_t>(m_scrollX) + m_textWidth)
            m_scrollX = static_cast<int32_t>(m_contentWidth - m_textWidth);
    } else {
        m_scrollY = std::max(p, m_topOrigin);
        if (m_contentHeight < m_textHeight) m_scrollY = m_topOrigin;
        // With the origin at 40, a content height of 300 and an area of 100, the end is 340. A
        // request for 260 would show up to 360 and is brought back to 240. The sum is taken in 64
        // bits so that it cannot overflow.
        const int64_t end = static_cast<int64_t>(m_topOrigin) + m_contentHeight;
        if (m_textHeight <= m_contentHeight && end <= static_cast<int64_t>(m_scrollY) + m_textHeight)
            m_scrollY = static_cast<int32_t>(end - m_textHeight);
    }
    Redraw();
    // The selection is applied again because its place on the canvas moves with the offset.
    if (m_selectionFirst) SelectRange(m_selectionFirst, m_selectionStop);
}

void RichTextView::ScrollUp() {
    if (m_flags & RICHTEXT_FLAG_SINGLE_LINE) {
        if (m_scrollX > 0) ScrollTo(m_scrollX - static_cast<int32_t>(m_textWidth));
        return;
    }
    // The upper limit is m_topOrigin and not zero, as removed lines move the start of the text
    // down.
    if (m_scrollY <= m_topOrigin) return;
    TextElement* e = ElementAtLine(m_scrollY);
    if (!e) return;
    // One step is three lines of the height found at the top of the view, so it follows the font
    // in use there.
    const int32_t step = 3 * e->LineHeight();
    ScrollTo(std::max(m_scrollY - step, m_topOrigin));
}

void RichTextView::ScrollDown() {
    if (m_flags & RICHTEXT_FLAG_SINGLE_LINE) {
        if (m_contentWidth >= m_textWidth) ScrollTo(m_scrollX + static_cast<int32_t>(m_textWidth));
        return;
    }
    if (m_contentHeight < m_textHeight) return;
    TextElement* e = ElementAtLine(m_scrollY);
    if (!e) return;
    const int32_t step = 3 * e->LineHeight();
    ScrollTo(std::min(m_scrollY + step, m_topOrigin + static_cast<int32_t>(m_contentHeight - m_textHeight)));
}

int32_t RichTextView::GetCanvasFontSize() {
    if (!m_canvas) return m_format.size;
    FontState s;
    m_canvas->GetFontState(&s);
    return s.height > 0 ? s.height : m_format.size;
}

// Redraws the visible part: saves the old pixels if they can serve, clears the canvas, then walks
// the elements from the first visible line to the bottom edge. The scroll bars come last because
// updating them can resize the view.
void RichTextView::Render(bool useCache) {
    m_redrawPending = 0;
    ++m_renderCount;
    // A view with a caret is drawn from the elements each time and does not use the pixel cache.
    if (m_flags & RICHTEXT_FLAG_CARET) useCache = false;
    m_lastRenderTime = Now();
    if (m_caretSurface && m_caretSurface->IsActive()) PlaceCaret(m_caretElement);
    if (!m_canvas) return;
    const int32_t tw = static_cast<int32_t>(m_textWidth), th = static_cast<int32_t>(m_textHeight);
    bool reuse = false;
    if (useCache && std::abs(static_cast<int64_t>(m_scrollY) - m_drawnScrollY) < th && m_canvas->GetPixels() &&
        m_pixelCache.size() == static_cast<size_t>(tw) * static_cast<size_t>(th) && m_canvas->GetSurfaceWidth() == tw &&
        m_canvas->GetSurfaceHeight() == th) {
        // Must come before DetachHostedObjects, which clears the canvas these pixels are taken
        // from.
        std::memcpy(m_pixelCache.data(), m_canvas->GetPixels(), m_pixelCache.size() * sizeof(uint32_t));
        reuse = true;
    }
    DetachHostedObjects();
    TextElement* e = ElementAtLine(m_scrollY);
    if (e) {
        int32_t lx = m_reuseX, ly = m_reuseY;
        for (; e && e->y < m_scrollY + th; e = e->next) {
            if (e->Hidden()) continue;
            if (e->x + e->width >= m_scrollX && e->x < m_scrollX + tw) DrawElement(e, reuse);
            lx = e->x;
            ly = e->y;
        }
        // Remembers the last element reached. The next render may copy elements up to this point
        // from the cache, while text added behind it has no pixels there yet.
        m_reuseX = lx;
        m_reuseY = ly;
    }
    m_canvas->Refresh();
    // Set after the drawing, since DrawElement needs the previous offset to find its rows in the
    // cache.
    m_drawnScrollY = m_scrollY;
    if (m_selectionFirst) SelectRange(m_selectionFirst, m_selectionStop);
    UpdateScrollBars();
}

void RichTextView::DrawElement(TextElement* e, bool reuse) {
    if (!m_canvas || (e->flags & (RICHTEXT_ELEM_NOT_DRAWN | RICHTEXT_ELEM_HIDDEN))) return;
    if (e->flags & RICHTEXT_ELEM_OBJECT) {
        auto* holder = dynamic_cast<ObjectHolder*>(FindSceneObject(e->code));
        if (!holder) return;
        // An element's x and y are its upper left corner and MoveTo takes the centre. Adding one
        // before halving rounds up, so a width of 41 gives 21.
        const double cx = static_cast<int32_t>(m_canvas->GetLeft()) + e->x - m_scrollX + (e->width + 1) / 2;
        const double cy = static_cast<int32_t>(m_canvas->GetTop()) + e->y - m_scrollY + (e->height + 1) / 2;
        holder->SetClipRect(GetTextRect());
        if (IsActive()) holder->ShowHolder(0);
        holder->SetZ(m_canvas->GetZ() + 0.001);
        holder->MoveTo(cx, cy);
        holder->Refresh();
        m_canvas->AttachComponent(holder, 0x1980A3);
        // Recorded so that the next render can hide and release the object if it has scrolled out
        // of view.
        m_hostedIds.push_back(holder->GetId());
        return;
    }
    const int32_t tw = static_cast<int32_t>(m_textWidth), th = static_cast<int32_t>(m_textHeight);
    // The element must lie whole inside both the old and the new window. That also keeps the row
    // arithmetic below within the two buffers.
    if (reuse && e->x <= m_reuseX && e->y <= m_reuseY && e->x + e->width <= tw && m_scrollX == 0 &&
        m_drawnScrollY <= e->y && e->y + e->height < m_drawnScrollY + th && m_scrollY <= e->y &&
        e->y + e->height < m_scrollY + th) {
        uint32_t* dst = m_canvas->GetPixels();
        // Drawn at offset 0 and now shown at 30, an element at y 50 is copied from row 50 to row
        // 20.
        const int32_t srcRow = e->y - m_drawnScrollY, dstRow = e->y - m_scrollY;
        const int32_t w = std::min<int32_t>(e->width, tw - e->x);
        if (dst && e->x >= 0 && w > 0) {
            for (int32_t r = 0; r < e->height; ++r)
                std::memcpy(dst + static_cast<size_t>(dstRow + r) * tw + e->x,
                            m_pixelCache.data() + static_cast<size_t>(srcRow + r) * tw + e->x,
                            static_cast<size_t>(w) * sizeof(uint32_t));
        }
        return;
    }
    m_canvas->SetItalic((e->flags & RICHTEXT_STYLE_ITALIC) ? 1 : 0);
    m_canvas->SetFont(e->height, (e->flags & RICHTEXT_STYLE_BOLD) ? 700 : 400, e->font ? e->font : m_fontNames[0]);
    m_canvas->SetUnderline((e->flags & RICHTEXT_STYLE_UNDERLINE) ? 1 : 0);
    m_canvas->SetTextColour(InkColour(e->color), 1.0);
    char text[3] = {};
    if (m_flags & RICHTEXT_FLAG_PASSWORD) {
        text[0] = '*';
        // Two asterisks for a pair fill the width that the layout gave it.
        if (e->flags & RICHTEXT_ELEM_DBCS) text[1] = '*';
    } else if (e->flags & RICHTEXT_ELEM_LINE_FEED) {
        return;
    } else {
        text[0] = static_cast<char>(e->code & 0xFF);
        text[1] = static_cast<char>((e->code >> 8) & 0xFF);
    }
    // Escaped because DrawTextAt takes markup: a '<' in the text would otherwise begin a tag.
    m_canvas->DrawTextAt(e->x - m_scrollX, e->y - m_scrollY, EscapeRichText(text));  // the character itself
}

void RichTextView::ClipHostedObjects() {
    EntityRect r = GetTextRect();
    for (uint32_t id : m_hostedIds)
        if (auto* holder = dynamic_cast<ObjectHolder*>(FindSceneObject(id))) holder->SetClipRect(r);
}

// Hides the hosted objects and empties the canvas. Render attaches again those it meets in the
// visible part, so an object outside it stays hidden.
void RichTextView::DetachHostedObjects() {
    if (m_canvas) m_canvas->Clear();
    for (uint32_t id : m_hostedIds) {
        auto* holder = dynamic_cast<ObjectHolder*>(FindSceneObject(id));
        // An object that has left the scene is skipped; its id goes with the list.
        if (!holder) continue;
        holder->Hide();
        if (m_canvas) m_canvas->RemoveComponent(id);
    }
    m_hostedIds.clear();
    if (m_canvas) m_canvas->Refresh();
}

// The shown value is the caller's flag, passed by reference, so one body serves both bars. Content
// exactly as large as the room counts as fitting.
void RichTextView::UpdateScrollBar(ScrollBar* bar, int32_t& shown, double pos, uint32_t content, uint32_t room,
                                   double step) {
    // A bar comes and goes with content larger than the text area; the area changes with it. The
    // view's own size is applied again: its background answers GetWidth and may be a skin larger
    // than the text, which would widen the area and scale the background with it at every turn.
    if (content <= room) {
        if (shown) {
            bar->Deactivate();
            bar->Refresh();
            shown = 0;
            SetSize(static_cast<int32_t>(SceneEntity::GetWidth()), static_cast<int32_t>(SceneEntity::GetHeight()));
        }
        // The content is passed as the room too, which leaves the bar no distance to scroll.
        bar->SetScroll(pos, content, content, step);
        return;
    }
    if (!shown) {
        bar->SetZ((m_backgroundSurface ? m_backgroundSurface->GetZ() : GetZ()) + 0.2);
        // Set before the view is resized, so that a call which comes back here through SetSize
        // finds the bar already shown and does not show it again.
        shown = 1;
        bar->Activate();
        bar->Refresh();
        SetSize(static_cast<int32_t>(SceneEntity::GetWidth()), static_cast<int32_t>(SceneEntity::GetHeight()));
    }
    bar->SetScroll(pos, room, content, step);
}

void RichTextView::UpdateScrollBars() {
    if (!(m_flags & RICHTEXT_FLAG_SCROLLBARS)) return;
    const double step = GetCanvasFontSize();
    if (m_vertBar)
        UpdateScrollBar(m_vertBar, m_vertBarShown, m_scrollY - m_topOrigin, m_contentHeight, m_textHeight, step);
    if (m_horzBar) UpdateScrollBar(m_horzBar, m_horzBarShown, m_scrollX, m_contentWidth, m_textWidth, step);
}

// Makes the one bar that suits the mode, horizontal for a single line and vertical otherwise, and
// does nothing if it exists. Picture names come from the settings, with a built-in name where a
// setting is absent.
void RichTextView::CreateScrollBars() {
    auto setting = [this](int32_t key, const char* fallback) {
        const char* s = GetConfigString(key);
        return s ? s : fallback;
    };
    auto picture = [this](const char* name) {
        PictureInfo info;
        GetPictureInfo(&info, name, 0);
        return info;
    };
    if (m_flags & RICHTEXT_FLAG_SINGLE_LINE) {
        if (m_horzBar) return;
        PictureInfo back = picture(setting(27, "ScrollBar_HorzBack"));
        auto* bar = new ScrollBar();
        AddChild(bar);
        // The thickness comes from the track picture and is at least 1, so a picture without a
        // size still gives a valid bar.
        bar->Create(GetId(), 100, std::max(1, back.height), 0, 0);
        if (m_backgroundSurface) m_backgroundSurface->AttachComponent(bar, 0x190A3);
        bar->SetTrackPicture(back);
        bar->SetThumbPicture(picture(setting(28, "ScrollBar_HorzBtn")));
        bar->SetGripPicture(picture(setting(29, "ScrollBar_HorzPattern")));
        bar->CreateLeftButton(picture(setting(30, "ScrollBar_HorzLeftBtn")));
        bar->CreateRightButton(picture(setting(31, "ScrollBar_HorzRightBtn")));
        // Starts switched off; UpdateScrollBar turns it on when the content outgrows the area.
        bar->Deactivate();
        m_horzBar = bar;
    } else if (!m_vertBar) {
        PictureInfo back = picture(setting(22, "ScrollBar_VertBack"));
        auto* bar = new ScrollBar();
        AddChild(bar);
        bar->Create(GetId(), std::max(1, back.width), 100, 1, 0);
        if (m_backgroundSurface) m_backgroundSurface->AttachComponent(bar, 0x190A3);
        bar->SetTrackPicture(back);
        bar->SetThumbPicture(picture(setting(23, "ScrollBar_VertBtn")));
        bar->SetGripPicture(picture(setting(24, "ScrollBar_VertPattern")));
        bar->CreateUpButton(picture(setting(25, "ScrollBar_VertUpBtn")));
        bar->CreateDownButton(picture(setting(26, "ScrollBar_VertDownBtn")));
        bar->Deactivate();
        m_vertBar = bar;
    }
}

// ---- Queries.

TextElement* RichTextView::ElementAtPoint(int32_t x, int32_t y) {
    // The point is given in text coordinates, with the scroll offset already added. The gap below
    // a line belongs to that line, so no height between two lines misses.
    for (TextElement* e = m_head; e; e = e->next) {
        if (e->Hidden()) continue;
        if (e->x <= x && x < e->x + e->Extent() && e->lineTop <= y && y < e->y + e->height + LineGap(e)) return e;
    }
    return nullptr;
}

void RichTextView::ExtendMarks(TextElement* from) {
    for (TextElement* e = from; e; e = e->next) {
        if (e->Hidden()) continue;
        // Keeps the first visible element of a line and skips the others. lineTop therefore rises
        // strictly along the marks, which the binary searches need.
        if (m_marks.empty() || e->lineTop > m_marks.back()->lineTop) m_marks.push_back(e);
    }
}

// Finds the first visible element whose bottom lies below y, or null when the text ends above it.
// With bottoms at 20, 40 and 60 and y = 45, the search stops at the third mark, the walk starts at
// the second and ends on the third line. A y in the gap between lines gives the lower line.
TextElement* RichTextView::ElementAtLine(int32_t y) {
    if (!m_marksValid) {
        m_marks.clear();
        ExtendMarks(m_head);
        m_marksValid = true;
    }
    // Bottoms never decrease along the chain: start at the last mark that ends at or above y.
    auto it = std::upper_bound(m_marks.begin(), m_marks.end(), y,
                               [](int32_t v, const TextElement* m) { return v < m->y + m->height; });
    TextElement* e = it == m_marks.begin() ? m_head : *(it - 1);
    for (; e; e = e->next)
        if (!e->Hidden() && y < e->y + e->height) return e;
    return nullptr;
}

TextElement* RichTextView::ElementAt(int32_t i) {
    // Hidden elements take up an index as well. The lookup walks from the head, so its cost grows
    // with i.
    if (i < 0 || i >= m_elementCount) return nullptr;
    TextElement* e = m_head;
    while (e && i-- > 0) e = e->next;
    return e;
}

TextElement* RichTextView::LastElement() {
    TextElement* e = m_head;
    while (e && e->next) e = e->next;
    return e;
}

TextElement* RichTextView::LastOfLine(TextElement* e) {
    if (!e) return nullptr;
    while (e->next && e->next->lineTop == e->lineTop) e = e->next;
    return e;
}

// Answers the element before which the caret goes, with null for the end of the text. For an
// element 10 wide at x 30, a click at 34 puts the caret before it and one at 35 behind it.
TextElement* RichTextView::CaretPositionAt(int32_t x, int32_t y) {
    for (TextElement* e = m_head; e; e = e->next) {
        if (e->Hidden()) continue;
        const bool inLine = e->lineTop <= y && y < e->y + e->height + LineGap(e);
        if (inLine && e->x <= x && x < e->x + e->width / 2) return e;
        if (inLine && e->x + e->width / 2 <= x && x < e->x + e->Extent()) return e->next;
        // A click to the right of the text finds no element under it. The line feed then catches
        // it, so the caret lands before the feed and stays on the clicked line.
        if (!(m_flags & RICHTEXT_FLAG_SINGLE_LINE) && (e->flags & RICHTEXT_ELEM_LINE_FEED) && y < e->y + e->height)
            return e;
    }
    return nullptr;
}

TextElement* RichTextView::CaretPositionAfter(int32_t x, int32_t y) {
    for (TextElement* e = m_head; e; e = e->next) {
        if (e->Hidden()) continue;
        const bool inLine = e->lineTop <= y && y < e->y + e->height + LineGap(e);
        if (inLine && e->x <= x && x < e->x + e->width / 2) return e;
        if (inLine && e->x + e->width / 2 <= x && x < e->x + e->Extent()) return e->next;
        // Differs from CaretPositionAt past the end of a line: the answer is the start of the
        // following line. Taken as an exclusive end, it covers the whole clicked line with its
        // feed.
        if (e->next && e->next->lineTop > y) return e->next;
    }
    return nullptr;
}
