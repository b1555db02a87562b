// The free room over the table: where the main view's auto-play banner covers no tile or control.
// The rectangles come from the scene's objects as they show now (the engine files a child of the
// board under the board's parent, so what lies on the table is told by its kind, not its owner).
#include <algorithm>
#include <cmath>
#include <vector>

#include "board/hud/mahjong_player_board.h"
#include "board/mahjong_board.h"
#include "board/view/free_spot.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/widget_support.h"

namespace {

// Space kept between the banner and what it must not cover, in pixels.
constexpr double kSpotGap = 2.0;

SceneEntity* UpOf(SceneEntity* e) {
    SceneEntity* up = e->GetOwner() ? e->GetOwner() : e->GetParent();
    return up == e ? nullptr : up;
}

// Whether e hangs on a name plate (its marks are pictures).
bool OnPlate(SceneEntity* e) {
    for (SceneEntity* up = UpOf(e); up; up = UpOf(up))
        if (dynamic_cast<CPlayerBoard*>(up)) return true;
    return false;
}

bool IsTileOrControl(SceneEntity* e) {
    if (dynamic_cast<CMahjongCardLayer*>(e)) return true;
    // A named surface is a panel of its own (a name plate's, the info panel).
    if (dynamic_cast<SurfaceEntity*>(e) && e->GetName()) return true;
    if (dynamic_cast<PictureEntity*>(e) && OnPlate(e)) return true;
    return widgets::IsControl(e);
}

// Shown and placed: an object never moved still stands at the scene's far corner.
bool Showing(SceneEntity* e) {
    return e->IsActive() && e->IsShown() && e->GetWidth() >= 1 && e->GetHeight() >= 1 && e->GetX() > -99999.0;
}

// Whether e is self or hangs on it (a window's own buttons).
bool PartOf(SceneEntity* self, SceneEntity* e) {
    for (int depth = 0; e && depth < 64; e = UpOf(e), ++depth)
        if (e == self) return true;
    return false;
}

freespot::Box BoxOf(SceneEntity* e) { return {e->GetLeft(), e->GetTop(), e->GetRight(), e->GetBottom()}; }

// The clock and the pot panel stay readable, also while they fade in.
void AddReadable(CMahjongBoard& board, std::vector<freespot::Box>* out) {
    for (SceneEntity* e :
         {static_cast<SceneEntity*>(board.Clock().ClockHand()), static_cast<SceneEntity*>(board.Clock().ClockDigits()),
          static_cast<SceneEntity*>(board.InfoPanel().m_infoSurface)})
        if (e && Showing(e)) out->push_back(BoxOf(e));
}

}  // namespace

bool CMahjongBoard::FindFreeSpot(int width, int height, int* x, int* y) {
    return FindFreeSpot(width, height, x, y, nullptr);
}

bool CMahjongBoard::FindFreeSpot(SceneEntity* self, int* x, int* y) {
    if (!self) return false;
    return FindFreeSpot(static_cast<int>(self->GetWidth()), static_cast<int>(self->GetHeight()), x, y, self);
}

bool CMahjongBoard::FindFreeSpot(int width, int height, int* x, int* y, SceneEntity* self) {
    ObjectModule* scene = GetObjectModule();
    if (!scene || !x || !y) return false;
    // Everything on the table, and apart what must stay seen: the controls, the own hand and the
    // hands laid down at a round's end.
    std::vector<freespot::Box> obstacles, acted;
    scene->ForEachObject([&](SceneEntity* e) {
        if (e == this || e == self || !Showing(e) || e->GetAlpha() < 0.05 || !IsTileOrControl(e)) return;
        obstacles.push_back(BoxOf(e));
        const auto* tile = dynamic_cast<CMahjongCardLayer*>(e);
        const bool kept = tile ? (tile->m_seat == 3 && tile->m_place == PLACE_HAND) || tile->m_place == PLACE_LAID_DOWN
                               : widgets::IsControl(e);
        if (kept) acted.push_back(BoxOf(e));
    });
    AddReadable(*this, &obstacles);
    const EntityRect r = GetLayoutRect();
    const freespot::Box area{double(r.left), double(r.top), double(r.right), double(r.bottom)};
    const freespot::Point wanted{double(*x), double(*y)};
    // A crowded table has no room at all: then at least those stay free.
    std::optional<freespot::Point> spot = freespot::FindFreeSpot(area, obstacles, width, height, wanted, kSpotGap);
    if (!spot) spot = freespot::FindFreeSpot(area, acted, width, height, wanted, kSpotGap);
    if (!spot) return false;
    *x = static_cast<int>(std::lround(spot->x));
    *y = static_cast<int>(std::lround(spot->y));
    return true;
}

namespace {

// The name plates as they show, the side seats' turned upright.
void AddPlates(CMahjongBoard& board, std::vector<freespot::Box>* out) {
    for (int seat = 0; seat < kSeats; ++seat) {
        auto* plate = dynamic_cast<CMahjongPlayerBoard*>(board.GetPlayerBoard(seat));
        SceneEntity* back = plate && plate->IsActive() ? plate->GetBackground() : nullptr;
        if (!back || !Showing(back)) continue;
        const double a = std::fmod(std::fabs(back->GetAngle()), 180.0);
        const bool upright = a > 45.0 && a < 135.0;
        const double hw = (upright ? back->GetHeight() : back->GetWidth()) / 2;
        const double hh = (upright ? back->GetWidth() : back->GetHeight()) / 2;
        out->push_back({back->GetX() - hw, back->GetY() - hh, back->GetX() + hw, back->GetY() + hh});
    }
}

}  // namespace

bool CMahjongBoard::FindRoomOffControls(SceneEntity* self, const EntityRect& beside, int* x, int* y) {
    ObjectModule* scene = GetObjectModule();
    if (!scene || !self || !x || !y) return false;
    const EntityRect r = GetLayoutRect();
    auto onBoard = [&r](SceneEntity* e) {
        const double cx = (e->GetLeft() + e->GetRight()) / 2, cy = (e->GetTop() + e->GetBottom()) / 2;
        return cx >= r.left && cx < r.right && cy >= r.top && cy < r.bottom;
    };
    // `needed`: what the last search, at the right edge, leaves free.
    std::vector<freespot::Box> tiles, controls, needed;
    scene->ForEachObject([&](SceneEntity* e) {
        if (e == this || !Showing(e) || e->GetAlpha() < 0.05 || PartOf(self, e) || !IsTileOrControl(e)) return;
        // The last discard on its plate, the own hand and the hands laid down stay seen as well.
        auto* tile = dynamic_cast<CMahjongCardLayer*>(e);
        const bool kept = !tile || tile->m_place == PLACE_THROWN || tile->m_place == PLACE_LAID_DOWN ||
                          (tile->m_seat == 3 && tile->m_place == PLACE_HAND);
        (kept ? controls : tiles).push_back(BoxOf(e));
        // There the last discard may lie under the picture (it moves with every discard), the own
        // hand and the board's buttons not.
        const bool own = tile && tile->m_seat == 3 && (tile->m_place == PLACE_HAND || tile->m_place == PLACE_LAID_DOWN);
        if (tile ? own : widgets::IsControl(e) && onBoard(e)) needed.push_back(BoxOf(e));
        if (SceneEntity* plate = tile && tile->m_place == PLACE_THROWN ? tile->GetThrowPlate() : nullptr;
            plate && Showing(plate))
            controls.push_back(BoxOf(plate));
    });
    AddReadable(*this, &controls);
    AddReadable(*this, &needed);
    std::vector<freespot::Box> plates;
    AddPlates(*this, &plates);
    controls.insert(controls.end(), plates.begin(), plates.end());
    // Where each seat's discards will lie with their rows full: a card laid before the deal or
    // early in the round stays off the discards still to come.
    std::vector<freespot::Box> kept = controls;
    for (int chair = 0; chair < m_chairCount && chair < kSeats; ++chair) {
        const EntityRect d = Geometry().SeatDiscards(Seats().ChairToSeat(chair));
        if (d.right <= d.left || d.bottom <= d.top) continue;
        kept.push_back({double(d.left), double(d.top), double(d.right), double(d.bottom)});
        needed.push_back(kept.back());
    }
    std::vector<freespot::Box> all = kept;
    all.insert(all.end(), tiles.begin(), tiles.end());
    const double w = self->GetWidth(), h = self->GetHeight();
    freespot::Box area{double(r.left), double(r.top), double(r.right), double(r.bottom)};
    std::optional<freespot::Point> spot = freespot::FindFreeSpot(area, all, w, h, {double(*x), double(*y)}, kSpotGap);
    if (!spot) spot = freespot::FindFreeSpot(area, kept, w, h, {double(*x), double(*y)}, kSpotGap);
    if (!spot) {
        // A small window's board: the picture goes to the right edge, over the side panel when it
        // shows, level with its top (the splitter's arrow below stays as free as it can); the
        // plates there it holds wholly (half a name) or leaves.
        double wantedY = *y;
        if (beside.right > beside.left && beside.bottom > beside.top) {
            area.left = std::min(area.left, double(beside.left));
            area.top = std::min(area.top, double(beside.top));
            area.right = std::max(area.right, double(beside.right));
            area.bottom = std::max(area.bottom, double(beside.bottom));
            wantedY = beside.top + h / 2;
        }
        spot = freespot::FindCleanSpot(area, plates, needed, w, h, {area.right - w / 2, wantedY}, kSpotGap);
    }
    if (!spot) return false;
    *x = static_cast<int>(std::lround(spot->x));
    *y = static_cast<int>(std::lround(spot->y));
    return true;
}

bool CMahjongBoard::FindCleanSpot(SceneEntity* self, SceneEntity* kept, int* x, int* y) {
    ObjectModule* scene = GetObjectModule();
    if (!scene || !self || !x || !y) return false;
    auto inPanel = [this](SceneEntity* e) {
        for (int depth = 0; e && depth < 64; e = UpOf(e), ++depth)
            if (e == m_skillPanel) return true;
        return false;
    };
    std::vector<freespot::Box> tiles, ownRow, controls, keep;
    scene->ForEachObject([&](SceneEntity* e) {
        if (e == this || !Showing(e) || e->GetAlpha() < 0.05 || PartOf(self, e)) return;
        if (e == kept || inPanel(e)) {
            keep.push_back(BoxOf(e));
            return;
        }
        if (!IsTileOrControl(e)) return;
        auto* tile = dynamic_cast<CMahjongCardLayer*>(e);
        // The own hand, the last discard and the hands laid down are the tiles the player acts on
        // or reads last.
        const bool acted = tile && ((tile->m_seat == 3 && tile->m_place == PLACE_HAND) ||
                                    tile->m_place == PLACE_THROWN || tile->m_place == PLACE_LAID_DOWN);
        (acted ? ownRow : tile ? tiles : controls).push_back(BoxOf(e));
        if (SceneEntity* plate = tile && tile->m_place == PLACE_THROWN ? tile->GetThrowPlate() : nullptr;
            plate && Showing(plate))
            ownRow.push_back(BoxOf(plate));
    });
    // The pot panel as well: a card docked again as the deal ends lies on it wholly or not at all.
    AddReadable(*this, &controls);
    AddPlates(*this, &controls);
    const EntityRect r = GetLayoutRect();
    const freespot::Box area{double(r.left), double(r.top), double(r.right), double(r.bottom)};
    const double w = self->GetWidth(), h = self->GetHeight();
    const freespot::Point wanted{double(*x), double(*y)};
    std::vector<freespot::Box> acted = controls;
    acted.insert(acted.end(), ownRow.begin(), ownRow.end());
    std::vector<freespot::Box> all = acted;
    all.insert(all.end(), tiles.begin(), tiles.end());
    std::optional<freespot::Point> spot = freespot::FindCleanSpot(area, all, keep, w, h, wanted, kSpotGap);
    if (!spot) spot = freespot::FindCleanSpot(area, acted, keep, w, h, wanted, kSpotGap);
    if (!spot) spot = freespot::FindCleanSpot(area, controls, keep, w, h, wanted, kSpotGap);
    if (!spot) return false;
    *x = static_cast<int>(std::lround(spot->x));
    *y = static_cast<int>(std::lround(spot->y));
    return true;
}

void CMahjongBoard::FollowTableTiles() {
    if (MainViewServices* view = GetMainView()) view->PlaceAutoPlayAnimation();
}

void CMahjongBoard::AnnounceRoundTable() {
    if (MainViewServices* view = GetMainView()) view->OnRoundTableLaid();
}
