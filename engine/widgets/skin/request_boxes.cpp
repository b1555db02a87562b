/*
 * Sizes, draws and answers the request boxes on top of CSystemMessageBox. Each ShowRequest stores
 * what its box needs and then calls Setup; MeasureText reserves the text area and DrawMessageText
 * fills it, so the two must agree on font, width and offsets. The exit box puts a reason under the
 * request line and counts down to a refusal. The force-exit box builds an edit field in the lower
 * part of its text area and sends the typed reason with the OK event.
 */
#include "engine/widgets/skin/request_boxes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/box_events.h"
#include "platform/markup_text.h"

namespace {
constexpr const char* kAgree = "同意";
constexpr const char* kRefuse = "拒绝";
constexpr const char* kPortraitFrame = "系统通知框_头像背景";
// Pixels between the reason field's border and its text, and the field's colour.
constexpr int kEditInset = 3;
constexpr uint32_t kEditColour = 0xeaf2f2;
}  // namespace

// ---- look-on and exit boxes ----------------------------------------------------------------------

int CRequestBoxBase::MeasureText(SurfaceEntity* surface, const Markup&, int F) {
    // The width counts in characters of F pixels, two name bytes to a character, and never falls
    // below 12. A name of 20 bytes gives k = 15, which is 180 pixels at F = 12.
    const int k = std::max(12, (m_nameLength + 10) / 2);
    int width = k * F, detail = DetailHeight(surface, width);
    // A text a character or three longer than the line takes a wider box, not a line of its own.
    for (int extra = 1; extra <= 3 && detail > 0; ++extra) {
        // Tries up to three characters more and takes the first width that lowers the detail's
        // height; if none does, the first width stays. Without a detail the loop does not run.
        const int fewer = DetailHeight(surface, (k + extra) * F);
        if (fewer < detail) {
            width = (k + extra) * F;
            detail = fewer;
            break;
        }
    }
    // The 2 * F on top hold the request line and its rule. CExitRequestBox::DrawMessageText starts
    // the reason at the same offset, so both change together.
    SetTextSize(width, detail + 2 * F);
    return 1;
}

void CRequestBoxBase::DrawMessageText(SurfaceEntity* surface, const Markup& text) {
    const int F = GetFontSize();
    surface->SetTextColour(0, 1.0);
    surface->SetFont(F, 700, "宋体");
    surface->DrawTextAt(0, 0, text);
    const int right = surface->GetSurfaceWidth() - 1;
    surface->SetTextColour(0xbdd0b4, 1.0);
    // At F = 12 the rule takes rows 17 and 18, inside the 24 reserved above the detail.
    surface->DrawLine(0, F + 5, right, F + 5);
    surface->SetTextColour(0xdeeed7, 1.0);
    surface->DrawLine(0, F + 6, right, F + 6);
    surface->Refresh();
}

void CRequestBoxBase::SetIcon(const char* name) {
    // The base call comes first because it makes the icon that the frame is placed by. Without an
    // icon or a frame picture the box simply goes without the frame.
    CSystemMessageBox::SetIcon(name);
    PictureEntity* icon = GetIcon();
    if (!icon) return;
    PictureInfo frame;
    GetPictureInfo(&frame, kPortraitFrame, 0);
    if (!frame.image) return;
    PictureEntity* back = CreatePicture(&frame);
    if (!back) return;
    back->MoveTo(icon->GetX(), icon->GetY());
    // Just below the icon, so the portrait covers its frame; attached to the icon, the frame then
    // follows it.
    back->SetZ(icon->GetZ() - 0.0000001);
    icon->AttachComponent(back, CF_FOLLOW_ALL);
}

void CLookOnRequestBox::ShowRequest(const std::string& name, const char* icon, const ObjectEvent* okAction,
                                    const ObjectEvent* cancelAction) {
    // The length of the raw name, since the tags and escapes in the markup take no room on the
    // line. It is stored before Setup so that MeasureText finds it.
    m_nameLength = static_cast<int>(name.size());
    const Markup text = "<c=255>" + EscapeName(name) + "<c=0> 请求看牌!";
    Setup(text, okAction, cancelAction, 0, REQUEST_BOX_STYLE, icon, kAgree, kRefuse);
}

void CExitRequestBox::ShowRequest(const std::string& name, const std::string& detail, const char* icon,
                                  const ObjectEvent* okAction, const ObjectEvent* cancelAction, int seconds) {
    m_nameLength = static_cast<int>(name.size());
    m_detail = detail;
    const Markup text = "<c=255>" + EscapeName(name) + "<c=0> 请求退出!";
    Setup(text, okAction, cancelAction, seconds, REQUEST_BOX_STYLE, icon, kAgree, kRefuse);
}

int CExitRequestBox::DetailHeight(SurfaceEntity* surface, int width) {
    // Measuring depends on the surface's current font, so this is set to the size and weight the
    // reason is later drawn in. A bold font left over here would give a wrong height.
    surface->SetFont(GetFontSize(), 400, "宋体");
    return m_detail.empty() ? 0 : surface->MeasureWrappedText(EscapeRichText(m_detail), width);
}

void CExitRequestBox::DrawMessageText(SurfaceEntity* surface, const Markup& text) {
    CRequestBoxBase::DrawMessageText(surface, text);
    const int F = GetFontSize();
    // The base leaves the rule's colour and the bold font on the surface, so both are set again
    // for the reason.
    surface->SetTextColour(0, 1.0);
    surface->SetFont(F, 400, "宋体");
    surface->DrawWrappedText(EscapeRichText(m_detail), 2 * F);
    surface->Refresh();
}

void CExitRequestBox::StartCountdown(int seconds) {
    m_ticksLeft = seconds;
    if (seconds <= 0) return;
    // The box sends the tick to itself. The repeat count exceeds the seconds because OnTimerTick
    // cancels only when the count drops below 0: 5 seconds need a sixth tick, and 8 are ordered.
    // Zero or less means no countdown.
    const ObjectEvent tick = MakeObjectEvent(GetId(), Wire(MessageBoxEvent::Timeout), 0, 0);
    RepeatEvent(1000, seconds + 3, &tick);
}

void CExitRequestBox::OnTimerTick() {
    if (--m_ticksLeft < 0) OnCancel();
}

// ---- force-exit reason box -----------------------------------------------------------------------

void CForceExitReasonBox::ShowRequest(const Markup& text, const ObjectEvent* okAction, const ObjectEvent* cancelAction,
                                      int editLines) {
    m_editLines = editLines;
    Setup(text, okAction, cancelAction, 0, MSGBOX_TWO_BUTTONS | MSGBOX_CANCEL_ON_TIMEOUT, nullptr, nullptr, nullptr);
}

// Takes effect only once DrawMessageText has made the edit; an earlier call is dropped.
void CForceExitReasonBox::SetMaxLength(int n) {
    if (m_edit) m_edit->SetMaxLength(n);
}

int CForceExitReasonBox::MeasureText(SurfaceEntity* surface, const Markup& text, int F) {
    const int width = GetColumns() * F;
    const int h = surface->MeasureWrappedText(text, width);
    // The last part is the height of the edit field, the same F * m_editLines + 6 as in
    // DrawMessageText: 42 pixels for 3 lines at F = 12.
    SetTextSize(width, std::max(h, GetMinRows() * F) + F * m_editLines + 6);
    return 1;
}

// Meant to run once per box, since each call makes a new edit and a new frame.
void CForceExitReasonBox::DrawMessageText(SurfaceEntity* surface, const Markup& text) {
    const int F = GetFontSize();
    surface->DrawWrappedText(text, 0);
    surface->Refresh();
    m_edit = new RichEdit;
    AddChild(m_edit);
    const int w = GetTextWidth() + 6, h = F * m_editLines + 6;
    // The text area lies inside the bordered frame, so that typed text keeps off the border.
    m_edit->Create(w - 2 * kEditInset, h - 2 * kEditInset, 0);
    // The edit's own rule sizes its text to fit one line in its height (here 36 pixels or more):
    // the reason is typed in the box's size over its lines.
    m_edit->SetFontSize(F);
    // The centre of a field whose lower edge meets the bottom of the text surface; edit and frame
    // share it.
    const double x = surface->GetX(), y = surface->GetBottom() - h / 2.0;
    if (SurfaceEntity* back = dynamic_cast<SurfaceEntity*>(m_edit->GetInner())) {
        back->SetBackground(kEditColour);
        back->Clear();
        back->Refresh();
    }
    m_edit->MoveTo(x, y);
    m_edit->SetZ(surface->GetZ());
    AttachComponent(m_edit, CF_FOLLOW_ALL);
    if (SurfaceEntity* frame = CreateSurface(w, h, kEditColour)) {
        frame->Clear();
        frame->DrawBorder(0x5a5151, 1);
        frame->Refresh();
        frame->MoveTo(x, y);
        // Behind the edit, which would otherwise be covered by the frame's filled surface.
        frame->SetZ(surface->GetZ() - 0.0000001);
        AttachComponent(frame, CF_FOLLOW_ALL);
        m_editFrame = frame;
    }
    AttachComponent(m_edit, CF_FOLLOW_ALL);
}

void CForceExitReasonBox::OnOk(bool) {
    // A box that has already answered must not allocate and send a second reason.
    if (IsFinished()) return;
    const std::string reason = m_edit ? m_edit->GetTextString() : std::string();
    char* copy = static_cast<char*>(std::malloc(reason.size() + 1));
    // The copy includes the closing zero. If the allocation fails, the event still goes out with a
    // null parameter 1, so the receiver has to accept null.
    if (copy) std::memcpy(copy, reason.c_str(), reason.size() + 1);
    ObjectEvent ok = m_okAction;
    ok.p1 = reinterpret_cast<intptr_t>(copy);
    // The receiver frees the text; when nobody takes the event it is freed here.
    if (!Finish(ok)) std::free(copy);
}
