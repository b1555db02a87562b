/*
 * Builds scroll bars from skin pictures and keeps a list of row objects in step with the text
 * elements that host them. A selection event reaches HandleEvent, which looks the row up among the
 * elements and hands it to SelectRow; that toggles the row, copies the rows' heights into their
 * elements, lays out again and scrolls. A row's number is kept in its state, set when it is
 * appended and rewritten after a removal. m_selectedRow is a plain pointer, so it is dropped
 * before the row behind it is deleted.
 */
#include "engine/widgets/skinned_rich_text_view.h"

#include <algorithm>
#include "engine/core/surface_entity.h"
#include "engine/widgets/scroll_bar.h"

void SkinnedRichTextView::CreateScrollBars() {
    auto picture = [this](const char* name) {
        PictureInfo info;
        GetPictureInfo(&info, name, 0);
        return info;
    };
    const PictureInfo thumb = picture("ScrollBar_VertBtn");
    // At least one pixel thick, even when the thumb picture reports a width of 0.
    const int32_t w = std::max(1, thumb.width);
    // The null checks let this run again without making a second bar. The pictures below are set
    // again on such a call, and only on a vertical bar.
    if ((m_flags & RICHTEXT_FLAG_SINGLE_LINE) && !m_horzBar) {
        auto* bar = new ScrollBar();
        AddChild(bar);
        bar->Create(GetId(), 100, w, 0, 0);
        if (m_backgroundSurface) m_backgroundSurface->AttachComponent(bar, 0x190A3);
        bar->Deactivate();
        m_horzBar = bar;
    } else if (!(m_flags & RICHTEXT_FLAG_SINGLE_LINE) && !m_vertBar) {
        auto* bar = new ScrollBar();
        AddChild(bar);
        bar->Create(GetId(), w, 100, 1, 0);
        if (m_backgroundSurface) m_backgroundSurface->AttachComponent(bar, 0x190A3);
        bar->Deactivate();
        m_vertBar = bar;
    }
    if (m_vertBar) {
        m_vertBar->SetTrackPicture(picture("ScrollBar_VertBack"));
        m_vertBar->SetThumbPicture(thumb);
        m_vertBar->SetGripPicture(picture("ScrollBar_VertPattern"));
        m_vertBar->CreateUpButton(picture("ScrollBar_VertUpBtn"));
        m_vertBar->CreateDownButton(picture("ScrollBar_VertDownBtn"));
    }
}

void SkinnedRichTextView::Clear() {
    m_selectedRow = nullptr;
    RichTextView::Clear();
}

uint32_t SkinnedRichTextView::HandleEvent(const ObjectEvent* ev) {
    if (ev->code == Wire(ListEvent::RowSelected)) {
        // p1 is only trusted when it is one of this list's rows.
        auto* row = reinterpret_cast<LabeledObjectHolder*>(ev->p1);
        for (TextElement* e = m_head; e; e = e->next)
            if (RowOf(e) == row) {
                SelectRow(row);
                break;
            }
        // Handled even when no row matched, so the base class does not see this event.
        return 1;
    }
    return RichTextView::HandleEvent(ev);
}

LabeledObjectHolder* SkinnedRichTextView::RowOf(const TextElement* e) {
    // For an object element, code is the id of the hosted object. The cast gives null for a hosted
    // object that is not a row.
    if (!(e->flags & RICHTEXT_ELEM_OBJECT)) return nullptr;
    return dynamic_cast<LabeledObjectHolder*>(FindSceneObject(e->code));
}

LabeledObjectHolder* SkinnedRichTextView::AddRow(LabeledObjectHolder* row, const void* data, size_t size,
                                                 PictureInfo picture, int32_t width, int32_t height) {
    if (!row) return nullptr;
    // Taken before the append: with three elements present the new row gets state 3, its
    // zero-based place.
    const int32_t n = GetElementCount();
    width = std::min(width, static_cast<int32_t>(m_textWidth));
    if (!row->IsAttached()) AddChild(row);
    row->Create(GetId(), picture, width, height);
    row->SetUserData(data, size);
    row->SetState(n);
    AppendObject(row);
    return row;
}

void SkinnedRichTextView::SelectRow(LabeledObjectHolder* row) {
    // Selecting the open row again closes it. Passing null closes whichever row is open.
    if (row == m_selectedRow) {
        if (row) row->SetExpanded(false);
        m_selectedRow = nullptr;
    } else {
        if (m_selectedRow) m_selectedRow->SetExpanded(false);
        m_selectedRow = row;
        if (row) row->SetExpanded(true);
    }
    TextElement* open = nullptr;
    for (TextElement* e = m_head; e; e = e->next) {
        LabeledObjectHolder* r = RowOf(e);
        if (!r) continue;
        // Opening or closing changes a row's height, and the element holds its own 16-bit copy.
        // The copies must be refreshed before RelayoutAll, or the rows below would keep their old
        // places.
        e->height = static_cast<uint16_t>(std::clamp(r->GetHeightInt(), 0, 0xFFFF));
        if (r->IsExpanded()) open = e;
    }
    RelayoutAll();
    if (open) {
        // Scrolls no further than needed. With y 300, height 80, scroll 100 and a text height of
        // 200, the bottom 380 lies past 300, so the view scrolls to 180.
        const int32_t bottom = open->y + open->height;
        if (bottom > m_scrollY + static_cast<int32_t>(m_textHeight))
            ScrollTo(bottom - static_cast<int32_t>(m_textHeight));
        else if (open->y < m_scrollY)
            ScrollTo(open->y);
    }
    Redraw();
}

void SkinnedRichTextView::RemoveElement(int32_t index) {
    // Compared before the deletion, while the states still match the index and the row can still
    // be read.
    if (m_selectedRow && m_selectedRow->GetState() == index) m_selectedRow = nullptr;
    DeleteAt(index);
    // Closes the gap: after row 1 of 0, 1, 2 goes, the old row 2 becomes 1.
    int32_t n = 0;
    for (TextElement* e = m_head; e; e = e->next)
        if (LabeledObjectHolder* r = RowOf(e)) r->SetState(n++);
    Redraw();
}
