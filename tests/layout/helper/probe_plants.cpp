#include "probe_plants.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/hud/kwzp_player_board.h"
#include "board/kwzp_board.h"
#include "board/view/card_layer.h"
#include "board/view/claim_row_view.h"
#include "board/view/clock_view.h"
#include "board/windows/result_board.h"
#include "board/windows/settings_board.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/widget_support.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "mainview/kwzp_main_view.h"
#include "mainview/match_display.h"
#include "mainview/match_result_dialog.h"
#include "mainview/player_card.h"
#include "panels/chat/chat_box.h"
#include "panels/chat/chat_view.h"
#include "panels/lists/user_list_block.h"
#include "board/sound/board_sound.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "probe_scenes.h"

namespace probe {

namespace {

template <class T>
T* Find(ObjectModule* objects) {
    T* found = nullptr;
    objects->ForEachObject([&](SceneEntity* e) {
        if (!found) found = dynamic_cast<T*>(e);
    });
    return found;
}

// Moves the entity and has it drawn where it now is.
void Move(SceneEntity* e, double x, double y) {
    e->MoveTo(x, y);
    e->Refresh();
}

// A visible tile of the seat's hand (not of a meld).
CMahjongCardLayer* HandTile(ObjectModule* objects, int seat) {
    CMahjongCardLayer* found = nullptr;
    objects->ForEachObject([&](SceneEntity* e) {
        auto* t = dynamic_cast<CMahjongCardLayer*>(e);
        if (!found && t && t->m_seat == seat && t->m_place == PLACE_HAND && !t->m_meldKind && t->IsActive() &&
            t->IsShown())
            found = t;
    });
    return found;
}

// Draws the settings label again: moved right by `shift`, in `colour`, `size` px high.
bool Relabel(CKwzpSettingsBoard* settings, int box, const Markup& text, int x, int y, uint32_t colour, int size) {
    SurfaceEntity* label = settings ? settings->GetLabel(box) : nullptr;
    if (!label) return false;
    label->Clear();
    label->SetTextColour(colour, 1.0);
    label->SetFont(size, 400, nullptr);
    label->DrawTextAt(x, y, text);
    label->Refresh();
    return true;
}

// The visible tiles of the own hand (the seat whose hand lies lowest), left to right.
std::vector<CMahjongCardLayer*> OwnHand(ObjectModule* objects) {
    std::vector<CMahjongCardLayer*> tiles[4];
    double lowest[4] = {-1e9, -1e9, -1e9, -1e9};
    objects->ForEachObject([&](SceneEntity* e) {
        auto* t = dynamic_cast<CMahjongCardLayer*>(e);
        if (!t || t->m_seat < 0 || t->m_seat > 3 || t->m_place != PLACE_HAND || t->m_meldKind || !t->IsActive() ||
            !t->IsShown())
            return;
        tiles[t->m_seat].push_back(t);
        lowest[t->m_seat] = std::max(lowest[t->m_seat], t->GetY());
    });
    const int own = int(std::max_element(lowest, lowest + 4) - lowest);
    std::sort(tiles[own].begin(), tiles[own].end(), [](auto* a, auto* b) { return a->GetX() < b->GetX(); });
    return tiles[own];
}

// The result table's first player row shown.
CKwzpResultListItem* FirstPlayerRow(ObjectModule* objects) {
    CKwzpResultListItem* row = nullptr;
    objects->ForEachObject([&](SceneEntity* e) {
        auto* r = dynamic_cast<CKwzpResultListItem*>(e);
        if (!row && r && r->GetMode() == CKwzpResultListItem::MODE_PLAYER && r->GetLabel() && r->IsActive()) row = r;
    });
    return row;
}

}  // namespace

bool Plant(const std::string& plant, Scene* s, ObjectModule* objects, int width) {
    auto* settings = Find<CKwzpSettingsBoard>(objects);
    Button* ok = settings ? settings->GetOkButton() : nullptr;
    if (plant == "pass_on_clock") {
        Button* pass = s->board->ClaimRow().ClaimButtonOf(5);
        PictureEntity* hand = s->board->Clock().ClockHand();
        if (!pass || !hand) return false;
        Move(pass, hand->GetX(), hand->GetY());
    } else if (plant == "card_past_edge") {
        PlayerCard* card = s->view->GetPlayerCard();
        SurfaceEntity* face = card ? card->GetSurface() : nullptr;
        if (!face) return false;
        Move(face, face->GetX() - face->GetLeft() - 100, face->GetY());
    } else if (plant == "ok_off_window") {
        if (!ok) return false;
        Move(ok, width + 200, ok->GetY());
    } else if (plant == "pass_off_window") {
        Button* pass = s->board->ClaimRow().ClaimButtonOf(5);
        if (!pass) return false;
        pass->Activate();
        pass->Show(true);
        Move(pass, width + 200, pass->GetY());
    } else if (plant == "ok_below_dialog") {
        if (!ok || !settings->GetFace()) return false;
        Move(ok, ok->GetX(), settings->GetFace()->GetBottom() + ok->GetHeight());
    } else if (plant == "badge_on_tile") {
        auto* plate = dynamic_cast<CKwzpPlayerBoard*>(s->board->GetPlayerBoard(1));
        CMahjongCardLayer* tile = HandTile(objects, 1);
        if (!plate || !plate->GetOuterTingMark() || !tile) return false;
        Move(plate->GetOuterTingMark(), tile->GetX(), tile->GetY());
    } else if (plant == "plate_on_tiles") {
        auto* plate = dynamic_cast<CMahjongPlayerBoard*>(s->board->GetPlayerBoard(1));
        CMahjongCardLayer* tile = HandTile(objects, 1);
        if (!plate || !tile) return false;
        Move(plate, tile->GetX(), tile->GetY());
    } else if (plant == "label_narrow") {
        // The label 40 px narrower than its text: its start moved 40 px right.
        return Relabel(settings, CKwzpSettingsBoard::BOX_MUSIC, "打开背景音乐", 18 + 40, 2, 0, 12);
    } else if (plant == "button_on_button") {
        Button* cancel = settings ? settings->GetCancelButton() : nullptr;
        if (!ok || !cancel) return false;
        Move(cancel, ok->GetX() + 10, ok->GetY());
    } else if (plant == "button_on_tile") {
        Button* hu = s->board->ClaimRow().ClaimButtonOf(4);
        CMahjongCardLayer* tile = HandTile(objects, 3);
        if (!hu || !tile) return false;
        hu->Activate();
        hu->Show(true);
        Move(hu, tile->GetX(), tile->GetY());
    } else if (plant == "small_text") {
        return Relabel(settings, CKwzpSettingsBoard::BOX_SOUND, "打开游戏音效", 18, 2, 0, 10);
    } else if (plant == "low_contrast") {
        return Relabel(settings, CKwzpSettingsBoard::BOX_QUIET, "打牌时保持安静", 18, 2, 0xB0B0B0, 12);
    } else if (plant == "text_under_button") {
        SurfaceEntity* label = settings ? settings->GetLabel(CKwzpSettingsBoard::BOX_FAST_DRAW) : nullptr;
        if (!ok || !label) return false;
        Move(ok, label->GetX(), label->GetY());
    } else if (plant == "text_outside") {
        SurfaceEntity* face = settings ? settings->GetFace() : nullptr;
        if (!face) return false;
        Move(face, width - 60 + face->GetWidth() / 2, face->GetY());
    } else if (plant == "cut_text") {
        SurfaceEntity* label = settings ? settings->GetLabel(CKwzpSettingsBoard::BOX_REFUSE) : nullptr;
        if (!label) return false;
        return Relabel(settings, CKwzpSettingsBoard::BOX_REFUSE, "不接受看牌请求", 18, label->GetSurfaceHeight() - 6, 0,
                       12);
    } else if (plant == "chat_contrast") {
        // A grey line at 3:1 on the chat's white, drawn on the pane's canvas (the chat's own
        // markup would darken it) in the bottom line it shows.
        CChatBox* box = s->bar ? s->bar->GetChatBox() : nullptr;
        SurfaceEntity* canvas = box && box->GetView() ? box->GetView()->GetCanvas() : nullptr;
        if (!canvas) return false;
        PictureInfo shown;
        canvas->GetPictureInfo(&shown);
        const int32_t top = shown.srcY + shown.height - 16;
        canvas->FillRect(0, top, canvas->GetSurfaceWidth(), top + 16);
        canvas->SetTextColour(0x949494, 1.0);
        canvas->SetFont(12, 400, nullptr);
        canvas->DrawTextAt(4, shown.srcY + shown.height - 14, "灰色的一行字在这里");
        canvas->Refresh();
    } else if (plant == "chat_line_on_line") {
        // Low in the chat's pane a band cleared and two lines written in it, the second 7 px below the
        // first: its characters meet the line above.
        CChatBox* box = s->bar ? s->bar->GetChatBox() : nullptr;
        SurfaceEntity* canvas = box && box->GetView() ? box->GetView()->GetCanvas() : nullptr;
        if (!canvas) return false;
        PictureInfo shown;
        canvas->GetPictureInfo(&shown);
        const int32_t top = shown.srcY + shown.height - 28;
        canvas->FillRect(0, top, canvas->GetSurfaceWidth(), top + 24);
        canvas->SetTextColour(0x0000E5, 1.0);
        canvas->SetFont(12, 400, nullptr);
        canvas->DrawTextAt(4, top + 2, "上面的一行字");
        canvas->DrawTextAt(4, top + 9, "下面的一行字");
        canvas->Refresh();
    } else if (plant == "lottery_on_slider") {
        // The table's 抽奖 button on the open volume panel's music slider.
        Button* lottery = s->board->Lottery().m_lotteryButton;
        SceneEntity* slider = s->board->m_musicSlider;
        if (!lottery || !slider || !slider->IsActive()) return false;
        lottery->Activate();
        lottery->Show(true);
        Move(lottery, slider->GetX(), slider->GetY());
    } else if (plant == "result_on_panel") {
        // The result window's lower left corner on the control panel (and the plates beside it).
        auto* result = Find<CKwzpResultBoard>(objects);
        SurfaceEntity* face = result ? result->GetFace() : nullptr;
        SurfaceEntity* panel = s->board->m_skillPanel;
        if (!face || !panel) return false;
        // In the window, whether the panel is out or tucked away by then.
        Move(face, std::max(0.0, panel->GetLeft()) + face->GetWidth() / 2 + 4,
             panel->GetTop() + 20 - face->GetHeight() / 2);
    } else if (plant == "dimming_on_side_panel") {
        // The match result's dimming over the whole window, the side panel with the board.
        MatchDisplay* match = s->view->GetMatchDisplay();
        SurfaceEntity* mask = match && match->GetResultDialog() ? match->GetResultDialog()->GetMask() : nullptr;
        if (!mask) return false;
        const EntityRect v = objects->GetViewRect();
        mask->SetSize(v.right - v.left, v.bottom - v.top);
        Move(mask, (v.left + v.right) / 2.0, (v.top + v.bottom) / 2.0);
    } else if (plant == "status_on_names") {
        // A player row's 状态 column drawn half a character right of the name's start, over the name.
        CKwzpResultListItem* row = FirstPlayerRow(objects);
        if (!row) return false;
        const std::vector<std::string> t = row->Texts();
        SurfaceEntity* label = row->GetLabel();
        label->Clear();
        label->SetFont(12, 400, WIDGET_FACE);
        label->SetTextColour(row->GetTextColor(), 1.0);
        label->DrawTextAt(8, 6, EscapeRichText(t[0]));
        label->DrawTextAt(8 + 6, 6, EscapeRichText(t[1]));
        label->Refresh();
    } else if (plant == "hand_crowded") {
        // The own hand's tiles 0.6 of a tile apart (each on 40% of the next).
        const std::vector<CMahjongCardLayer*> hand = OwnHand(objects);
        if (hand.size() < 2) return false;
        const double x0 = hand[0]->GetX(), step = hand[0]->GetWidth() * 0.6;
        for (size_t i = 0; i < hand.size(); ++i) Move(hand[i], x0 + step * double(i), hand[i]->GetY());
    } else if (plant == "deposit_cut") {
        // 下局底银 drawn at the deposit panel's right edge: "120" of "1200 两" shows.
        auto* result = Find<CKwzpResultBoard>(objects);
        SurfaceEntity* panel = result ? result->GetDepositPanel() : nullptr;
        NumberText* digits = result ? result->GetDepositNumber() : nullptr;
        if (!panel || !digits) return false;
        panel->FillRect(0, 20, panel->GetSurfaceWidth(), 50);
        digits->DrawString(panel, panel->GetSurfaceWidth() - digits->MeasureWidth("120") - 2, 27.0, "1200 两",
                           BITMAPTEXT_DRAW_LEFT);
        panel->Refresh();
    } else if (plant == "row_cut_by_view") {
        // The result list's edge through the middle of a player row's text.
        CKwzpResultListItem* row = FirstPlayerRow(objects);
        if (!row) return false;
        SurfaceEntity* label = row->GetLabel();
        const int32_t top = int32_t(label->GetTop());
        label->SetRect(int32_t(label->GetLeft()), top, int32_t(label->GetRight()), top + 6 + 7);
        label->Refresh();
    } else if (plant == "card_on_pot" || plant == "card_on_discards") {
        // The docked card's centre on the pot panel's.
        SceneEntity* card = s->view->GetPlayerCard()->GetSurface();
        SceneEntity* pot = s->board->InfoPanel().m_infoSurface;
        if (!card || !card->IsActive() || !pot || !pot->IsActive()) return false;
        Move(card, pot->GetX(), pot->GetY());
    } else if (plant == "card_on_side_panel") {
        // The docked card at the side panel's right edge, level with its top.
        SceneEntity* card = s->view->GetPlayerCard()->GetSurface();
        const EntityRect side = s->view->GetSubSystemRect();
        if (!card || !card->IsActive()) return false;
        Move(card, side.right - card->GetWidth() / 2, side.top + card->GetHeight() / 2);
    } else if (plant == "figure_on_name") {
        // A figure drawn on the first row's name of the user list, on the name's own grid of
        // characters, without the row cleared (a name drawn on into the next column looks so).
        auto* block = Find<CUserListBlock>(objects);
        SurfaceEntity* rows = block ? block->GetSurface() : nullptr;
        if (!rows) return false;
        rows->SetFont(12, 400, WIDGET_FACE);
        rows->DrawTextAt(34 + 4 * 6, 12, "123456789");
        rows->Refresh();
    } else {
        return false;
    }
    return true;
}

}  // namespace probe
