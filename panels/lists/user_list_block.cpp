/*
 * Keeps a table's rows of people, paints them on one surface and answers the mouse on them. Create
 * binds the surface's mouse events to the block's own ROWEVT_ codes, and OnMessage turns those
 * into hover, selection, a popup menu or a player's details. The menu is shared by the rows: a
 * right press selects a row, ShowMenu fills the menu for it, and the chosen entry comes back as a
 * further code that acts on m_nSelected. The owner supplies columns and rows and calls RedrawAll
 * after changing them.
 */
#include "panels/lists/user_list_block.h"

#include <cmath>
#include <cstdio>

#include "app/core/app_settings.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "platform/markup_text.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/popup_menu.h"
#include "panels/lists/user_list_host.h"

namespace {

constexpr const char* kRowPicture = "UserListBlock";
constexpr const char* kLookOnMark = "bit_LookOn";

std::string Cut(const char* text, size_t size) {
    char buffer[64] = {};
    CopyGbkTruncated(text, buffer, size);
    return buffer;
}

std::string Format(const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

// If no surface can be made the block stays without one, and drawing and hit tests then do
// nothing.
void CUserListBlock::Create(int width, int height) {
    SetSize(width, height);
    m_pSurface = CreateSurface(width, height, SURFACE_KEY_COLOUR);
    if (!m_pSurface) return;
    m_pSurface->SetTextColour(0, 1.0);
    SetInner(m_pSurface, CF_FOLLOW_ALL);
    const uint32_t id = GetId();
    m_pSurface->BindEvent(EVT_LBUTTON_DOWN, id, ROWEVT_PRESS, 0, 0);
    m_pSurface->BindEvent(EVT_RBUTTON_DOWN, id, ROWEVT_RPRESS, 0, 0);
    m_pSurface->BindEvent(EVT_MOUSE_MOVE, id, ROWEVT_MOVE, 0, 0);
    m_pSurface->BindEvent(EVT_MOUSE_LEAVE, id, ROWEVT_LEAVE, 0, 0);
}

int CUserListBlock::GetRowHeight() {
    PictureInfo pic;
    GetPictureInfo(&pic, kRowPicture, 0);
    return pic.image ? pic.height : 0;
}

// Makes the menu once and leaves it hidden. ShowMenu fills the four entries with empty captions
// and looks entries up by the ROWMENU_ numbers, so the order of the table must stay in step with
// those. Clicking one of the four just closes the menu through ROWEVT_DISMISS.
void CUserListBlock::BuildMenu() {
    if (m_pMenu) return;
    m_pMenu = new CPopupMenu;
    AddChild(m_pMenu);
    if (!m_pMenu->IsAttached()) {
        delete m_pMenu;
        m_pMenu = nullptr;
        return;
    }
    m_pMenu->Create(162, 30, 12, 0xf0f0f0);
    m_pMenu->SetZ(GetZ() + 100.0);
    struct Item {
        Markup caption;
        uint32_t code;
        int bold;
        int separator;
    };
    static const Item items[] = {
        {"", ROWEVT_DISMISS, 0, 1},      {"查看详细", ROWEVT_DETAILS, 1, 1},
        {"", ROWEVT_DISMISS, 0, 0},      {"", ROWEVT_DISMISS, 0, 0},
        {"", ROWEVT_DISMISS, 0, 1},      {"允许旁观看牌", ROWEVT_LOOKON_TOGGLE, 1, 0},
        {"呼叫玩家", ROWEVT_CALL, 1, 0}, {"复制玩家名", ROWEVT_COPY_NAME, 1, 0},
    };
    for (const Item& it : items) {
        m_pMenu->AddItem(it.caption, ObjectEvent{GetId(), it.code, 0, 0}, 0, it.bold);
        if (it.separator) m_pMenu->AddSeparator();
    }
    m_pMenu->Deactivate();
    m_nSelected = -1;
}

void CUserListBlock::SelectRow(int index) {
    m_nSelected = index;
    PlaySound("SndSelectBlock", 1, nullptr);
}

// Hides the menu when show is 0; otherwise fills it for the selected row and opens it at x, y. A
// blank row opens nothing. A negative x or y puts it by the block's right edge instead.
void CUserListBlock::ShowMenu(int show, int x, int y) {
    if (!m_pMenu) return;
    if (!show) {
        m_pMenu->Deactivate();
        m_pMenu->Refresh();
        return;
    }
    const UserListRow* row = GetRow(m_nSelected);
    if (!row || row->user.userId <= 0) return;
    const GameUserRecord& u = row->user;
    SetFocusObject(m_pMenu);
    const double mw = m_pMenu->GetWidth(), mh = m_pMenu->GetHeight();
    double cx, cy;
    if (x < 0 || y < 0) {
        cx = GetRight() - 10;
        cy = GetTop() + mh / 2;
    } else {
        // MoveTo takes the centre, so half the menu is added to put its corner just beside the
        // pointer. With x 200 and a menu 162 wide, 200 + 81.5 + 1 = 282.5 is cut to 282, so the
        // left edge is at 201.
        cx = std::trunc(x + (mw + 1) / 2 + 1);
        cy = std::trunc(y + (mh + 1) / 2 + 1);
        // Pushed back inside the side panel near its right or bottom edge.
        if (auto* bar = dynamic_cast<SceneEntity*>(FindObjectByName("SubSystem"))) {
            const double right = bar->GetRight(), bottom = bar->GetBottom();
            // With the side panel ending at 300 and a menu 162 wide, the centre goes no further
            // right than 219.
            if (right > 0 && right - mw / 2 < cx) cx = right - mw / 2;
            if (bottom > 0 && bottom - mh / 2 < cy) cy = bottom - mh / 2;
        }
    }
    m_pMenu->MoveTo(cx, cy);
    m_pMenu->Activate();
    m_pMenu->Layout();
    m_pMenu->Refresh();

    if (CPopupMenuList* item = m_pMenu->GetItem(ROWMENU_PERSON)) {
        // The icon starts empty and is set even without a picture, because the shared menu would
        // otherwise keep the one given for an earlier row.
        PictureInfo icon{};
        if (m_host) {
            const std::string pic = m_host->GetCharacterPicture(u.character, 1);
            if (!pic.empty()) GetPictureInfo(&icon, pic.c_str(), 0);
            if (icon.image) {
                // The head of the picture, 30 pixels high, drawn 24 x 24.
                icon.srcY += 1;
                if (icon.height > 30) icon.height = 30;
            }
        }
        item->SetIcon(icon);
        item->SetCaption(EscapeName(FieldText(u.name, sizeof u.name)));
    }
    if (CPopupMenuList* item = m_pMenu->GetItem(ROWMENU_SILVER)) item->SetCaption(FormatMarkup("银子：%d两", u.silver));
    if (CPopupMenuList* item = m_pMenu->GetItem(ROWMENU_SCORE)) item->SetCaption(FormatMarkup("积分：%d分", u.score));
    if (CPopupMenuList* item = m_pMenu->GetItem(ROWMENU_LEVEL))
        item->SetCaption("级别：" + EscapeName(FieldText(u.levelName, sizeof u.levelName)));

    const bool lookOn = m_host && m_host->IsLookOn();
    const int chair = m_host ? m_host->GetUserChair(u.userId) : -1;
    const bool onlooker = m_host && m_host->IsLookOnUser(u.userId);
    // True for someone looking on at the user's own chair while the user is playing and the game
    // has started.
    const bool watchesMe = m_host && m_host->IsGameStarted() && onlooker && !lookOn && chair == m_host->GetMyChair();
    // Forbid one who was let in; allow only one whose ask waits (the server grants nothing else).
    const bool allowed = m_host->IsLookOnAllowed(u.userId);
    const bool canToggle = watchesMe && (allowed || m_host->HasLookOnAsk(u.userId));
    if (CPopupMenuList* item = m_pMenu->GetItem(ROWMENU_LOOKON))
        item->SetCaption(watchesMe && allowed ? Markup("禁止旁观看牌") : Markup("允许旁观看牌"));
    m_pMenu->EnableItemByEvent(GetId(), ROWEVT_LOOKON_TOGGLE, canToggle);
    // With the user playing in chair 2, a player in chair 0 can be called, and so can someone
    // looking on at chair 2, but not the player in chair 2, who is the user himself.
    const bool canCall = m_host && !lookOn && chair != -1 && (chair != m_host->GetMyChair() || onlooker);
    m_pMenu->EnableItemByEvent(GetId(), ROWEVT_CALL, canCall);
    if (CPopupMenuList* item = m_pMenu->GetItem(ROWMENU_COPY)) item->DrawState(item->IsInputEnabled() ? 0 : 3);
}

// Both indices go too, as they would point at other people once new rows come in. A menu entry
// chosen after this finds no row and does no more than close the menu.
void CUserListBlock::ClearRows() {
    m_rows.clear();
    m_nSelected = -1;
    m_nHover = -1;
}

// Returns the new number of rows, so the row's own index is one less. Nothing is drawn or resized
// here; the owner does both once the rows are in.
int CUserListBlock::AddRow(const UserListRow& row) {
    m_rows.push_back(row);
    m_rows.back().hover = 0;
    return static_cast<int>(m_rows.size());
}

// Null for an index out of range, including the -1 that stands for no row. The pointer is into the
// vector, so it does not hold past the next AddRow or ClearRows.
const UserListRow* CUserListBlock::GetRow(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_rows.size() ? &m_rows[static_cast<size_t>(index)] : nullptr;
}

void CUserListBlock::Resize(int width, int height) {
    if (width < 1 || height < 1) return;
    SetSize(width, height);
    if (m_pSurface) {
        m_pSurface->Resize(width, height);
        m_pSurface->SetSize(width, height);
        m_pSurface->Refresh();
    }
    Refresh();
}

void CUserListBlock::RedrawAll() {
    if (!m_pSurface) return;
    m_pSurface->Clear();
    for (int i = 0; i < GetRowCount(); ++i) DrawRow(i);
    m_pSurface->Refresh();
}

// Paints one row alone, so a hover change need not redraw the table. Row 3 with rows 34 high
// covers y 102 to 136.
void CUserListBlock::DrawRow(int index) {
    const UserListRow* row = GetRow(index);
    if (!row || !m_pSurface) return;
    SurfaceEntity* s = m_pSurface;
    const int rowHeight = GetRowHeight();
    const int width = s->GetSurfaceWidth();
    const int y0 = index * rowHeight;
    s->FillRect(0, y0, width, y0 + rowHeight);
    s->SetTextColour(m_host ? m_host->GetTextColour() : 0, 1.0);
    PictureInfo back;
    // A hovered row takes picture 0; otherwise stripe 1 gives 2 and stripe 2 gives 1.
    GetPictureInfo(&back, kRowPicture, row->hover ? 0 : (row->stripe % 2) + 1);
    if (back.image) s->DrawPicture(&back, 0, y0, width, rowHeight, 0.0, 1.0);
    if (row->user.userId > 0) DrawCells(s, row->user, y0);
    s->Refresh();
}

// Draws the cells from left to right, the user's own row in bold. x moves on by the column's width
// even when a cell is empty, so later cells stay under their titles.
void CUserListBlock::DrawCells(SurfaceEntity* s, const GameUserRecord& u, int y0) {
    const bool own = m_host && u.userId == m_host->GetUserId();
    s->SetFont(12, own ? 700 : 400, WIDGET_FACE);
    if (!m_pColumns) return;
    int x = 0;
    for (const UserListColumn& col : *m_pColumns) {
        std::string text;
        switch (col.kind) {
        case ULCOL_NAME: {
            PictureInfo pic{};
            if (u.lookOn == 0) {
                const std::string name = m_host ? m_host->GetCharacterPicture(u.character, 1) : std::string();
                if (!name.empty()) GetPictureInfo(&pic, name.c_str(), 0);
                if (pic.image) s->DrawPicture(&pic, x + 1, y0 + 1, 32, 30, 0.0, 1.0);
            } else {
                // The mark is centred in the 32-pixel space a portrait would take: one 20 wide
                // starts at x + 1 + 6.
                GetPictureInfo(&pic, kLookOnMark, 0);
                if (pic.image)
                    s->DrawPicture(&pic, x + 1 + (32 - pic.width) / 2, y0 + 3 + (30 - pic.height) / 2, pic.width,
                                   pic.height, 0.0, 1.0);
            }
            // This cell draws itself and leaves text empty, which keeps the common call below the
            // switch from drawing here again. In a column of 138 the name has 104 pixels.
            s->DrawTextInWidth(x + 34, y0 + 12, EscapeName(FieldText(u.name, sizeof u.name)), col.width - 34);
            break;
        }
        case ULCOL_SCORE:
            text = Format("%d", u.score);
            break;
        case ULCOL_SILVER:
            text = Format("%d", u.silver);
            break;
        case ULCOL_LEVEL:
            text = Cut(FieldText(u.levelName, sizeof u.levelName).c_str(), 10);
            break;
        case ULCOL_WEALTH:
            text = Cut(GetWealthTitle(u.silver).c_str(), 10);
            break;
        case ULCOL_WATCHED:
            if (u.lookOn != 0 && m_host) text = Cut(m_host->GetUserNameAtChair(u.chair).c_str(), 10);
            break;
        case ULCOL_ALIAS:
            text = Cut(FieldText(u.alias, sizeof u.alias).c_str(), 12);
            break;
        default:
            break;
        }
        // Each column's text stays on one line in its column (a longer one ends in dots): it must not cover
        // the next.
        if (!text.empty()) s->DrawTextInWidth(x + 4, y0 + 12, EscapeName(text), col.width - 4);
        x += col.width;
    }
}

// Scrolling moves the surface itself, so its top already holds the offset. With the top at 60 and
// rows 34 high, y 170 gives 110 / 34 = row 3. The result is not checked against the number of
// rows; GetRow does that for RowFromEvent.
int CUserListBlock::RowAt(int x, int y) {
    if (!m_pSurface || !m_pSurface->HitTest(x, y)) return -1;
    const int rowHeight = GetRowHeight();
    if (rowHeight <= 0) return -1;
    const double offset = y - m_pSurface->GetTop();
    // The cast below would turn a small negative offset such as -0.5 into 0 and hit the first row.
    if (offset < 0) return -1;
    return static_cast<int>(offset) / rowHeight;
}

std::string CUserListBlock::GetRowName(int index) {
    const UserListRow* r = GetRow(index);
    return r ? FieldText(r->user.name, sizeof r->user.name) : std::string();
}
int CUserListBlock::GetRowUserId(int index) {
    const UserListRow* r = GetRow(index);
    return r ? r->user.userId : 0;
}
int CUserListBlock::GetRowCharacterId(int index) {
    const UserListRow* r = GetRow(index);
    return r ? r->user.character : 0;
}
int CUserListBlock::GetRowSilver(int index) {
    const UserListRow* r = GetRow(index);
    return r ? r->user.silver : 0;
}
int CUserListBlock::GetRowScore(int index) {
    const UserListRow* r = GetRow(index);
    return r ? r->user.score : 0;
}
std::string CUserListBlock::GetRowLevelName(int index) {
    const UserListRow* r = GetRow(index);
    return r ? FieldText(r->user.levelName, sizeof r->user.levelName) : std::string();
}

// Blank rows count as no hit, so they can be neither highlighted nor selected. A null p2 also
// gives -1, which lets OnMessage read the pointer once a row was found.
int CUserListBlock::RowFromEvent(const ObjectEvent* ev) {
    const auto* s = reinterpret_cast<const InputState*>(ev->p2);
    if (!s) return -1;
    const int i = RowAt(s->x, s->y);
    const UserListRow* row = GetRow(i);
    return row && row->user.userId > 0 ? i : -1;
}

// Asks the host afresh instead of relying on the state the menu was opened with: the person or his
// ask may be gone by the time of the click.
void CUserListBlock::ToggleLookOn() {
    const int target = GetRowUserId(m_nSelected);
    if (target <= 0 || !m_host || !m_host->IsLookOnUser(target)) return;
    const bool allow = !m_host->IsLookOnAllowed(target);
    if (allow && !m_host->HasLookOnAsk(target)) return;  // nothing to grant: not shown as allowed
    m_host->AnswerLookOn(target, allow);                 // the host keeps the answer and writes its chat line
}

// The chair is looked up at the moment of the click; -1 or a random table room ends the call
// before the sound is played.
void CUserListBlock::CallSelected() {
    const int target = GetRowUserId(m_nSelected);
    if (target <= 0 || !m_host) return;
    const int chair = m_host->GetUserChair(target);
    if (chair == -1 || m_host->IsRandomTableRoom()) return;
    PlaySound("SndFa", 1, nullptr);
    m_host->CallPlayer(target, chair);
}

void CUserListBlock::CopySelectedName() {
    const UserListRow* row = GetRow(m_nSelected);
    if (row && m_host) m_host->CopyText(FieldText(row->user.name, sizeof row->user.name));
}

uint32_t CUserListBlock::OnMessage(const ObjectEvent* ev) {
    if (!ev) return 0;
    switch (ev->code) {
    case ROWEVT_PRESS: {
        const int i = RowFromEvent(ev);
        // A press that hits nobody still counts as handled, and an open menu stays open.
        if (i < 0) return 1;
        SelectRow(i);
        ShowMenu(0, -1, -1);
        if (m_host) m_host->ShowPlayerInfo(GetRowUserId(i));
        return 1;
    }
    case ROWEVT_RPRESS: {
        const int i = RowFromEvent(ev);
        if (i < 0) return 1;
        SelectRow(i);
        const auto* s = reinterpret_cast<const InputState*>(ev->p2);
        ShowMenu(1, s->x, s->y);
        return 1;
    }
    case ROWEVT_COPY_NAME:
        CopySelectedName();
        ShowMenu(0, -1, -1);
        return 1;
    case ROWEVT_DETAILS:
        // Hiding the menu leaves m_nSelected as it is, so the action after it still has its row.
        ShowMenu(0, -1, -1);
        if (GetRow(m_nSelected) && m_host) m_host->ShowPlayerInfo(GetRowUserId(m_nSelected));
        return 1;
    case ROWEVT_CALL:
        ShowMenu(0, -1, -1);
        CallSelected();
        return 1;
    case ROWEVT_LEAVE:
        if (UserListRow* row = m_nHover >= 0 && m_nHover < GetRowCount() ? &m_rows[size_t(m_nHover)] : nullptr) {
            row->hover = 0;
            DrawRow(m_nHover);
        }
        m_nHover = -1;
        return 1;
    case ROWEVT_DISMISS:
        if (m_pMenu && m_pMenu->IsActive()) ShowMenu(0, -1, -1);
        return 1;
    case ROWEVT_MOVE: {
        const int i = RowFromEvent(ev);
        // Over a blank row the highlight stays on the last person until the pointer reaches
        // another or leaves the surface. Moving within one row redraws nothing.
        if (i < 0 || i == m_nHover) return 1;
        if (m_nHover >= 0 && m_nHover < GetRowCount()) {
            m_rows[size_t(m_nHover)].hover = 0;
            DrawRow(m_nHover);
        }
        m_nHover = i;
        m_rows[size_t(i)].hover = 1;
        DrawRow(i);
        return 1;
    }
    case ROWEVT_LOOKON_TOGGLE:
        ShowMenu(0, -1, -1);
        ToggleLookOn();
        return 1;
    default:
        return VisualObject::HandleEvent(ev);
    }
}
