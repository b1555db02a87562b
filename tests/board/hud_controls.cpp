/*
 * Builds a board's controls in one top-to-bottom pass and leaves them in the board's own members
 * or, for the clock parts, with its clock object. Each picture is looked up by name through the
 * board, and MakeHudButton does this for every button. The order matters where the control panel
 * is made: it attaches five buttons that must already exist.
 */
#include "board/hud_controls.h"

#include "board/hud/mahjong_player_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"

namespace boardtest {

// The command carries the board's id together with the event, so buttons that share a picture
// still differ by their event number.
Button* MakeHudButton(CKwzpBoard* board, const char* picture, uint32_t event) {
    auto* b = new Button;
    board->AddChild(b);
    PictureInfo info;
    board->GetPictureInfo(&info, picture, 0);
    const ObjectEvent command = MakeObjectEvent(board->GetId(), event, 0, 0);
    b->Create(info, &command, 0, 0);
    b->SetZ(10000.0);
    return b;
}

void CreateHudControls(CKwzpBoard* board) {
    board->CreatePlayerBoards(4);
    // One record serves every lookup below; each call refills it, so a picture has to be created
    // before the next name is asked for.
    PictureInfo info;
    board->GetPictureInfo(&info, "clock_hand_big", 0);
    board->Clock().SetClockHand(board->CreatePicture(&info));
    auto* digits = new NumberText;
    board->AddChild(digits);
    digits->CreateDigits("digit_Clock_big", 2);
    digits->SetZ(10500.0);
    board->Clock().SetClockDigits(digits);
    for (int i = 0; i < 4; ++i) {
        board->GetPictureInfo(&info, "dice1_00", 0);
        board->m_dice[i] = board->CreatePicture(&info);
        board->m_dice[i]->SetZ(5000.0);
    }
    board->m_btnStartGame = MakeHudButton(board, "btn_StartGame", 80001127);
    board->m_btnAskCardView = MakeHudButton(board, "btn_AskCardView", 80001128);
    // The event numbers fall along this row, from 80001133 for the first button to 80001129 for
    // the last.
    board->m_btnGuo = MakeHudButton(board, "btn_Guo_big", 80001133);
    board->m_btnHu = MakeHudButton(board, "btn_Hu_big", 80001132);
    board->m_btnGang = MakeHudButton(board, "btn_Gang_big", 80001131);
    board->m_btnPeng = MakeHudButton(board, "btn_Peng_big", 80001130);
    board->m_btnChi = MakeHudButton(board, "btn_Chi_big", 80001129);
    board->m_btnAutoPlay = MakeHudButton(board, "btn_AutoPlay", 80001139);
    board->m_btnVolume = MakeHudButton(board, "btn_Volume", 80001134);
    board->m_btnSort = MakeHudButton(board, "btn_Sort", 80001138);
    board->m_btnHideSkill = MakeHudButton(board, "btn_HideSkill", 80001140);
    board->m_btnShowSkill = MakeHudButton(board, "btn_ShowSkill", 80001141);
    board->GetPictureInfo(&info, "bit_skillbk", 0);
    // The surface takes its size from the background picture just looked up, which is then drawn
    // at its origin.
    board->m_skillPanel = board->CreateSurface(info.width, info.height, 0xFF00FF);
    board->m_skillPanel->DrawPicture(&info, 0, 0, 0, 0, 0.0, 1.0);
    board->m_skillPanel->SetTopMost();
    // One below the 10000 that MakeHudButton gives the buttons attached next.
    board->m_skillPanel->SetZ(9999.0);
    for (Button* b : {board->m_btnAutoPlay, board->m_btnVolume, board->m_btnSort})
        board->m_skillPanel->AttachComponent(b, CF_FOLLOW_ALL);
    for (Button* b : {board->m_btnHideSkill, board->m_btnShowSkill}) board->m_skillPanel->AttachComponent(b, 0x3C0EB);
    board->m_btnTing = MakeHudButton(board, "btn_tingpai", 80001170);
    board->m_btnCancelTing = MakeHudButton(board, "btn_cancelTingpai", 80001171);
    // Same picture as m_btnTing; only the event tells them apart, 80001172 against 80001170.
    board->m_btnTing2 = MakeHudButton(board, "btn_tingpai", 80001172);
    board->m_btnCancelTing2 = MakeHudButton(board, "btn_cancelTingpai", 80001173);
    board->m_btnTiaowuAuto = MakeHudButton(board, "btn_tiaowu_auto", 80001174);
    board->m_btnTiaowuManual = MakeHudButton(board, "btn_tiaowu_shouxuan", 80001175);
    board->m_btnKouDaJiang = MakeHudButton(board, "btn_koudajiang", 80001176);
    board->m_settingsBoard = board->CreateEntity();
    board->m_joker.CreateJokerPanel();
}

}  // namespace boardtest
