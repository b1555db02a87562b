// The element chain of a rich-text view: characters and objects from the pool, the pending
// run, insertion at the caret, deletion, hiding, the line limit and the link bindings.
#include <algorithm>
#include <cstring>
#include <new>
#include "engine/core/surface_entity.h"
#include "engine/widgets/object_holder.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/text_link.h"

// Steps over hidden elements and gives them the position of the element before them. Line scans
// that compare lineTop, such as LastOfLine, then see them as part of that line instead of stopping
// at a stale value.
TextElement* NextVisibleElement(TextElement* e) {
    if (!e) return nullptr;
    TextElement* prev = e;
    TextElement* n = e->next;
    while (n && n->Hidden()) {
        n->x = prev->x;
        n->y = prev->y;
        n->lineTop = prev->lineTop;
        prev = n;
        n = n->next;
    }
    return n;
}

// Returns the number of bytes consumed so that the caller can step through its text. A terminator
// and a lone lead byte both answer 1 without making an element.
int RichTextView::AppendChar(const char* p) {
    const auto c = static_cast<unsigned char>(p[0]);
    if (c == 0) return 1;
    const bool pair = c >= 0x81;
    // A lead byte cut off by the terminator is dropped: the terminator is never read as its pair.
    if (pair && p[1] == 0) return 1;
    auto* e = static_cast<TextElement*>(m_pool->Alloc(sizeof(TextElement)));
    new (e) TextElement();
    // A pair is as wide as the font size and a single byte half that, rounded down: size 18 gives
    // 18 and 9. The clamp keeps the value within the 16-bit width and height fields.
    const int32_t size = std::clamp(m_format.size, 1, 0xFFFF);
    if (pair) {
        e->width = static_cast<uint16_t>(size);
        e->spacing = 2 * m_charSpacing;
        e->flags = RICHTEXT_ELEM_DBCS | m_format.style;
        e->code = static_cast<uint32_t>(c) | static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8;
    } else {
        e->width = static_cast<uint16_t>(size / 2);
        e->spacing = m_charSpacing;
        e->flags = RICHTEXT_ELEM_CHAR | m_format.style | (c == 10 ? RICHTEXT_ELEM_LINE_FEED : 0);
        e->code = c;
    }
    e->height = static_cast<uint16_t>(size);
    e->color = m_format.colour;
    e->font = FindFontName(m_format.face);
    AppendElement(e);
    return pair ? 2 : 1;
}

void RichTextView::AppendElement(TextElement* e) {
    if (!e) return;
    e->next = nullptr;
    if (!m_runTail) {
        m_runHead = m_runTail = e;
        // In an empty view the pending run becomes the chain at once. LayoutNewElements recognises
        // that case by m_head being equal to m_runHead.
        if (!m_head) m_head = e;
    } else {
        m_runTail->next = e;
        m_runTail = e;
    }
    ++m_runCount;
}

// The element stores the holder's id, not its address, and later steps look the object up again.
// An object that has meanwhile left the scene is then simply not found.
TextElement* RichTextView::MakeObjectElement(ObjectHolder* holder) {
    if (!holder) return nullptr;
    if (GetFlags() & EF_TOPMOST) holder->SetTopMost();
    holder->SetClipRect(GetTextRect());
    holder->SetZ(GetHostZ());
    holder->Refresh();
    auto* e = static_cast<TextElement*>(m_pool->Alloc(sizeof(TextElement)));
    new (e) TextElement();
    e->flags = RICHTEXT_ELEM_OBJECT;
    e->width = static_cast<uint16_t>(std::clamp(holder->GetWidthInt(), 0, 0xFFFF));
    e->height = static_cast<uint16_t>(std::clamp(holder->GetHeightInt(), 0, 0xFFFF));
    e->code = holder->GetId();
    e->spacing = 2 * m_charSpacing;
    return e;
}

void RichTextView::AppendObject(ObjectHolder* holder) {
    if (!holder) return;
    // A holder too large for the text area is told the area's size before it is measured, so that
    // the element takes the size it has after answering.
    if (holder->GetWidthInt() > static_cast<int32_t>(m_textWidth) ||
        holder->GetHeightInt() > static_cast<int32_t>(m_textHeight)) {
        ObjectEvent ev = MakeObjectEvent(0, RICHTEXT_EVT_RESIZE, static_cast<intptr_t>(m_textWidth),
                                         static_cast<intptr_t>(m_textHeight));
        holder->HandleEvent(&ev);
    }
    if (m_selectionFirst) ReplaceSelection();
    m_runHead = m_runTail = nullptr;
    m_runCount = 0;
    AppendElement(MakeObjectElement(holder));
    LayoutNewElements();
    AutoScroll();
    Redraw();
}

// Null stands for the position after the end, so its predecessor is the tail. The head answers
// itself, which means callers that must stop at the start have to test for the head separately.
TextElement* RichTextView::PrevElement(TextElement* e) {
    if (!e) return m_tail;
    if (e == m_head) return m_head;
    for (TextElement* p = m_head; p; p = p->next)
        if (p->next == e) return p;
    return nullptr;
}

// Cuts the chain before e and moves the pen to where e stood, ready for another layout. The cut
// part is not freed: the caller must hold e, or those elements are lost from the view. Null is
// returned when e was the head, as nothing is left in front of it.
TextElement* RichTextView::TruncateAt(TextElement* e) {
    if (!m_head || !e) return nullptr;
    InvalidateMarks();
    int32_t n = 0;
    for (TextElement* p = e; p; p = p->next) ++n;
    m_elementCount = std::max(0, m_elementCount - n);
    if (e == m_head) {
        m_penX = 0;
        m_penY = m_topOrigin;
        m_lineHeight = 0;
        m_head = m_tail = nullptr;
        return nullptr;
    }
    TextElement* p = m_head;
    while (p && p->next != e) p = p->next;
    if (!p) return nullptr;
    m_penX = e->x;
    m_penY = e->lineTop;
    m_lineHeight = p->LineHeight();
    m_tail = p;
    p->next = nullptr;
    return p;
}

// An element precedes itself, since a is tested first. If neither is in the chain the answer is
// false.
bool RichTextView::Precedes(const TextElement* a, const TextElement* b) const {
    for (const TextElement* p = m_head; p; p = p->next) {
        if (p == a) return true;
        if (p == b) return false;
    }
    return false;
}

void RichTextView::ForgetElements(TextElement* first, TextElement* stop) {
    bool caret = false, selFirst = false, selStop = false;
    for (TextElement* p = first; p && p != stop; p = p->next) {
        if (p == m_caretElement) caret = true;
        if (p == m_selectionFirst) selFirst = true;
        if (p == m_selectionStop) selStop = true;
    }
    // The caret moves to the first survivor, or to the end when stop is null.
    if (caret) m_caretElement = stop;
    if (selFirst || selStop) {
        // A selection whose bounds go is dropped as a whole.
        ClearSelection();
    }
}

TextElement* RichTextView::FreeRange(TextElement* first, TextElement* stop) {
    TextElement* e = first;
    while (e && e != stop) {
        // The link is read before the element goes back to the pool.
        TextElement* next = e->next;
        FreeElement(e);
        e = next;
    }
    return e;
}

void RichTextView::FreeElement(TextElement* e) {
    if (!e) return;
    if (e->flags & RICHTEXT_ELEM_OBJECT) {
        RemoveLater(FindSceneObject(e->code));
        m_linkMap.erase(e);
    } else if ((e->flags & RICHTEXT_STYLE_LINK) && (e->flags & RICHTEXT_ELEM_LINK_START)) {
        TextLink* link = LinkFromStart(e);
        if (link && link == m_hoveredLink) m_hoveredLink = nullptr;
        RemoveLater(link);
        m_linkMap.erase(e);
    }
    // Marks point at elements, so one that refers to e must go before e is freed. Dropping the
    // front mark keeps the others usable, which suits RemoveFirstLine as it frees from the head;
    // ElementAtLine falls back to m_head where no earlier mark exists. A mark further in discards
    // the whole index.
    if (m_marksValid && !m_marks.empty()) {
        if (m_marks.front() == e) {
            m_marks.erase(m_marks.begin());
        } else {
            auto it = std::lower_bound(m_marks.begin(), m_marks.end(), e->lineTop,
                                       [](const TextElement* m, int32_t top) { return m->lineTop < top; });
            if (it != m_marks.end() && *it == e) InvalidateMarks();
        }
    }
    if (e == m_caretElement) m_caretElement = nullptr;
    if (e == m_selectionFirst || e == m_selectionStop) ClearSelection();
    e->~TextElement();
    m_pool->Free(e);
}

// Joins a chain that ends in null to the end of the view and lays it out from the pen. It walks
// the list to count and to find the last element, and Recount then walks it again, so the cost
// grows with the whole text.
void RichTextView::AttachAndLayout(TextElement* first) {
    if (!first) return;
    int32_t n = 0;
    TextElement* last = first;
    for (TextElement* p = first; p; p = p->next) {
        ++n;
        last = p;
    }
    if (!m_head) {
        m_head = first;
    } else {
        TextElement* p = m_head;
        while (p->next) p = p->next;
        p->next = first;
    }
    m_tail = last;
    InvalidateMarks();
    LayoutRun(m_penX, m_penY, first, n, &m_penX, &m_penY);
    m_elementCount += n;
    Recount();
}

// For the chain A B C D, DeleteRange(B, D) cuts after A, frees B and C, lays D out where B stood
// and leaves the caret at D. Passing the same element twice deletes that one element. The caret
// and selection are released first, while the range can still be walked.
void RichTextView::DeleteRange(TextElement* first, TextElement* stop) {
    if (!first) return;
    if (first == stop) stop = first->next;
    ForgetElements(first, stop);
    TextElement* p = TruncateAt(first);
    TextElement* rest = FreeRange(first, stop);
    AttachAndLayout(rest);
    m_caretElement = p ? p->next : m_head;
}

void RichTextView::DeleteElement(TextElement* e) {
    if (e) DeleteRange(e, e->next);
}

void RichTextView::DeleteAt(int32_t index) {
    TextElement* e = ElementAt(index);
    if (!e) return;
    DeleteRange(e, e->next);
}

void RichTextView::RemoveObjectById(uint32_t id, bool remove) {
    if (!id) return;
    TextElement* e = m_head;
    while (e && !((e->flags & RICHTEXT_ELEM_OBJECT) && e->code == id)) e = e->next;
    if (!e) return;
    if (!remove) {
        // The object stays shown where it is: the view lets go of it.
        m_hostedIds.erase(std::remove(m_hostedIds.begin(), m_hostedIds.end(), id), m_hostedIds.end());
        if (m_canvas) m_canvas->RemoveComponent(id);
        // With the id zeroed, FreeElement can no longer find the object through the element and
        // remove it.
        e->code = 0;
        m_linkMap.erase(e);
    }
    DeleteRange(e, e->next);
}

// Positions are not recomputed here, so the gap stays until the next layout. The marks are dropped
// because they may name visible elements only.
void RichTextView::HideAt(int32_t index) {
    TextElement* e = ElementAt(index);
    if (!e) return;
    e->flags |= RICHTEXT_ELEM_HIDDEN;
    InvalidateMarks();
    if (e->flags & RICHTEXT_ELEM_OBJECT)
        if (auto* holder = dynamic_cast<ObjectHolder*>(FindSceneObject(e->code))) holder->Hide();
}

void RichTextView::ShowAt(int32_t index) {
    if (TextElement* e = ElementAt(index)) e->flags &= ~RICHTEXT_ELEM_HIDDEN;
    InvalidateMarks();
}

// Hosted objects are not shown here; DrawElement shows them again when a render reaches them.
void RichTextView::ShowAll() {
    for (TextElement* e = m_head; e; e = e->next) e->flags &= ~RICHTEXT_ELEM_HIDDEN;
    InvalidateMarks();
}

void RichTextView::RelayoutAll() {
    if (!m_head) return;
    // The head is saved because TruncateAt clears m_head and m_tail when cutting there.
    TextElement* chain = m_head;
    TruncateAt(m_head);
    AttachAndLayout(chain);
}

void RichTextView::RemoveFirstLine() {
    if (m_lineCount <= 1 || !m_head) return;
    // Elements of a line are aligned at the bottom, so a common bottom edge identifies the line.
    // Heights 16 and 24 in a line at 0 get y 8 and 0, and both end at 24.
    const int32_t b = m_head->y + m_head->height;
    TextElement* e = m_head;
    TextElement* stop = e;
    while (stop && stop->y + stop->height == b) stop = stop->next;
    ForgetElements(m_head, stop);
    while (e && e != stop) {
        TextElement* next = e->next;
        FreeElement(e);
        --m_elementCount;
        e = next;
    }
    m_head = stop;
    if (!m_head) m_tail = nullptr;
    m_contentHeight =
        static_cast<uint32_t>(std::max<int64_t>(0, static_cast<int64_t>(m_contentHeight) - (b - m_topOrigin)));
    // Moving the origin down lets the remaining elements keep their coordinates, so removing a
    // line needs no new layout.
    m_topOrigin = b;
    if (m_scrollY < m_topOrigin) m_scrollY = m_topOrigin;
    // Lines that were drawn from the cache at the old offsets must not be reused.
    if (m_drawnScrollY < m_topOrigin) m_drawnScrollY = 0x0F000000;
    --m_lineCount;
}

// The line count is the number of changes of lineTop: three lines give 2. Hidden elements add
// nothing to the width or the lines but do count as elements, because ElementAt indexes them too.
void RichTextView::Recount() {
    m_lineCount = 0;
    m_elementCount = 0;
    m_contentWidth = 0;
    m_contentHeight = 0;
    if (!m_head) return;
    int32_t top = m_head->lineTop;
    int32_t bottom = m_head->y + m_head->height;
    for (TextElement* e = m_head; e; e = e->next) {
        if (e->lineTop != top && !e->Hidden()) {
            ++m_lineCount;
            top = e->lineTop;
            bottom = e->y + e->height;
        }
        const int32_t right = e->x + e->width + e->spacing;
        if (!e->Hidden() && right > static_cast<int32_t>(m_contentWidth)) m_contentWidth = static_cast<uint32_t>(right);
        ++m_elementCount;
    }
    m_contentHeight = static_cast<uint32_t>(std::max(0, bottom - m_topOrigin));
}

void RichTextView::Clear() {
    DetachHostedObjects();
    ClearSelection();
    RemoveHostedObjects();
    m_penX = m_penY = 0;
    m_topOrigin = 0;
    m_scrollX = m_scrollY = 0;
    m_contentHeight = m_contentWidth = 0;
    m_lineHeight = 0;
    m_lineCount = 0;
    m_elementCount = 0;
    // So far from an ordinary scroll offset that the distance test in Render fails and the old
    // pixels are not reused.
    m_drawnScrollY = 0x0F000000;
    m_caretElement = nullptr;
    m_head = m_tail = nullptr;
    m_runHead = m_runTail = nullptr;
    m_runCount = 0;
    m_hoveredLink = nullptr;
    InvalidateMarks();
    // Up to two font names survive; later ones go together with the elements that used them.
    m_fontNameCount = std::min(m_fontNameCount, 2);
    if (m_canvas) {
        m_canvas->Clear();
        m_canvas->Refresh();
    }
    // Comes after the pointers into the chain have been nulled, as the reset takes back the memory
    // they named.
    m_pool->Reset();
    UpdateScrollBars();
    if (m_caretSurface && m_caretSurface->IsActive()) PlaceCaret(nullptr);
}

void RichTextView::BindLink(TextElement* first, uint32_t linkId) {
    // An element that is already bound keeps its first link, because emplace does not overwrite.
    if (first) m_linkMap.emplace(first, linkId);
}

TextLink* RichTextView::LinkFromStart(TextElement* first) {
    auto it = m_linkMap.find(first);
    if (it == m_linkMap.end()) return nullptr;
    return dynamic_cast<TextLink*>(FindSceneObject(it->second));
}

// Pass an element inside a link: the walk remembers the latest link start and answers at the first
// link end from e onwards, so for plain text it would run on to the following link.
TextLink* RichTextView::FindLinkObject(TextElement* e) {
    TextElement* start = nullptr;
    bool seen = false;
    for (TextElement* p = m_head; p; p = p->next) {
        if (p->flags & RICHTEXT_ELEM_LINK_START) start = p;
        if (p == e) seen = true;
        if (seen && (p->flags & RICHTEXT_ELEM_LINK_END)) return start ? LinkFromStart(start) : nullptr;
    }
    return nullptr;
}
