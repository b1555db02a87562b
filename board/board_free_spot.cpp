// The free room over the table: where the main view's auto-play banner covers no tile or control.
// The rectangles come from the scene's objects as they show now (the engine files a child of the
// board under the board's parent, so what lies on the table is told by its kind, not its owner).
#include <cmath>
#include <vector>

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

freespot::Box BoxOf(SceneEntity* e) { return {e->GetLeft(), e->GetTop(), e->GetRight(), e->GetBottom()}; }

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
    // The clock and the pot panel stay readable, also while they fade in.
    SceneEntity* const readable[] = {Clock().ClockHand(), Clock().ClockDigits(), InfoPanel().m_infoSurface};
    for (SceneEntity* e : readable)
        if (e && Showing(e)) obstacles.push_back(BoxOf(e));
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

void CMahjongBoard::FollowTableTiles() {
    if (MainViewServices* view = GetMainView()) view->PlaceAutoPlayAnimation();
}
