/*
 * Builds and runs a scrolling table: a title strip, a block of rows, two scroll bars and two small
 * filler surfaces. Columns are added first, since Build sizes the strip and the block from their
 * summed width, and Build ends in Layout. Layout places the pieces, draws the titles and calls
 * Refill, which reads the host's seat and look-on records into the block. The scroll positions
 * live in the bars; PlaceBlock and OnScrollPosition turn them into places for the rows and titles.
 */
#include "panels/lists/user_list_bar.h"

#include <cmath>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/kernel/game_core.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/list_scroll_bar.h"
#include "panels/lists/user_list_host.h"

namespace {

constexpr const char* kHeaderPicture = "SystemUserListBar";
constexpr const char* kUserRowPicture = "UserListBlock";
constexpr const char* kDividerPicture = "SystemDivide";
constexpr const char* kCornerPicture = "滚动角";
constexpr uint32_t kComponentFollow = 0x180021;
int PictureHeight(SceneObject* from, const char* name) {
    PictureInfo pic;
    from->GetPictureInfo(&pic, name, 0);
    return pic.image ? pic.height : 0;
}

}  // namespace

// Appends to the columns the list already has, so a second call would double them. The widths come
// to 498 in a silver room (138 + 60 + 60 + 80 + 80 + 80) and to 418 otherwise, where the wealth
// column is left out.
void AddStandardColumns(CUserListBar* list, bool silverRoom) {
    if (!list) return;
    if (silverRoom) {
        list->AddColumn(ULCOL_NAME, 138, "用户名");
        list->AddColumn(ULCOL_SILVER, 60, "银子");
        list->AddColumn(ULCOL_SCORE, 60, "积分");
        list->AddColumn(ULCOL_WEALTH, 80, "财富等级");
        list->AddColumn(ULCOL_LEVEL, 80, "级别");
        list->AddColumn(ULCOL_WATCHED, 80, "旁观对象");
    } else {
        list->AddColumn(ULCOL_NAME, 138, "用户名");
        list->AddColumn(ULCOL_SCORE, 60, "积分");
        list->AddColumn(ULCOL_LEVEL, 80, "级别");
        list->AddColumn(ULCOL_SILVER, 60, "银子");
        list->AddColumn(ULCOL_WATCHED, 80, "旁观对象");
    }
}

void CUserListBar::OnCreate() { SetName("UserListBar"); }

// Returns the new number of columns, not an index. Build takes the strip's and the block's width
// from the sum kept here, so columns belong before it.
int CUserListBar::AddColumnSpec(const UserListColumn& column) {
    m_columns.push_back(column);
    ++m_nColumnCount;
    m_nTotalWidth += column.width;
    return m_nColumnCount;
}

int CUserListBar::AddColumn(int kind, int width, const char* title, int a, int b, int c) {
    UserListColumn col;
    col.kind = kind;
    col.width = width;
    col.title = title ? title : "";
    col.extra[0] = a;
    col.extra[1] = b;
    col.extra[2] = c;
    return AddColumnSpec(col);
}

int CUserListBar::HeaderHeight() { return PictureHeight(this, kHeaderPicture); }
int CUserListBar::RowHeight() { return PictureHeight(this, kUserRowPicture); }
int CUserListBar::VBarWidth() { return m_pVScroll ? static_cast<int>(m_pVScroll->GetWidth()) : 0; }
int CUserListBar::HBarHeight() { return m_pHScroll ? static_cast<int>(m_pHScroll->GetHeight()) : 0; }

// Rows to size the block for in Build: the people in 8 seats and 64 look-on slots, but no fewer
// than the chairs plus 3. With 4 chairs and 5 people that gives 7. Refill counts anew and sets the
// final height.
int CUserListBar::GetInitialRowCount() {
    int count = 0;
    int chairs = 4;
    if (m_host) {
        for (int chair = 0; chair < 8; ++chair) {
            const GameUserRecord* r = m_host->SeatRecord(chair);
            if (r && r->userId != 0) ++count;
        }
        for (int slot = 0; slot < 64; ++slot) {
            const GameUserRecord* r = m_host->LookOnRecord(slot);
            if (r && r->userId != 0) ++count;
        }
        chairs = m_host->GetChairCount();
    }
    return count < chairs + 3 ? chairs + 3 : count;
}

// A block already made ends the call at once. The order matters: the bars are attached to the
// block, and the two filler surfaces take their size from the bars.
void CUserListBar::Build() {
    if (m_pBlock) return;
    PictureInfo header;
    GetPictureInfo(&header, kHeaderPicture, 0);
    // Without the title picture there is no strip height to build on, so the core is told and
    // nothing is made; m_pBlock stays null and a later call can try again.
    if (!header.image) {
        if (GameCore* core = GetCore()) core->SendMessage(1010, 1002, 0, 0);
        return;
    }
    const int h = header.height;
    const int rows = GetInitialRowCount();
    const double z = GetZ();

    m_pBlock = new CUserListBlock(m_host);
    AddChild(m_pBlock);
    if (!m_pBlock->IsAttached()) {
        delete m_pBlock;
        m_pBlock = nullptr;
        return;
    }
    m_pBlock->Create(m_nTotalWidth > 0 ? m_nTotalWidth : 1, std::max(1, RowHeight() * rows));
    // The block gets the address of m_columns, not a copy, so the vector must outlive the block's
    // drawing.
    m_pBlock->SetColumns(&m_columns);
    m_pBlock->SetZ(z + 0.005);
    m_pBlock->BuildMenu();
    m_pBlock->Activate();
    m_pBlock->Refresh();

    m_pHeader = CreateSurface(m_nTotalWidth > 0 ? m_nTotalWidth : 1, h, SURFACE_KEY_COLOUR);
    if (m_pHeader) {
        m_pHeader->SetZ(z + 0.005);
        m_pHeader->Activate();
        m_pHeader->Refresh();
        // The wheel over the titles scrolls the rows; the same pair is bound to the block's
        // surface further down. Both arrive at ScrollUp and ScrollDown through OnMessage.
        m_pHeader->BindEvent(EVT_WHEEL_UP, GetId(), EVT_SCROLL_UP, 0, 0);
        m_pHeader->BindEvent(EVT_WHEEL_DOWN, GetId(), EVT_SCROLL_DOWN, 0, 0);
    }
    m_pHScroll = CreatePanelScrollBar(this, CFG_SCROLLBAR_HORZ_BACK, 0);
    m_pVScroll = CreatePanelScrollBar(this, CFG_SCROLLBAR_VERT_BACK, 1);
    for (CSkinScrollBar* bar : {m_pHScroll, m_pVScroll})
        if (bar) {
            bar->SetZ(z + 0.006);
            m_pBlock->AttachComponent(bar, kComponentFollow);
        }
    m_pBlock->Activate();
    m_pBlock->Refresh();

    const int endHeight = PictureHeight(this, ScrollBarPictureName(this, CFG_SCROLLBAR_VERT_BACK).c_str());
    m_pHeaderEnd = CreateSurface(std::max(1, VBarWidth()), std::max(1, endHeight), SURFACE_KEY_COLOUR);
    if (m_pHeaderEnd) {
        m_pHeaderEnd->SetZ(z + 0.001);
        m_pHeaderEnd->Activate();
        m_pHeaderEnd->Refresh();
    }
    m_pCorner = CreateSurface(std::max(1, VBarWidth()), std::max(1, HBarHeight()), SURFACE_KEY_COLOUR);
    if (m_pCorner) {
        m_pCorner->SetZ(z + 0.001);
        m_pCorner->Activate();
        m_pCorner->Refresh();
    }
    if (SurfaceEntity* s = m_pBlock->GetSurface()) {
        s->BindEvent(EVT_WHEEL_UP, GetId(), EVT_SCROLL_UP, 0, 0);
        s->BindEvent(EVT_WHEEL_DOWN, GetId(), EVT_SCROLL_DOWN, 0, 0);
    }
    Layout();
}

// MoveTo takes the centre, so a panel at left 100 with width 250 goes to x 225. Size and place are
// set before Layout because it reads both back.
void CUserListBar::SetPanelRect(int left, int top, int width, int height) {
    SetSize(width, height);
    MoveTo(left + width / 2.0, top + height / 2.0);
    Layout();
}

// The block is as large as its content, so it is clipped to the space between strip and bars, then
// shifted by the scroll offsets. With left 100, offset 30 and a block 498 wide the centre is 100 -
// 30 + 249 = 319, which puts its left edge at 70.
void CUserListBar::PlaceBlock() {
    if (!m_pBlock) return;
    const int left = static_cast<int>(GetLeft()), top = static_cast<int>(GetTop());
    const int right = static_cast<int>(GetRight()), bottom = static_cast<int>(GetBottom());
    const int h = HeaderHeight();
    m_pBlock->SetRect(left, top + h, right - VBarWidth(), bottom - HBarHeight());
    const double hpos = m_pHScroll ? m_pHScroll->GetPosition() : 0;
    const double vpos = m_pVScroll ? m_pVScroll->GetPosition() : 0;
    m_pBlock->MoveTo(left - hpos + m_pBlock->GetWidth() / 2, top + h - vpos + m_pBlock->GetHeight() / 2);
}

// The strip may widen m_nTotalWidth, the block follows that width, and the bars' ranges then use
// the block's size, so these steps keep their order. Refill comes last and sets the ranges again
// for the real number of rows.
void CUserListBar::Layout() {
    const int width = static_cast<int>(GetWidth()), height = static_cast<int>(GetHeight());
    if (width < 0) return;
    const int left = static_cast<int>(GetLeft()), top = static_cast<int>(GetTop());
    const int right = left + width, bottom = top + height;
    const int h = HeaderHeight();
    if (m_pHeader && m_pHeaderEnd) {
        const int endWidth = static_cast<int>(m_pHeaderEnd->GetWidth());
        // A panel wider than the columns stretches the strip: with 418 of columns, a panel of 500
        // and an end piece of 16 the total becomes 484. It does not shrink again here, and the
        // column widths stay as added, so the extra space lies to the right of the last column.
        if (width - endWidth > m_nTotalWidth) {
            m_nTotalWidth = width - endWidth;
            m_pHeader->Resize(m_nTotalWidth, h);
            m_pHeader->SetSize(m_nTotalWidth, h);
        }
        m_pHeader->SetRect(left, top, right, top + h);
        const double hpos = m_pHScroll ? m_pHScroll->GetPosition() : 0;
        m_pHeader->MoveTo(left - hpos + m_pHeader->GetWidth() / 2, top + h / 2.0);
        m_pHeaderEnd->MoveTo(right - m_pHeaderEnd->GetWidth() / 2, top + m_pHeaderEnd->GetHeight() / 2);
        m_pHeaderEnd->Refresh();
    }
    if (m_pBlock) {
        if (m_pBlock->GetWidth() < m_nTotalWidth)
            m_pBlock->Resize(m_nTotalWidth, static_cast<int>(m_pBlock->GetHeight()));
        PlaceBlock();
        const int vw = VBarWidth(), hh = HBarHeight();
        if (m_pHScroll) {
            const int length = width - vw;
            if (length > 0) {
                m_pHScroll->SetSize(length, hh);
                m_pHScroll->MoveTo(left + length / 2.0, bottom - hh / 2.0);
            }
            m_pHScroll->SetRange(m_pHScroll->GetPosition(), length, m_pBlock->GetWidth(), -1.0);
            m_pHScroll->NotifyOwner();
        }
        if (m_pVScroll) {
            const int length = height - h - hh;
            if (length > 0) {
                m_pVScroll->SetSize(vw, length);
                m_pVScroll->MoveTo(right - vw / 2.0, top + h + length / 2.0);
            }
            m_pVScroll->SetRange(m_pVScroll->GetPosition(), length, m_pBlock->GetHeight(), -1.0);
            m_pVScroll->NotifyOwner();
        }
    }
    if (m_pCorner) {
        m_pCorner->MoveTo(right - m_pCorner->GetWidth() / 2, bottom - m_pCorner->GetHeight() / 2);
        m_pCorner->Refresh();
    }
    DrawHeader();
    Refill();
}

// Lists seated people first, then those looking on, then blank rows up to the chairs plus 3.
// ClearRows also drops the selection and the hover mark, so neither points at another person
// afterwards.
void CUserListBar::Refill() {
    if (!m_pBlock) return;
    m_pBlock->ClearRows();
    int count = 0;
    auto add = [&](const GameUserRecord* record) {
        UserListRow row;
        if (record) row.user = *record;
        row.stripe = count % 2 + 1;
        m_pBlock->AddRow(row);
        ++count;
    };
    const int chairs = m_host ? m_host->GetChairCount() : 4;
    if (m_host) {
        // In a random table room a player sees himself alone among the seated; someone looking on
        // sees the full table. The look-on slots are listed in both cases.
        const bool onlyOwn = m_host->IsRandomTableRoom() && !m_host->IsLookOn();
        for (int chair = 0; chair < 8; ++chair) {
            const GameUserRecord* r = m_host->SeatRecord(chair);
            if (!r || r->userId == 0) continue;
            if (onlyOwn && r->userId != m_host->GetUserId()) continue;
            add(r);
        }
        for (int slot = 0; slot < 64; ++slot) {
            const GameUserRecord* r = m_host->LookOnRecord(slot);
            if (r && r->userId != 0) add(r);
        }
    }
    while (count < chairs + 3) add(nullptr);

    const int rowHeight = RowHeight();
    m_pBlock->Resize(std::max(1, m_nTotalWidth), std::max(1, rowHeight * count));
    const int width = static_cast<int>(GetWidth()), height = static_cast<int>(GetHeight());
    const int page = height - HeaderHeight() - HBarHeight();
    // This has to precede PlaceBlock, which reads the bar's position. Going from 12 rows to 7 of
    // 34 pixels with a page of 200 leaves 238 - 200 = 38 as the furthest offset, so a position of
    // 150 becomes 38.
    if (m_pVScroll) {
        // Fewer rows than before: the position comes back to the new end, never past it.
        const int largest = std::max(0, static_cast<int>(m_pBlock->GetHeight()) - page);
        if (m_pVScroll->GetPosition() > largest) m_pVScroll->SetRange(largest, page, m_pBlock->GetHeight(), -1.0);
    }
    PlaceBlock();
    if (m_pVScroll) {
        m_pVScroll->SetRange(m_pVScroll->GetPosition(), page, m_pBlock->GetHeight(), -1.0);
        m_pVScroll->NotifyOwner();
    }
    if (m_pHScroll) {
        m_pHScroll->SetRange(m_pHScroll->GetPosition(), width - VBarWidth(), m_pBlock->GetWidth(), -1.0);
        m_pHScroll->NotifyOwner();
    }
    m_pBlock->RedrawAll();
}

void CUserListBar::DrawHeader() {
    if (!m_pHeader) return;
    SurfaceEntity* s = m_pHeader;
    s->Clear();
    s->SetTextColour(m_host ? m_host->GetHeaderColour() : 0, 1.0);
    s->SetFont(12, HeaderWeight(), "宋体");
    PictureInfo back;
    GetPictureInfo(&back, kHeaderPicture, 0);
    if (back.image) s->DrawPicture(&back, 0, 0, s->GetSurfaceWidth(), s->GetSurfaceHeight(), 0.0, 1.0);
    PictureInfo divider;
    GetPictureInfo(&divider, kDividerPicture, 0);
    int x = 0;
    for (const UserListColumn& col : m_columns) {
        // x is 0 for the first column, which gets no divider. Both branches advance x by exactly
        // the column's width: after a first column of 138 the next divider stands at 138 and its
        // title at 142, in line with the row text, which also starts 4 pixels in.
        if (x <= 0) {
            x += 3;
            s->DrawTextAt(x, 3, EscapeRichText(col.title));
            x += col.width - 3;
        } else {
            if (divider.image) s->DrawPicture(&divider, x, 2, divider.width, divider.height, 0.0, 1.0);
            x += 4;
            s->DrawTextAt(x, 3, EscapeRichText(col.title));
            x += col.width - 4;
        }
    }
    s->Refresh();
    if (m_pHeaderEnd) {
        m_pHeaderEnd->Clear();
        if (back.image) m_pHeaderEnd->DrawPicture(&back, 0, 0, m_pHeaderEnd->GetSurfaceWidth(), back.height, 0.0, 1.0);
        m_pHeaderEnd->Refresh();
    }
    if (m_pCorner) {
        PictureInfo corner;
        GetPictureInfo(&corner, kCornerPicture, 0);
        if (corner.image && corner.height > 0) {
            m_pCorner->Clear();
            m_pCorner->DrawPicture(&corner, 0, 0, m_pCorner->GetSurfaceWidth(), m_pCorner->GetSurfaceHeight(), 0.0,
                                   1.0);
            m_pCorner->Refresh();
        }
    }
}

void CUserListBar::ScrollLeft() {
    if (!m_pHScroll || !m_pBlock) return;
    const int old = m_pHScroll->GetPosition();
    int pos = old - 10;
    if (pos < 0) pos = 0;
    if (pos == old) return;
    m_pHScroll->SetRange(pos, GetWidth() - VBarWidth(), m_pBlock->GetWidth(), -1.0);
    m_pHScroll->NotifyOwner();
}

// Stops at the bar's range length. The second test holds the position at 0 should that length be
// negative.
void CUserListBar::ScrollRight() {
    if (!m_pHScroll || !m_pBlock) return;
    int pos = m_pHScroll->GetPosition() + 10;
    const int largest = m_pHScroll->GetRangeLength();
    if (pos > largest) pos = largest;
    if (pos < 0) pos = 0;
    m_pHScroll->SetRange(pos, GetWidth() - VBarWidth(), m_pBlock->GetWidth(), -1.0);
    m_pHScroll->NotifyOwner();
}

// One step is one row. A missing row picture makes the step 0, and the unchanged position then
// ends the call.
void CUserListBar::ScrollUp() {
    if (!m_pVScroll || !m_pBlock) return;
    const int old = m_pVScroll->GetPosition();
    int pos = old - RowHeight();
    if (pos < 0) pos = 0;
    if (pos == old) return;
    m_pVScroll->SetRange(pos, m_pVScroll->GetTotalBarLength(), m_pBlock->GetHeight(), -1.0);
    m_pVScroll->NotifyOwner();
}

void CUserListBar::ScrollDown() {
    if (!m_pVScroll || !m_pBlock) return;
    int pos = m_pVScroll->GetPosition() + RowHeight();
    const int largest = m_pVScroll->GetRangeLength();
    if (pos > largest) pos = largest;
    if (pos < 0) pos = 0;
    m_pVScroll->SetRange(pos, m_pVScroll->GetTotalBarLength(), m_pBlock->GetHeight(), -1.0);
    m_pVScroll->NotifyOwner();
}

// The position is an offset from the start, not a step, so handling the same event twice gives the
// same place. A sideways move shifts titles and rows by the same amount, which keeps them in line;
// a vertical one leaves the titles alone.
void CUserListBar::OnScrollPosition(const double* numbers, int vertical) {
    if (!numbers || !m_pBlock) return;
    const double position = numbers[0];
    if (!std::isfinite(position)) return;
    if (vertical) {
        m_pBlock->MoveTo(m_pBlock->GetX(), GetTop() + HeaderHeight() - position + m_pBlock->GetHeight() / 2);
    } else {
        m_pBlock->MoveTo(GetLeft() - position + m_pBlock->GetWidth() / 2, m_pBlock->GetY());
        if (m_pHeader) {
            m_pHeader->MoveTo(GetLeft() - position + m_pHeader->GetWidth() / 2, m_pHeader->GetY());
            m_pHeader->Refresh();
        }
    }
    m_pBlock->Refresh();
}

uint32_t CUserListBar::OnMessage(const ObjectEvent* ev) {
    if (!ev) return 0;
    switch (ev->code) {
    case Wire(UiEvent::UserlistRefill):
        Refill();
        return 1;
    // p1 points at doubles, the first being the position, and p2 is non-zero for a vertical move.
    case EVT_SCROLL_CHANGED:
        OnScrollPosition(reinterpret_cast<const double*>(ev->p1), static_cast<int>(ev->p2));
        return 1;
    case EVT_SCROLL_RIGHT:
        ScrollRight();
        return 1;
    case EVT_SCROLL_LEFT:
        ScrollLeft();
        return 1;
    case EVT_SCROLL_UP:
        ScrollUp();
        return 1;
    case EVT_SCROLL_DOWN:
        ScrollDown();
        return 1;
    default:
        // The base class is named because a plain HandleEvent call would come back to OnMessage
        // without end.
        return VisualObject::HandleEvent(ev);
    }
}
