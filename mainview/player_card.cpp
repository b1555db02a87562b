/*
 * Makes, fills and places one reusable card surface with its buttons. ShowInfo starts it: offline
 * it draws the visit's record and shows the card at the pointer at once, otherwise it only asks
 * the host for the player. Draw has to come before ShowAt, since it creates the card and leaves a
 * new one hidden, and ShowAt does nothing without a card. m_nUserId names the player last drawn,
 * and FadeOut, Refresh and IsShowing go by it.
 */
#include "mainview/player_card.h"

#include <cstdio>

#include "app/core/app_settings.h"
#include "app/notifications/visit_data.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "platform/markup_text.h"
#include "engine/widgets/widget_support.h"
#include "mainview/game_main_view.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/skin_button.h"

namespace {

constexpr const char* kSmallBoardPicture = "PlayerBoardSmall";
// A deep green: the lines are thin 12 px strokes on a light page.
constexpr uint32_t kCardColour = 0x183010;
constexpr uint32_t kClearZeroFollow = 245995;

// Divides in single precision and widens only for printing: 2 of 3 gives 66.67%. Callers must have
// ruled out a total of zero.
std::string Rate(int part, int64_t total) {
    const float q = static_cast<float>(part) / static_cast<float>(total) * 100.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(q));
    return text;
}

std::string Line(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Line(const char* format, const std::string& value) {
    char text[160];
    std::snprintf(text, sizeof text, format, value.c_str());
    return text;
}

// Games as counted for the rates; records from outside may hold anything.
int64_t Games(int won, int lost, int drawn) { return static_cast<int64_t>(won) + lost + drawn; }

}  // namespace

std::string FormatWinRate(int won, int lost, int drawn) {
    // No game played is no game won: a record without games shows no rate above zero.
    const int64_t total = Games(won, lost, drawn);
    // Games adds in 64 bits, so three large counts cannot overflow into a wrong total. The test
    // also catches a negative sum, and a negative won cannot print a rate below zero.
    if (total <= 0 || won < 0) return "0.00%";
    return Rate(won, total);
}

std::string FormatDisconnectRate(int disconnections, int won, int lost, int drawn) {
    const int64_t total = Games(won, lost, drawn);
    if (total <= 0 || disconnections < 0) return "0.00%";
    return Rate(disconnections, total);
}

std::vector<std::string> PlayerCardLines(const GameUserRecord& r, bool silverRoom) {
    const std::string level = FieldText(r.levelName, sizeof r.levelName);
    const std::string wealth = GetWealthTitle(r.silver);
    std::vector<std::string> lines;
    // Create sets the heights of the recharge and clear-zero buttons by where the silver and score
    // lines stand, so a new order here needs new heights there.
    if (silverRoom) {
        lines.push_back(Line("   银 子 ： %d 两", r.silver));
        lines.push_back(Line("财富等级 ： %s", wealth));
        lines.push_back(Line("   积 分 ： %d", r.score));
        lines.push_back(Line("   级 别 ： %s", level));
    } else {
        lines.push_back(Line("   积 分 ： %d", r.score));
        lines.push_back(Line("   级 别 ： %s", level));
        lines.push_back(Line("   银 子 ： %d 两", r.silver));
        lines.push_back(Line("财富等级 ： %s", wealth));
    }
    lines.push_back(Line("   经 验 ： %d", r.experience));
    lines.push_back(Line("断 线 率 ： %s", FormatDisconnectRate(r.disconnections, r.won, r.lost, r.drawn)));
    lines.push_back(Line("   网 速 ： %d", r.netSpeed));
    lines.push_back(Line("   赢 局 ： %d", r.won));
    lines.push_back(Line("   输 局 ： %d", r.lost));
    lines.push_back(Line("   和 局 ： %d", r.drawn));
    lines.push_back(Line("   胜 率 ： %s", FormatWinRate(r.won, r.lost, r.drawn)));
    return lines;
}

// Take a card of 280 x 300, margin 0, on a board from (0, 0) to (800, 600). The point (100, 100)
// gives the centre (240, 250), down and to the right; (700, 500) gives (560, 350), up and to the
// left. A point exactly on the board's centre is treated like the first.
CardCentre PlaceCardBeside(const EntityRect& board, int w, int h, int m, int x, int y) {
    const int width = board.right - board.left, height = board.bottom - board.top;
    const double cx = board.left + width / 2.0, cy = board.top + height / 2.0;
    CardCentre c;
    c.x = static_cast<int>(x > cx ? x - w / 2.0 : x + w / 2.0);
    c.y = static_cast<int>(y > cy ? y - h / 2.0 : y + h / 2.0);
    const int maxY = static_cast<int>(board.top + height - h / 2.0 - m);
    const int minY = static_cast<int>(board.top + h / 2.0 + m);
    const int minX = static_cast<int>(board.left + w / 2.0 + m);
    if (c.y > maxY) c.y = maxY;
    // Tested after the bottom limit, so on a board too short for the card and both margins the top
    // limit wins.
    if (c.y < minY) c.y = minY;
    if (c.x < minX) c.x = minX;
    return c;
}

// The mode at first use decides which card is made; later calls find it and return at once.
bool PlayerCard::Create() {
    if (m_pCard) return true;
    if (m_host && m_host->IsMatchMode()) return CreateMatchCard();
    PictureInfo pic;
    m_view->GetPictureInfo(&pic, kCardPicture, 0);
    if (!pic.image || pic.width <= 0 || pic.height <= 0) return false;
    m_pCard = m_view->CreateSurface(pic.width, pic.height, SURFACE_KEY_COLOUR);
    if (!m_pCard) return false;
    m_pCard->SetTopMost();
    m_pCard->SetZ(kCardDepth);
    m_pCard->SetDraggable(true);
    const uint32_t viewId = m_view->GetId();
    m_pCard->BindEvent(EVT_RBUTTON_DOWN, viewId, Wire(UiEvent::ViewCardClose), 0, 0);

    const double top = m_pCard->GetTop();
    const double right = m_pCard->GetRight(), bottom = m_pCard->GetBottom();
    auto button = [&](const char* picture, uint32_t code, const Markup& caption, uint32_t follow) -> VisualObject* {
        VisualObject* b = CreateSkinButton(m_view, picture, ObjectEvent{viewId, code, 0, 0}, caption, 48, 22);
        if (!b) return nullptr;
        b->SetZ(kCardDepth + 0.1);
        m_pCard->AttachComponent(b, follow);
        return b;
    };
    m_pClose = button("btn_redcrossEx", Wire(UiEvent::ViewCardClose), "×", CF_FOLLOW_ALL);
    // Attached with a follow value of its own, because UpdateClearZero, not the card, decides
    // whether it is visible.
    m_pClearZero = button("btn_clearzero", Wire(UiEvent::ViewClearZero), "清零", kClearZeroFollow);
    m_pRecharge = button("btn_recharge", Wire(UiEvent::ViewRecharge), "充值", CF_FOLLOW_ALL);
    m_pClothes = button("btn_buycharacter", Wire(UiEvent::ViewBuyCharacter), "换装", CF_FOLLOW_ALL);
    if (m_pClose) m_pClose->MoveTo(right - m_pClose->GetWidth() / 2 - 17, top + m_pClose->GetHeight() / 2 + 17);
    if (m_pClothes) m_pClothes->MoveTo(m_pCard->GetX(), bottom - 22 - m_pClothes->GetHeight() / 2);
    const bool silver = m_host && m_host->IsSilverRoom();
    // The two buttons swap heights to stand beside their lines: in a silver room silver is drawn
    // at y 85 and the score at 125, elsewhere the reverse.
    if (m_pRecharge) m_pRecharge->MoveTo(right - 14 - m_pRecharge->GetWidth() / 2, top + (silver ? 90 : 131));
    if (m_pClearZero) m_pClearZero->MoveTo(right - 14 - m_pClearZero->GetWidth() / 2, top + (silver ? 131 : 90));
    // A new card stays hidden until ShowAt; Draw fills it without showing it.
    m_pCard->Deactivate();
    return true;
}

void PlayerCard::UpdateClearZero(bool show) {
    if (!m_pClearZero) return;
    if (show)
        m_pClearZero->Activate();
    else
        m_pClearZero->Deactivate();
    m_pClearZero->Refresh();
}

void PlayerCard::Draw(const GameUserRecord& r) {
    m_nUserId = r.userId;
    m_nClothesId = r.character;
    if (!Create()) return;
    // The user's own card is recognised here by chair and in ShowAt by user id; both refuse
    // onlookers and need a score below zero.
    UpdateClearZero(m_host && !m_host->IsLookOn() && m_host->GetUserChair(r.userId) == m_host->GetMyChair() &&
                    r.score < 0);
    SurfaceEntity* s = m_pCard;
    s->Clear();
    PictureInfo back;
    m_view->GetPictureInfo(&back, kCardPicture, 0);
    if (back.image) s->DrawPicture(&back, 0, 0, back.width, back.height, 0.0, 1.0);
    const std::string figure = m_view->LoadCharacterPicture(r.character, 3);
    if (!figure.empty()) {
        PictureInfo pic;
        m_view->GetPictureInfo(&pic, figure.c_str(), 0);
        if (pic.image) {
            // The limit keeps the figure out of the text column: 10 + 135 = 145, where the body
            // lines start.
            if (pic.width > 135) pic.width = 135;
            if (pic.height > 270) pic.height = 270;
            s->DrawPicture(&pic, 10, 50, pic.width, pic.height, 0.0, 1.0);
        }
    }
    s->SetTextColour(kCardColour, 1.0);
    s->SetFont(14, 700, WIDGET_FACE);
    s->DrawTextCentred(195, 61, EscapeName(FieldText(r.name, sizeof r.name)));
    s->SetFont(12, 400, WIDGET_FACE);
    // The eleven lines stand 20 apart, from 85 to 285, so a line added to PlayerCardLines takes
    // room further down the card.
    int y = 85;
    m_lines = PlayerCardLines(r, m_host && m_host->IsSilverRoom());
    for (const std::string& line : m_lines) {
        s->DrawTextAt(145, y, EscapeName(line));  // the level name is outside text, on a line of its own
        y += 20;
    }
    s->Refresh();
}

void PlayerCard::ShowAt(int userId, int x, int y) {
    if (!m_pCard) return;
    const EntityRect board = m_view->GetMainGameRect();
    PictureInfo small;
    m_view->GetPictureInfo(&small, kSmallBoardPicture, 0);
    const int margin = small.image ? small.height : 0;
    const CardCentre c = PlaceCardBeside(board, static_cast<int>(m_pCard->GetWidth()),
                                         static_cast<int>(m_pCard->GetHeight()), margin, x, y);
    // A fade still under way would go on changing the card, and FadeOut's ends by deactivating it,
    // so it is cancelled before the card is shown at full alpha.
    m_view->CancelObjectActions(m_pCard->GetId());
    m_pCard->SetZ(kCardDepth);
    m_pCard->Activate();
    m_pCard->SetAlpha(1.0);
    m_pCard->MoveTo(c.x, c.y);
    m_pCard->Refresh();
    GameUserRecord own{};
    const bool negative = m_host && m_host->FindUserRecord(userId, &own) && own.score < 0;
    UpdateClearZero(m_host && !m_host->IsLookOn() && userId == m_host->GetUserId() && negative);
}

void PlayerCard::ShowInfo(int userId, int hideFlag) {
    if (!m_host) return;
    if (m_host->IsOffline()) {
        GameUserRecord record{};
        if (!m_host->FindUserRecord(userId, &record)) return;
        Draw(record);
        const plat::Point p = m_host->GetCursorPos();
        const plat::Rect w = m_host->GetWindowRect();
        // The pointer's position less the window's corner gives the window coordinates that ShowAt
        // expects.
        ShowAt(userId, p.x - w.left, p.y - w.top);
        return;
    }
    // With hideFlag the old card goes at once, so it is not taken for the new player's while the
    // answer is awaited. Refresh passes 0 and leaves the card up meanwhile.
    if (hideFlag && m_pCard) {
        m_pCard->Deactivate();
        m_pCard->Refresh();
    }
    m_host->QueryPlayer(userId);
}

void PlayerCard::ShowInfoAt(int userId) {
    if (m_host && m_host->IsRandomTableRoom() && !m_host->IsLookOn() && userId != m_host->GetUserId()) return;
    ShowInfo(userId, 1);
}

void PlayerCard::FadeOut(int userId) {
    // A fade asked for another player must not take away the card now shown.
    if (!m_pCard || userId != m_nUserId) return;
    m_view->CancelObjectActions(m_pCard->GetId());
    // Handed to the fade as its closing event, so the invisible card does not stay active, which
    // IsShowing and Refresh would take for a shown one.
    const ObjectEvent done{m_pCard->GetId(), EVT_DEACTIVATE, 0, 0};
    m_view->FadeTo(m_pCard, -0.2, 0.0, 0, &done);
}

void PlayerCard::FadeIn() {
    if (!m_pCard || m_bPinned) return;
    m_view->CancelObjectActions(m_pCard->GetId());
    m_view->FadeTo(m_pCard, 0.2, 1.0, 0, nullptr);
}

void PlayerCard::Close() {
    // Cleared before the test for a card, so that neither the pin nor a pending return after
    // folding away outlives the close.
    m_bPinned = 0;
    m_foldedAway = false;
    if (!m_pCard) return;
    m_pCard->Deactivate();
    m_pCard->Refresh();
    // Its visibility does not follow the card's.
    if (m_pClearZero) {
        m_pClearZero->Deactivate();
        m_pClearZero->Refresh();
    }
}

void PlayerCard::Refresh() {
    if (m_pCard && m_pCard->IsActive() && m_nUserId >= 0) ShowInfo(m_nUserId, 0);
}

bool PlayerCard::IsShowing(int userId) { return m_pCard && m_pCard->IsActive() && m_nUserId == userId; }
