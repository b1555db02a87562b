// The round information panel beside the clock: the base stake in silver and the tiles left in the
// wall, in bitmap digits with a unit glyph, on a big or (drawing area at most 600 high) small form.
#include <cstdio>

#include "board/kwzp_board.h"
#include "board/view/tile_pictures.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

constexpr uint32_t kPanelKey = 0xFF00FF;
constexpr uint32_t kDigitStyle = BITMAPTEXT_PROPORTIONAL;

// The picture names for one size of the panel: background, digit strip, and the unit glyphs for
// silver and for tiles.
struct PanelForm {
    const char* background;
    const char* digits;
    const char* liang;
    const char* zhang;
};
// PaintBackground returns a reference to one of these two objects, and the drawing code recognises
// the small form by its address. A copied PanelForm would therefore be taken for the big one.
constexpr PanelForm kSmall{"gameinfo_bk_small", "digit_basesdeposit_small", "deposit_liang_small", "张_samll"};
constexpr PanelForm kBig{"gameinfo_bk_big", "digit_basesdeposit_big", "deposit_liang_big", "张"};

NumberText* NewDigits(SceneObject* board) {
    auto* t = new NumberText;
    board->AddChild(t);
    // No object module after AddChild means the board did not take the renderer, so it is still
    // ours to delete. Once attached it stays with the board and callers keep a plain pointer.
    if (!t->GetObjectModule()) {
        delete t;
        return nullptr;
    }
    t->CreateDigits(kBig.digits, kDigitStyle);
    return t;
}

// Writes "<value><unit>" with the form's digit strip and unit glyph, its line's top at y. The
// renderer's glyphs are replaced in place: a second strip must not give it a second surface.
void DrawValue(SceneObject* board, NumberText* digits, SurfaceEntity* target, const char* strip, const char* unit,
               const char* unitPicture, int value, int x, int y) {
    // Either pointer may be null when its creation failed; the value is then left out and the rest
    // of the panel is still drawn.
    if (!digits || !target) return;
    PictureInfo strip0;
    board->GetPictureInfo(&strip0, strip, 0);
    if (strip0.image)
        for (int d = 0; d <= 9 && d < static_cast<int>(strip0.image->frameCount); ++d) {
            // Frame d of the strip is digit d, so frame 7 draws '7'. The loop's frame count check
            // keeps a strip with fewer than ten frames from being read past its end.
            PictureInfo g = strip0;
            g.frame = d;
            const char digit[2] = {static_cast<char>('0' + d), 0};
            digits->AddGlyph(digit, g);
        }
    PictureInfo glyph;
    board->GetPictureInfo(&glyph, unitPicture, 0);
    // The unit is registered under its own text, so the string built below, such as "500两", draws
    // digits and unit in one pass.
    digits->AddGlyph(unit, glyph);
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", value, unit);
    // Proportional glyphs are centred on the renderer's cell; the line's top is the form's.
    const double top = y + strip0.height / 2 - digits->GetCellHeight() / 2;
    // The top is shifted by half the difference between strip and cell: with y 37, a strip 20 high
    // and a cell 30 high, it is 37 + 10 - 15 = 32.
    digits->DrawString(target, x, top, text, BITMAPTEXT_DRAW_LEFT);
}

// The target is used unchecked, so callers must test the surface first.
void DrawLabel(SceneObject* board, SurfaceEntity* target, const char* name, int x, int y) {
    PictureInfo label;
    board->GetPictureInfo(&label, name, 0);
    target->DrawPicture(&label, x, y, -1, -1, 0.0, 1.0);
}

// Clears the panel and gives it the form's background and size; answers the form.
const PanelForm& PaintBackground(SceneObject* board, SurfaceEntity* panel) {
    // A view exactly 600 high still gets the small form; 601 gets the big one. The choice is made
    // anew at each paint, so a resized view changes form at the next draw.
    const PanelForm& form = board->GetViewHeight() <= 600 ? kSmall : kBig;
    panel->Clear();
    PictureInfo bk;
    board->GetPictureInfo(&bk, form.background, 0);
    // If the picture has no size, the surface keeps its former one instead of shrinking to
    // nothing.
    if (bk.width > 0 && bk.height > 0) {
        panel->SetSize(bk.width, bk.height);
        panel->Resize(bk.width, bk.height);
    }
    panel->DrawPicture(&bk, 0, 0, 0, 0, 0.0, 1.0);
    return form;
}

// The panel's left edge on the board's centre line, at the clock's height.
void PlacePanel(CMahjongBoard* board, SurfaceEntity* panel) {
    const EntityRect r = board->Geometry().GetBoardRect();
    const int W = r.right - r.left, H = r.bottom - r.top;
    // The position is the panel's centre, hence the added half width. On a board from 0 to 1000
    // and 700 high, a panel 200 wide goes to x 600, y 315, and its left edge lies at 500.
    panel->MoveTo(r.left + W / 2 + panel->GetWidth() / 2, r.top + H / 2 - 35);
}

}  // namespace

void CMahjongBoard::CreateInfoSurface() {
    PictureInfo bk;
    GetPictureInfo(&bk, kBig.background, 0);
    // A missing background still gives a 1 by 1 surface rather than a zero-sized one. The big form
    // is only a starting size; PaintBackground sets the real one.
    m_infoSurface = CreateSurface(bk.width > 0 ? bk.width : 1, bk.height > 0 ? bk.height : 1, kPanelKey);
    if (!m_infoSurface) return;
    m_infoSurface->DrawPicture(&bk, 0, 0, 0, 0, 0.0, 1.0);
    m_infoSurface->SetZ(10500.0);
    m_infoTileSurface = CreateSurface(26, 38, kPanelKey);
    if (m_infoTileSurface) {
        m_infoTileSurface->SetZ(10501.0);
        // The tile surface is attached so that it follows the panel, and sits one Z step above it
        // so that the background does not cover it.
        m_infoSurface->AttachComponent(m_infoTileSurface, CF_FOLLOW_ALL);
    }
    m_baseSilverDigits = NewDigits(this);
}

void CMahjongBoard::ShowInfoPanel(int show) {
    // Made on first use. Failure leaves the pointer null, so the next call tries again.
    if (!m_infoSurface) CreateInfoSurface();
    if (!m_infoSurface) return;
    if (show) {
        DrawInfoPanel();
        m_infoSurface->Activate();
        // Set to transparent before the fade, so that each show, even of a panel already visible,
        // fades in from nothing.
        m_infoSurface->SetAlpha(0.0);
        m_infoSurface->Refresh();
        FadeTo(m_infoSurface, 0.1, 1.0, 0, nullptr);
    } else {
        m_infoSurface->Deactivate();
        m_infoSurface->Refresh();
    }
}

void CKwzpBoard::ShowInfoPanel(int show) {
    if (!m_infoSurface) {
        // The surface is made here and not left to the base method, because the tiles-left digits
        // are created in the same step. Once the surface exists this branch is skipped, and those
        // digits would stay null.
        CreateInfoSurface();
        if (!m_tilesLeftDigits) m_tilesLeftDigits = NewDigits(this);
    }
    CMahjongBoard::ShowInfoPanel(show);
}

void CMahjongBoard::DrawInfoPanel() {
    if (!m_infoSurface) return;
    const PanelForm& form = PaintBackground(this, m_infoSurface);
    const bool small = &form == &kSmall;
    CKwzpGameData* gd = GetGameData();
    const bool joker = gd && gd->HasJokerIndicatorTile();
    // Label and text places by form and by whether the round shows a joker.
    struct Places {
        int labelX, labelY, textX, textY;
    };
    static const Places places[2][2] = {{{5, 28, 75, 37}, {5, 5, 75, 15}}, {{1, 15, 60, 21}, {1, 3, 60, 10}}};
    // The flags serve as indexes, form first and joker second. A small panel without a joker reads
    // places[1][0]: label at 1, 15 and value at 60, 21. With a joker both move up to leave room
    // for the tile below.
    const Places& p = places[small][joker];
    DrawLabel(this, m_infoSurface, small ? "info_deposite_small" : "info_deposite_big", p.labelX, p.labelY);
    DrawValue(this, m_baseSilverDigits, m_infoSurface, form.digits, "两", form.liang, gd ? gd->GetBaseSilver() : 0,
              p.textX, p.textY);
    if (joker) {
        DrawLabel(this, m_infoSurface, small ? "info_joker_small" : "info_joker_big", small ? 1 : 5, small ? 25 : 50);
        if (m_infoTileSurface) {
            PictureInfo face;
            GetPictureInfo(&face, "800_middle3", TileFrame(gd->GetJokerTile1()));
            m_infoTileSurface->Clear();
            m_infoTileSurface->DrawPicture(&face, 0, 0, 0, 0, 0.0, 1.0);
        }
    }
    PlacePanel(this, m_infoSurface);
    if (joker && m_infoTileSurface) {
        // Worked out from the panel's left edge and centre height, so it must come after
        // PlacePanel; an earlier move would use the old position.
        m_infoTileSurface->MoveTo(m_infoSurface->GetLeft() + (small ? 75 : 95),
                                  m_infoSurface->GetY() + (small ? 10 : 20));
        m_infoTileSurface->Refresh();
    }
    m_infoSurface->Refresh();
}

void CKwzpBoard::DrawInfoPanel() {
    // Comes before the surface check, so the joker panel is redrawn even when the information
    // panel could not be made.
    m_joker.DrawJokerPanel();
    if (!m_infoSurface) return;
    const PanelForm& form = PaintBackground(this, m_infoSurface);
    const bool small = &form == &kSmall;
    DrawLabel(this, m_infoSurface, small ? "info_deposite_small" : "info_deposite_big", small ? 1 : 15, small ? 8 : 14);
    DrawLabel(this, m_infoSurface, small ? "info_left_cardsCounts_small" : "info_left_cardsCounts", small ? 1 : 15,
              small ? 33 : 50);
    CKwzpGameData* gd = GetGameData();
    DrawValue(this, m_baseSilverDigits, m_infoSurface, form.digits, "两", form.liang, gd ? gd->GetBaseSilver() : 0,
              small ? 60 : 75, small ? 8 : 20);
    DrawValue(this, m_tilesLeftDigits, m_infoSurface, form.digits, "张", form.zhang, GetTilesLeft(), small ? 60 : 75,
              small ? 33 : 55);
    PlacePanel(this, m_infoSurface);
    if (small && m_joker.m_jokerInfoTile && m_joker.m_jokerInfoBack)
        m_joker.m_jokerInfoTile->MoveTo(m_joker.m_jokerInfoBack->GetX(), m_joker.m_jokerInfoBack->GetY() + 11);
    m_infoSurface->Refresh();
}

int CKwzpBoard::GetTilesLeft() {
    int n = 0;
    // Bounded by both the round's tile count and the wall array's size, so neither a short set nor
    // a large count reads outside the wall. Empty slots and tiles no longer marked present are
    // passed over.
    for (int p = 0; p < GetTileIdCount() && p < kWallEntries; ++p)
        if (Wall().WallTile(p) && Wall().WallTile(p)->m_present == 1) ++n;
    return n;
}

void CKwzpBoard::DrawPanelTile(int tile) {
    if (!m_infoTileSurface) return;
    m_infoTileSurface->Clear();
    // A negative tile means none: the old face has already been cleared and nothing new is drawn.
    if (tile < 0) return;
    PictureInfo face;
    GetPictureInfo(&face, "800_middle3", TileFrame(tile));
    m_infoTileSurface->DrawPicture(&face, 0, 0, 0, 0, 0.0, 1.0);
    // Leaves the tile surface inactive, though its face and position are prepared.
    m_infoTileSurface->Deactivate();
    if (m_joker.m_jokerInfoBack)
        m_infoTileSurface->MoveTo(m_joker.m_jokerInfoBack->GetLeft() + 10, m_joker.m_jokerInfoBack->GetY() + 10);
    m_infoTileSurface->Refresh();
}
