// The table's lottery: the corner button with its animation, the window with the player's credit
// against the cost of a draw, the draw and its result (silver, or a prize that asks for the
// player's phone number), and the server's lottery notices. The phone number goes only to the
// server, in one game message; nothing here writes it anywhere else.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "app/core/kwzp_app.h"
#include "app/core/ui_events.h"
#include "board/board_visibility.h"
#include "app/notifications/game_notify.h"
#include "board/kwzp_board.h"
#include "board/lottery/number_edit.h"
#include "board/windows/lottery_window.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "platform/bytes.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr uint32_t kMovesWith = 98434;
constexpr int kPhoneFieldWidth = 200;
// The window's picture holds nothing below its draws-left row (bottom - 130): the window leaves out
// the band from `kContentRise` to `kFrameRows` above its bottom and keeps the frame's lower edge.
constexpr int kContentRise = 104;
constexpr int kFrameRows = 16;
// The picture's captions of the credit row (可用积分, 每次消耗) stand up to this far above the
// row's centre (bottom - 156).
constexpr int kCaptionRise = 30;

void SetNumber(NumberText* n, int32_t value) {
    if (!n) return;
    n->SetValue(value);
    n->Refresh();
}

void EnableButton(Button* b, bool on) {
    if (b) b->SetInputEnabledNotify(on);
}

// Words of a notice; false when the record is too short for the highest word asked.
bool Words(const uint8_t* data, uint32_t length, size_t highest, int32_t* out) {
    if (!data || length < 4 * (highest + 1)) return false;
    for (size_t i = 0; i <= highest; ++i) out[i] = static_cast<int32_t>(plat::LoadLe32(data + 4 * i));
    return true;
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// ---- the counters ----

int32_t LotteryWindow::LotteryDrawsLeft() const { return Clamp32(int64_t(m_lotteryMaxDraws) - m_lotteryUsed); }

int32_t LotteryWindow::LotteryAvailable() const {
    // Wide arithmetic: the figures come from the server and must not wrap.
    const int64_t credit = int64_t(m_lotteryCredit) - int64_t(m_lotteryUsed) * m_lotteryCost;
    const int64_t byDraws = int64_t(LotteryDrawsLeft()) * m_lotteryCost;
    return Clamp32(std::min(credit, byDraws));
}

bool LotteryWindow::LotteryDrawPossible() const { return LotteryAvailable() >= m_lotteryCost; }

int32_t LotteryWindow::LotteryAffordableDraws() const {
    return m_lotteryCost == 0 ? 0 : Clamp32(int64_t(LotteryAvailable()) / m_lotteryCost);
}

// ---- construction and layout ----

// The window: the picture less its empty lower band (a surface drawn from both parts), or the
// picture itself where it is too short to have one.
SceneEntity* LotteryWindow::MakeLotteryWindow(int* fullHeight) {
    CKwzpBoard& board = m_board;
    PictureInfo back;
    board.GetPictureInfo(&back, "bit_LotteryBack", 0);
    *fullHeight = back.height;
    if (!back.image || back.width < 1 || back.height <= 2 * kContentRise) return board.MakePicture("bit_LotteryBack");
    const int kept = back.height - kContentRise;
    SurfaceEntity* s = board.CreateSurface(back.width, kept + kFrameRows, SURFACE_KEY_COLOUR);
    if (!s) return nullptr;
    PictureInfo top = back, edge = back;
    top.height = kept;
    edge.srcY = back.srcY + back.height - kFrameRows;
    edge.height = kFrameRows;
    s->DrawPicture(&top, 0, 0, back.width, kept, 0.0, 1.0);
    s->DrawPicture(&edge, 0, kept, back.width, kFrameRows, 0.0, 1.0);
    return s;
}

// The phone panel's centre: in the room between the title (bottom - 416) and the credit row's
// captions, clear of the captions first where the room is too short; the window's centre y where
// the skin has no such pictures.
double LotteryWindow::PhonePanelY(double y, double B) {
    CKwzpBoard& board = m_board;
    PictureInfo panel, title;
    board.GetPictureInfo(&panel, "bit_phoneTextBack", 0);
    board.GetPictureInfo(&title, "title01", 0);
    if (!panel.image || panel.height < 1) return y;
    const double above = B - 416 + title.height / 2.0 + 2, below = B - 156 - kCaptionRise - 2;
    if (below - above >= panel.height) return (above + below) / 2;
    return below - panel.height / 2.0;
}

NumberText* LotteryWindow::MakeLotteryNumber(const char* font) {
    auto* n = new NumberText;
    m_board.AddChild(n);
    if (!n->IsAttached()) {
        delete n;
        return nullptr;
    }
    n->CreateDigits(font, 2);
    return n;
}

void LotteryWindow::CreateLotteryPanel() {
    if (!m_board.GetObjectModule()) return;
    auto place = [](SceneEntity* e, double x, double y, double z) {
        if (!e) return;
        e->MoveTo(x, y);
        e->SetZ(z);
    };
    auto attach = [](SceneEntity* parent, SceneEntity* child, uint32_t flags) {
        if (parent && child) parent->AttachComponent(child, flags);
    };

    m_lotteryButton = m_board.CreateButton("choujiang", Wire(BoardEvent::LotteryToggle), nullptr, 1, 0, 4);
    m_lotteryButtonAnim = m_board.MakePicture("choujiangdonghua");
    if (m_lotteryButton && m_lotteryButtonAnim) {
        place(m_lotteryButtonAnim, m_lotteryButton->GetX() - 1, m_lotteryButton->GetY() + 2,
              m_lotteryButton->GetZ() + 1);
        attach(m_lotteryButton, m_lotteryButtonAnim, CF_FOLLOW_ALL);
    }

    int fullHeight = 0;
    SceneEntity* w = MakeLotteryWindow(&fullHeight);
    m_lotteryWindow = w;
    if (!w) return;
    const ObjectEvent swallow = MakeObjectEvent(m_board.GetId(), 0, 0, 0);
    for (uint32_t code : {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_CLICK})
        w->AddEventBinding(code, &swallow);
    const EntityRect r = m_board.GetLayoutRect();
    w->MoveTo(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2 + 40);
    w->SetZ(70001.0);
    // Placed on the whole picture: its centre y and bottom B as if the band were still there.
    const double L = w->GetLeft(), T = w->GetTop(), B = T + std::max<double>(fullHeight, w->GetHeight());
    const double x = w->GetX(), y = (T + B) / 2, z = w->GetZ();

    m_lotterySilverPanel = m_board.MakePicture("bit_silverTitle");
    place(m_lotterySilverPanel, x, y - 150, z + 10);
    attach(w, m_lotterySilverPanel, kMovesWith);
    m_lotterySilverPrize = MakeLotteryNumber("digit_获奖数字");
    if (m_lotterySilverPanel)
        place(m_lotterySilverPrize, m_lotterySilverPanel->GetLeft() + 292, m_lotterySilverPanel->GetTop() + 43, z + 11);
    attach(m_lotterySilverPanel, m_lotterySilverPrize, CF_FOLLOW_ALL);

    m_lotteryPhonePanel = m_board.MakePicture("bit_phoneTextBack");
    const double phoneY = PhonePanelY(y, B);
    place(m_lotteryPhonePanel, x, phoneY, z + 100);
    attach(w, m_lotteryPhonePanel, kMovesWith);
    auto* box = new CKwzpInputBoxBkg;
    box->MoveTo(x, phoneY);
    box->SetZ(z + 101);
    m_board.AddChild(box);
    if (box->IsAttached()) {
        m_lotteryPhoneBox = box;
        box->MoveTo(x, phoneY);
        box->SetZ(z + 101);
        box->SetSkinName("textbox");
        // Eleven digits need room whatever the width of the skin's element.
        box->SetBoxWidth(std::max(box->GetBoxWidth(), kPhoneFieldWidth));
        box->Redraw();
        if (CKwzpNumberEdit* edit = box->GetEdit()) {
            edit->SetMaxLength(11);
            edit->SetChangeHandler([this](const std::string& text) { OnLotteryPhoneChanged(text); });
        }
        attach(m_lotteryPhonePanel, box, CF_FOLLOW_ALL);
        box->Redraw();
    } else {
        delete box;
    }
    m_lotteryPhonePrize = MakeLotteryNumber("digit_获奖数字");
    if (m_lotteryPhonePanel)
        place(m_lotteryPhonePrize, m_lotteryPhonePanel->GetLeft() + 264, m_lotteryPhonePanel->GetTop() + 43, z + 101);
    attach(m_lotteryPhonePanel, m_lotteryPhonePrize, CF_FOLLOW_ALL);
    m_lotteryPhoneOk = m_board.CreateButton("bit_phoneOK", Wire(BoardEvent::LotteryPhoneOk), nullptr, 0, 0, 4);
    if (m_lotteryPhonePanel) place(m_lotteryPhoneOk, x, m_lotteryPhonePanel->GetBottom() - 76, z + 101);
    attach(m_lotteryPhonePanel, m_lotteryPhoneOk, CF_FOLLOW_ALL);

    m_lotteryDrawButton = m_board.CreateButton("btn_GotolotteryBox", Wire(BoardEvent::LotteryDraw), nullptr, 0, 0, 4);
    place(m_lotteryDrawButton, x, T + 20, z + 1);
    attach(w, m_lotteryDrawButton, kMovesWith);
    m_lotteryBoxAnim = m_board.MakePicture("bit_开宝箱");
    place(m_lotteryBoxAnim, x, T + 20, z + 1);
    attach(w, m_lotteryBoxAnim, kMovesWith);

    m_lotteryCreditDigits = MakeLotteryNumber("digit_抽奖数字红");
    place(m_lotteryCreditDigits, L + 260, B - 156, z + 1);
    attach(w, m_lotteryCreditDigits, CF_FOLLOW_ALL);
    m_lotterySlash = m_board.MakePicture("斜杠");
    place(m_lotterySlash, x + 26, B - 156, z + 1);
    attach(w, m_lotterySlash, CF_FOLLOW_ALL);
    m_lotteryCostDigits = MakeLotteryNumber("digit_抽奖数字红");
    place(m_lotteryCostDigits, L + 320, B - 156, z + 1);
    attach(w, m_lotteryCostDigits, CF_FOLLOW_ALL);
    m_lotteryDrawsLeftDigits = MakeLotteryNumber("digit_抽奖数字红");
    place(m_lotteryDrawsLeftDigits, L + 254, B - 130, z + 1);
    attach(w, m_lotteryDrawsLeftDigits, CF_FOLLOW_ALL);
    m_lotteryPrompt = m_board.MakePicture("prompt");
    place(m_lotteryPrompt, x, B - 206, z + 1);
    attach(w, m_lotteryPrompt, kMovesWith);
    m_lotteryTitle = m_board.MakePicture("title01");
    place(m_lotteryTitle, x, B - 416, z + 1);
    attach(w, m_lotteryTitle, CF_FOLLOW_ALL);
    m_lotteryCloseButton = m_board.CreateButton("btn_活动关闭", Wire(BoardEvent::LotteryClose), nullptr, 0, 0, 4);
    place(m_lotteryCloseButton, x + 167, y - 205, z + 1);
    attach(w, m_lotteryCloseButton, CF_FOLLOW_ALL);

    PictureInfo blank;
    m_board.GetPictureInfo(&blank, "title_blank", 0);
    const int bw = std::max(1, blank.width), bh = std::max(1, blank.height);
    if (SurfaceEntity* wait = m_board.CreateSurface(bw, bh, SURFACE_KEY_COLOUR)) {
        if (blank.image) wait->DrawPicture(&blank, 0, 0, bw, bh, 0.0, 1.0);
        wait->SetFont(15, 400, "宋体");
        wait->SetTextColour(0xFFFFFF, 1.0);
        wait->DrawTextCentred(bw / 2, bh / 2 - 10, "抽奖中,请稍候.....");
        place(wait, x, y - 150, z + 1);
        attach(w, wait, kMovesWith);
        m_lotteryWaitText = wait;
    }

    // Top-most once everything hangs from it: the window passes it on to its parts.
    w->SetTopMost();
    w->SetZ(70001.0);
    for (SceneEntity* e : {static_cast<SceneEntity*>(m_lotterySilverPanel), static_cast<SceneEntity*>(m_lotteryBoxAnim),
                           static_cast<SceneEntity*>(m_lotteryWaitText)})
        SetShown(e, false);
    SetShown(m_lotteryPhonePanel, false);
    SetShown(m_lotteryWindow, false);
    SetShown(m_lotteryButton, false);
    SetShown(m_lotteryButtonAnim, false);
    SetShown(m_lotteryPrompt, false);
    // Nothing shown before the server's figures: the draw button waits for them.
    EnableButton(m_lotteryDrawButton, false);
    LayoutLottery();
}

void LotteryWindow::LayoutLottery() {
    const EntityRect r = m_board.GetLayoutRect();
    const double L0 = r.left, T0 = r.top, W0 = r.right - r.left, H0 = r.bottom - r.top;
    if (m_lotteryButton) {
        const int w = static_cast<int>(m_lotteryButton->GetWidth()), h = static_cast<int>(m_lotteryButton->GetHeight());
        // 20 px in from the bottom-left corner lies on the control panel and the own melds at every
        // size: the button keeps its column and sits 10 px above the own hand's row instead.
        double bottom = T0 + H0 - 20;
        if (m_board.Geometry().GetMetrics()[1] > 0) {
            EntityRect hand{};
            m_board.Hand().GetHandRect(3, &hand);
            bottom = std::min(bottom, static_cast<double>(hand.top - 10));
        }
        int x = static_cast<int>(L0) + w / 2 + 20, y = static_cast<int>(bottom) - h / 2;
        // There it may lie on the left seat's tiles or marks: the nearest room clear of them.
        if (m_lotteryButton->IsActive()) m_board.FindFreeSpot(m_lotteryButton, &x, &y);
        m_lotteryButton->MoveTo(x, y);
        m_lotteryButton->Refresh();
    }
    if (m_lotteryWindow) {
        // 40 px low, but not past the board's bottom edge on a short window.
        const int w = static_cast<int>(m_lotteryWindow->GetWidth()), h = static_cast<int>(m_lotteryWindow->GetHeight());
        const int y = std::min(static_cast<int>(H0) / 2 + 40, static_cast<int>(H0) - h / 2);
        int x = static_cast<int>(L0) + static_cast<int>(W0) / 2;
        // A short board brings its lower edge down to the control panel: it steps right of it
        // where the board is wide enough.
        if (SceneEntity* panel = m_board.m_skillPanel; panel && panel->IsActive() && panel->GetWidth() >= 1) {
            // Where the panel stands slid in (it may be sliding now), its buttons inside it.
            const double right = L0 + panel->GetWidth(), top = T0 + H0 - panel->GetHeight();
            if (T0 + std::max(h / 2, y) + h / 2.0 > top && x - w / 2.0 < right && right + 2 + w <= L0 + W0)
                x = static_cast<int>(right) + 2 + w / 2;
        }
        int cy = static_cast<int>(T0) + std::max(h / 2, y);
        // Shown, it covers each tile and control there wholly or not at all (no sliver at its
        // edges), and never the control panel or its own button.
        if (m_lotteryWindow->IsActive()) m_board.FindCleanSpot(m_lotteryWindow, m_lotteryButton, &x, &cy);
        m_lotteryWindow->MoveTo(x, cy);
        m_lotteryWindow->Refresh();
    }
}

// ---- the window ----

bool LotteryWindow::IsLotteryWindowShown() { return m_lotteryWindow && m_lotteryWindow->IsActive(); }

void LotteryWindow::ShowLotteryWindow() {
    if (!m_lotteryWindow) return;
    EnableButton(m_lotteryDrawButton, LotteryDrawPossible());
    SetShown(m_lotteryWindow, true);
    SetShown(m_lotteryPhonePanel, false);
    SetShown(m_lotterySilverPanel, false);
    SetShown(m_lotteryPrompt, true);
    SetShown(m_lotteryBoxAnim, false);
    SetShown(m_lotteryDrawButton, true);
    // Shown: it takes its place among what the table shows now (the control panel may have slid
    // in since the last layout).
    LayoutLottery();
}

void LotteryWindow::HideLotteryWindow() {
    for (SceneEntity* e : {static_cast<SceneEntity*>(m_lotteryWindow), static_cast<SceneEntity*>(m_lotterySilverPanel),
                           static_cast<SceneEntity*>(m_lotteryPhonePanel), static_cast<SceneEntity*>(m_lotteryPrompt),
                           static_cast<SceneEntity*>(m_lotteryWaitText), static_cast<SceneEntity*>(m_lotteryBoxAnim),
                           static_cast<SceneEntity*>(m_lotteryDrawButton)})
        SetShown(e, false);
}

void LotteryWindow::HideLotteryButton() {
    SetShown(m_lotteryButton, false);
    SetShown(m_lotteryButtonAnim, false);
    if (m_lotteryButtonAnim) m_board.CancelObjectActions(m_lotteryButtonAnim->GetId());
}

void LotteryWindow::UpdateLotteryButton(int affordable) {
    m_lotteryOpen = 1;
    CGameApp* app = m_board.GetGameApp();
    if (app && app->IsGameStarted()) return;
    SetShown(m_lotteryButton, true);
    if (m_lotteryButtonAnim) {
        m_board.CancelObjectActions(m_lotteryButtonAnim->GetId());
        SetShown(m_lotteryButtonAnim, affordable > 0);
        if (affordable > 0) m_board.Animate(m_lotteryButtonAnim, 0, -1, 0, 0, nullptr);
    }
    LayoutLottery();
}

void LotteryWindow::ShowLotteryButton(bool show) {
    if (!show) {
        HideLotteryButton();
        return;
    }
    SetShown(m_lotteryButton, true);
    const bool drawable = m_lotteryDrawButton && m_lotteryDrawButton->IsInputEnabled();
    SetShown(m_lotteryButtonAnim, drawable);
    if (m_lotteryButtonAnim && drawable) {
        m_board.CancelObjectActions(m_lotteryButtonAnim->GetId());
        m_board.Animate(m_lotteryButtonAnim, 0, -1, 0, 0, nullptr);
    }
    LayoutLottery();
}

// ---- the server's notices ----

void LotteryWindow::OnLotteryState(const uint8_t* payload, uint32_t length) {
    int32_t w[4];
    if (!Words(payload, length, 3, w)) return;
    if (w[3] < 0) {
        m_lotteryOpen = 0;
        HideLotteryWindow();
        HideLotteryButton();
        LayoutLottery();
        return;
    }
    m_lotteryOpen = 1;
    CGameApp* app = m_board.GetGameApp();
    if (!(app && app->IsGameStarted())) {
        SetShown(m_lotteryButton, true);
        LayoutLottery();
    }
}

void LotteryWindow::ApplyLotteryFigures(int32_t allowed, int32_t cost, int32_t credit, int32_t used) {
    m_lotteryMaxDraws = allowed;
    m_lotteryCost = cost;
    m_lotteryCredit = credit;
    m_lotteryUsed = used;
    SetNumber(m_lotteryDrawsLeftDigits, LotteryDrawsLeft());
    SetNumber(m_lotteryCreditDigits, LotteryAvailable());
    SetNumber(m_lotteryCostDigits, m_lotteryCost);
    const bool possible = LotteryDrawPossible();
    EnableButton(m_lotteryDrawButton, possible);
    SetShown(m_lotteryPrompt, false);
    if (IsLotteryWindowShown()) {
        SetShown(m_lotteryDrawButton, true);
        if (possible) SetShown(m_lotteryPrompt, true);
    }
    SetShown(m_lotteryBoxAnim, false);
    if (m_lotteryCost != 0) UpdateLotteryButton(LotteryAffordableDraws());
    if (m_lotteryMaxDraws <= 0) {
        HideLotteryWindow();
        HideLotteryButton();
        LayoutLottery();
    }
}

void LotteryWindow::OnLotteryInfo(const uint8_t* payload, uint32_t length) {
    int32_t w[6];
    if (!Words(payload, length, 5, w)) return;
    ApplyLotteryFigures(w[4], w[3], w[2], w[5]);
}

void LotteryWindow::OnLotteryInfoEx(const uint8_t* payload, uint32_t length) {
    int32_t w[6];
    if (!Words(payload, length, 5, w)) return;
    ApplyLotteryFigures(w[1], w[2], w[4], w[5]);
}

void LotteryWindow::OnLotteryResult(const uint8_t* payload, uint32_t length) {
    int32_t w[3];
    if (!Words(payload, length, 2, w)) return;
    const int32_t kind = w[1], value = w[2];
    if (value > 0 && m_lotteryUsed < INT32_MAX) ++m_lotteryUsed;
    SetShown(m_lotteryWaitText, false);
    if (kind == 1) {
        SetNumber(m_lotterySilverPrize, value);
        // The server has added the prize to the user's silver: every screen that shows it takes it.
        if (CGameApp* app = m_board.GetGameApp(); app && value > 0) app->AddOwnSilver(value);
        if (IsLotteryWindowShown()) SetShown(m_lotterySilverPanel, true);
    } else if (kind == 2) {
        SetNumber(m_lotteryPhonePrize, value);
        if (IsLotteryWindowShown()) {
            SetShown(m_lotteryPhonePanel, true);
            if (m_lotteryPhoneBox && m_lotteryPhoneBox->GetEdit()) m_lotteryPhoneBox->GetEdit()->Clear();
            EnableButton(m_lotteryPhoneOk, false);
        }
    }
    SetShown(m_lotteryPrompt, false);
    SetNumber(m_lotteryDrawsLeftDigits, LotteryDrawsLeft());
    SetNumber(m_lotteryCreditDigits, LotteryAvailable());
    SetNumber(m_lotteryCostDigits, m_lotteryCost);
    EnableButton(m_lotteryDrawButton, false);
    const ObjectEvent settled =
        MakeObjectEvent(m_board.GetId(), Wire(BoardEvent::LotterySettled), LotteryDrawPossible() ? 1 : 0, 0);
    m_board.StartTimer(static_cast<uint32_t>(std::max(0, m_lotteryResultDelay)) * 1000u, &settled);
    if (m_lotteryCost != 0) UpdateLotteryButton(LotteryAffordableDraws());
}

// ---- the player's buttons ----

void LotteryWindow::OnLotteryDraw() {
    if (m_lotteryBoxAnim) {
        SetShown(m_lotteryBoxAnim, true);
        m_board.Animate(m_lotteryBoxAnim, 0, 1, 0, 100, nullptr);
    }
    SetShown(m_lotteryWaitText, true);
    EnableButton(m_lotteryDrawButton, false);
    SetShown(m_lotteryDrawButton, false);
    CGameApp* app = m_board.GetGameApp();
    if (CGameConnection* conn = app ? app->GetConnection() : nullptr) conn->RequestLotteryDraw();
}

void LotteryWindow::OnLotteryDrawSettled(intptr_t possible) {
    EnableButton(m_lotteryDrawButton, possible != 0);
    SetShown(m_lotteryPrompt, false);
    if (IsLotteryWindowShown()) {
        SetShown(m_lotteryDrawButton, true);
        if (possible != 0) SetShown(m_lotteryPrompt, true);
    }
    SetShown(m_lotteryBoxAnim, false);
}

void LotteryWindow::OnLotteryPhoneChanged(const std::string& text) {
    EnableButton(m_lotteryPhoneOk, IsValidPhoneNumber(text.c_str()));
}

void LotteryWindow::OnLotteryPhoneOk() {
    CKwzpNumberEdit* edit = m_lotteryPhoneBox ? m_lotteryPhoneBox->GetEdit() : nullptr;
    if (!edit) return;
    const std::string text = edit->GetTextString();
    if (!IsValidPhoneNumber(text.c_str())) return;
    char payload[12] = {};
    std::memcpy(payload, text.data(), 11);
    m_board.Requests().SendGameMsg(GAMEMSG_LOTTERY_PHONE, payload, sizeof payload, 0);
    HideLotteryWindow();
}
