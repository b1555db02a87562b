// The round information panel beside the clock: the base stake in silver in bitmap digits with a
// unit glyph, on a big or (drawing area at most 600 high) small form.
#include "board/view/info_panel_view.h"

#include <cstdio>

#include "board/mahjong_board.h"
#include "board/view/tile_pictures.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

constexpr uint32_t kInfoPanelKey = 0xFF00FF;
constexpr uint32_t kInfoDigitStyle = BITMAPTEXT_PROPORTIONAL;

}  // namespace

const InfoPanelView::PanelForm InfoPanelView::kSmallForm{"gameinfo_bk_small", "digit_basesdeposit_small",
                                                         "deposit_liang_small", "张_samll"};
const InfoPanelView::PanelForm InfoPanelView::kBigForm{"gameinfo_bk_big", "digit_basesdeposit_big", "deposit_liang_big",
                                                       "张"};

NumberText* InfoPanelView::NewDigits(SceneObject* board) {
    auto* t = new NumberText;
    board->AddChild(t);
    if (!t->GetObjectModule()) {
        delete t;
        return nullptr;
    }
    t->CreateDigits(kBigForm.digits, kInfoDigitStyle);
    return t;
}

// The renderer's glyphs are replaced in place: a second strip must not give it a second surface.
void InfoPanelView::DrawValue(SceneObject* board, NumberText* digits, SurfaceEntity* target, const char* strip,
                              const char* unit, const char* unitPicture, int value, int x, int y) {
    if (!digits || !target) return;
    PictureInfo strip0;
    board->GetPictureInfo(&strip0, strip, 0);
    if (strip0.image)
        for (int d = 0; d <= 9 && d < static_cast<int>(strip0.image->frameCount); ++d) {
            PictureInfo g = strip0;
            g.frame = d;
            const char digit[2] = {static_cast<char>('0' + d), 0};
            digits->AddGlyph(digit, g);
        }
    PictureInfo glyph;
    board->GetPictureInfo(&glyph, unitPicture, 0);
    digits->AddGlyph(unit, glyph);
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", value, unit);
    // Proportional glyphs are centred on the renderer's cell; the line's top is the form's.
    const double top = y + strip0.height / 2 - digits->GetCellHeight() / 2;
    digits->DrawString(target, x, top, text, BITMAPTEXT_DRAW_LEFT);
}

void InfoPanelView::DrawLabel(SceneObject* board, SurfaceEntity* target, const char* name, int x, int y) {
    PictureInfo label;
    board->GetPictureInfo(&label, name, 0);
    target->DrawPicture(&label, x, y, -1, -1, 0.0, 1.0);
}

const InfoPanelView::PanelForm& InfoPanelView::PaintBackground(SceneObject* board, SurfaceEntity* panel) {
    const PanelForm& form = board->GetViewHeight() <= 600 ? kSmallForm : kBigForm;
    panel->Clear();
    PictureInfo bk;
    board->GetPictureInfo(&bk, form.background, 0);
    if (bk.width > 0 && bk.height > 0) {
        panel->SetSize(bk.width, bk.height);
        panel->Resize(bk.width, bk.height);
    }
    panel->DrawPicture(&bk, 0, 0, 0, 0, 0.0, 1.0);
    return form;
}

void InfoPanelView::PlacePanel(CMahjongBoard& board, SurfaceEntity* panel) {
    PictureEntity* hand = board.Clock().ClockHand();
    const BoardGeometry::CentrePlaces at = board.Geometry().PlaceClockAndPanel(
        hand ? hand->GetWidth() : 0.0, hand ? hand->GetHeight() : 0.0, panel->GetWidth(), panel->GetHeight());
    panel->MoveTo(at.panelX, at.panelY);
    // The panel's size (its form) decides whether the clock stands beside it or above it.
    board.Clock().LayoutClock();
    // The top seat's thrown tile keeps off both (it may have been placed before the panel); the
    // other seats' do not depend on them.
    constexpr int kTopSeat = 1;
    if (CKwzpCardLayer* t = board.Discards().ThrownTile(kTopSeat); t && t->m_place == PLACE_THROWN) t->Apply();
}

void InfoPanelView::CreateInfoPanels() {
    m_board.m_sloganSurface = m_board.MakeSurface("bit_slogan");
    if (m_board.m_sloganSurface) m_board.m_sloganSurface->SetZ(10000.0);
    HandSortView& sort = m_board.HandSort();
    sort.m_sortHandPicture = m_board.MakePicture("bit_SortHand");
    if (sort.m_sortHandPicture) {
        sort.m_sortHandPicture->MoveZ(3000.0);
        sort.m_sortHandPicture->Refresh();
    }
}

void InfoPanelView::CreateInfoSurface() {
    PictureInfo bk;
    m_board.GetPictureInfo(&bk, kBigForm.background, 0);
    m_infoSurface = m_board.CreateSurface(bk.width > 0 ? bk.width : 1, bk.height > 0 ? bk.height : 1, kInfoPanelKey);
    if (!m_infoSurface) return;
    // A panel of the table by name, as the name plates are.
    m_infoSurface->SetName("InfoPanel");
    m_infoSurface->DrawPicture(&bk, 0, 0, 0, 0, 0.0, 1.0);
    m_infoSurface->SetZ(10500.0);
    m_infoTileSurface = m_board.CreateSurface(26, 38, kInfoPanelKey);
    if (m_infoTileSurface) {
        m_infoTileSurface->SetZ(10501.0);
        m_infoSurface->AttachComponent(m_infoTileSurface, CF_FOLLOW_ALL);
    }
    m_baseSilverDigits = NewDigits(&m_board);
}

void InfoPanelView::ShowInfoPanel(int show) {
    if (!m_infoSurface) CreateInfoSurface();
    if (!m_infoSurface) return;
    if (show) {
        DrawInfoPanel();
        m_infoSurface->Activate();
        m_infoSurface->SetAlpha(0.0);
        m_infoSurface->Refresh();
        m_board.FadeTo(m_infoSurface, 0.1, 1.0, 0, nullptr);
    } else {
        m_infoSurface->Deactivate();
        m_infoSurface->Refresh();
    }
}

void InfoPanelView::DrawInfoPanel() {
    if (!m_infoSurface) return;
    SceneObject* board = &m_board;
    const PanelForm& form = PaintBackground(board, m_infoSurface);
    const bool small = &form == &kSmallForm;
    CKwzpGameData* gd = m_board.GetGameData();
    const bool joker = gd && gd->HasJokerIndicatorTile();
    // Label and text places by form and by whether the round shows a joker.
    struct Places {
        int labelX, labelY, textX, textY;
    };
    static const Places places[2][2] = {{{5, 28, 75, 37}, {5, 5, 75, 15}}, {{1, 15, 60, 21}, {1, 3, 60, 10}}};
    const Places& p = places[small][joker];
    DrawLabel(board, m_infoSurface, small ? "info_deposite_small" : "info_deposite_big", p.labelX, p.labelY);
    DrawValue(board, m_baseSilverDigits, m_infoSurface, form.digits, "两", form.liang, gd ? gd->GetBaseSilver() : 0,
              p.textX, p.textY);
    if (joker) {
        DrawLabel(board, m_infoSurface, small ? "info_joker_small" : "info_joker_big", small ? 1 : 5, small ? 25 : 50);
        if (m_infoTileSurface) {
            PictureInfo face;
            m_board.GetPictureInfo(&face, "800_middle3", TileFrame(gd->GetJokerTile1()));
            m_infoTileSurface->Clear();
            m_infoTileSurface->DrawPicture(&face, 0, 0, 0, 0, 0.0, 1.0);
        }
    }
    PlacePanel(m_board, m_infoSurface);
    if (joker && m_infoTileSurface) {
        m_infoTileSurface->MoveTo(m_infoSurface->GetLeft() + (small ? 75 : 95),
                                  m_infoSurface->GetY() + (small ? 10 : 20));
        m_infoTileSurface->Refresh();
    }
    m_infoSurface->Refresh();
}
