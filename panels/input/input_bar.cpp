/*
 * Builds and lays out the bar that holds the chat edit, its send and quick-phrase buttons and a
 * row of added buttons. OnCreate chooses picture and sizes and calls Build, which makes the parts
 * and ends with Layout; Layout hands its offsets to PlaceRow, which redraws and moves everything.
 * The parts' commands go to the object named "SubSystem", while events that reach the bar itself
 * are offered to the silver operations first. OnCreate has to run before phrases are added, since
 * it sets the menu's width.
 */
#include "panels/input/input_bar.h"

#include <algorithm>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/widget_support.h"
#include "panels/safebox/input_bar_silver_ops.h"
#include "panels/sidebar/system_bar_events.h"

namespace {
constexpr const char* kBarPicture = "SystemInputBar";
constexpr const char* kQuickPicture = "btnQuickChat";
constexpr const char* kSendPicture = "btnSendChat";
constexpr uint32_t kBarEditFlags = 0x42000;
constexpr uint32_t kEditColour = 0x414A28;
constexpr int32_t kEditFontLimit = 14;
constexpr uint32_t kPhraseColour = 0xA40755;
constexpr uint32_t kMenuKey = 0x2E7412;
constexpr uint32_t kTopMostFlag = 0x100;

int32_t PictureWidth(SceneObject* o, const char* name) {
    PictureInfo info;
    o->GetPictureInfo(&info, name, 0);
    return info.image ? info.width : 0;
}

// A picture at width w: as it is when w is not wider, else both halves with the two middle
// columns stretched between them.
void DrawStretched(SurfaceEntity* s, const PictureInfo& info, int32_t w, int32_t h) {
    if (!s || !info.image) return;
    if (w <= info.width) {
        s->DrawPicture(&info, 0, 0, info.width, h, 0.0, 1.0);
        return;
    }
    // For a picture 60 wide at w 200, half is 30: the ends cover 30 pixels each and source columns
    // 30 and 31 are stretched over the 140 between.
    const int32_t half = info.width / 2;
    PictureInfo part = info;
    part.width = half;
    s->DrawPicture(&part, 0, 0, half, h, 0.0, 1.0);
    part.srcX = info.srcX + half;
    part.width = std::min(2, info.width - half);
    s->DrawPicture(&part, half, 0, w - 2 * half, h, 0.0, 1.0);
    part.srcX = info.srcX + info.width - half;
    part.width = half;
    s->DrawPicture(&part, w - half, 0, half, h, 0.0, 1.0);
}
}  // namespace

std::string QuickPhraseCaption(const std::string& phrase) {
    std::string s = phrase;
    // Only one leading tag goes: "<c=255>Hello" shows as "Hello". A '<' that is never closed stays
    // in the caption.
    if (!s.empty() && s[0] == '<') {
        const size_t close = s.find('>');
        if (close != std::string::npos) s.erase(0, close + 1);
    }
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Returns 0 when the object is not there. Callers store the id in their commands at creation, so
// "SubSystem" has to exist before Build and AddQuickPhrase run.
uint32_t CInputBar::BarId() {
    SceneEntity* bar = FindObjectByName("SubSystem");
    return bar ? bar->GetId() : 0;
}

void CInputBar::Build(const char* boxPicture, int editHeight) {
    SetName("InputBar");
    m_boxPicture = boxPicture;
    PictureInfo bar, box, quick, send;
    GetPictureInfo(&bar, kBarPicture, 0);
    GetPictureInfo(&quick, kQuickPicture, 0);
    GetPictureInfo(&send, kSendPicture, 0);
    GetPictureInfo(&box, boxPicture, 0);
    m_surface = CreateSurface(std::max(1, bar.width), std::max(1, bar.height), SURFACE_KEY_COLOUR);
    if (m_surface) {
        if (bar.image) m_surface->DrawPicture(&bar, 0, 0, bar.width, bar.height, 0.0, 1.0);
        m_surface->Activate();
        m_surface->Refresh();
        SetInner(m_surface, CF_FOLLOW_ALL);
        SetSize(bar.width, bar.height);
    }
    m_box = CreateSurface(std::max(1, box.width), std::max(1, box.height), SURFACE_KEY_COLOUR);
    if (m_box) {
        if (box.image) m_box->DrawPicture(&box, 0, 0, box.width, box.height, 0.0, 1.0);
        m_box->Activate();
        m_box->SetZ(GetZ() + 0.1);
        m_box->Refresh();
        if (m_surface) m_surface->AttachComponent(m_box, FOLLOW_COUNTDOWN);
    }
    const uint32_t barId = BarId();
    m_edit = new RichEdit;
    AddChild(m_edit);
    // The width is provisional: PlaceRow fits it to the box later but keeps this height. OnCreate
    // passes the box height less 4, which the std::max holds at 4 or more.
    m_edit->Create(168, std::max(4, editHeight), kBarEditFlags);
    // Past 14 px the renderer smooths the strokes, and the thin strokes of the typed line wash out
    // on the light box: it is drawn at most that high, in whole pixels, still in the edit's middle
    // (a line sits on the edit's bottom).
    const int32_t font = m_edit->GetFontSize();
    if (font > kEditFontLimit) {
        m_edit->SetFontSize(kEditFontLimit);
        m_edit->SetLayoutOffset(0, -(font - kEditFontLimit) / 2);
    }
    m_edit->SetBackgroundColor(0xFF00FF);
    m_edit->SetTextColor(kEditColour);
    m_edit->SetZ(GetZ() + 0.2);
    m_edit->Activate();
    m_edit->Refresh();
    m_edit->SetNotify(barId, Wire(UiEvent::BarSendChat), false);
    if (m_surface) m_surface->AttachComponent(m_edit, FOLLOW_COUNTDOWN);

    auto makeButton = [&](const PictureInfo& picture, uint32_t code, double dz) {
        auto* b = new Button;
        AddChild(b);
        const ObjectEvent command = MakeObjectEvent(barId, code, 0, 0);
        b->Create(picture, &command, 0, 4);
        b->SetSound(1, "SndTouchButton");
        b->SetSound(2, "SndHitButton");
        b->SetZ(GetZ() + dz);
        b->Activate();
        if (m_surface) m_surface->AttachComponent(b, FOLLOW_COUNTDOWN);
        return b;
    };
    m_quick = makeButton(quick, Wire(UiEvent::BarQuickChatButton), 0.3);
    m_quick->EnableSendOnPress();
    m_send = makeButton(send, Wire(UiEvent::BarSendButton), 0.3);
    // Last, because it moves the parts made above; the call is virtual, so each class gets its own
    // row.
    Layout();
}

void CInputBar::OnCreate() {
    PictureInfo box;
    GetPictureInfo(&box, "InputBoxBkg", 0);
    m_menuWidth = 200;
    m_menuLift = 0;
    Build("InputBoxBkg", box.height - 4);
}

void CMahjongInputBar::OnCreate() {
    m_menuWidth = 208;
    m_menuLift = 8;
    Build("InputBarBoxBK", 20);
}

SceneEntity* CInputBar::GetButton(int slot) {
    if (slot < 0 || slot >= kInputBarButtonSlots || !m_buttons[slot]) return nullptr;
    // Slots hold ids, not pointers: a button destroyed elsewhere is simply not found and never
    // touched.
    return FindObject(m_buttons[slot]);
}

int CInputBar::AddButton(SceneEntity* object) {
    if (!object) return 0;
    for (uint32_t& slot : m_buttons) {
        // A slot whose object is gone counts as free, so a new button takes the first gap in the
        // row rather than the end.
        if (slot && FindObject(slot)) continue;
        slot = object->GetId();
        Layout();
        return 1;
    }
    return 0;
}

void CInputBar::DrawBar(int32_t w, int32_t h) {
    if (!m_surface || w <= 0 || h <= 0) return;
    m_surface->Resize(w, h);
    m_surface->SetSize(w, h);
    m_surface->Clear();
    PictureInfo bar;
    GetPictureInfo(&bar, kBarPicture, 0);
    DrawStretched(m_surface, bar, w, h);
    m_surface->Refresh();
}

void CInputBar::DrawBox(int32_t bw) {
    if (!m_box) return;
    PictureInfo box;
    GetPictureInfo(&box, m_boxPicture.c_str(), 0);
    const int32_t bh = std::max(1, box.height);
    bw = std::max(1, bw);
    m_box->Resize(bw, bh);
    m_box->SetSize(bw, bh);
    m_box->Clear();
    if (box.image) {
        if (bw > box.width) {
            DrawStretched(m_box, box, bw, bh);
        } else {
            // Narrower: both ends of the picture, its middle cut out.
            const int32_t k = (bw + 1) / 2;
            // At bw 101, k is 51: the left piece shows the first 51 columns, the right one the
            // last 50. At bw 1 the right piece has no width and is skipped.
            PictureInfo part = box;
            part.width = k;
            m_box->DrawPicture(&part, 0, 0, k, bh, 0.0, 1.0);
            part.srcX = box.srcX + box.width - (bw - k);
            part.width = bw - k;
            if (part.width > 0) m_box->DrawPicture(&part, k, 0, bw - k, bh, 0.0, 1.0);
        }
    }
    m_box->Refresh();
}

// Order matters here: the box is placed before the edit and the quick button because they read its
// position, and the send button shares its centre height cy.
void CInputBar::PlaceRow(const RowPlacement& p) {
    const double left = GetLeft(), top = GetTop(), right = GetRight();
    const int32_t w = static_cast<int32_t>(GetWidth()), h = static_cast<int32_t>(GetHeight());
    double x = 20;
    for (int i = 0; i < kInputBarButtonSlots; ++i) {
        SceneEntity* b = GetButton(i);
        // An empty slot takes no room. Each button advances x by its width and 10, so a first one
        // 40 wide puts the next at 70.
        if (!b) continue;
        b->MoveTo(left + x, top + p.buttonTop + b->GetHeight() / 2);
        b->Refresh();
        x = static_cast<int>(x + b->GetWidth() + 10);
    }
    DrawBar(w, h);
    const int32_t S = PictureWidth(this, kSendPicture), Q = PictureWidth(this, kQuickPicture);
    const int32_t m = 10;
    // With w 400, S 50 and boxSpare 8 the box is 400 - 20 - 8 - 50 = 322 wide. At boxLeft 10 it
    // ends at 332, and a send button inset by 10 starts at 340.
    const int32_t bw = w - 2 * m - p.boxSpare - S;
    DrawBox(bw);
    const int32_t bh = m_box ? m_box->GetSurfaceHeight() : 0;
    // The centre of a box 24 high lies 32 + 12 = 44 below the bar's top, or 32 + 17 = 49 with
    // lowBox.
    if (m_box) m_box->MoveTo(left + p.boxLeft + bw / 2, top + 32 + (p.lowBox ? (3 * bh) / 4 - 1 : bh / 2));
    const double cy = m_box ? m_box->GetY() : top + h / 2;
    if (m_edit) {
        const int32_t ew = std::max(1, bw - Q - p.editSpare);
        m_edit->SetSize(ew, static_cast<int32_t>(m_edit->GetHeight()));
        m_edit->MoveTo((m_box ? m_box->GetX() : left) - Q / 2 + 3, cy);
        m_edit->Refresh();
    }
    if (m_quick && m_box) {
        m_quick->MoveTo(m_box->GetRight() - Q / 2 + p.quickShift, cy);
        m_quick->Refresh();
    }
    if (m_send) {
        m_send->MoveTo(right - S / 2 - p.sendInset, cy);
        m_send->Refresh();
    }
    // m_silver is read directly, not through Silver(), so a layout does not create the silver
    // operations.
    if (m_silver) m_silver->RecentreChildren();  // the open dialogs follow the bar
}

void CInputBar::Layout() {
    PlaceRow({/*buttonTop*/ 6, /*boxSpare*/ 8, /*boxLeft*/ 10, /*lowBox*/ false, /*editSpare*/ 8, /*quickShift*/ 1,
              /*sendInset*/ 10});
}

void CMahjongInputBar::Layout() {
    PlaceRow({/*buttonTop*/ 2, /*boxSpare*/ 0, /*boxLeft*/ 25, /*lowBox*/ true, /*editSpare*/ 15, /*quickShift*/ -5,
              /*sendInset*/ 0});
}

void CInputBar::InsertText(const Markup& text) {
    if (!m_edit) return;
    m_edit->AppendText(text);
    m_edit->Focus();
}

void CInputBar::ClearInput() {
    if (m_edit) m_edit->Clear();
}

void CInputBar::Submit() {
    if (m_edit) m_edit->OnEnter();
}

int CInputBar::GetInputLength() { return m_edit ? m_edit->GetElementCount() : 0; }

void CInputBar::AddQuickPhrase(const char* text) {
    if (!text) return;
    if (!m_phraseMenu) {
        m_phraseMenu = new Menu;
        AddChild(m_phraseMenu);
        m_phraseMenu->Create(m_menuWidth, 20, 12, kMenuKey);
        m_phraseMenu->SetTopMost();
        m_phraseMenu->AddFlags(kTopMostFlag);
        m_phraseMenu->SetZ(10000);
        m_phraseMenu->Deactivate();
    }
    // The command below carries a raw pointer to this stored text, leading tag included. Appending
    // to a deque leaves earlier elements in place, so the pointers in older items stay valid;
    // removing or changing a stored phrase would break them.
    m_phrases.emplace_back(text);
    const std::string& stored = m_phrases.back();
    const ObjectEvent command =
        MakeObjectEvent(BarId(), Wire(UiEvent::BarQuickPhrase), reinterpret_cast<intptr_t>(stored.c_str()),
                        reinterpret_cast<intptr_t>(m_phraseMenu));
    m_phraseMenu->AddItem(EscapeName(QuickPhraseCaption(stored)), command, kPhraseColour);  // an item is one line
    m_phraseMenu->Layout();
    if (!m_phraseMenu->IsActive()) m_phraseMenu->Deactivate();
}

void CMahjongInputBar::AddQuickPhrase(const char* text) { CInputBar::AddQuickPhrase(text); }

void CInputBar::ToggleQuickPhraseMenu() {
    if (!m_phraseMenu) return;
    if (m_phraseMenu->IsActive()) {
        m_phraseMenu->Deactivate();
        m_phraseMenu->Refresh();
        return;
    }
    SetFocusObject(m_phraseMenu);
    const double qRight = m_quick ? m_quick->GetRight() : GetRight();
    const double qTop = m_quick ? m_quick->GetTop() : GetTop();
    // The menu's right edge meets the quick button's. With the button's top at 500, a menu 100
    // high and a lift of 8, the centre is 442 and the lower edge 492. Worked out at each opening,
    // so it follows a moved bar or a longer menu.
    m_phraseMenu->MoveTo(qRight - m_phraseMenu->GetWidth() / 2, qTop - m_phraseMenu->GetHeight() / 2 - m_menuLift);
    m_phraseMenu->Activate();
    m_phraseMenu->Refresh();
}

void CMahjongInputBar::ToggleQuickPhraseMenu() { CInputBar::ToggleQuickPhraseMenu(); }

uint32_t CInputBar::OnMessage(const ObjectEvent* ev) {
    // The silver events (safe box, quick set, keypad, the deposit button's release) belong to the
    // silver operations, which keep their own amounts and dialogs.
    if (!ev) return 0;
    // Silver() makes the operations on first use, so the first event to arrive creates them if
    // nothing else has.
    if (Silver()->HandleEvent(ev)) return 1;
    // The base class is named because this class's HandleEvent calls OnMessage: an unqualified
    // call would recurse without end.
    return VisualObject::HandleEvent(ev);
}
