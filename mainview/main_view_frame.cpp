// The self-drawn window frame, the table decoration and the window control of the main view.
#include <algorithm>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/widget_support.h"
#include "mainview/game_main_view.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/skin_button.h"
#include "engine/widgets/skin/system_message_box.h"
#include "platform/markup_text.h"

namespace {

// The title bar lies above the bottom frame, and that above the side frames, so the corners
// overlap in a fixed way. All three lie above the exit boxes at 90000.
constexpr double kTitleBarZ = 100100.0;
constexpr double kSideFrameZ = 100000.0;
constexpr double kBottomFrameZ = 100001.0;
// Drawn under the table when the skin has no table pattern.
constexpr uint32_t kPlainTableColour = 0x1E5A2A;

// Callers recognise a picture the skin lacks by a null image or a zero width or height, and then
// use a default size or a plain colour.
PictureInfo Pic(SceneObject* o, const char* name) {
    PictureInfo p;
    o->GetPictureInfo(&p, name, 0);
    return p;
}

}  // namespace

// Sets the shared base values; a derived view calls this first and then replaces single entries.
void CGameMainView::SetFrameMetrics() {
    SetConfigInt(CFG_PANEL_TITLE_HEIGHT, 28);
    SetConfigInt(CFG_PANEL_HEADER_HEIGHT, 22);
    SetConfigInt(CFG_PANEL_ROW_HEIGHT, 26);
    SetConfigInt(CFG_PANEL_COLUMN_WIDTH, 70);
    // The configured picture name wins, with a fixed name when none is set. The scroll bar's
    // height is then taken from that picture, so it follows the skin.
    const char* scroll = GetConfigString(27);
    SetConfigInt(CFG_PANEL_HSCROLL_HEIGHT, Pic(this, scroll ? scroll : "ScrollBar_HorzBack").height);
    SetConfigInt(CFG_MSGBOX_COUNT, 1);
}

// Sizes are raised to at least 1, so a view that has no size yet still asks for a valid surface.
// Returns null when the surface cannot be created, and callers keep that null in their member.
SurfaceEntity* CGameMainView::MakeFrameSurface(const char* picture, int w, int h) {
    SurfaceEntity* s = CreateSurface(std::max(1, w), std::max(1, h), SURFACE_KEY_COLOUR);
    if (!s) return nullptr;
    // A frame piece the skin lacks is drawn in the frame's plain colour.
    if (!Pic(this, picture).image) s->SetBackground(kFrameFallbackColour);
    s->Clear();
    return s;
}

// Creates only the pieces whose members are still null, so another call fills gaps without making
// duplicates. Positions are not set here; the Layout methods do that when the background is drawn.
void CGameMainView::CreateFrame() {
    const int W = GetViewWidth(), H = GetViewHeight();
    const PictureInfo top = Pic(this, "Frame_Top"), bottom = Pic(this, "Frame_Bottom");
    const PictureInfo left = Pic(this, "Frame_Left"), right = Pic(this, "Frame_Right");
    const int th = top.height > 0 ? top.height : m_nDefTitleHeight;
    const int lw = left.width > 0 ? left.width : m_nDefSideWidth;
    const int rw = right.width > 0 ? right.width : m_nDefSideWidth;
    const int bh = bottom.height > 0 ? bottom.height : m_nDefBottomHeight;
    // The assignment inside the condition makes the events bind once, just after the bar has been
    // created.
    if (!m_pTitleBar && (m_pTitleBar = MakeFrameSurface("Frame_Top", W, th))) {
        const uint32_t id = GetId();
        m_pTitleBar->BindEvent(EVT_DBLCLICK, id, Wire(UiEvent::ViewFitToggle), 0, 0);
        m_pTitleBar->BindEvent(EVT_DRAG, id, Wire(UiEvent::ViewDragMove), 0, 0);
        m_pTitleBar->BindEvent(EVT_LBUTTON_DOWN, id, Wire(UiEvent::ViewDragBegin), 0, 0);
        m_pTitleBar->BindEvent(EVT_LBUTTON_UP, id, Wire(UiEvent::ViewDragEnd), 0, 0);
        // Losing the focus ends a drag as well, because the button-up may then never reach the
        // bar.
        m_pTitleBar->BindEvent(EVT_FOCUS_LOST, id, Wire(UiEvent::ViewDragEnd), 0, 0);
    }
    if (!m_pLeftFrame) m_pLeftFrame = MakeFrameSurface("Frame_Left", lw, H);
    if (!m_pRightFrame) m_pRightFrame = MakeFrameSurface("Frame_Right", rw, H);
    if (!m_pBottomFrame) m_pBottomFrame = MakeFrameSurface("Frame_Bottom", W, bh);

    const uint32_t id = GetId();
    // The slot is a reference to the member, so a new button is stored directly and an existing
    // one is left as it is.
    auto button = [&](VisualObject*& slot, const char* picture, uint32_t code, const Markup& caption) {
        if (!slot) slot = CreateSkinButton(this, picture, MakeObjectEvent(id, code, 0, 0), caption, 22, 18);
    };
    button(m_pCloseBtn, "btnFrameClose", Wire(UiEvent::ViewClose), "×");
    button(m_pFitBtn, "btnFrameFit", Wire(UiEvent::ViewFitToggle), "□");
    button(m_pMinBtn, "btnFrameMin", Wire(UiEvent::ViewMinimize), "_");
    button(m_pSetBtn, "btnSet2", Wire(UiEvent::ViewSettings), "设置");
    button(m_pHelpBtn, "btnHelp2", Wire(UiEvent::ViewHelp), "帮助");
    button(m_pShopBtn, "btnShop2", Wire(UiEvent::ViewShop), "商城");
    if (!m_pSplitter) {
        m_pSplitter = new CSplitterBar(this);
        AddChild(m_pSplitter);
    }
    // On a narrow screen the side panel starts folded to leave room for the table. With the
    // mahjong limit, a work area 1023 wide folds it and one 1024 wide does not.
    if (IsNarrowWorkArea(WorkAreaWidth()) && m_pSplitter->IsExpanded()) {
        m_pSplitter->SetCollapsed(1);
        SetSidePanelWidth(0);
    }
}

// Paints the table from back to front, pattern, halo, then corners, and afterwards lays out the
// frame pieces, so they follow the view's current size each time the background is drawn.
void CGameMainView::DrawBackground() {
    const int W = GetViewWidth(), H = GetViewHeight();
    const PictureInfo pattern = Pic(this, "TablePatten");
    // Both sizes must be positive, since they are the loop steps below and a zero step would never
    // end. The last tiles may run past the edge: tiles 256 wide cover a view of 1000 from x 0,
    // 256, 512 and 768.
    if (pattern.width > 0 && pattern.height > 0) {
        for (int x = 0; x < W; x += pattern.width)
            for (int y = 0; y < H; y += pattern.height) DrawPicture(&pattern, x, y, pattern.width, pattern.height, 0.0);
    } else {
        ClearScreen(kPlainTableColour);
    }
    if (m_pMainGame) {
        const EntityRect r = m_pMainGame->GetLayoutRect();
        const int x0 = r.left, y0 = r.top, w = r.right - r.left, h = r.bottom - r.top;
        const PictureInfo halo = Pic(this, "TableHalo");
        // The halo is a square on the shorter side, centred in the game area. In an area of 1000
        // by 700 it is 700 wide and starts 150 from the left.
        const int s = std::min(w, h);
        if (halo.image && s > 0) DrawPicture(&halo, x0 + w / 2 - s / 2, y0 + h / 2 - s / 2, s, s, 0.0);
        const int in = GetCornerInset();
        auto corner = [&](const char* name, bool rightSide, bool bottomSide) {
            const PictureInfo c = Pic(this, name);
            if (!c.image || c.width <= 0 || c.height <= 0) return;
            // The inset counts from the edge the corner belongs to. In an area 1000 wide with an
            // inset of 13, a picture 60 wide starts at 13 on the left and at 927 on the right.
            const int x = rightSide ? x0 + w - c.width - in : x0 + in;
            const int y = bottomSide ? y0 + h - c.height - in : y0 + in;
            DrawPicture(&c, x, y, c.width, c.height, 0.0);
        };
        corner("TableCornerLT", false, false);
        corner("TableCornerRT", true, false);
        corner("TableCornerLB", false, true);
        corner("TableCornerRB", true, true);
    }
    LayoutTitleBar();
    LayoutLeftFrame();
    LayoutRightFrame();
    LayoutBottomFrame();
    LayoutSplitter();
}

// Stretches the picture over the surface's current size, so callers resize the surface first. When
// the skin lacks the picture, the cleared surface keeps its background.
void CGameMainView::DrawFramePicture(SurfaceEntity* s, const char* picture) {
    const PictureInfo p = Pic(this, picture);
    s->Clear();
    if (p.image) s->DrawPicture(&p, 0, 0, s->GetSurfaceWidth(), s->GetSurfaceHeight(), 0.0, 1.0);
}

// Redraws the strip, places the buttons from the right edge inwards and creates the title text on
// first use. The bar must be positioned before the text, which takes its place and depth from it.
void CGameMainView::LayoutTitleBar() {
    if (!m_pTitleBar) return;
    const PictureInfo top = Pic(this, "Frame_Top"), icon = Pic(this, "GameIcon");
    const PictureInfo pl = Pic(this, "FramePatternLeft"), pr = Pic(this, "FramePatternRight");
    const PictureInfo pm = Pic(this, "FramePatternMiddle");
    const int W = GetViewWidth();
    const int th = top.height > 0 ? top.height : m_nDefTitleHeight;
    // Rounds the half height up: 28 gives 14 and 29 gives 15. The buttons and the icon share this
    // middle line.
    const int cy = (th + 1) / 2;
    m_pTitleBar->Resize(std::max(1, W), th);
    m_pTitleBar->SetSize(std::max(1, W), th);
    m_pTitleBar->Clear();
    // A missing picture has width 0, which would keep the tiling loop from advancing.
    if (top.width > 0)
        for (int x = 0; x < W; x += top.width) m_pTitleBar->DrawPicture(&top, x, 0, top.width, top.height, 0.0, 1.0);
    // The patterns are drawn after the tiles, otherwise the strip would cover them.
    if (pl.image) m_pTitleBar->DrawPicture(&pl, 0, 0, pl.width, pl.height, 0.0, 1.0);
    if (pr.image) m_pTitleBar->DrawPicture(&pr, W - pr.width, 0, pr.width, pr.height, 0.0, 1.0);
    if (pm.image) m_pTitleBar->DrawPicture(&pm, W / 2 - pm.width / 2, 0, pm.width, pm.height, 0.0, 1.0);
    m_pTitleBar->SetZ(kTitleBarZ);
    m_pTitleBar->MoveTo(W / 2.0, cy);
    m_pTitleBar->Activate();
    m_pTitleBar->Refresh();

    // Accepts a null button, since creating one may have failed, and lifts the others just above
    // the bar.
    auto place = [&](VisualObject* b, double x, double y) {
        if (!b) return;
        b->MoveTo(x, y);
        b->SetZ(kTitleBarZ + 0.01);
        b->Activate();
        b->Refresh();
    };
    const int wClose = m_pCloseBtn ? static_cast<int>(m_pCloseBtn->GetWidth()) : 0;
    const int wFit = m_pFitBtn ? static_cast<int>(m_pFitBtn->GetWidth()) : 0;
    const int wMin = m_pMinBtn ? static_cast<int>(m_pMinBtn->GetWidth()) : 0;
    // Positions are centres, packed from the right with a margin of 4. With a view 1000 wide and
    // three buttons of 22, the centres are 985, 963 and 941, and R below becomes 930.
    place(m_pCloseBtn, W - wClose / 2.0 - 4, cy);
    place(m_pFitBtn, W - wClose - wFit / 2.0 - 4, cy);
    place(m_pMinBtn, W - wClose - wFit - wMin / 2.0 - 4, cy);
    int R = W - wClose - wFit - wMin - 4;
    if (m_pHelpBtn) {
        const int w = static_cast<int>(m_pHelpBtn->GetWidth());
        // R shrinks by the button widths only, so each shift counts from the tightly packed place
        // and the gap between neighbours is the difference of their shifts. With R at 930, widths
        // of 40 and the mahjong shifts 12, 15 and 18, the centres are 898, 855 and 812, leaving
        // gaps of 3.
        place(m_pHelpBtn, R - w / 2.0 - GetHelpShift(), cy + GetHelpDrop());
        R -= w;
    }
    if (m_pSetBtn) {
        const int w = static_cast<int>(m_pSetBtn->GetWidth());
        place(m_pSetBtn, R - w / 2.0 - GetSettingsShift(), cy);
        R -= w;
    }
    if (m_pShopBtn) place(m_pShopBtn, R - m_pShopBtn->GetWidth() / 2.0 - GetShopShift(), cy);

    // Title, colour and icon are drawn only when the surface is created; later layouts just move
    // it, so a title changed afterwards does not appear here.
    if (!m_pTitleText) {
        m_pTitleText = CreateSurface(200, th, SURFACE_KEY_COLOUR);
        if (m_pTitleText) {
            m_pTitleText->SetFont(12, 400, "宋体");
            m_pTitleText->SetTextColour(m_host->GetTitleTextColour(), 1.0);
            if (icon.image)
                m_pTitleText->DrawPicture(&icon, 10, cy - icon.height / 2, icon.width, icon.height, 0.0, 1.0);
            // The hall's title on the strip's one line, cut where it would run past the strip.
            const int room = static_cast<int>(m_pTitleText->GetSurfaceWidth()) - (icon.width + 15) - 4;
            // The text starts 15 past the icon's width and keeps 4 free at the end: a surface 200
            // wide and an icon of 16 leave 165 for the title. The escape comes after the cut, so
            // an escape sequence cannot be split.
            m_pTitleText->DrawTextAt(icon.width + 15, cy - 7,
                                     EscapeName(FitOneLine(m_host->GetGameTitle(), 12, 12, room).text));
            m_pTitleText->Activate();
            // Its own 200-pixel width: following the bar's size would shrink the icon and title
            // whenever the window is restored to a narrower size.
            m_pTitleBar->AttachComponent(m_pTitleText, CF_FOLLOW_ALL_BUT_SIZE);
        }
    }
    if (m_pTitleText) {
        // The step is far smaller than the buttons' 0.01, which keeps the text above the bar but
        // below the buttons.
        m_pTitleText->SetZ(m_pTitleBar->GetZ() + 0.0000001);
        // The centre is half the text's width from the bar's left edge, so the two left edges line
        // up.
        m_pTitleText->MoveTo(m_pTitleBar->GetLeft() + m_pTitleText->GetWidth() / 2, m_pTitleBar->GetY());
        m_pTitleText->Refresh();
    }
}

void CGameMainView::LayoutLeftFrame() {
    if (!m_pLeftFrame) return;
    const PictureInfo left = Pic(this, "Frame_Left");
    const int lw = left.width > 0 ? left.width : m_nDefSideWidth, H = std::max(1, GetViewHeight());
    m_pLeftFrame->Resize(lw, H);
    m_pLeftFrame->SetSize(lw, H);
    DrawFramePicture(m_pLeftFrame, "Frame_Left");
    m_pLeftFrame->SetZ(kSideFrameZ);
    // The centre comes from a hook, so a game may push the strip partly out of view. The mahjong
    // layer returns 1: a strip 10 wide then runs from -4 to 6.
    m_pLeftFrame->MoveTo(GetLeftFrameCentreX(lw), H / 2.0);
    m_pLeftFrame->Activate();
    m_pLeftFrame->Refresh();
}

void CGameMainView::LayoutRightFrame() {
    if (!m_pRightFrame) return;
    const PictureInfo right = Pic(this, "Frame_Right");
    const int rw = right.width > 0 ? right.width : m_nDefSideWidth, H = std::max(1, GetViewHeight());
    m_pRightFrame->Resize(rw, H);
    m_pRightFrame->SetSize(rw, H);
    DrawFramePicture(m_pRightFrame, "Frame_Right");
    m_pRightFrame->SetZ(kSideFrameZ);
    // Half the width in from the view's edge, so the strip ends exactly at the right border.
    m_pRightFrame->MoveTo(GetViewWidth() - rw / 2.0, H / 2.0);
    m_pRightFrame->Activate();
    m_pRightFrame->Refresh();
}

void CGameMainView::LayoutBottomFrame() {
    if (!m_pBottomFrame) return;
    const PictureInfo bottom = Pic(this, "Frame_Bottom");
    const PictureInfo left = Pic(this, "Frame_Left"), right = Pic(this, "Frame_Right");
    const int W = std::max(1, GetViewWidth());
    const int bh = bottom.height > 0 ? bottom.height : m_nDefBottomHeight;
    const int rw = right.width > 0 ? right.width : m_nDefSideWidth;
    m_pBottomFrame->Resize(W, bh);
    m_pBottomFrame->SetSize(W, bh);
    DrawFramePicture(m_pBottomFrame, "Frame_Bottom");
    // Without a bottom picture the strip stays plain, and the side pictures are not drawn onto it
    // either.
    if (bottom.height > 0) {
        // The side frames' tops close the bottom corners.
        if (left.image) m_pBottomFrame->DrawPicture(&left, 0, 0, left.width, bh - 1, 0.0, 1.0);
        if (right.image) m_pBottomFrame->DrawPicture(&right, W - rw, 0, right.width, bh - 1, 0.0, 1.0);
    }
    m_pBottomFrame->SetZ(kBottomFrameZ);
    // Half the height above the lower edge, so the strip ends with the view. Its depth over the
    // side frames lets its own corners show.
    m_pBottomFrame->MoveTo(W / 2.0, GetViewHeight() - bh / 2.0);
    m_pBottomFrame->Activate();
    m_pBottomFrame->Refresh();
}

void CGameMainView::LayoutSplitter() {
    if (!m_pSplitter) return;
    const PictureInfo bg = Pic(this, "左右分隔条_bg");
    const int width = bg.width;
    const EntityRect r = GetMainGameRect();
    const int h = r.bottom - r.top;
    m_pSplitter->SetSize(width, h);
    // The bar's left edge touches the right edge of the game area. The half height is rounded up
    // in whole pixels, so a height of 701 gives 351.
    m_pSplitter->MoveTo(r.right + width / 2.0, r.top + (h + 1) / 2);
    m_pSplitter->Activate();
    m_pSplitter->Refresh();
    // Comes last, once the bar has its final size and place.
    m_pSplitter->Layout();
}

// ---- window control -------------------------------------------------------------------------------

int CGameMainView::GetRestoredWidth() { return WorkAreaWidth() < 1280 ? 800 : 1050; }

// Compares sizes only, not positions, and stores the result in m_bFitWorkArea as well as returning
// it.
int CGameMainView::CheckWindowFillsWorkArea() {
    const plat::Rect win = m_host->GetWindowRect(), work = m_host->GetWorkArea();
    const bool fills = win.right - win.left == work.right - work.left && win.bottom - win.top == work.bottom - work.top;
    m_bFitWorkArea = fills ? 1 : 0;
    return m_bFitWorkArea;
}

// Returns to the windowed state: folds the panel, brings the remembered position onto the work
// area, then moves the window. The panel is folded before the move because the layout that follows
// the move must already see the new width.
void CGameMainView::RestoreLayout() {
    m_bFitWorkArea = 0;
    m_nFullSideWidth = m_nSideWidth = 250;
    const int w = GetRestoredWidth();
    if (w <= 2000 && m_pSplitter && m_pSplitter->IsExpanded()) {
        m_pSplitter->SetCollapsed(1);
        SetSidePanelWidth(0);
    }
    // The restored window stays on the work area: on a screen no larger than the restored size the
    // remembered place would push it past the screen's edges.
    const plat::Rect work = m_host->GetWorkArea();
    const int h = GetRestoredHeight();
    // The outer max makes the left edge win when the window does not fit. With a work area from 0
    // to 1920 and a width of 1050, a remembered 1500 becomes 870; with one ending at 768 and a
    // width of 800, the inner result of -32 becomes 0. The corrected value is stored, so DragMove
    // continues from the real position.
    m_nRestoreX = std::max(int(work.left), std::min(m_nRestoreX, int(work.right) - w));
    m_nRestoreY = std::max(int(work.top), std::min(m_nRestoreY, int(work.bottom) - h));
    MoveWindowAndLayout(m_nRestoreX, m_nRestoreY, w, h);
    m_bMaximized = 0;
    SetSkinButtonPicture(m_pFitBtn, "btnFrameMax", "□");
}

// Sizes the window to the work area and leaves m_nRestoreX and m_nRestoreY alone, so RestoreLayout
// can go back to the earlier place. The panel is folded or unfolded before the move, for the
// layout that follows it.
void CGameMainView::FillLayout() {
    m_bFitWorkArea = 1;
    m_nFullSideWidth = m_nSideWidth = CalcSidePanelWidth();
    // Too little room for table and panel together: the panel is folded here, while a wider work
    // area unfolds it below.
    if (IsNarrowWorkArea(WorkAreaWidth())) {
        if (m_pSplitter && m_pSplitter->IsExpanded()) {
            m_pSplitter->SetCollapsed(1);
            SetSidePanelWidth(0);
        }
    } else if (m_pSplitter) {
        m_pSplitter->SetCollapsed(0);
        // The whole panel, as at start: a visible width under the full one cut its right columns off.
        SetSidePanelWidth(m_nFullSideWidth);
    }
    const plat::Rect work = m_host->GetWorkArea();
    MoveWindowAndLayout(0, 0, work.right - work.left, work.bottom - work.top);
    m_bMaximized = 1;
    SetSkinButtonPicture(m_pFitBtn, "btnFrameFit", "□");
}

void CGameMainView::MoveWindowAndLayout(int x, int y, int w, int h) {
    // Read before the move; read afterwards it would usually equal the requested size and force a
    // second layout.
    const plat::Rect before = m_host->GetWindowRect();
    m_host->SetWindowPos(x, y, w, h);
    // The window's resize lays the view out; a window that keeps its size (the restored size is the
    // screen's) gets no resize, and the panel folded or unfolded above would not show.
    if (before.right - before.left == w && before.bottom - before.top == h) OnLayout();
}

bool CGameMainView::IsFilling() {
    const plat::Rect win = m_host->GetWindowRect(), work = m_host->GetWorkArea();
    const int ww = work.right - work.left, wh = work.bottom - work.top;
    const bool sameSize = win.right - win.left == ww && win.bottom - win.top == wh;
    // On a screen no larger than the restored window both states have the screen's size; the state
    // itself tells them apart there.
    const bool roomy = GetRestoredWidth() < ww || GetRestoredHeight() < wh;
    // The size has to match in either case. On a work area 1920 wide the restored 1050 is clearly
    // smaller, so size alone decides; if the restored window is no smaller in either direction,
    // m_bMaximized decides.
    return sameSize && (roomy || m_bMaximized);
}

void CGameMainView::ToggleFit() {
    CheckWindowFillsWorkArea();
    if (IsFilling())
        RestoreLayout();
    else
        FillLayout();
}

void CGameMainView::DragBegin(int x, int y) {
    const plat::Rect r = m_host->GetWindowRect();
    // Adds the window's corner to the point inside the window, giving the screen coordinates that
    // DragMove compares with the cursor.
    m_nDragX = r.left + x;
    m_nDragY = r.top + y;
}

void CGameMainView::DragMove() {
    // The pair -1, -1 means that no drag is running, so pointer moves without a pressed button are
    // ignored.
    if (m_nDragX == -1 && m_nDragY == -1) return;
    const plat::Point pt = m_host->GetCursorPos();
    const plat::Rect r = m_host->GetWindowRect();
    const int rw = r.right - r.left, rh = r.bottom - r.top;
    // The position is scaled by the width the window loses. With a window 1920 wide, a restored
    // width of 1050 and the pointer at 960, the new left edge is 435, and the pointer stays at the
    // middle, 525 of 1050. The size checks guard the divisions.
    if (IsFilling()) {
        // Restore under the pointer: it keeps its relative place across the width.
        if (rw > 0) m_nRestoreX = pt.x * (rw - GetRestoredWidth()) / rw;
        if (rh > 0) m_nRestoreY = pt.y * (rh - GetViewHeight()) / rh;
        // IsFilling was just true, so this takes the restore branch, which also clamps the
        // position computed above.
        ToggleFit();
        return;
    }
    // Moves the remembered position by the pointer's travel since the last call, so the place the
    // user drags to is also the one RestoreLayout returns to.
    m_nRestoreX += pt.x - m_nDragX;
    m_nRestoreY += pt.y - m_nDragY;
    m_host->SetWindowPos(m_nRestoreX, m_nRestoreY, rw, rh);
    // The anchor follows the pointer. Left at 300 while the pointer goes to 310 and then 315, it
    // would add 10 and then 15 instead of 10 and then 5.
    m_nDragX = pt.x;
    m_nDragY = pt.y;
}

void CGameMainView::ToggleSettingsBoard() {
    // The event is addressed to the board by its id, so without a board there is nothing to
    // toggle.
    if (!m_pMainGame) return;
    const ObjectEvent ev = MakeObjectEvent(m_pMainGame->GetId(), Wire(UiEvent::BoardSettingsToggle), 0, 0);
    SendEvent(&ev);
}

void CGameMainView::OpenShop() { m_host->OpenShopPage(); }

void CGameMainView::OpenClothesShop(int clothesId) {
    // A negative id stands for no clothes to show, which lets callers pass the card's value
    // unchecked.
    if (clothesId < 0) return;
    const std::string shop = m_host->GetShopUrl();
    if (shop.empty()) return;
    // The id becomes a query value: 12 adds "/?clothesid=12" to the shop's address.
    const std::string url = shop + "/?clothesid=" + std::to_string(clothesId);
    // The hall page is used only while online; an offline session opens the same address in the
    // browser.
    if (m_host->IsOffline())
        m_host->OpenUrlInBrowser(url);
    else
        m_host->OpenUrlInHall(url);
}
