// This game's info panel: the base stake and the tiles left in the wall, with the joker panel.
#include "board/hud/kwzp_info_panel.h"

#include "app/core/kwzp_app.h"
#include "board/kwzp_board.h"
#include "board/view/tile_pictures.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "rules/gamedata/kwzp_game_data.h"

// The base view gets the same board; m_kwzp keeps it under this game's type, since the code below
// needs members that belong to CKwzpBoard. The board must outlive this part.
KwzpInfoPanel::KwzpInfoPanel(CKwzpBoard& board) : InfoPanelView(board), m_kwzp(board) {}

void KwzpInfoPanel::CreateInfoPanels() {
    CKwzpBoard& b = m_kwzp;
    // Controls become children of the board, which needs its object module for that; without it
    // nothing is made.
    if (!b.GetObjectModule()) return;
    // The settings board and the result window are made when first shown.

    auto picture = [&b](PictureEntity*& member, const char* name, double dz) {
        // Writes through the reference even on failure, so the member ends null and later code can
        // test it.
        member = b.MakePicture(name);
        if (!member) return;
        member->MoveZ(dz);
        member->Refresh();
    };
    picture(m_minusSign, "负号", 3000.0);
    picture(m_plusSign, "正号", 3000.0);
    picture(m_unitPicture0, "两0", 3000.0);
    picture(m_unitPicture1, "两1", 3000.0);
    for (int seat = 0; seat < kSeats; ++seat) {
        m_infoBacks[seat] = b.MakeSurface("gameinfo_bk_big");
        if (m_infoBacks[seat]) m_infoBacks[seat]->SetZ(10500.0);
        auto* number = new NumberText;
        b.AddChild(number);
        // A renderer the board did not take is deleted here. This seat keeps its background
        // without a number, and the loop goes on with the next seat.
        if (!number->IsAttached()) {
            delete number;
            continue;
        }
        number->CreateDigits("digit_basesdeposit_big", 0x10);
        m_infoNumbers[seat] = number;
    }
    picture(m_windPicture, "wind", 60000.0);
    picture(m_rainPicture, "rain", 60000.0);
    b.m_handTypePicture = b.MakePicture("晒牌型");
    if (b.m_handTypePicture) {
        b.m_handTypePicture->MoveZ(60000.0);
        // The click is delivered to the board by its id, as a HandTypeClick event, so this part
        // needs no handler of its own.
        b.m_handTypePicture->BindEvent(EVT_CLICK, b.GetId(), Wire(BoardEvent::HandTypeClick), 0, 0);
        b.m_handTypePicture->Refresh();
    }
    // The cast gives null for an absent application or one of another type, and the volumes then
    // keep their values. Settings are in percent: 80 becomes 0.8.
    if (auto* app = dynamic_cast<CKwzpApp*>(b.GetGameApp())) {
        b.m_effectVolume = static_cast<float>(app->Settings().soundVolume * 0.01);
        b.m_musicVolume = static_cast<float>(app->Settings().bkVolume * 0.01);
    }
    b.m_qr.background = b.MakePicture("手机二维码_背景");
    if (PictureEntity* back = b.m_qr.background) {
        back->SetTopMost();
        back->SetZ(52001.0);
        back->Activate();
        back->Refresh();
    }
    // Must happen before the first DrawInfoPanel, because DrawJokerPanel returns at once while its
    // background is null.
    b.m_joker.CreateJokerPanel();
    b.m_btnSubsidy = b.CreateButton("低保", Wire(BoardEvent::SubsidyButton));
    if (b.m_btnSubsidy) {
        b.m_btnSubsidy->SetTopMost();
        b.m_btnSubsidy->SetZ(10000.0);
        b.m_btnSubsidy->Refresh();
    }
    // The shared controls come after this game's pictures and the joker panel; the QR,
    // change-table and declaration controls follow.
    InfoPanelView::CreateInfoPanels();
    b.m_qr.CreateQrControls();
    b.CreateChangeTableButton();
    b.Declare().CreateDeclareControls();
}

void KwzpInfoPanel::ShowInfoPanel(int show) {
    // Creates the surface ahead of the base method so that the tiles-left digits are made along
    // with it. If the base made it first, this branch would never run and the count would be
    // missing.
    if (!m_infoSurface) {
        CreateInfoSurface();
        if (!m_tilesLeftDigits) m_tilesLeftDigits = NewDigits(&m_kwzp);
    }
    InfoPanelView::ShowInfoPanel(show);
}

void KwzpInfoPanel::DrawInfoPanel() {
    m_kwzp.m_joker.DrawJokerPanel();
    if (!m_infoSurface) return;
    SceneObject* board = &m_kwzp;
    const PanelForm& form = PaintBackground(board, m_infoSurface);
    // Compares addresses, not contents, so PaintBackground has to return the shared form object
    // itself.
    const bool small = &form == &kSmallForm;
    DrawLabel(board, m_infoSurface, small ? "info_deposite_small" : "info_deposite_big", small ? 1 : 15,
              small ? 8 : 14);
    DrawLabel(board, m_infoSurface, small ? "info_left_cardsCounts_small" : "info_left_cardsCounts", small ? 1 : 15,
              small ? 33 : 50);
    // Without game data the stake is drawn as 0 while the labels and the tile count still appear.
    CKwzpGameData* gd = m_kwzp.GetGameData();
    DrawValue(board, m_baseSilverDigits, m_infoSurface, form.digits, "两", form.liang, gd ? gd->GetBaseSilver() : 0,
              small ? 60 : 75, small ? 8 : 20);
    // The count is taken from the wall at each draw and not stored, so a change in the wall shows
    // only after the panel is drawn again.
    DrawValue(board, m_tilesLeftDigits, m_infoSurface, form.digits, "张", form.zhang, m_kwzp.GetTilesLeft(),
              small ? 60 : 75, small ? 33 : 55);
    // Follows PaintBackground because the position depends on the width that the chosen form has
    // just given the surface.
    PlacePanel(m_kwzp, m_infoSurface);
    const JokerPanel& joker = m_kwzp.m_joker;
    // Puts the joker's face back at its place on the joker panel, 11 below the centre, for the
    // small form only.
    if (small && joker.m_jokerInfoTile && joker.m_jokerInfoBack)
        joker.m_jokerInfoTile->MoveTo(joker.m_jokerInfoBack->GetX(), joker.m_jokerInfoBack->GetY() + 11);
    m_infoSurface->Refresh();
}

void KwzpInfoPanel::DrawPanelTile(int tile) {
    if (!m_infoTileSurface) return;
    m_infoTileSurface->Clear();
    // The check follows the clear on purpose: a negative tile wipes the previous face and stops
    // before TileFrame is asked for a frame.
    if (tile < 0) return;
    PictureInfo face;
    m_kwzp.GetPictureInfo(&face, "800_middle3", TileFrame(tile));
    m_infoTileSurface->DrawPicture(&face, 0, 0, 0, 0, 0.0, 1.0);
    m_infoTileSurface->Deactivate();
    const JokerPanel& joker = m_kwzp.m_joker;
    // With no joker panel the tile keeps its former position; otherwise it goes 10 right of that
    // panel's left edge and 10 below its centre.
    if (joker.m_jokerInfoBack)
        m_infoTileSurface->MoveTo(joker.m_jokerInfoBack->GetLeft() + 10, joker.m_jokerInfoBack->GetY() + 10);
    m_infoTileSurface->Refresh();
}
