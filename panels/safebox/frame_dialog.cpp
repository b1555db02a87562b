/*
 * Builds a dialog's frame from a skin, or from a plain colour when the skin has no picture, and
 * places canvas and buttons on it in scene coordinates. CreateFrame comes first, because it stores
 * the client size that CreateCanvas works from; CanvasText draws nothing until CreateCanvas has
 * succeeded. Buttons carry the dialog's own id in their events, so clicks are addressed to the
 * dialog itself. Message boxes go out through the services object, and Deliver calls another
 * object's handler directly by name.
 */
#include "panels/safebox/frame_dialog.h"

#include <algorithm>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/skin_button.h"
#include "panels/safebox/safe_box_services.h"
#include "engine/widgets/skin/system_message_box.h"

namespace {

constexpr uint32_t kPlainClientColour = 0xF0F6EE;

}  // namespace

void SafeBoxServices::ShowMessageBox(SceneObject* parent, const Markup& text, const ObjectEvent* ok,
                                     const ObjectEvent* cancel, int seconds, int style, const char* face,
                                     bool gameBox) {
    if (!parent) return;
    if (gameBox) {
        CKwzpMessageBox::Show(parent, text, ok, cancel, seconds, style, face);
        return;
    }
    // The count kept in the parent's configuration stacks its boxes: a negative count is taken as
    // 0, so the first box gets n = 1 and depth 90002, the next n = 2 and depth 90004, above the
    // first.
    const int32_t n = std::max(0, parent->GetConfigInt(CFG_MSGBOX_COUNT)) + 1;
    parent->SetConfigInt(CFG_MSGBOX_COUNT, n);
    auto* box = new CSystemMessageBox;
    parent->AddChild(box);
    // A box the parent did not take still belongs to this function and has to be deleted here;
    // once attached it must not be.
    if (!box->IsAttached()) {
        delete box;
        return;
    }
    box->Setup(text, ok, cancel, seconds, style, face, nullptr, nullptr);
    box->Activate();
    box->SetDraggable(true);
    box->MoveTo(parent->GetViewWidth() / 2.0, parent->GetViewHeight() / 2.0);
    box->SetZ(90000.0 + 2.0 * n);
    box->Refresh();
    parent->PlaySound("Snd_msg", 1, nullptr);
}

void CFrameDialog::DrawTitle() {
    SurfaceEntity* t = GetTitleSurface();
    if (!t) return;
    t->Clear();
    t->SetFont(12, 400, "宋体");
    t->SetTextColour(0, 1.0);
    t->DrawTextAt(5, 6, GetTitle());
    t->Refresh();
}

void CFrameDialog::Close() {
    Deactivate();
    Refresh();
}

// The plain frame is made higher by kPlainTitleBand, so the client area keeps its full requested
// height below the band. m_clientHeight holds the requested height without it, and ClientTop adds
// the band when it finds no client picture.
void CFrameDialog::CreateFrame(const char* name, int clientWidth, int clientHeight, const Markup& title) {
    SetName(name);
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    PictureInfo skin, client;
    GetPictureInfo(&skin, kFrameSkin, 1);
    GetPictureInfo(&client, kFrameSkin, 0);
    if (skin.image)
        CreateWithSkin(skin, client, clientWidth, clientHeight);
    else
        CreateWithColour(skin, kPlainClientColour, clientWidth, clientHeight + kPlainTitleBand);
    SetTitle(title);
}

double CFrameDialog::ClientLeft() {
    EntityRect cr{};
    GetClientRect(&cr);
    return GetLeft() + cr.left;
}

double CFrameDialog::ClientTop() {
    EntityRect cr{};
    GetClientRect(&cr);
    PictureInfo skin;
    GetPictureInfo(&skin, kFrameSkin, 0);
    return GetTop() + cr.top + (skin.image ? 0 : kPlainTitleBand);
}

// MoveTo takes the centre, hence the halves: a 190 by 180 client area with inset 0 gives a canvas
// centred 95 right of and 90 below the client corner. An inset of half the client size or more
// still yields a surface of one pixel.
SurfaceEntity* CFrameDialog::CreateCanvas(int inset) {
    m_inset = inset;
    const int w = std::max(1, m_clientWidth - 2 * inset), h = std::max(1, m_clientHeight - 2 * inset);
    SurfaceEntity* canvas = CreateSurface(w, h, SURFACE_KEY_COLOUR);
    if (!canvas) return nullptr;
    canvas->MoveTo(ClientLeft() + inset + w / 2.0, ClientTop() + inset + h / 2.0);
    SetContent(canvas);
    m_canvas = canvas;
    return canvas;
}

void CFrameDialog::CanvasText(int x, int y, const Markup& text, int size, int weight) {
    if (!m_canvas) return;
    m_canvas->SetFont(size, weight, "宋体");
    m_canvas->SetTextColour(0, 1.0);
    m_canvas->DrawTextAt(x, y, text);
}

VisualObject* CFrameDialog::AddButton(const char* skin, const Markup& caption, uint32_t code, double cx, double cy) {
    VisualObject* b = CreateSkinButton(this, skin, MakeObjectEvent(GetId(), code, 0, 0), caption, 72, 26);
    if (!b) return nullptr;
    // Only a Button gets its caption drawn here; another kind of object keeps just the caption
    // given at its creation.
    if (auto* pic = dynamic_cast<Button*>(b)) pic->DrawCaption(caption, kButtonCaptionColour, 12);
    b->MoveTo(ClientLeft() + cx, ClientTop() + cy);
    b->SetZ(GetZ() + 0.02);
    AttachComponent(b, CF_FOLLOW_ALL);
    return b;
}

VisualObject* CFrameDialog::AddCloseButton(uint32_t code) {
    VisualObject* b = CreateSkinButton(this, kFrameCloseSkin, MakeObjectEvent(GetId(), code, 0, 0), "×", 18, 18);
    if (!b) return nullptr;
    // Puts the button's right edge 7 inside the frame and its top 1 below the frame's top. At 18
    // by 18 the centre is 16 left of the right edge and 10 down.
    b->MoveTo(GetRight() - 7 - b->GetWidth() / 2, GetTop() + b->GetHeight() / 2 + 1);
    b->SetZ(GetZ() + 0.02);
    AttachComponent(b, CF_FOLLOW_ALL);
    return b;
}

void CFrameDialog::Message(const std::string& text, uint32_t okCode, int style, bool gameBox, int seconds) {
    if (!m_services) return;
    const ObjectEvent ok = MakeObjectEvent(GetId(), okCode, 0, 0);
    // ok is a local that lives until this call returns; with okCode 0 a null pointer goes out
    // instead and no event is sent to the dialog.
    m_services->ShowMessageBox(this, EscapeRichText(text), okCode ? &ok : nullptr, nullptr, seconds, style,
                               kOutcomeFace, gameBox);
}

// The handler has finished when this returns, so the caller may clean up state the handler reads
// straight afterwards. A result of 0 may also be the handler's own answer.
uint32_t CFrameDialog::Deliver(const char* name, uint32_t code) {
    SceneEntity* target = FindObjectByName(name);
    if (!target) return 0;
    const ObjectEvent ev = MakeObjectEvent(0, code, 0, 0);
    return target->HandleEvent(&ev);
}
