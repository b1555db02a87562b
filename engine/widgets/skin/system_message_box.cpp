/*
 * Builds a message box around its measured text and turns a click or a time-out into one answer.
 * Setup fixes the text size first, derives the frame from it, then places text, icon and buttons
 * inside and starts the countdown last. Buttons and timer send events to the box itself;
 * HandleEvent passes them to OnOk, OnCancel or OnTimerTick, and both answers end in Finish, which
 * sends the stored action and removes the box. The derived box swaps the cancel button for one
 * that calls a handler and gives no answer.
 */
#include "engine/widgets/skin/system_message_box.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/widget_support.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/skin_button.h"
#include "platform/shell.h"

namespace {

constexpr const char* kOkPicture = "系统信息框_确定";
constexpr const char* kCancelPicture = "系统信息框_取消";
constexpr const char* kClosePicture = "系统信息框_关闭";
constexpr const char* kRechargePicture = "系统信息框_充值";
// The client area's colour when the skin lacks the box template.
constexpr uint32_t kPlainBoxColour = 0xF0F6EE;
constexpr int32_t kFallbackButtonWidth = 64;
constexpr int32_t kFallbackButtonHeight = 24;

// This accessor and the ones below hold settings shared by all boxes. As function-local statics
// they are built on first use, so they can be set during start-up whatever the order of static
// initialisation.
CSystemMessageBox::LinkOpener& Opener() {
    static CSystemMessageBox::LinkOpener opener;
    return opener;
}
CSystemMessageBox::LinkSigner& Signer() {
    static CSystemMessageBox::LinkSigner signer;
    return signer;
}
Markup& DefaultTitle() {
    static Markup title;
    return title;
}
std::function<void()>& RechargeHandler() {
    static std::function<void()> handler;
    return handler;
}

// Compares the text of the name, not the pointer. A null or unlisted skin gets the OK caption, so
// a new button skin with another meaning needs its own line here.
Markup CaptionOf(const char* skin) {
    const std::string s = skin ? skin : "";
    if (s == kCancelPicture) return "取消";
    if (s == kClosePicture) return "×";
    if (s == kRechargePicture) return "充值";
    if (s == "同意") return "同意";
    if (s == "拒绝") return "拒绝";
    return "确定";
}

}  // namespace

void CSystemMessageBox::SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }
void CSystemMessageBox::SetLinkSigner(LinkSigner signer) { Signer() = std::move(signer); }
void CSystemMessageBox::SetDefaultTitle(const Markup& title) { DefaultTitle() = title; }

int CSystemMessageBox::GetFontSize() {
    const int32_t f = GetConfigInt(CFG_FONT_SIZE);
    return f > 0 ? f : 14;
}

Markup CSystemMessageBox::GetTitleText() { return DefaultTitle(); }

// The button row's height comes from the standard OK picture, even when Setup is given another
// okSkin.
int CSystemMessageBox::GetOkButtonHeight() {
    PictureInfo ok;
    GetPictureInfo(&ok, kOkPicture, 0);
    return ok.height > 0 ? ok.height : kFallbackButtonHeight;
}

int CSystemMessageBox::MeasureText(SurfaceEntity*, const Markup&, int) { return 0; }

void CSystemMessageBox::Setup(const Markup& markup, const ObjectEvent* okAction, const ObjectEvent* cancelAction,
                              int seconds, int style, const char* iconName, const char* okSkin,
                              const char* cancelSkin) {
    m_style = style;
    const int F = GetFontSize(), P = GetPadding(), M = GetMargin();
    m_iconWidth = 0;
    if ((style & MSGBOX_ICON) && iconName) {
        PictureInfo icon;
        GetPictureInfo(&icon, iconName, 0);
        m_iconWidth = icon.width;
    }
    const Markup& text = markup;
    m_textSurface = CreateSurface(10, 10, SURFACE_KEY_COLOUR);
    if (!m_textSurface) return;
    m_textSurface->SetTextColour(0, 1.0);
    // Font and line spacing come before measuring, because the wrapped height depends on both.
    m_textSurface->SetFont(F, 400, "宋体");
    m_textSurface->SetSpacing(0, F / 3);
    // A derived box that answers nonzero must have called SetTextSize already, since the sizes are
    // used right below. The standard width is 17 columns of one font size, and short texts still
    // get 4 rows: at font size 14 that is 238 by at least 56.
    if (MeasureText(m_textSurface, text, F) == 0) {
        m_textWidth = GetColumns() * F;
        const int h = m_textSurface->MeasureWrappedText(text, m_textWidth);
        m_textHeight = std::max(h, GetMinRows() * F);
    }
    m_textSurface->Resize(m_textWidth, m_textHeight);
    m_textSurface->SetSize(m_textWidth, m_textHeight);

    const int R = (style & MSGBOX_ICON) ? P / 2 : P;
    // With an icon the right padding is halved. Example without icon, font size 14, four rows and
    // a 24 high button: P = 21 and M = 14, so W = 238 + 21 + 21 = 280 and H = 24 + 14 + 56 + 28 =
    // 122. A plain frame adds its 20 band to the height.
    const int W = m_iconWidth + m_textWidth + P + R;
    const int H = GetOkButtonHeight() + F + m_textHeight + 2 * M;
    // The frame template is shared with the safe-box dialogs: frame 1 is the frame around its
    // transparent hole, frame 0 the client fill. Cut frame 0 as the frame and its corners come out
    // as solid squares while the hole lets the table show through the body.
    PictureInfo skin, client;
    GetPictureInfo(&skin, GetSkinName(), 1);
    GetPictureInfo(&client, GetSkinName(), 0);
    // Must be set before the first ContentRect call, which shifts the content down by this band.
    m_topBand = skin.image ? 0 : kPlainTitleBand;
    if (skin.image)
        CreateWithSkin(skin, client, W, H);
    else
        CreateWithColour(skin, kPlainBoxColour, W, H + m_topBand);
    SetTitle(GetTitleText());

    const EntityRect cr = ContentRect();
    // MoveTo takes the centre, hence the half sizes. The text starts P + icon width from the
    // client's left edge, which leaves R on its right.
    m_textSurface->MoveTo(GetLeft() + cr.left + P + m_iconWidth + m_textWidth / 2.0,
                          GetTop() + cr.top + M + m_textHeight / 2.0);
    SetContent(m_textSurface);
    DrawMessageText(m_textSurface, text);
    SetIcon(iconName);
    SetButtons(okAction, cancelAction, okSkin, cancelSkin);
    StartCountdown(seconds);
}

EntityRect CSystemMessageBox::ContentRect() {
    EntityRect cr{};
    GetClientRect(&cr);
    cr.top += m_topBand;
    return cr;
}

void CSystemMessageBox::DrawMessageText(SurfaceEntity* surface, const Markup& text) {
    const int h = surface->MeasureWrappedText(text, m_textWidth);
    // Centres the text vertically: 20 high in a 56 high surface starts at 18. Text taller than the
    // surface starts at 0, so its first line is not cut off.
    surface->DrawWrappedText(text, std::max(0, (m_textHeight - h) / 2));
    surface->Refresh();
}

void CSystemMessageBox::SetIcon(const char* name) {
    if (!(m_style & MSGBOX_ICON) || !name) return;
    PictureInfo info;
    GetPictureInfo(&info, name, 0);
    if (!info.image) return;
    const EntityRect cr = ContentRect();
    m_icon = CreatePicture(&info);
    if (!m_icon) return;
    m_icon->MoveTo(GetLeft() + cr.left + GetPadding() / 2 + info.width / 2.0,
                   GetTop() + cr.top + GetMargin() + info.height / 2.0);
    m_icon->SetZ(GetZ() + 0.02);
    AttachComponent(m_icon, CF_FOLLOW_ALL);
    if (m_style & MSGBOX_ICON_LOOP) Animate(m_icon, 0, -1, 0, 0, nullptr);
}

void CSystemMessageBox::SetButtons(const ObjectEvent* okAction, const ObjectEvent* cancelAction, const char* okSkin,
                                   const char* cancelSkin) {
    const EntityRect cr = ContentRect();
    // The row lies one font size below the text. With the sizes of the example in Setup its top is
    // 14 + 56 + 14 = 84 and its bottom 108, which leaves the 14 margin below.
    const double y = GetTop() + cr.top + GetFontSize() + m_textHeight + GetMargin() + GetOkButtonHeight() / 2.0;
    m_okButton = CreateOkButton(okSkin);
    if (m_okButton) {
        // Two buttons stand 10 to each side of the middle, a gap of 20. At a width of 64 their
        // centres are 42 left and 42 right of it.
        const double x = (m_style & MSGBOX_TWO_BUTTONS) ? GetX() - m_okButton->GetWidth() / 2 - 10 : GetX();
        m_okButton->MoveTo(x, y);
        m_okButton->SetZ(GetZ() + 0.02);
        AttachComponent(m_okButton, CF_FOLLOW_ALL);
    }
    if (okAction) m_okAction = *okAction;
    if (m_style & MSGBOX_TWO_BUTTONS) {
        m_cancelButton = CreateCancelButton(cancelSkin);
        if (m_cancelButton) {
            m_cancelButton->MoveTo(GetX() + m_cancelButton->GetWidth() / 2 + 10, y);
            m_cancelButton->SetZ(GetZ() + 0.02);
            AttachComponent(m_cancelButton, CF_FOLLOW_ALL);
        }
        // The cancel action is stored for two-button boxes only; with one button the argument is
        // ignored.
        if (cancelAction) m_cancelAction = *cancelAction;
    }
    CreateCloseButton();
}

VisualObject* CSystemMessageBox::CreateOkButton(const char* skin) {
    const char* name = skin ? skin : kOkPicture;
    return CreateSkinButton(this, name, MakeObjectEvent(GetId(), Wire(MessageBoxEvent::Ok), 0, 0), CaptionOf(name),
                            kFallbackButtonWidth, kFallbackButtonHeight);
}

VisualObject* CSystemMessageBox::CreateCancelButton(const char* skin) {
    const char* name = skin ? skin : kCancelPicture;
    return CreateSkinButton(this, name, MakeObjectEvent(GetId(), Wire(MessageBoxEvent::Cancel), 0, 0), CaptionOf(name),
                            kFallbackButtonWidth, kFallbackButtonHeight);
}

void CSystemMessageBox::CreateCloseButton() {
    // Closing counts as cancel when there is a choice and as OK when there is none. In a
    // one-button box the close button therefore also opens the link, like OK.
    const uint32_t code = (m_style & MSGBOX_TWO_BUTTONS) ? Wire(MessageBoxEvent::Cancel) : Wire(MessageBoxEvent::Ok);
    m_closeButton = CreateSkinButton(this, kClosePicture, MakeObjectEvent(GetId(), code, 0, 0), "×", 18, 18);
    if (!m_closeButton) return;
    m_closeButton->MoveTo(GetRight() - 7 - m_closeButton->GetWidth() / 2,
                          GetTop() + m_closeButton->GetHeight() / 2 + 1);
    m_closeButton->SetZ(GetZ() + 0.02);
    AttachComponent(m_closeButton, CF_FOLLOW_ALL);
}

void CSystemMessageBox::StartCountdown(int seconds) {
    m_seconds = seconds;
    if (seconds <= 0 || !m_textSurface) return;
    const int F = GetFontSize();
    char s[16];
    std::snprintf(s, sizeof s, "%d", seconds);
    // Half a font size per digit, fixed by the starting number: 120 at size 14 gives 3 * 14 / 2 =
    // 21.
    const int32_t w = std::max<int32_t>(1, static_cast<int32_t>(std::char_traits<char>::length(s)) * F / 2);
    m_countLabel = CreateSurface(w, F, SURFACE_KEY_COLOUR);
    if (m_countLabel) {
        m_countLabel->SetFont(F, 400, "宋体");
        m_countLabel->SetTextColour(0, 1.0);
        m_countLabel->SetZ(m_textSurface->GetZ() + 0.01);
        m_countLabel->MoveTo(m_textSurface->GetRight() - m_countLabel->GetWidth(),
                             m_textSurface->GetBottom() + GetMargin() + GetOkButtonHeight() / 2.0);
        AttachComponent(m_countLabel, CF_FOLLOW_ALL);
        DrawCount();
    }
    const ObjectEvent tick = MakeObjectEvent(GetId(), Wire(MessageBoxEvent::Timeout), 0, 0);
    // The answer falls when the count drops below 0, so 5 seconds need six ticks: 4, 3, 2, 1, 0,
    // -1. The repeat count of seconds + 3 leaves two spare, and Finish cancels what remains.
    RepeatEvent(1000, seconds + 3, &tick);
}

void CSystemMessageBox::DrawCount() {
    if (!m_countLabel) return;
    m_countLabel->Clear();
    m_countLabel->DrawTextCentred(m_countLabel->GetSurfaceWidth() / 2, m_countLabel->GetSurfaceHeight() / 2,
                                  FormatMarkup("%d", m_seconds));
    m_countLabel->Refresh();
}

void CSystemMessageBox::OnTimerTick() {
    --m_seconds;
    if (!m_countLabel) return;
    DrawCount();
    if (m_seconds < 0) {
        if (m_style & MSGBOX_CANCEL_ON_TIMEOUT)
            OnCancel();
        else
            OnOk(false);
    }
}

void CSystemMessageBox::SetLink(const std::string& url, int signedFlag) {
    m_link = url;
    m_linkSigned = signedFlag;
}

void CSystemMessageBox::OnOk(bool byUser) {
    // An answer that arrives after the first one, such as a second click or a late tick, is
    // ignored.
    if (m_finished) return;
    if (byUser && !m_link.empty()) {
        // Signing comes first, so the address check below sees the very string that will be
        // opened. The link is handled before Finish because Finish removes the box.
        const std::string url = Signer() ? Signer()(m_link, m_linkSigned) : m_link;
        // Only web addresses open; anything else from the server is dropped.
        if (plat::IsWebUrl(url)) {
            if (Opener())
                Opener()(url);
            else
                plat::OpenUrl(url);
        }
    }
    Finish(m_okAction);
}

void CSystemMessageBox::OnCancel() {
    if (m_finished) return;
    Finish(m_cancelAction);
}

bool CSystemMessageBox::Finish(ObjectEvent action) {
    // Set before sending, so that a receiver which answers or dismisses this box from inside
    // SendEvent does not start a second Finish.
    m_finished = true;
    CancelObjectActions(GetId());
    // An action without target or code is not sent and counts as not taken; Dismiss relies on this
    // to close the box silently. The action is passed by value, so it does not depend on the box's
    // members during the send.
    const bool taken = action.target && action.code && SendEvent(&action) != 0;
    RemoveObject(this, true);
    return taken;
}

uint32_t CSystemMessageBox::HandleEvent(const ObjectEvent* ev) {
    switch (ev->code) {
    case Wire(MessageBoxEvent::Timeout):
        OnTimerTick();
        break;
    case Wire(MessageBoxEvent::Ok):
        OnOk(true);
        break;
    case Wire(MessageBoxEvent::Cancel):
        OnCancel();
        break;
    default:
        break;
    }
    // The box's own events also go on to the base class, after they have been handled.
    return DialogBox::HandleEvent(ev);
}

void CSystemMessageBox::DrawTitle() {
    SurfaceEntity* t = GetTitleSurface();
    if (!t) return;
    t->Clear();
    t->SetFont(12, 400, "宋体");
    t->DrawTextAt(5, 6, GetTitle());
    t->Refresh();
}

// ---- CKwzpMessageBox ------------------------------------------------------------------------------

void CKwzpMessageBox::SetRechargeHandler(std::function<void()> handler) { RechargeHandler() = std::move(handler); }

CKwzpMessageBox* CKwzpMessageBox::Show(SceneObject* parent, const Markup& text, const ObjectEvent* okAction,
                                       const ObjectEvent* cancelAction, int seconds, int style, const char* iconName) {
    if (!parent) return nullptr;
    // A negative counter is treated as 0, so the first box gets n = 1 at the lowest.
    const int32_t n = std::max(0, parent->GetConfigInt(CFG_MSGBOX_COUNT)) + 1;
    parent->SetConfigInt(CFG_MSGBOX_COUNT, n);
    auto* box = new CKwzpMessageBox;
    parent->AddChild(box);
    box->Setup(text, okAction, cancelAction, seconds, style, iconName, nullptr, kRechargePicture);
    box->Activate();
    box->SetDraggable(true);
    box->MoveTo(parent->GetViewWidth() / 2.0, parent->GetViewHeight() / 2.0);
    // Depth rises by 2 per box: n = 3 gives 90006. The parts of a box lie only hundredths above
    // it, so they stay below the next box. Place and depth are set after Setup, whose parts were
    // attached with CF_FOLLOW_ALL.
    box->SetZ(90000.0 + 2.0 * n);
    box->Refresh();
    parent->PlaySound("Snd_msg", 1, nullptr);
    return box;
}

VisualObject* CKwzpMessageBox::CreateCancelButton(const char* skin) {
    const char* name = skin ? skin : kRechargePicture;
    // SetButtons calls this in place of the base version, for two-button boxes only. The button
    // sends Recharge instead of Cancel, so here cancel comes from the close button or the
    // time-out.
    return CreateSkinButton(this, name, MakeObjectEvent(GetId(), Wire(MessageBoxEvent::Recharge), 0, 0),
                            CaptionOf(name), kFallbackButtonWidth, kFallbackButtonHeight);
}

void CKwzpMessageBox::OnRecharge() {
    // Without a handler the click does nothing.
    if (RechargeHandler()) RechargeHandler()();
}

uint32_t CKwzpMessageBox::HandleEvent(const ObjectEvent* ev) {
    if (ev->code == Wire(MessageBoxEvent::Recharge)) OnRecharge();
    // The base switch has no case for Recharge, so the box stays open and a running countdown goes
    // on.
    return CSystemMessageBox::HandleEvent(ev);
}
