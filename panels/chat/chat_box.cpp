/*
 * Builds the chat pane: a CChatView over a skin painted into the view's own background, and a face
 * page that is made at the first toggle and kept from then on. Layout places, sizes and repaints
 * the view and moves the face page, so it has to run again after each size change. The skin's face
 * index is read twice at the first toggle, once to choose the grid and once to fill it. The face
 * button's checked state follows the page, both when it is toggled and when it loses the focus.
 */
#include "panels/chat/chat_box.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/layout_object.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/kernel/text_values.h"
#include "engine/widgets/button.h"
#include "panels/chat/chat_view.h"
#include "engine/widgets/skin/face_page.h"
#include "panels/sidebar/system_bar_events.h"

namespace {
constexpr const char* kTopPiece = "SystemChatBox1";
constexpr const char* kMiddlePiece = "SystemChatBox2";
constexpr const char* kBottomPiece = "SystemChatBox3";
constexpr const char* kFaceButton = "系统栏表情按钮";
constexpr uint32_t kViewFlags = 0x40F;
constexpr uint32_t kFacePageFlag = 0x100;
// The gap between lines, kept under the newest line too so that it does not sit on the bar below.
constexpr int32_t kChatLineGap = 5;
}  // namespace

std::vector<FaceIndexEntry> ParseFaceIndex(const std::string& text) {
    std::vector<FaceIndexEntry> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t bar = text.find('|', start);
        // The last entry needs no closing bar. For "a=1|b=2" bar is 3 and then 7, the text's
        // length, so start ends at 8 and the loop stops.
        if (bar == std::string::npos) bar = text.size();
        const std::string entry = text.substr(start, bar - start);
        const size_t eq = entry.find('=');
        // The split is at the first '='. An entry such as "=5" is kept, with an empty name.
        if (eq != std::string::npos)
            out.push_back(FaceIndexEntry{entry.substr(0, eq), ParseInt(entry.c_str() + eq + 1)});
        start = bar + 1;
    }
    return out;
}

void CChatBox::OnCreate() {
    SetName("ChatBox");
    m_view = new CChatView;
    AddChild(m_view);
    m_view->Create(100, 50, kViewFlags, 512);
    m_view->SetBackgroundColor(0xFF00FF);
    m_view->Activate();
    m_view->SetMaxFontSize(30);
    m_view->SetFontSize(12);
    m_view->SetTextColor(0);
    m_view->SetLineSpacing(kChatLineGap);
    m_view->SetBottomPadding(kChatLineGap);
    Layout();
}

// Needs m_view; both Layout methods test it before they call this.
void CChatBox::DrawSkin(int32_t w, int32_t h, int32_t bottom) {
    PictureInfo top, middle;
    GetPictureInfo(&top, kTopPiece, 0);
    GetPictureInfo(&middle, kMiddlePiece, 0);
    const int32_t h1 = top.image ? top.height : 0;
    if (top.image) m_view->DrawBackgroundPicture(top, 0, 0, w, h1);
    // An empty middle piece is left out; it would never move the tiling on.
    if (!middle.image || middle.height <= 0) return;
    // The last tile is not cut at bottom. With h1 20, middle height 30 and bottom 100, tiles start
    // at 20, 50 and 80, and the last one reaches 110; whatever belongs below must be painted
    // afterwards.
    for (int32_t y = h1; y < bottom && y < h; y += middle.height)
        m_view->DrawBackgroundPicture(middle, 0, y, w, middle.height);
}

void CChatBox::FitView() {
    const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
    m_view->SetLayoutOffset(0, 3);
    m_view->SetSize(w - 12, h - 7);
    m_view->Refresh();
    if (SurfaceEntity* bg = m_view->GetBackgroundSurface()) bg->Refresh();
}

void CChatBox::Layout() {
    // Comes before the tests below, so that an open face page is moved even when the pane has no
    // view or no size.
    PlaceFacePage();
    if (!m_view) return;
    const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
    m_view->MoveTo(GetX(), GetY());
    // A pane without a size still takes its position; only sizing and painting are left out.
    if (w <= 0 || h <= 0) return;
    // The view first: its background follows the view's size changes, so a background sized
    // before them would be stretched with them.
    FitView();
    m_view->SetBackgroundSize(w, h);
    DrawSkin(w, h, h);
    if (SurfaceEntity* bg = m_view->GetBackgroundSurface()) bg->Refresh();
}

void CMahjongChatBox::Layout() {
    PlaceFacePage();
    if (!m_view) return;
    const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
    m_view->MoveTo(GetX(), GetY());
    if (w <= 0 || h <= 0) return;
    FitView();  // before the background: see CChatBox::Layout
    m_view->SetBackgroundSize(w, h);
    PictureInfo bottom;
    GetPictureInfo(&bottom, kBottomPiece, 0);
    // Zero without a bottom piece; the middle piece then tiles down to the pane's full height.
    const int32_t h3 = bottom.image ? bottom.height : 0;
    DrawSkin(w, h, h - h3);
    // Painted after DrawSkin because it has to cover the part of the last middle tile that runs
    // past h - h3.
    if (bottom.image && h3 > 0) m_view->DrawBackgroundPicture(bottom, 0, h - h3, w, h3);
    if (SurfaceEntity* bg = m_view->GetBackgroundSurface()) bg->Refresh();
}

// Does nothing until the face page exists and the object "SubSystem" is found. The coordinates
// worked out here are the page's centre, hence the halves of its width and height; its lower edge
// meets the top of the input bar's picture.
void CChatBox::PlaceFacePage() {
    if (!m_facePage) return;
    auto* bar = dynamic_cast<LayoutObject*>(FindObjectByName("SubSystem"));
    if (!bar) return;
    const EntityRect r = bar->GetLayoutRect();
    PictureInfo input;
    GetPictureInfo(&input, "SystemInputBar", 0);
    // Over the chat, 50 px in from the panel's right edge; a folded panel lies past the window's
    // edge, and the page (with its page arrows) stays inside the window.
    const double w = m_facePage->GetWidth();
    // With right 1000 and w 324 the centre is 788, so the page spans 626 to 950. In a view 900
    // wide the next step lowers the centre to 736 and the right edge to 898.
    double x = static_cast<int>(r.right - w / 2 - 50);
    // The outer max wins in a view narrower than the page: the left edge stays at 0 and the right
    // side runs over. A view width of 0 or less leaves x as it is.
    if (const int view = GetViewWidth(); view > 0)
        x = std::max(w / 2, std::min(x, static_cast<double>(view) - w / 2 - 2));
    const double y = static_cast<int>((r.bottom - input.height) - m_facePage->GetHeight() / 2);
    m_facePage->SetZ(10000);
    m_facePage->MoveTo(x, y);
    m_facePage->Refresh();
}

void CChatBox::LoadFaceIndex() {
    if (!m_facePage) return;
    const std::string text = FaceIndexText();
    for (const FaceIndexEntry& e : ParseFaceIndex(text)) m_facePage->AddFace(e.name, "#" + e.name, e.number);
    m_facePage->Build();
}

std::string CChatBox::FaceIndexText() {
    // The name with the suffix has precedence; the bare name is tried only when the first is not
    // found.
    const uint8_t* data = GetResourceData("表情索引.text");
    if (!data) data = GetResourceData("表情索引");
    return data ? reinterpret_cast<const char*>(data) : "";
}

// Three cases: the first call creates and opens the page, a call with the button checked and the
// page active closes it, any other call opens it again. Without a button the page can therefore be
// opened here but not closed.
void CChatBox::ToggleFacePage() {
    auto* button = dynamic_cast<Button*>(FindObjectByName(kFaceButton));
    if (!m_facePage) {
        m_facePage = new CFacePage;
        AddChild(m_facePage);
        // The full grid (10 x 8) only when the faces fill it: fewer faces get fewer cells, so
        // that the page is not a mostly empty grid. Two rows at least hold the preview; a cell
        // more than the faces keeps the next-page button from opening an empty page.
        const int faces = static_cast<int>(ParseFaceIndex(FaceIndexText()).size());
        // For 30 faces this gives 41 / 10 = 4 rows and 36 / 4 = 9 columns, 36 cells in all. With
        // no faces the lower limits give 3 columns by 2 rows; with 80 the upper ones give 10 by 8.
        const int rows = std::clamp((faces + 2 + 9) / 10, 2, 8);
        const int columns = std::clamp((faces + 3 + rows - 1) / rows, 3, 10);
        m_facePage->Create(columns * rows < 10 * 8 ? columns : 10, columns * rows < 10 * 8 ? rows : 8, 32, 2);
        m_facePage->Activate();
        m_facePage->AddFlags(kFacePageFlag);
        m_facePage->Refresh();
        // Sends the page's loss of focus to this object under the code that OnEvent checks; this
        // is how a click elsewhere closes the page.
        m_facePage->BindEvent(EVT_FOCUS_LOST, GetId(), Wire(UiEvent::ChatFacesLostFocus), 0, 0);
        PlaceFacePage();
        LoadFaceIndex();
        SetFocusObject(m_facePage);
        if (button) button->SetChecked(true);
    } else if (button && button->IsChecked() && m_facePage->IsActive()) {
        // Deactivated before the focus is given up, so that a focus-lost event caused by the next
        // call finds the page inactive and merely unchecks the button.
        m_facePage->Deactivate();
        SetFocusObject(nullptr);
        button->SetChecked(false);
    } else {
        m_facePage->Activate();
        PlaceFacePage();
        SetFocusObject(m_facePage);
        if (button) button->SetChecked(true);
    }
    m_facePage->Refresh();
}

void CChatBox::Clear() {
    if (m_view) m_view->Clear();
}

void CChatBox::AppendText(const Markup& text) {
    if (!m_view) return;
    m_view->ResetFormat();
    m_view->AppendText(text);
    m_view->ScrollToEnd();
}

void CChatBox::AppendLinkedText(const Markup& text) {
    if (!m_view) return;
    m_view->ResetFormat();
    // Links are switched on for this one append only. A view that already had them on keeps them,
    // as the flag is put back only if it was off.
    const bool hadLinks = (m_view->GetViewFlags() & RICHTEXT_FLAG_LINKS) != 0;
    if (!hadLinks) m_view->EnableLinks(true);
    m_view->SetMaxFontSize(3000);
    m_view->AppendText(text);
    m_view->ScrollToEnd();
    if (!hadLinks) m_view->EnableLinks(false);
    m_view->SetMaxFontSize(300);
}

uint32_t CChatBox::OnEvent(const ObjectEvent* ev) {
    if (ev->code != Wire(UiEvent::ChatFacesLostFocus)) return VisualObject::HandleEvent(ev);
    auto* button = dynamic_cast<Button*>(FindObjectByName(kFaceButton));
    if (m_facePage && m_facePage->IsActive()) {
        bool overButton = false;
        // p2 may carry the input state that took the focus away. Without it the pointer counts as
        // not over the button, and the page closes.
        if (ev->p2 && button) {
            const auto* s = reinterpret_cast<const InputState*>(ev->p2);
            overButton = button->HitTest(s->x, s->y);
        }
        // A press on the face button itself leaves the page open for ToggleFacePage to close.
        // Closed here, the page would be found inactive by the toggle and opened again.
        if (!overButton) {
            if (button) button->SetChecked(false);
            m_facePage->Deactivate();
            m_facePage->Refresh();
        }
    } else if (button) {
        button->SetChecked(false);
    }
    return 1;
}
