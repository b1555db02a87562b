/*
 * Draws the items of a popup menu and stacks them on one background surface. The menu keeps object
 * ids instead of pointers, and every walk over the items goes through GetItems, which turns ids
 * into live objects and forgets the dead ones. AddItem relies on an earlier Create for the item
 * size and font, and ends in Layout, which resizes the surface and moves the items into place.
 * Colour, line and inset setters reach only the items present at the call, so they belong after
 * the items have been added.
 */
#include "engine/widgets/skin/popup_menu.h"

#include <cmath>

#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

namespace {}

// ---- CPopupMenuList ----

void CPopupMenuList::DrawCaption(SurfaceEntity* s) {
    const int size = GetFontSize();
    s->DrawTextAt(m_nIconColumn, static_cast<int32_t>(GetHeight()) / 2 - size / 2, Caption());
}

// Looks 1 and 2 set no font and write with the one left by the last draw in look 0 or 3, so an
// item needs a normal draw before it can be hovered. The separator and the icon come after the
// switch and lie over the background of each look.
void CPopupMenuList::DrawState(int32_t look) {
    SetLook(look);
    SurfaceEntity* s = GetSurface();
    if (!s) return;
    const int size = GetFontSize();
    switch (look) {
    case 0:
        s->SetBackground(m_crBack);
        s->Clear();
        SetAlpha(1.0);
        s->SetTextColour(m_crText, 1.0);
        s->SetFont(size, m_bBold ? 600 : 400, WIDGET_FACE);
        s->SetSpacing(m_bBold ? 1 : 0, 0);
        DrawCaption(s);
        break;
    case 1:
        s->SetBackground(m_crHover);
        s->Clear();
        SetAlpha(1.0);
        s->SetTextColour(m_crText, 1.0);
        DrawCaption(s);
        break;
    case 2:
        SetAlpha(1.0);
        // A pressed colour of 0 means no colour of its own: the pixels already on the surface are
        // inverted, caption included, so nothing is cleared or written here.
        if (m_crPressed == 0) {
            s->InvertRect(0, 0, s->GetSurfaceWidth() - 1, s->GetSurfaceHeight() - 1);
        } else {
            s->SetBackground(m_crPressed);
            s->Clear();
            s->SetTextColour(0xffffff, 1.0);
            DrawCaption(s);
        }
        break;
    case 3:
        s->Clear();
        s->SetFont(size, 400, WIDGET_FACE);
        SetAlpha(0.3);
        s->SetTextColour(m_crText, 1.0);
        DrawCaption(s);
        break;
    default:
        break;
    }
    if (m_bSeparator) {
        // The two lines are drawn in the surface's text colour, so the caption's colour is kept
        // and put back afterwards. They take the two lowest rows: with a height of 20 these are
        // rows 18 and 19.
        const uint32_t text = s->GetTextColour();
        const int w = s->GetSurfaceWidth(), h = s->GetSurfaceHeight();
        s->SetTextColour(m_crLineUpper, 1.0);
        s->DrawLine(m_nLineInset, h - 2, w - m_nLineInset, h - 2);
        s->SetTextColour(m_crLineLower, 1.0);
        s->DrawLine(m_nLineInset, h - 1, w - m_nLineInset, h - 1);
        s->SetTextColour(text, 1.0);
    }
    if (m_icon.image && m_icon.height > 0) {
        // The icon is scaled to a square and centred in the column left of the caption. With the
        // default column of 40 and a side of 24 it starts at x = 8.
        const int side = GetIconSize();
        s->DrawPicture(&m_icon, (m_nIconColumn - side) / 2, (static_cast<int>(GetHeight()) - side) / 2, side, side, 0.0,
                       1.0);
    }
    s->Refresh();
}

// The colour is kept even while there is no surface. With one, the item is redrawn in look 0,
// whatever look it had before.
void CPopupMenuList::SetTextColour(uint32_t colour) {
    m_crText = colour;
    if (SurfaceEntity* s = GetSurface()) s->SetTextColour(colour, 1.0);
    DrawState(0);
}

void CPopupMenuList::SetSeparator(int on) {
    m_bSeparator = on;
    DrawState(0);
}

int CPopupMenuList::SetIconColumn(int width) {
    if (width > 0) m_nIconColumn = width;
    return m_nIconColumn;
}

// Only stores the colours; they show at the next DrawState, which CPopupMenu::SetItemColours calls
// itself.
void CPopupMenuList::SetColours(uint32_t back, uint32_t hover, uint32_t pressed) {
    m_crBack = back;
    m_crHover = hover;
    m_crPressed = pressed;
}

void CPopupMenuList::SetLineColours(uint32_t upper, uint32_t lower) {
    m_crLineUpper = upper;
    m_crLineLower = lower;
}

int CPopupMenuList::GetIconSize() const { return m_icon.height > 0 && m_icon.height < 24 ? m_icon.height : 24; }

// ---- CPopupMenu ----

void CPopupMenu::Create(int itemWidth, int itemHeight, int fontSize, uint32_t colourKey) {
    m_nItemWidth = itemWidth;
    m_nItemHeight = itemHeight;
    m_nFontSize = fontSize;
    m_colourKey = colourKey;
    m_pSurface = CreateSurface(itemWidth, itemHeight, colourKey);
    if (m_pSurface) {
        SetInner(m_pSurface, CF_FOLLOW_ALL);
        m_pSurface->SetFocusable(true);
    }
    // The items are components: a press on one leaves the focus with the menu.
    SetFocusable(true);
    // The menu sends itself the deactivation when it loses the focus, which is what closes it on a
    // click elsewhere.
    BindEvent(EVT_FOCUS_LOST, GetId(), EVT_DEACTIVATE, 0, 0);
    SetTopMost();
}

// Rebuilds m_items from the ids that still resolve to a menu item, keeping the order of adding. An
// index therefore counts live items only and shifts down when an earlier item is removed.
std::vector<CPopupMenuList*> CPopupMenu::GetItems() {
    std::vector<CPopupMenuList*> items;
    std::vector<uint32_t> live;
    for (uint32_t id : m_items)
        if (auto* item = dynamic_cast<CPopupMenuList*>(FindObject(id))) {
            items.push_back(item);
            live.push_back(id);
        }
    m_items.swap(live);
    return items;
}

CPopupMenuList* CPopupMenu::AddItem(const Markup& caption, const ObjectEvent& event, uint32_t colour, int bold) {
    auto* item = new CPopupMenuList;
    AddChild(item);
    // An item that found no place in the scene has no owner yet, so it is deleted here and the
    // caller gets null.
    if (!item->IsAttached()) {
        delete item;
        return nullptr;
    }
    // The weight has to be known before SetTextColour below, whose redraw picks the font by it.
    item->SetBold(bold);
    item->Create(caption, m_nItemWidth, m_nItemHeight, m_nFontSize, 0xffffff, 0, &event);
    item->SetZ(GetZ() + 0.01);
    item->SetTextColour(colour);
    AttachComponent(item, FOLLOW_MENU_ITEM);
    // Layout walks m_items, so the id must be in the list first or the new item would stay
    // unplaced.
    m_items.push_back(item->GetId());
    Layout();
    return item;
}

void CPopupMenu::AddSeparator() {
    const std::vector<CPopupMenuList*> items = GetItems();
    if (!items.empty()) items.back()->SetSeparator(1);
}

// Compares target and code but not the event's parameters, so several items sending the same
// command switch together.
void CPopupMenu::EnableItemByEvent(uint32_t target, uint32_t code, bool enable) {
    for (CPopupMenuList* item : GetItems()) {
        const ObjectEvent& cmd = item->GetCommand();
        if (cmd.target == target && cmd.code == code) item->SetInputEnabledNotify(enable);
    }
}

void CPopupMenu::Layout() {
    const std::vector<CPopupMenuList*> items = GetItems();
    // A menu without items hides itself. Adding an item later does not show it again; that is left
    // to the owner.
    if (items.empty() || !m_pSurface) {
        Deactivate();
        Refresh();
        return;
    }
    const int n = static_cast<int>(items.size());
    const int w = m_nItemWidth + 2 * m_nMargin, h = m_nItemHeight * n + 2 * m_nMargin;
    m_pSurface->Resize(w, h);
    m_pSurface->SetSize(w, h);
    m_pSurface->SetBackground(m_colourKey);
    m_pSurface->Clear();
    m_pSurface->DrawBorder(0x000000, 1);
    m_pSurface->Refresh();
    // MoveTo takes centres, hence the half sizes; truncation keeps the items on whole pixels.
    // Three items of 100 by 20 with margin 2 give a surface of 104 by 64, with centres 52 from its
    // left and 12, 32 and 52 from its top.
    const double x = std::trunc(m_pSurface->GetLeft() + (m_nItemWidth + 1) / 2 + m_nMargin);
    double y = std::trunc(m_pSurface->GetTop() + (m_nItemHeight + 1) / 2 + m_nMargin);
    for (CPopupMenuList* item : items) {
        item->MoveTo(x, y);
        item->Refresh();
        y += m_nItemHeight;
    }
}

CPopupMenuList* CPopupMenu::GetItem(int index) {
    const std::vector<CPopupMenuList*> items = GetItems();
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)] : nullptr;
}

CPopupMenuList* CPopupMenu::FindItem(const Markup& caption) {
    for (CPopupMenuList* item : GetItems())
        if (item->GetCaption() == caption) return item;
    return nullptr;
}

void CPopupMenu::SetItemColours(uint32_t back, uint32_t hover, uint32_t pressed) {
    for (CPopupMenuList* item : GetItems()) {
        item->SetColours(back, hover, pressed);
        item->DrawState(0);
        item->Refresh();
    }
}

// Lasts until the next Layout, which draws the border black again, so it is called after the last
// AddItem.
void CPopupMenu::SetBorderColour(uint32_t colour) {
    if (!m_pSurface) return;
    m_pSurface->DrawBorder(colour, 1);
    m_pSurface->Refresh();
}

void CPopupMenu::SetItemLineColours(uint32_t upper, uint32_t lower) {
    for (CPopupMenuList* item : GetItems()) {
        item->SetLineColours(upper, lower);
        item->DrawState(0);
        item->Refresh();
    }
}

void CPopupMenu::SetSeparatorInset(int x) {
    for (CPopupMenuList* item : GetItems()) {
        item->SetLineInset(x);
        item->DrawState(0);
        item->Refresh();
    }
}

void CPopupMenu::CentreItemTexts() {
    for (CPopupMenuList* item : GetItems()) {
        // Eight bytes at font size 12 take 48 pixels, so in an item 100 wide the caption starts at
        // 26. A caption as wide as the item or wider gives no positive column, and SetIconColumn
        // then keeps the old one.
        const double column = (m_nItemWidth - static_cast<double>(item->GetCaption().size()) * m_nFontSize / 2.0) / 2.0;
        item->SetIconColumn(static_cast<int>(column));
        item->DrawState(0);
    }
}
