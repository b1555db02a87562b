#include "board/view/board_geometry.h"

#include <algorithm>
#include <cmath>

#include "board/hud/mahjong_player_board.h"
#include "board/mahjong_board.h"
#include "board/view/card_layer.h"
#include "board/view/free_spot.h"
#include "board/view/tile_pictures.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/core/surface_entity.h"

EntityRect BoardGeometry::GetBoardRect() const { return m_board.GetLayoutRect(); }

void BoardGeometry::SetMetrics(int, int) {
    // This game's name colours of the chat lines.
    m_board.SetConfigInt(50013, 0x408000);
    m_board.SetConfigInt(50014, 0xF67130);
    m_board.SetConfigInt(50015, 0x404040);
    const EntityRect r = GetBoardRect();
    m_tier = TierForView(m_board.GetViewWidth(), r.right - r.left, r.bottom - r.top);
    const int32_t* m = TierMetrics(m_tier);
    for (int i = 0; i < kMetricCount; ++i) m_metrics[i] = m[i];
}

TileShrink BoardGeometry::GetTileShrink() const { return TileShrinkFor(m_board.GetViewWidth(), m_sidePanelOpen); }

TilePlacement BoardGeometry::Placement(int seat, int place, int meldKind, int direction, bool faceShown) const {
    const EntityRect r = GetBoardRect();
    TilePictureFields f;
    f.tile = 0;
    f.faceShown = faceShown;
    f.direction = direction;
    f.meldKind = meldKind;
    f.seat = seat;
    f.place = place;
    const TilePictureChoice c = ChooseTilePicture(
        f, m_board.GetViewWidth(), TierForView(m_board.GetViewWidth(), r.right - r.left, r.bottom - r.top));
    PictureInfo info;
    m_board.GetPictureInfo(&info, c.name.c_str(), c.frame);
    const TileShrink shrink = GetTileShrink();
    TilePlacement p;
    p.left = r.left;
    p.top = r.top;
    p.right = r.right;
    p.bottom = r.bottom;
    p.w = shrink.Of(info.width);
    p.h = shrink.Of(info.height);
    p.seat = seat;
    p.meldKind = meldKind;
    p.scale = shrink.Scale();
    p.metrics = m_metrics.data();
    p.handSize = m_board.GetHandSize();
    tilegeo::SetMarginsForViewHeight(p, m_board.GetViewHeight());
    return p;
}

namespace {

// Pixels between the clock and the info panel stacked on the centre line.
constexpr double kStackGap = 4;
// Pixels kept between the thrown tile's plate and what it must not cover (the sprites stand a few
// pixels past their pictures).
constexpr double kThrownGap = 12;
// Pixels kept from the name plates and, over a crowded table, from the discards.
constexpr double kTileGap = 3;

// The smallest rectangle holding both (an empty one holds nothing).
void Include(EntityRect& into, const TilePoint& at, double w, double h) {
    const EntityRect t{static_cast<int32_t>(std::floor(at.x - w / 2)), static_cast<int32_t>(std::floor(at.y - h / 2)),
                       static_cast<int32_t>(std::ceil(at.x + w / 2)), static_cast<int32_t>(std::ceil(at.y + h / 2))};
    if (into.right <= into.left) {
        into = t;
        return;
    }
    into = {std::min(into.left, t.left), std::min(into.top, t.top), std::max(into.right, t.right),
            std::max(into.bottom, t.bottom)};
}

}  // namespace

EntityRect BoardGeometry::RightSeatColumn() const {
    EntityRect out{};
    // The standing tiles, and the melds' upright, crosswise and face-down tiles: the widest sets
    // the column's left edge, the first meld lies lowest.
    TilePlacement standing = Placement(2, PLACE_HAND, 0, 0, false);
    for (int i = 0; i < m_board.GetHandSize(); ++i) {
        standing.index = i;
        standing.groupSize = m_board.GetHandSize();
        Include(out, tilegeo::Hand(standing), standing.w, standing.h);
    }
    for (int direction = 0; direction < 4; ++direction)
        for (bool face : {true, false}) {
            const TilePlacement meld = Placement(2, PLACE_HAND, 1, direction, face);
            Include(out, tilegeo::Hand(meld), meld.w, meld.h);
        }
    return out;
}

EntityRect BoardGeometry::OwnHandRow() const {
    EntityRect out{};
    const int n = m_board.GetHandSize();
    for (int kind : {0, 4}) {
        TilePlacement p = Placement(3, PLACE_HAND, kind, 0, true);
        p.groupSize = n;
        for (p.index = 0; p.index < n; ++p.index)
            for (bool raised : {false, true}) {
                p.selected = raised;
                Include(out, tilegeo::Hand(p), p.w, p.h);
            }
    }
    TilePlacement laid = Placement(3, PLACE_LAID_DOWN, 0, 1, true);
    laid.groupSize = n;
    for (laid.index = 0; laid.index < n; ++laid.index) Include(out, tilegeo::LaidDown(laid), laid.w, laid.h);
    return out;
}

EntityRect BoardGeometry::SeatDiscards(int seat) const {
    // The three rows hold 12, 10 and 9 tiles before and after the own seat, 10, 8 and 7 beside it.
    return SeatDiscards(seat, seat % 2 ? 31 : 25);
}

EntityRect BoardGeometry::SeatDiscards(int seat, int count) const {
    EntityRect out{};
    if (seat < 0 || seat > 3) return out;
    TilePlacement p = Placement(seat, PLACE_DISCARD, 0, 0, true);
    for (p.index = 0; p.index < count; ++p.index) Include(out, tilegeo::Discard(p), p.w, p.h);
    return out;
}

BoardGeometry::CentrePlaces BoardGeometry::PlaceClockAndPanel(double clockW, double clockH, double panelW,
                                                              double panelH) const {
    const EntityRect r = GetBoardRect();
    const int W = r.right - r.left, H = r.bottom - r.top;
    const int centre = r.left + W / 2, y = r.top + H / 2 - 35;
    CentrePlaces at{centre - clockW / 2, static_cast<double>(y), centre + panelW / 2, static_cast<double>(y)};
    const EntityRect discards = SeatDiscards(2);
    const bool meets = panelW > 0 && panelH > 0 && centre + panelW > discards.left && centre < discards.right &&
                       y + panelH / 2 > discards.top && y - panelH / 2 < discards.bottom;
    if (!meets) return at;
    const double top = SeatDiscards(1).bottom, bottom = SeatDiscards(3).top;
    const double clockTop = (top + bottom - (clockH + kStackGap + panelH)) / 2;
    at.clockX = at.panelX = centre;
    at.clockY = clockTop + clockH / 2;
    at.panelY = clockTop + clockH + kStackGap + panelH / 2;
    return at;
}

TilePoint BoardGeometry::PlaceTopThrown(double plateW, double plateH, double clockW, double clockH, double panelW,
                                        double panelH, const TilePoint& fallback) const {
    const EntityRect r = GetBoardRect();
    auto box = [](const EntityRect& e) {
        return freespot::Box{double(e.left), double(e.top), double(e.right), double(e.bottom)};
    };
    // The top seat's wall, every stack a side can hold; above it lie its hand and melds.
    EntityRect wall{};
    TilePlacement w = Placement(1, PLACE_WALL, 0, 0, false);
    w.groupSize = 2 * (m_board.GetTileIdCount() / 8 + 1);
    for (w.index = 0; w.index < w.groupSize; ++w.index) Include(wall, tilegeo::Wall(w), w.w, w.h);
    // Inside the other seats' discard rows, below the top wall.
    const EntityRect left = SeatDiscards(0), right = SeatDiscards(2), own = SeatDiscards(3);
    const freespot::Box area{double(left.left), double(wall.top), double(right.right), double(own.bottom)};
    const CentrePlaces at = PlaceClockAndPanel(clockW, clockH, panelW, panelH);
    // What it never hides: the top wall and discards, the clock and the panel.
    std::vector<freespot::Box> kept = {
        box(wall),
        {at.clockX - clockW / 2, at.clockY - clockH / 2, at.clockX + clockW / 2, at.clockY + clockH / 2},
        {at.panelX - panelW / 2, at.panelY - panelH / 2, at.panelX + panelW / 2, at.panelY + panelH / 2}};
    std::vector<freespot::Box> others;
    EntityRect top{};
    for (int seat = 0; seat < 4; ++seat) {
        int count = 0;
        while (count < kDiscardSlots && m_board.Discards().DiscardSlotTile(seat, count)) ++count;
        const EntityRect shown = SeatDiscards(seat, count);
        if (shown.right > shown.left) (seat == 1 ? kept : others).push_back(box(shown));
        if (seat == 1) top = shown.right > shown.left ? shown : SeatDiscards(1, 1);
    }
    std::vector<freespot::Box> all = kept;
    all.insert(all.end(), others.begin(), others.end());
    // Left of the rows, where the next discard lands, level with them.
    const freespot::Point wanted{top.left - kThrownGap - plateW / 2, top.top + plateH / 2};
    if (r.right <= r.left) return fallback;
    std::optional<freespot::Point> spot = freespot::FindFreeSpot(area, all, plateW, plateH, wanted, kThrownGap);
    // A crowded table late in the round: over a side seat's face-down hand, out on the board and
    // off the name plates, rather than on anyone's discards (its own gap kept from those).
    const freespot::Box board{double(r.left), double(wall.top), double(r.right), double(own.bottom)};
    if (!spot) {
        std::vector<freespot::Box> off;
        for (const freespot::Box& b : all)
            off.push_back({b.left - kThrownGap + kTileGap, b.top - kThrownGap + kTileGap,
                           b.right + kThrownGap - kTileGap, b.bottom + kThrownGap - kTileGap});
        for (int seat = 0; seat < 4; ++seat)
            if (auto* plate = dynamic_cast<CMahjongPlayerBoard*>(m_board.GetPlayerBoard(seat)))
                // Placed, though perhaps not shown yet while the table is restored.
                if (SceneEntity* back = plate->GetBackground(); back && back->GetX() > -99999.0) {
                    const bool upright = std::fmod(std::fabs(back->GetAngle()), 180.0) > 45.0;
                    const double hw = (upright ? back->GetHeight() : back->GetWidth()) / 2;
                    const double hh = (upright ? back->GetWidth() : back->GetHeight()) / 2;
                    off.push_back({back->GetX() - hw, back->GetY() - hh, back->GetX() + hw, back->GetY() + hh});
                }
        spot = freespot::FindFreeSpot(board, off, plateW, plateH, wanted, kTileGap);
    }
    // Then on the other seats' discards rather than on its own.
    if (!spot) spot = freespot::FindFreeSpot(board, kept, plateW, plateH, wanted, kThrownGap);
    if (!spot) return fallback;
    TilePoint p = fallback;
    p.x = static_cast<int32_t>(std::lround(spot->x));
    p.y = static_cast<int32_t>(std::lround(spot->y));
    return p;
}
