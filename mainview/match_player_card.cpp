// The player card in match mode: the match record (level, 段位分, results overall and in this
// match), docked beside the side panel when the server sends it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/rich_text_markup.h"
#include "engine/widgets/widget_support.h"
#include "mainview/game_main_view.h"
#include "mainview/main_view_host.h"
#include "mainview/player_card.h"
#include "app/core/board_services.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/skin_button.h"
#include "engine/widgets/skin/splitter_bar.h"
#include "platform/bytes.h"

namespace {

// Words are 0xBBGGRR. The card's page is light: the normal card's deep green, and this match's
// results in dark red, green and amber (pale gold, green and yellow read at under 1.5:1).
constexpr uint32_t kNameColour = 0x183010;
constexpr uint32_t kBodyColour = 0x183010;

std::string Num(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

}  // namespace

bool ReadMatchCard(const uint8_t* r, size_t length, MatchCardValues* out) {
    if (!r || length < 128) return false;
    out->userId = plat::WordAt(r, 0);
    out->character = plat::WordAt(r, 16);
    out->name.assign(reinterpret_cast<const char*>(r + 20), strnlen(reinterpret_cast<const char*>(r + 20), 32));
    out->level = plat::WordAt(r, 68);
    out->levelScore = plat::WordAt(r, 72);
    out->nextTarget = plat::WordAt(r, 76);
    out->won = plat::WordAt(r, 80);
    out->lost = plat::WordAt(r, 84);
    out->drawn = plat::WordAt(r, 88);
    out->matchWon = plat::WordAt(r, 116);
    out->matchLost = plat::WordAt(r, 120);
    out->matchDrawn = plat::WordAt(r, 124);
    return true;
}

bool PlayerCard::CreateMatchCard() {
    PictureInfo pic;
    m_view->GetPictureInfo(&pic, kCardPicture, 0);
    if (!pic.image || pic.width <= 0 || pic.height <= 0) return false;
    m_pCard = m_view->CreateSurface(pic.width, pic.height, SURFACE_KEY_COLOUR);
    if (!m_pCard) return false;
    m_matchCard = true;
    m_pCard->SetTopMost();
    m_pCard->SetZ(kCardDepth);
    m_pCard->SetDraggable(true);
    const uint32_t viewId = m_view->GetId();
    m_pCard->BindEvent(EVT_MOUSE_ENTER, viewId, Wire(UiEvent::ViewCardEnter), 0, 0);
    m_pCard->BindEvent(EVT_MOUSE_LEAVE, viewId, Wire(UiEvent::ViewCardLeave), 0, 0);
    m_pCard->BindEvent(EVT_RBUTTON_DOWN, viewId, Wire(UiEvent::ViewCardClose), 0, 0);
    auto button = [&](const char* picture, uint32_t code, const Markup& caption) -> VisualObject* {
        VisualObject* b = CreateSkinButton(m_view, picture, ObjectEvent{viewId, code, 0, 0}, caption, 48, 22);
        if (!b) return nullptr;
        b->SetZ(kCardDepth + 0.1);
        m_pCard->AttachComponent(b, CF_FOLLOW_ALL);
        return b;
    };
    m_pClose = button("btn_redcrossEx", Wire(UiEvent::ViewCardClose), "×");
    m_pClothes = button("btn_buycharacter", Wire(UiEvent::ViewBuyCharacter), "换装");
    if (m_pClose) m_pClose->MoveTo(m_pCard->GetRight() - m_pClose->GetWidth() / 2 - 10, m_pCard->GetTop() + 19);
    if (m_pClothes) m_pClothes->MoveTo(m_pCard->GetLeft() + 75, m_pCard->GetTop() + 290);
    m_pCard->Deactivate();
    return true;
}

void PlayerCard::DrawMatch(const MatchCardValues& c) {
    m_nUserId = c.userId;
    m_nClothesId = c.character;
    if (!Create()) return;
    SurfaceEntity* s = m_pCard;
    s->Clear();
    PictureInfo back;
    m_view->GetPictureInfo(&back, kCardPicture, 0);
    if (back.image) s->DrawPicture(&back, 0, 0, back.width, back.height, 0.0, 1.0);
    const std::string figure = m_view->LoadCharacterPicture(c.character, 3);
    if (!figure.empty()) {
        PictureInfo pic;
        m_view->GetPictureInfo(&pic, figure.c_str(), 0);
        if (pic.image) s->DrawPicture(&pic, 10, 10, std::min(pic.width, 135), std::min(pic.height, 270), 0.0, 1.0);
    }
    s->SetTextColour(kNameColour, 1.0);
    s->SetFont(14, 700, WIDGET_FACE);
    s->DrawTextCentred(190, 45, EscapeName(c.name));
    PictureInfo level;
    m_view->GetPictureInfo(&level, "bit_Duan", std::max(0, c.level));
    if (level.image) s->DrawPicture(&level, 205, 65, level.width, level.height, 0.0, 1.0);
    s->SetFont(12, 400, WIDGET_FACE);
    s->SetTextColour(kBodyColour, 1.0);
    const struct {
        int y;
        Markup label;
        std::string value;
    } rows[] = {
        {70, "段位", ""},          {100, "段位分", Num(c.levelScore) + "/" + Num(c.nextTarget)},
        {130, "赢", Num(c.won)},   {150, "输", Num(c.lost)},
        {170, "和", Num(c.drawn)}, {190, "胜率", FormatWinRate(c.won, c.lost, c.drawn)},
        {220, "本场", ""},
    };
    // The lines as drawn ("label：value"), as the table card keeps its own.
    m_lines.clear();
    for (const auto& row : rows) {
        s->DrawTextAt(155, row.y, row.label);
        if (!row.value.empty()) s->DrawTextAt(205, row.y, EscapeRichText(row.value));
        if (!row.value.empty()) m_lines.push_back(PrintedText(row.label) + "：" + row.value);
    }
    // This match's results in their three colours.
    const struct {
        uint32_t colour;
        std::string text;
    } runs[] = {
        {0x0000B0, Num(c.matchWon) + "胜"}, {0x007000, Num(c.matchLost) + "负"}, {0x005A8A, Num(c.matchDrawn) + "平"}};
    int x = 205;
    m_matchLine.clear();
    for (const auto& run : runs) {
        s->SetTextColour(run.colour, 1.0);
        s->DrawTextAt(x, 220, EscapeRichText(run.text));
        x += MatchRunWidth(run.text, 12);
        m_matchLine += run.text;
    }
    s->Refresh();
}

void PlayerCard::ShowMatchRecord(const uint8_t* record, size_t length) {
    MatchCardValues card;
    if (!ReadMatchCard(record, length, &card)) return;
    DrawMatch(card);
    ShowDocked(1);
}

void PlayerCard::ForgetMatchUser() {
    m_nUserId = -1;
    m_foldedAway = false;
    m_nClothesId = -1;
    if (!m_pCard) return;
    m_pCard->Deactivate();
    m_pCard->Refresh();
}

void PlayerCard::Redock() {
    if (m_matchCard && m_bPinned && m_pCard && (m_pCard->IsActive() || m_foldedAway)) ShowDocked(1);
}

void PlayerCard::ShowDocked(int pin) {
    if (!m_pCard) return;
    m_bPinned = pin;
    const EntityRect r = m_view->GetMainGameRect();
    const double w = m_pCard->GetWidth(), h = m_pCard->GetHeight();
    const double bottom = r.bottom;
    double y = r.top + (r.bottom - r.top) / 3;
    if (SceneEntity* list = m_view->FindObjectByName("UserListBar")) {
        y = static_cast<int>(list->GetTop() + h / 2);
        if (bottom - h / 2 < y) y = bottom - h / 2;
    }
    int x = static_cast<int>(r.right - w / 2), cy = static_cast<int>(y);
    // The card opened from the side panel's list may lie over that panel where the board has no
    // room for it; a folded panel offers none.
    EntityRect beside;
    if (CSplitterBar* splitter = m_view->GetSplitter(); splitter && !splitter->IsCollapsed())
        beside = m_view->GetSubSystemRect();
    GameBoardServices* board = m_view->GetGameBoard();
    m_view->CancelObjectActions(m_pCard->GetId());
    // Nowhere leaves the pot panel and the discards free: the card folds away with the side panel
    // and docks again when a layout finds it room (the panel opened).
    m_foldedAway = board && !board->FindRoomOffControls(m_pCard, beside, &x, &cy);
    if (m_foldedAway) {
        m_pCard->Deactivate();
        m_pCard->Refresh();
        return;
    }
    m_pCard->SetZ(kCardDepth);
    m_pCard->Activate();
    m_pCard->SetAlpha(1.0);
    m_pCard->MoveTo(x, cy);
    m_pCard->Refresh();
}
