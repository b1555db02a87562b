/*
 * Stacks text items on one framed surface and redraws each item's caption according to its look.
 * Create makes the surface and stores the item measures, so it has to come before AddItem, which
 * hands those measures to each new item and then calls Layout. The menu holds item ids rather than
 * pointers, and GetItems turns them into live objects for layout, lookup and enabling alike.
 */
#include "engine/widgets/menu.h"

#include <cmath>
#include <cstring>
#include "engine/core/surface_entity.h"
#include "engine/widgets/widget_support.h"

void MenuItem::DrawCaptionCentred(int32_t weight, double opacity) {
    SurfaceEntity* s = GetSurface();
    s->SetFont(m_itemFontSize, weight, WIDGET_FACE);
    s->SetTextColour(s->GetTextColour(), opacity);
    s->DrawTextCentred(s->GetSurfaceWidth() / 2, s->GetSurfaceHeight() / 2, Caption());
}

void MenuItem::DrawState(int32_t look) {
    SetLook(look);
    SurfaceEntity* s = GetSurface();
    if (!s) return;
    switch (look) {
    case 0:
        s->Clear();
        DrawCaptionCentred(400, 1.0);
        break;
    case 1:
        s->Clear();
        DrawCaptionCentred(700, 1.0);
        s->Tint(0xFF0000, 0.2);
        s->DrawBorder(0xBB5B6C, 1);
        break;
    case 2:
        // The pressed look inverts what is already on the surface instead of clearing it, so it
        // depends on an earlier look having drawn the caption. Drawing it twice in a row would
        // invert the item back.
        s->SetTextColour(s->GetTextColour(), 1.0);
        s->InvertRect(0, 0, s->GetSurfaceWidth() - 1, s->GetSurfaceHeight() - 1);
        break;
    case 3:
        s->Clear();
        DrawCaptionCentred(400, 0.3);
        break;
    default:
        break;
    }
    s->Refresh();
}

void Menu::Create(int32_t itemWidth, int32_t itemHeight, int32_t fontSize, uint32_t background) {
    m_itemWidth = itemWidth;
    m_itemHeight = itemHeight;
    m_fontSize = fontSize;
    m_background = background;
    m_surface = CreateSurface(itemWidth, itemHeight, background);
    if (m_surface) SetInner(m_surface, CF_FOLLOW_ALL);
    SetFocusable(true);
    if (m_surface) m_surface->SetFocusable(true);
    // Losing the focus is turned into a deactivate event sent to the menu itself, which is how it
    // closes without help from its user.
    BindEvent(EVT_FOCUS_LOST, GetId(), EVT_DEACTIVATE, 0, 0);
    SetTopMost();
}

MenuItem* Menu::AddItem(const Markup& caption, const ObjectEvent& command, uint32_t textColour) {
    auto* item = new MenuItem;
    AddChild(item);
    // An item that did not get attached has no scene to own it, so it is freed here and the caller
    // gets null.
    if (!item->IsAttached()) {
        delete item;
        return nullptr;
    }
    item->SetItemFont(m_fontSize);
    item->Create(caption, m_itemWidth, m_itemHeight, m_fontSize, 0xFFFFFF, 0, &command);
    item->SetZ(GetZ() + 0.01);
    item->SetTextColour(textColour);
    AttachComponent(item, FOLLOW_MENU_ITEM);
    m_items.push_back(item->GetId());
    Layout();
    return item;
}

void Menu::EnableItems(uint32_t target, uint32_t code, bool enable) {
    for (MenuItem* item : GetItems()) {
        SceneEntity* surface = item->GetSurface();
        const ObjectEvent* click = surface ? surface->FindEventBinding(EVT_CLICK) : nullptr;
        // The item's click goes to the item, whose command is what the caller names.
        const ObjectEvent& cmd = item->GetCommand();
        // Only target and code are compared; commands that differ just in p1 or p2 are switched
        // together.
        if ((click && click->target == target && click->code == code) || (cmd.target == target && cmd.code == code))
            item->SetInputEnabledNotify(enable);
    }
}

std::vector<MenuItem*> Menu::GetItems() {
    std::vector<MenuItem*> items;
    std::vector<uint32_t> live;
    for (uint32_t id : m_items)
        if (auto* item = dynamic_cast<MenuItem*>(FindObject(id))) {
            items.push_back(item);
            live.push_back(id);
        }
    // Ids that no longer lead to a menu item are dropped for good, so indexes given to GetItem
    // close up after a removal.
    m_items.swap(live);
    return items;
}

void Menu::Layout() {
    const std::vector<MenuItem*> items = GetItems();
    if (items.empty() || !m_surface) {
        Deactivate();
        Refresh();
        return;
    }
    const int32_t n = int32_t(items.size());
    // Three items of 100 by 20 with a border of 2 give a surface of 104 by 64. Item centres then
    // lie 52 from the left edge and 12, 32 and 52 from the top.
    const int32_t W = m_itemWidth + 2 * m_border, H = m_itemHeight * n + 2 * m_border;
    m_surface->Resize(W, H);
    m_surface->SetSize(W, H);
    m_surface->SetBackground(m_background);
    m_surface->Clear();
    m_surface->DrawBorder(0x000000, 1);
    m_surface->Refresh();
    const double x = std::trunc(m_surface->GetLeft() + (m_itemWidth + 1) / 2 + m_border);
    double y = std::trunc(m_surface->GetTop() + (m_itemHeight + 1) / 2 + m_border);
    for (MenuItem* item : items) {
        item->MoveTo(x, y);
        item->Refresh();
        y += m_itemHeight;
    }
}

MenuItem* Menu::GetItem(int32_t i) {
    const std::vector<MenuItem*> items = GetItems();
    return i >= 0 && size_t(i) < items.size() ? items[size_t(i)] : nullptr;
}

MenuItem* Menu::FindItem(const Markup& caption) {
    for (MenuItem* item : GetItems())
        if (item->GetCaption() == caption) return item;
    return nullptr;
}
