/*
 * Turns 64-byte ranking entries into clickable rows and carries out what the user does with them.
 * A row decodes its entry, draws three columns on its own surface and sends its mouse events, with
 * its own address in p1, to the list's id. The list keeps the rows and one selection; the menu
 * items report to the same list, which acts on the selection and passes requests to its host.
 * AppendRow must register a row before its events are accepted, and BuildMenu must run before a
 * menu can show.
 */
#include "panels/lists/match_list.h"

#include <cstdio>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/widget_support.h"
#include "panels/lists/match_list_host.h"
#include "platform/bytes.h"
#include "platform/markup_text.h"

namespace {

constexpr const char* kMatchRowPicture = "MatchListBlock";
constexpr const char* kCallItem = "BTN_MATCH_LIST_POPMENU_CALLPLAYER";

int32_t Word(const uint8_t* p, size_t at) { return static_cast<int32_t>(plat::LoadLe32(p + at)); }

}  // namespace

// The offsets are the entry's fixed layout: little-endian words first, then the name in bytes 32
// to 63, which ends the 64-byte entry. The words at 8, 24 and 28 are not read.
MatchRankRow ReadMatchRankEntry(const uint8_t* e) {
    MatchRankRow row;
    row.userId = Word(e, 0);
    row.score = Word(e, 4);
    row.rank = Word(e, 12);
    row.state = Word(e, 16);
    row.out = Word(e, 20);
    // The name field may fill its 32 bytes without a zero.
    row.name.assign(reinterpret_cast<const char*>(e + 32), strnlen(reinterpret_cast<const char*>(e + 32), 32));
    return row;
}

std::string MatchRowScoreText(const MatchRankRow& row) {
    if (row.out != 0 && row.state != -4) return "出局";
    // The longest score, -2147483648, takes 11 characters and the closing zero, so 16 bytes are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", row.score);
    return text;
}

// With zoneFlag set and zoneCount 4, indexes 0 to 5 give styles 5, 2, 1, 2, 3, 4. Index 0 wins
// over the zone, and without the flag the rows after it alternate between 4 and 3.
int MatchRowStyle(int index, bool zoneFlag, int zoneCount) {
    if (index == 0) return 5;
    if (zoneFlag && index < zoneCount) return index % 2 + 1;
    return index % 2 + 3;
}

// ---- a row ----------------------------------------------------------------------------------------

void CMatchListBlock::Create(uint32_t listId, int32_t width, int32_t height, const uint8_t* entry, int style) {
    // A width or height of zero or less becomes 1, so a list that has no text width yet can still
    // make its rows.
    m_surface = CreateSurface(width > 0 ? width : 1, height > 0 ? height : 1, SURFACE_KEY_COLOUR);
    if (m_surface) {
        m_surface->SetTextColour(0, 1.0);
        SetInner(m_surface, CF_FOLLOW_ALL);
        // The row's address travels in p1 of its mouse events; the list casts it back and looks it
        // up among its rows before using it.
        const intptr_t self = reinterpret_cast<intptr_t>(this);
        m_surface->BindEvent(EVT_LBUTTON_DOWN, listId, MATCHROW_PRESS, self, 0);
        m_surface->BindEvent(EVT_RBUTTON_DOWN, listId, MATCHROW_RPRESS, self, 0);
        m_surface->BindEvent(EVT_MOUSE_ENTER, listId, MATCHROW_ENTER, self, 0);
        m_surface->BindEvent(EVT_MOUSE_LEAVE, listId, MATCHROW_LEAVE, self, 0);
    }
    // Reads the full 64 bytes from the caller and keeps a copy, so the row does not depend on the
    // ranking table afterwards.
    std::memcpy(m_entry, entry, sizeof m_entry);
    m_row = ReadMatchRankEntry(m_entry);
    m_style = style;
    Draw();
}

// Frame 0 is the highlight whatever the style. Style 5 borrows frame 1, so the own row differs
// from a style 1 row only by the bold text that Draw gives it.
int CMatchListBlock::GetFrame() const {
    if (m_highlight) return 0;
    return m_style == 5 ? 1 : m_style;
}

void CMatchListBlock::Draw() {
    if (!m_surface) return;
    SurfaceEntity* s = m_surface;
    const int32_t w = s->GetSurfaceWidth(), h = s->GetSurfaceHeight();
    s->Clear();
    PictureInfo back;
    GetPictureInfo(&back, kMatchRowPicture, GetFrame());
    if (back.image) s->DrawPicture(&back, 0, 0, w, h, 0.0, 1.0);
    // The picked row's brown reads at 5:1 on its pale gold frame (#827340 read at 3.9:1).
    s->SetTextColour(m_highlight ? 0x34616E : 0x415928, 1.0);
    s->SetFont(12, m_style == 5 ? 700 : 400, WIDGET_FACE);
    const int32_t y = h / 2;
    // Three columns (a quarter, a half, a quarter): a long name ends in dots in its own.
    s->DrawTextCentredInWidth(w / 8, y, FormatMarkup("%d", m_row.rank), w / 4);
    // The name is the player's own text, so it is escaped to keep markup characters in it from
    // being read as markup.
    s->DrawTextCentredInWidth(w / 2, y, EscapeName(m_row.name), w / 2 - 4);
    s->DrawTextCentredInWidth(w * 7 / 8, y, EscapeName(MatchRowScoreText(m_row)), w / 4);
    s->Refresh();
}

void CMatchListBlock::SetHighlight(int on) {
    m_highlight = on;
    Draw();
}

uint32_t CMatchListBlock::OnEvent(const ObjectEvent* ev) {
    // Only the width follows the view; the height stays. The text and background are painted for
    // one width, so the row is drawn again after the resize. A width of zero or less falls through
    // to the base class.
    if (ev->code == MATCHROW_RESIZE && m_surface && ev->p1 > 0) {
        const int32_t h = m_surface->GetSurfaceHeight();
        m_surface->Resize(static_cast<int32_t>(ev->p1), h);
        m_surface->SetSize(static_cast<double>(ev->p1), h);
        Draw();
        return 1;
    }
    return ObjectHolder::OnEvent(ev);
}

// ---- the list -------------------------------------------------------------------------------------

void CMatchList::Clear() {
    RichTextView::Clear();
    // The selection and the row list hold plain pointers to the view's objects, so they are
    // dropped together with its contents. A late event from an old row then fails the IsRow check.
    m_selected = nullptr;
    m_rows.clear();
}

void CMatchList::AppendRow(CMatchListBlock* row) {
    if (!row) return;
    m_rows.push_back(row);
    // As wide as the text area: the next row wraps onto a line of its own.
    AppendObject(row);
}

void CMatchList::BuildMenu() {
    auto* menu = new Menu;
    AddChild(menu);
    // A menu that was not attached has no parent to own it, so it is deleted here. m_menu stays
    // null, and ShowMenu then does nothing.
    if (!menu->IsAttached()) {
        delete menu;
        return;
    }
    menu->Create(100, 30, 12, 0xFFFFFF);
    // Unlike the user list's menu this one stays open when it loses the focus.
    menu->UnbindEvent(EVT_FOCUS_LOST);
    menu->SetZ(GetZ() + 100.0);
    // The items report to the list's own id with p1 as 0: they carry no row, and their handlers
    // work on m_selected.
    const uint32_t id = GetId();
    menu->AddItem("查看详细", MakeObjectEvent(id, MATCHROW_DETAILS, 0, 0), 0);
    if (MenuItem* call = menu->AddItem("呼叫玩家", MakeObjectEvent(id, MATCHROW_CALL, 0, 0), 0))
        call->SetName(kCallItem);
    menu->AddItem("复制玩家名", MakeObjectEvent(id, MATCHROW_COPY_NAME, 0, 0), 0);
    menu->Deactivate();
    m_menu = menu;
    m_selected = nullptr;
}

void CMatchList::ResetFormat() {
    SetTextColor(0);
    SetFontFace(WIDGET_FACE);
    SetFontSize(12);
}

void CMatchList::SelectBlock(CMatchListBlock* row) {
    // Pressing the selected row again neither redraws it nor repeats the sound.
    if (row == m_selected) return;
    if (m_selected) m_selected->SetHighlight(0);
    m_selected = row;
    if (row) row->SetHighlight(1);
    PlaySound("SndSelectBlock", 1, nullptr);
}

void CMatchList::ShowMenu(int show) {
    if (!m_menu) return;
    // Without a selection there is no row to place the menu beside, so a request to show it hides
    // it instead.
    if (!show || !m_selected) {
        m_menu->Deactivate();
        m_menu->Refresh();
        return;
    }
    m_menu->SetZ(GetZ() + 100.0);
    // MoveTo takes the centre: a menu 100 wide is centred 70 left of the list's right edge, which
    // leaves a gap of 20.
    m_menu->MoveTo(GetRight() - m_menu->GetWidth() / 2 - 20, m_selected->GetY());
    m_menu->Activate();
    m_menu->Refresh();
    // Asked each time the menu opens, because a player may take or leave a chair in between.
    const bool hasChair = m_host && m_host->GetUserChair(m_selected->GetUserId()) != -1;
    m_menu->EnableItems(GetId(), MATCHROW_CALL, hasChair);
}

// Compares addresses only and never reads through the pointer, so it can be asked about a row that
// is gone.
bool CMatchList::IsRow(const CMatchListBlock* row) const {
    for (const CMatchListBlock* r : m_rows)
        if (r == row) return true;
    return false;
}

uint32_t CMatchList::HandleEvent(const ObjectEvent* ev) {
    // For menu events p1 is no row; the cast value is used only in the row cases, after known has
    // accepted it.
    auto* row = reinterpret_cast<CMatchListBlock*>(ev->p1);
    // A row's event names a row of this list; anything else is not taken for one.
    auto known = [this](CMatchListBlock* r) { return r && IsRow(r); };
    switch (ev->code) {
    case MATCHROW_PRESS:
        if (!known(row)) return 1;
        SelectBlock(row);
        ShowMenu(0);
        // A left press also asks for the player's details, as the menu's first item does; a right
        // press only selects and opens the menu.
        if (m_selected && m_host) m_host->RequestPlayer(m_selected->GetUserId());
        return 1;
    case MATCHROW_RPRESS:
        if (!known(row)) return 1;
        SelectBlock(row);
        ShowMenu(1);
        return 1;
    case MATCHROW_COPY_NAME:
        if (!m_selected) return 1;
        if (m_host) m_host->CopyText(m_selected->GetName());
        ShowMenu(0);
        return 1;
    case MATCHROW_DETAILS:
        ShowMenu(0);
        if (m_selected && m_host) m_host->RequestPlayer(m_selected->GetUserId());
        return 1;
    case MATCHROW_CALL: {
        if (!m_selected || !m_host) return 1;
        // The chair is looked up again at the click, since the menu can stay open long after the
        // item was enabled.
        const int chair = m_host->GetUserChair(m_selected->GetUserId());
        // A refused call leaves the menu open.
        if (chair == -1 || m_host->IsRandomTableRoom()) return 1;
        m_host->CallPlayer(m_selected->GetUserId(), chair);
        ShowMenu(0);
        return 1;
    }
    case MATCHROW_ENTER:
        if (known(row)) row->SetHighlight(1);
        return 1;
    case MATCHROW_LEAVE:
        if (known(row)) row->SetHighlight(0);
        return 1;
    default:
        return RichTextView::HandleEvent(ev);
    }
}
