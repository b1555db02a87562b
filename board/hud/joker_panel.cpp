// The round's joker: the small panel in the table's top-left corner with the first joker's face
// (the animation over a drawn joker: joker_animation.cpp).
#include "board/hud/joker_panel.h"
#include "board/kwzp_board.h"
#include "board/view/tile_pictures.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"

void JokerPanel::CreateJokerPanel() {
    // The background pointer marks the panel as made, so a repeated call adds no second pair of
    // surfaces.
    if (m_jokerInfoBack) return;
    PictureInfo bk;
    m_board.GetPictureInfo(&bk, "jokerinfo_bk", 0);
    m_jokerInfoBack = m_board.CreateSurface(bk.width > 0 ? bk.width : 1, bk.height > 0 ? bk.height : 1, 0xFF00FF);
    if (!m_jokerInfoBack) return;
    m_jokerInfoBack->DrawPicture(&bk, 0, 0, 0, 0, 0.0, 1.0);
    m_jokerInfoBack->SetName("JokerPanel");
    m_jokerInfoBack->SetZ(10500.0);
    m_jokerInfoBack->Activate();
    m_jokerInfoBack->Refresh();
    m_jokerInfoTile = m_board.CreateSurface(26, 38, 0xFF00FF);
    // Without the tile surface the panel still works as a bare background; DrawJokerPanel checks
    // for it separately.
    if (!m_jokerInfoTile) return;
    m_jokerInfoTile->SetZ(10501.0);
    m_jokerInfoBack->AttachComponent(m_jokerInfoTile, CF_FOLLOW_ALL);
}

void JokerPanel::DrawJokerPanel() {
    // Does not create anything itself, so CreateJokerPanel must have run or nothing appears.
    if (!m_jokerInfoBack) return;
    const EntityRect r = m_board.Geometry().GetBoardRect();
    m_jokerInfoBack->Clear();
    PictureInfo bk;
    m_board.GetPictureInfo(&bk, "jokerinfo_bk", 0);
    const int w = bk.width, h = bk.height;
    if (w > 0 && h > 0) {
        m_jokerInfoBack->SetSize(w, h);
        m_jokerInfoBack->Resize(w, h);
    }
    m_jokerInfoBack->DrawPicture(&bk, 0, 0, 0, 0, 0.0, 1.0);
    // Half the size is added because positions are centres: on a board starting at 0, 0 a panel of
    // 60 by 80 goes to 32, 45, which puts its corner at 2, 5.
    m_jokerInfoBack->MoveTo(r.left + 2 + w / 2, r.top + 5 + h / 2);
    if (m_jokerInfoTile) {
        PictureInfo face;
        m_board.GetPictureInfo(&face, "800_middle3", TileFrame(m_board.Tiles().JokerTile1()));
        m_jokerInfoTile->Clear();
        // The face's own size replaces the 26 by 38 the surface was created with; an unsized
        // picture leaves it alone.
        if (face.width > 0 && face.height > 0) {
            m_jokerInfoTile->SetSize(face.width, face.height);
            m_jokerInfoTile->Resize(face.width, face.height);
        }
        m_jokerInfoTile->DrawPicture(&face, 0, 0, 0, 0, 0.0, 1.0);
        // Placed after the background has moved, with its centre 11 below the background's.
        m_jokerInfoTile->MoveTo(m_jokerInfoBack->GetX(), m_jokerInfoBack->GetY() + 11);
        m_jokerInfoTile->Refresh();
    }
    m_jokerInfoBack->Activate();
    m_jokerInfoBack->Refresh();
}
