/*
 * Draws the safe box window with its silver figure and opens the two transfer dialogs from it.
 * Button and advert clicks come back as event codes to HandleEvent, which checks the transfer
 * permission again before it opens a dialog. Each dialog is built at its first opening, kept in a
 * member and only recentred and shown after that. DrawTexts measures the pictures whose heights
 * CreateButtons needs, so it has to run first.
 */
#include "panels/safebox/safe_box_dlg.h"

#include <cstdio>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/widget_support.h"
#include "panels/safebox/deposit_dialogs.h"
#include "panels/safebox/safe_box_services.h"

namespace {

constexpr int kSafeBoxWidth = 366, kSafeBoxHeight = 235;
constexpr uint32_t kLineColour = 0x96AFA5;
constexpr const char* kAdvertPicture = "保险箱广告";
constexpr const char* kFramePicture = "保险箱框线";
constexpr const char* kTransferButtonSkin = "保险箱按钮";

}  // namespace

// The figure is stored before DrawTexts prints it, and the canvas must exist before anything is
// drawn on it. The close cross and the close button send the same code, so both end in Close.
void CSafeBoxDlg::Create(int32_t silver) {
    m_silver = silver;
    CreateFrame("SafeBoxDlg", kSafeBoxWidth, kSafeBoxHeight, "保险箱");
    CreateCanvas(0);
    DrawTexts();
    CreateButtons();
    AddCloseButton(Wire(SafeBoxEvent::Close));
}

void CSafeBoxDlg::SetSilver(int32_t silver) {
    if (silver >= 0) m_silver = silver;
}

// May run again at any time, as RefreshSilver does for a new figure: the canvas is cleared and
// redrawn, while the advert and the note are separate surfaces built once and kept.
void CSafeBoxDlg::DrawTexts() {
    SurfaceEntity* c = m_canvas;
    if (!c) return;
    const int W = c->GetSurfaceWidth(), H = c->GetSurfaceHeight();
    c->Clear();
    PictureInfo advert, frame;
    GetPictureInfo(&advert, kAdvertPicture, 0);
    GetPictureInfo(&frame, kFramePicture, 0);
    m_advertHeight = advert.image ? advert.height : 0;
    // Without a frame picture 32 stands in for its height, so the figure still has room. With no
    // advert either, y starts at 15, the figure is drawn at 33 and the note is placed at 77.
    m_frameHeight = frame.image ? frame.height : 32;
    if (advert.image && !m_advert) {
        m_advert = CreateSurface(advert.width, advert.height, SURFACE_KEY_COLOUR);
        if (m_advert) {
            m_advert->DrawPicture(&advert, 0, 0, advert.width, advert.height, 0.0, 1.0);
            m_advert->MoveTo(c->GetX(), c->GetTop() + 1 + advert.height / 2.0);
            m_advert->SetZ(c->GetZ() + 0.01);
            c->AttachComponent(m_advert, CF_FOLLOW_ALL);
            // The click is bound to this window's id, so HandleEvent receives it as EVT_CLICK and
            // opens the pay page.
            m_advert->BindEvent(EVT_CLICK, GetId(), EVT_CLICK, 0, 0);
            if (IsActive()) m_advert->Activate();
            m_advert->Refresh();
        }
    }
    c->SetTextColour(kLineColour, 1.0);
    c->DrawLine(0, 0, W - 1, 0);
    c->DrawLine(0, m_advertHeight + 1, W - 1, m_advertHeight + 1);
    c->DrawLine(0, 0, 0, H - 1);
    c->DrawLine(W - 1, 0, W - 1, H - 1);
    int y = m_advertHeight + 15;
    if (frame.image) c->DrawPicture(&frame, 5, y + 5, frame.width, frame.height, 0.0, 1.0);
    CanvasText(13, y, "您在保险箱存有现银：");
    const Markup figure = FormatMarkup("%d 两", int(m_silver));
    // Centred by an estimate of 13 pixels per element of the text, not by its measured width: with
    // W 300 and a size of 8, x is (300 - 104) / 2 = 98.
    CanvasText((W - 13 * int(figure.size())) / 2, y + 18, figure, 25, 1200);
    y += m_frameHeight + 30;
    if (!m_note) {
        m_note = CreateSurface(W - 40, 30, SURFACE_KEY_COLOUR);
        if (m_note) {
            m_note->SetFont(12, 400, "宋体");
            m_note->SetTextColour(0, 1.0);
            m_note->DrawWrappedText(
                "您可以在游戏开始之前取出银子划拨到某个游戏，或者从游戏中划出银子存入到保险箱中，确保安全。", 0);
            m_note->MoveTo(c->GetX(), c->GetTop() + y);
            m_note->SetZ(c->GetZ() + 0.01);
            c->AttachComponent(m_note, CF_FOLLOW_ALL);
            if (IsActive()) m_note->Activate();
            m_note->Refresh();
        }
    }
    c->Refresh();
}

void CSafeBoxDlg::CreateButtons() {
    const double top = m_advertHeight + m_frameHeight + 60;
    // Halfway between the end of the texts and the window's bottom. With heights 0 and 32, top is
    // 92 and y is 163.5; the three buttons stand at x 87, 183 and 279.
    const double y = (top + kSafeBoxHeight) / 2.0;
    const double step = 72 + 24;
    m_takeButton =
        AddButton(kTransferButtonSkin, "划拨到游戏", Wire(SafeBoxEvent::OpenTake), kSafeBoxWidth / 2.0 - step, y);
    m_depositButton =
        AddButton(kTransferButtonSkin, "存入保险箱", Wire(SafeBoxEvent::OpenDeposit), kSafeBoxWidth / 2.0, y);
    AddButton(kFrameButtonSkin, "关闭", Wire(SafeBoxEvent::Close), kSafeBoxWidth / 2.0 + step, y);
    UpdateButtons();
}

void CSafeBoxDlg::UpdateButtons() {
    const bool allowed = m_services && m_services->CanTransferSilver();
    // Only a real change is passed on, so repeated calls send no needless notifications. Without
    // services both buttons are disabled.
    for (VisualObject* b : {m_takeButton, m_depositButton})
        if (b && b->IsInputEnabled() != allowed) b->SetInputEnabledNotify(allowed);
}

CTakeDepositDlg* CSafeBoxDlg::MakeTakeDialog() { return new CTakeDepositDlg(m_services, m_keyPad); }

CTakeDepositDlg* CKwzpSafeBoxDlg::MakeTakeDialog() { return new CKwzpTakeDepositDlg(m_services, m_keyPad); }

void CSafeBoxDlg::OpenDepositDialog() {
    if (!m_deposit) {
        auto* d = new CSaveDepositDlg(m_services);
        AddChild(d);
        // A dialog that could not be attached has no parent to own it and is deleted here. The
        // member stays null, so the next click tries again.
        if (!d->IsAttached()) {
            delete d;
            return;
        }
        d->Create(m_services ? m_services->GetGameTitle() : std::string());
        d->SetZ(kDepositDialogDepth);
        d->SetDraggable(true);
        m_deposit = d;
    }
    m_deposit->MoveTo(GetViewWidth() / 2.0, GetViewHeight() / 2.0);
    m_deposit->Activate();
    m_deposit->FocusAmount();
    m_deposit->Refresh();
}

void CSafeBoxDlg::OpenTakeDialog() {
    if (!m_take) {
        // The factory is virtual, so a derived window supplies its own take dialog while the
        // opening steps stay shared.
        CTakeDepositDlg* d = MakeTakeDialog();
        AddChild(d);
        if (!d->IsAttached()) {
            delete d;
            return;
        }
        d->Create(m_services ? m_services->GetGameTitle() : std::string());
        d->SetZ(kTakeDialogDepth);
        d->SetDraggable(true);
        m_take = d;
    }
    m_take->MoveTo(GetViewWidth() / 2.0, GetViewHeight() / 2.0);
    m_take->Activate();
    m_take->FocusAmount();
    m_take->Refresh();
}

void CSafeBoxDlg::RefreshSilver() {
    if (!m_services) return;
    std::string error;
    uint32_t reply[8] = {};
    if (!m_services->OpenSafeBox(error, reply)) {
        Message("保险箱打开失败。");
        return;
    }
    const int32_t silver = int32_t(reply[1]);
    // An unchanged figure costs no redraw. A reply above INT32_MAX turns negative in the cast and
    // is dropped; zero is a valid figure.
    if (silver != m_silver && silver >= 0) {
        SetSilver(silver);
        DrawTexts();
    }
}

void CSafeBoxDlg::RecentreChildren() {
    for (CFrameDialog* d : {static_cast<CFrameDialog*>(m_deposit), static_cast<CFrameDialog*>(m_take)}) {
        // Hidden dialogs are skipped because opening them centres them anyway.
        if (!d || !d->IsActive()) continue;
        d->MoveTo(GetViewWidth() / 2.0, GetViewHeight() / 2.0);
        d->Refresh();
    }
}

void CSafeBoxDlg::OpenPayPage() {
    if (!m_services) return;
    const std::string url = m_services->GetPayUrl();
    if (!url.empty()) m_services->OpenUrlInHall(url);
}

uint32_t CSafeBoxDlg::HandleEvent(const ObjectEvent* ev) {
    const bool allowed = m_services && m_services->CanTransferSilver();
    switch (ev->code) {
    case Wire(SafeBoxEvent::OpenTake):
        if (allowed) OpenTakeDialog();
        break;
    case Wire(SafeBoxEvent::OpenDeposit):
        if (allowed) OpenDepositDialog();
        break;
    case Wire(SafeBoxEvent::Close):
        Close();
        break;
    case Wire(SafeBoxEvent::Refresh):
        RefreshSilver();
        break;
    case EVT_CLICK:
        OpenPayPage();
        break;
    default:
        break;
    }
    return CFrameDialog::HandleEvent(ev);
}
