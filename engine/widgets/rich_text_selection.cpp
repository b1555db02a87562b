// The interactive side of a rich-text view: pointer over links, clicks, the caret and the
// input method's position, selection by drag, double click and of everything, the clipboard,
// deleting, and the caret movement keys.
#include <algorithm>
#include "engine/kernel/game_core.h"
#include "engine/core/input_module.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/object_holder.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/text_link.h"
#include "engine/widgets/widget_support.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {
constexpr uint32_t CARET_BLINK_MS = 500;
constexpr uint32_t KEY_C = 0x43;
}  // namespace

// Turns a scene point into a content point in place: with the canvas's left at 100 and m_scrollX
// at 30, x 150 becomes 80. The elements' x, y and lineTop are in the same space, so hit tests
// compare with them directly. Without a canvas the point stays as it was.
void RichTextView::ScreenToContent(int32_t* x, int32_t* y) {
    if (!m_canvas) return;
    *x = static_cast<int32_t>(*x - m_canvas->GetLeft() + m_scrollX);
    *y = static_cast<int32_t>(*y - m_canvas->GetTop() + m_scrollY);
}

void RichTextView::TakeFocus() { SetFocusObject(this); }

void RichTextView::ShowHandCursor() { widgets::ShowHandCursor(this); }

void RichTextView::ShowArrowCursor() { widgets::ShowArrowCursor(this); }

void RichTextView::LeaveHoveredLink() {
    if (!m_hoveredLink) return;
    m_hoveredLink->HidePreview();
    m_hoveredLink = nullptr;
}

void RichTextView::OnMouseMove(int32_t x, int32_t y) {
    ScreenToContent(&x, &y);
    TextElement* e = ElementAtPoint(x, y);
    if (!e) {
        ShowArrowCursor();
        LeaveHoveredLink();
    } else if (e->flags & RICHTEXT_STYLE_URL_TEXT) {
        // URL text is opened from its own characters by OpenUrlRun and has no TextLink, so a
        // preview still showing from a link is closed here.
        ShowHandCursor();
        LeaveHoveredLink();
    } else if (e->flags & RICHTEXT_STYLE_LINK) {
        TextLink* link = FindLinkObject(e);
        if (!link) return;
        // The previews change only when the pointer enters another link; moves inside the same one
        // leave its preview alone.
        if (link != m_hoveredLink) {
            if (m_hoveredLink) m_hoveredLink->HidePreview();
            link->ShowPreview();
        }
        link->ShowHandCursor();
        m_hoveredLink = link;
    } else {
        ShowArrowCursor();
        LeaveHoveredLink();
    }
}

void RichTextView::OnLButtonDown(int32_t x, int32_t y) {
    TakeFocus();
    ScreenToContent(&x, &y);
    TextElement* e = CaretPositionAt(x, y);
    if (e) {
        if (e->flags & RICHTEXT_STYLE_URL_TEXT) {
            OpenUrlRun(e);
        } else if (e->flags & RICHTEXT_STYLE_LINK) {
            if (TextLink* link = FindLinkObject(e)) link->Open();
        }
    }
    if (m_flags & RICHTEXT_FLAG_SELECTABLE) {
        // ClearSelection also zeroes m_selecting, so it has to run before the new drag is started
        // below.
        if (m_selectionFirst) ClearSelection();
        PlaceCaret(e);
        m_selecting = 1;
        // Both points start at the press. They are content coordinates, so the anchor keeps its
        // place in the text while a drag scrolls the view.
        m_anchorX = m_dragX = x;
        m_anchorY = m_dragY = y;
    }
}

// Only the drag state ends here. The points and the range stay, and SelectionText, which answers
// empty while m_selecting is set, can read them from now on.
void RichTextView::OnLButtonUp(int32_t, int32_t) { m_selecting = 0; }

void RichTextView::OnDrag(int32_t x, int32_t y) {
    if (!(m_flags & RICHTEXT_FLAG_SELECTABLE) || !m_selecting) return;
    const EntityRect r = GetTextRect();
    // A pointer above or below the text area is pulled to its first or last point, so that
    // dragging past an edge reaches the edge tests below and scrolls.
    if (y < r.top) {
        x = r.left;
        y = r.top;
    } else if (y >= r.bottom) {
        x = r.right - 1;
        y = r.bottom - 1;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. Without a canvas the rectangle is all zero and its right - 1 would be -1.
    x = std::clamp(x, r.left, std::max(r.left, r.right - 1));
    ScreenToContent(&x, &y);
    const int32_t th = static_cast<int32_t>(m_textHeight), tw = static_cast<int32_t>(m_textWidth);
    // m_scrollY may change in ScrollUp or ScrollDown, so y is read again afterwards and stays on
    // the edge row of the new view; the selection then reaches the text just scrolled in.
    if (y == m_scrollY) {
        ScrollUp();
        y = m_scrollY;
    } else if (y == m_scrollY + th - 1) {
        ScrollDown();
        y = m_scrollY + th - 1;
    }
    // Sideways the view moves by half the font size per drag event, 7 pixels at size 14, and by at
    // least 1 so that a tiny size still scrolls.
    const int32_t half = std::max(1, m_format.size / 2);
    if (x == m_scrollX && m_scrollX > 0) {
        m_scrollX = std::max(0, m_scrollX - half);
        Redraw();
    } else if (x == m_scrollX + tw - 1 && m_scrollX + tw < static_cast<int32_t>(m_contentWidth)) {
        m_scrollX = std::min(m_scrollX + half, static_cast<int32_t>(m_contentWidth) - tw);
        Redraw();
    }
    m_dragX = x;
    m_dragY = y;
    UpdateSelection();
}

// Finds out which end comes first by walking the list: the first of the two elements met becomes
// the start. With elements A B C D, an anchor at D and a drag to B, B is met first and the range
// is B up to D, so B and C are selected. A null end stands for the end of the text.
void RichTextView::UpdateSelection() {
    if (!m_selecting) return;
    TextElement* a = CaretPositionAt(m_anchorX, m_anchorY);
    TextElement* b = CaretPositionAfter(m_dragX, m_dragY);
    for (TextElement* p = m_head; p; p = p->next) {
        if (p == a) {
            SelectRange(a, b);
            return;
        }
        if (p == b) {
            SelectRange(b, a);
            return;
        }
    }
    // Neither met: both at the end, nothing between them.
    if (a && !b) SelectRange(a, b);
}

// The range is half open: stop is not part of it, and a null stop runs to the end of the text. A
// non-null m_selectionFirst is what the other methods take as "something is selected". A null
// first changes nothing, not even an older selection.
void RichTextView::SelectRange(TextElement* first, TextElement* stop) {
    if (!first) return;
    // With the caret hidden CaretActive answers false, which is why the deleting and caret methods
    // look at m_selectionFirst before they ask it.
    HideCaret();
    m_selectionFirst = first;
    m_selectionStop = stop;
    // Without a layer the range is still recorded, so deleting and caret movement work on it; only
    // the highlight is missing.
    if (!m_selectionLayer) return;
    m_selectionLayer->Activate();
    m_selectionLayer->Clear();
    // The same value as SELECTION_COLOUR in rich_text_view.cpp. This call replaces the colour set
    // when the layer was made, so a new colour has to go in both places.
    m_selectionLayer->SetTextColour(0x7CA781, 1.0);
    for (TextElement* e = first; e && e != stop; e = e->next) {
        if (e->Hidden()) continue;
        const int32_t top = e->lineTop - m_scrollY;
        // Relies on lineTop not decreasing along the list: once one line starts below the text
        // area, so do the ones after it. Lines above the area are only skipped.
        if (top >= static_cast<int32_t>(m_textHeight)) break;
        const int32_t bottom = e->y + e->height + LineGap(e) - m_scrollY;
        if (bottom < 0) continue;
        const int32_t left = e->x - m_scrollX, right = left + e->Extent();
        if (right > left && bottom > top) m_selectionLayer->DrawRect(left, top, right - 1, bottom - 1, true);
    }
    m_selectionLayer->Refresh();
}

// Drops the range, the highlight and the drag state together. The caret hidden by SelectRange does
// not come back by itself; callers that need it call PlaceCaret.
void RichTextView::ClearSelection() {
    if (m_selectionLayer) {
        m_selectionLayer->Deactivate();
        m_selectionLayer->Clear();
        m_selectionLayer->Refresh();
    }
    m_selectionFirst = m_selectionStop = nullptr;
    m_selecting = 0;
}

void RichTextView::OnDblClick(int32_t x, int32_t y) {
    if (!(m_flags & RICHTEXT_FLAG_SELECTABLE)) return;
    ScreenToContent(&x, &y);
    if (m_selecting) ClearSelection();
    TextElement* e = ElementAtPoint(x, y);
    if (!e) return;
    // Set only while the points and the range are being worked out. It is zeroed again at the end,
    // because SelectionText gives nothing while it is set.
    m_selecting = 1;
    // A double-byte character is selected alone, anything else with its whole word. The points are
    // set along with the range because SelectionText rebuilds its ends from the points, not from
    // m_selectionFirst.
    if (e->flags & RICHTEXT_ELEM_DBCS) {
        // The press that began the double click set the anchor before or after the character.
        m_anchorX = e->x;
        m_anchorY = e->y;
        TextElement* stop = e->next;
        if (stop) {
            m_dragX = stop->x;
            m_dragY = stop->y;
        } else {
            m_dragX = e->x + e->Extent();
            m_dragY = e->y;
        }
        SelectRange(e, stop);
    } else {
        SelectWordAt(x, y);
    }
    m_selecting = 0;
}

// One pass from the head: start is forgotten at each blank or line feed until the target has been
// met, and the next break after that is the stop. In "ab cd ef" with the target d, start moves
// from a to c and the second blank ends the range. If the target is itself a blank, the word right
// before it is taken, or nothing when another break precedes it.
void RichTextView::SelectWordAt(int32_t x, int32_t y) {
    if (!m_head) return;
    TextElement* target = ElementAtPoint(x, y);
    if (!target) return;
    TextElement* start = nullptr;
    TextElement* stop = nullptr;
    bool met = false;
    for (TextElement* e = m_head; e; e = e->next) {
        if (e == target) met = true;
        // The character flag is tested along with the code because an object's code is its scene
        // id, which could also be 32.
        const bool breaks = (e->flags & RICHTEXT_ELEM_LINE_FEED) || ((e->flags & RICHTEXT_ELEM_CHAR) && e->code == 32);
        if (breaks) {
            if (met) {
                stop = e;
                break;
            }
            start = nullptr;
            continue;
        }
        if (!start) {
            start = e;
            m_anchorX = e->x;
            m_anchorY = e->y;
        }
        m_dragX = e->x + e->Extent();
        m_dragY = e->y;
    }
    if (met && start) SelectRange(start, stop);
}

void RichTextView::SelectAll() {
    if (!m_head) return;
    // The points cover everything too, so that a copy takes what is highlighted.
    m_anchorX = m_head->x;
    m_anchorY = m_head->y;
    TextElement* last = LastElement();
    m_dragX = last->x + last->Extent();
    m_dragY = last->y + last->height - 1;
    SelectRange(m_head, nullptr);
}

std::string RichTextView::SelectionText() {
    std::string out;
    if ((m_flags & RICHTEXT_FLAG_PASSWORD) || m_selecting) return out;
    int32_t p1x = m_anchorX, p1y = m_anchorY, p2x = m_dragX, p2y = m_dragY;
    TextElement* a = CaretPositionAt(p1x, p1y);
    TextElement* b = CaretPositionAfter(p2x, p2y);
    // A backward drag, say from x 80 to x 20 on one line, is turned round here. The points are
    // swapped and both elements looked up again, since the start and the end use different lookups
    // and swapping the elements would not give the same range.
    if (!a || (b && (a->y > b->y || (a->y == b->y && a->x > b->x)))) {
        std::swap(p1x, p2x);
        std::swap(p1y, p2y);
        a = CaretPositionAt(p1x, p1y);
        b = CaretPositionAfter(p2x, p2y);
    }
    if (!a) return out;
    for (TextElement* e = a; e && e != b; e = e->next) {
        // With no end element the walk would run to the end of the text, so it stops at the first
        // line that starts below the end point.
        if (!b && e->lineTop > p2y) break;
        if (e->flags & RICHTEXT_ELEM_DBCS) {
            // The low byte of the code is the first byte of the pair: 0xCECB is written as CB, CE.
            out += static_cast<char>(e->code & 0xFF);
            out += static_cast<char>((e->code >> 8) & 0xFF);
        } else if (e->flags & RICHTEXT_ELEM_CHAR) {
            out += static_cast<char>(e->code & 0xFF);
        } else if (e->flags & RICHTEXT_ELEM_OBJECT) {
            // An object is copied as its description. A scene id that finds no holder adds
            // nothing.
            if (auto* holder = dynamic_cast<ObjectHolder*>(FindSceneObject(e->code))) out += holder->GetDescription();
        }
    }
    return out;
}

void RichTextView::CopySelection() {
    if ((m_flags & RICHTEXT_FLAG_PASSWORD) || m_selecting) return;
    std::string text = SelectionText();
    // An empty selection leaves the clipboard's present content alone.
    if (text.empty()) return;
    plat::SetClipboardText(text);
}

void RichTextView::PasteText() {
    std::string text = plat::GetClipboardText();
    if (!text.empty()) AppendText(EscapeRichText(text));  // the clipboard's text is plain
}

void RichTextView::OnKeyDown(uint32_t key, uint32_t) {
    if (!m_selecting && key == KEY_C && plat::IsKeyDown(plat::VK_CONTROL)) CopySelection();
}

void RichTextView::OnFocusLost() {
    // A null caret element means the end of the text, so that is where the position falls back to.
    m_caretElement = nullptr;
    HideCaret();
    if (m_flags & RICHTEXT_FLAG_HIDE_ON_BLUR) {
        Deactivate();
        Refresh();
    }
}

void RichTextView::PlaceCaret(TextElement* e) {
    // Recorded before the surface check, so the position is kept in a view that has no caret
    // surface too.
    m_caretElement = e;
    if (!m_caretSurface || !m_canvas) return;
    const int32_t L = static_cast<int32_t>(m_canvas->GetLeft()), T = static_cast<int32_t>(m_canvas->GetTop());
    int32_t x = 0, h = 0, bottom = 0;
    if (e) {
        x = L + e->x - m_scrollX;
        h = e->LineHeight();
        bottom = T + e->lineTop - m_scrollY + h;
    } else if (m_tail && (m_tail->flags & RICHTEXT_ELEM_LINE_FEED) && !(m_flags & RICHTEXT_FLAG_SINGLE_LINE)) {
        x = L + 1;
        h = m_tail->LineHeight();
        bottom = T + m_tail->lineTop - m_scrollY + m_tail->height + h;
    } else if (m_tail) {
        x = L + m_tail->x + m_tail->width - m_scrollX;
        h = m_tail->LineHeight();
        bottom = T + m_tail->lineTop - m_scrollY + h;
    } else {
        x = L + 1;
        h = (m_flags & RICHTEXT_FLAG_SINGLE_LINE) ? static_cast<int32_t>(m_textHeight) : m_format.size;
        bottom = T + h;
    }
    // An empty line or a zero font size could give height 0; the surface keeps at least one pixel.
    h = std::max(1, h);
    m_caretSurface->Resize(1, h);
    m_caretSurface->SetSize(1, h);
    m_caretSurface->SetBackground(m_caretColour);
    m_caretSurface->Clear();
    m_caretSurface->Activate();
    // MoveTo takes the centre, hence half the height up from the bottom.
    m_caretSurface->MoveTo(x + 1, bottom - h / 2.0);
    m_caretSurface->Refresh();
    // The running blink is cancelled first; otherwise every caret movement would add another one
    // to the same surface.
    CancelObjectActions(m_caretSurface->GetId());
    Blink(m_caretSurface, 1.0, -1, CARET_BLINK_MS, 1.0, 0.0, nullptr);
    // The input method composes at the caret.
    if (GameCore* core = GetCore()) {
        if (core->GetWindow()) {
            plat::Rect r{
                static_cast<int32_t>(m_caretSurface->GetLeft()), static_cast<int32_t>(m_caretSurface->GetTop()),
                static_cast<int32_t>(m_caretSurface->GetRight()), static_cast<int32_t>(m_caretSurface->GetBottom())};
            plat::SetTextInputRect(static_cast<plat::WindowId>(core->GetWindow()), r);
        }
    }
}

void RichTextView::HideCaret() {
    if (!m_caretSurface) return;
    CancelObjectActions(m_caretSurface->GetId());
    m_caretSurface->Deactivate();
    m_caretSurface->Refresh();
}

// Joins neighbouring URL characters into a run and opens the run that holds e. An element without
// a character flag ends a run, and if e is no longer in the list nothing opens.
void RichTextView::OpenUrlRun(TextElement* e) {
    // e is only compared, never followed: it may come from a posted event.
    std::string run;
    bool contains = false;
    for (TextElement* p = m_head; p; p = p->next) {
        const bool url = (p->flags & RICHTEXT_STYLE_URL_TEXT) && (p->flags & (RICHTEXT_ELEM_CHAR | RICHTEXT_ELEM_DBCS));
        if (url) {
            if (p == e) contains = true;
            run += static_cast<char>(p->code & 0xFF);
            if (p->flags & RICHTEXT_ELEM_DBCS) run += static_cast<char>((p->code >> 8) & 0xFF);
        }
        // The last element also closes a run, as no later element would do it.
        if (!url || !p->next) {
            if (contains && !run.empty()) {
                OpenLink(run.c_str());
                return;
            }
            run.clear();
            contains = false;
        }
    }
}

void RichTextView::DeleteForward() {
    if (m_elementCount == 0) return;
    if (m_selectionFirst) {
        // Both ends are copied out because ClearSelection sets the members to null.
        TextElement* first = m_selectionFirst;
        TextElement* stop = m_selectionStop;
        ClearSelection();
        DeleteRange(first, stop);
        PlaceCaret(m_caretElement);
    } else if (CaretActive()) {
        if (m_caretElement) DeleteRange(m_caretElement, m_caretElement->next);
    } else {
        return;
    }
    Recount();
    Redraw();
}

void RichTextView::DeleteBackward() {
    if (m_elementCount == 0) return;
    if (m_selectionFirst) {
        DeleteForward();
        return;
    }
    if (!CaretActive()) return;
    if (m_caretElement == m_head) return;
    TextElement* p = PrevElement(m_caretElement);
    if (p) {
        // Scrolls back by the width of the removed character, stopping at 0: an offset of 5 with a
        // width of 14 gives 0.
        if (m_scrollX > 0) m_scrollX = std::max(0, m_scrollX - p->width);
        DeleteRange(p, p->next);
    }
    Recount();
    Redraw();
}

bool RichTextView::CaretActive() { return m_caretSurface && m_caretSurface->IsActive(); }

// A selection collapses to its start without a further step; CaretRight collapses to its stop in
// the same way.
void RichTextView::CaretLeft() {
    if (m_selecting) return;
    if (m_selectionFirst) {
        m_caretElement = m_selectionFirst;
        ClearSelection();
        PlaceCaret(m_caretElement);
        return;
    }
    if (!CaretActive() || m_caretElement == m_head) return;
    TextElement* e = PrevElement(m_caretElement);
    if (!e) return;
    // Set before the scrolling branches, which do not call PlaceCaret themselves.
    m_caretElement = e;
    if (e->x < m_scrollX) {
        m_scrollX = e->x;
        Redraw();
    } else if (e->y < m_scrollY) {
        ScrollUp();
    } else {
        PlaceCaret(e);
    }
}

void RichTextView::CaretRight() {
    if (m_selecting) return;
    if (m_selectionFirst) {
        m_caretElement = m_selectionStop;
        ClearSelection();
        PlaceCaret(m_caretElement);
        return;
    }
    if (!CaretActive() || !m_caretElement) return;
    TextElement* e = m_caretElement->next;
    m_caretElement = e;
    if (!e) {
        ScrollToEnd();
        PlaceCaret(nullptr);
    } else if (m_flags & RICHTEXT_FLAG_SINGLE_LINE) {
        if (m_scrollX + static_cast<int32_t>(m_textWidth) < e->x + e->width + 2) {
            // Brings the right edge of e into view: with a width of 100, no scroll, and e at 96
            // with width 14, the offset becomes 96 + 14 - 1 - 100 = 9.
            m_scrollX = e->x + e->width - 1 - static_cast<int32_t>(m_textWidth);
            Redraw();
        } else {
            PlaceCaret(e);
        }
    } else if (m_scrollY + static_cast<int32_t>(m_textHeight) < e->y + e->height) {
        ScrollDown();
    } else {
        PlaceCaret(e);
    }
}

// Unlike CaretLeft, a selection is first collapsed to its start and the caret then moves up from
// there. The line above is found by stepping y up a pixel at a time until ElementAtLine answers
// another element.
void RichTextView::CaretUp() {
    if (m_selecting || !m_head) return;
    if (m_selectionFirst) {
        m_caretElement = m_selectionFirst;
        ClearSelection();
        PlaceCaret(m_caretElement);
    }
    if (!CaretActive()) return;
    int32_t x = 0, y = 0;
    if (!m_caretElement) {
        TextElement* last = LastElement();
        x = (last->flags & RICHTEXT_ELEM_LINE_FEED) ? 0 : last->x + last->width;
        y = last->lineTop;
        // From the end after a line feed, the line above the caret is the line feed's own.
        if (!(last->flags & RICHTEXT_ELEM_LINE_FEED)) {
            TextElement* start = ElementAtLine(y);
            while (y > m_topOrigin && ElementAtLine(y) == start) --y;
            if (y <= m_topOrigin && last->lineTop == m_topOrigin) return;
        }
    } else {
        if (m_caretElement->lineTop == m_topOrigin) return;
        x = m_caretElement->x;
        y = m_caretElement->lineTop;
        TextElement* start = ElementAtLine(y);
        while (y > m_topOrigin && ElementAtLine(y) == start) --y;
    }
    TextElement* target = CaretPositionAt(x, y);
    if (!target) target = LastOfLine(ElementAtLine(y));
    if (!target) return;
    if (target->lineTop < m_scrollY) ScrollUp();
    if (target->lineTop >= m_scrollY) PlaceCaret(target);
}

void RichTextView::CaretDown() {
    if (m_selecting || !m_head) return;
    if (m_selectionFirst) {
        m_caretElement = m_selectionStop;
        ClearSelection();
        PlaceCaret(m_caretElement);
    }
    if (!CaretActive() || !m_caretElement) return;
    // Skips the rest of the caret's line. If nothing follows, target stays null and the caret goes
    // to the end of the text.
    TextElement* t = m_caretElement->next;
    while (t && t->lineTop == m_caretElement->lineTop) t = t->next;
    TextElement* target = nullptr;
    if (t) {
        target = CaretPositionAt(m_caretElement->x, t->lineTop);
        if (!target) target = LastOfLine(ElementAtLine(t->lineTop));
        if (!target) return;
    }
    if (!target) {
        ScrollToEnd();
    } else if (m_scrollY + static_cast<int32_t>(m_textHeight) <= target->y + target->height) {
        ScrollDown();
    }
    PlaceCaret(target);
}
