/*
 * Turns a tile sprite's fields into a picture name, frame and opacity, without touching the
 * sprite. ChooseTilePicture is the way in: it settles place 7 and the face-up seat 3 tiles of meld
 * kinds 0 and 4 at place 2, and passes the rest to MahjongChoice. Names are built from a tier
 * prefix and a suffix, mostly for seat or direction, and face frames come from TileFrame. Where no
 * picture is defined the answer only has keep set, so a caller must test keep before using the
 * name.
 */
#include "board/view/tile_pictures.h"

#include <string>

#include "rules/tiles/tile_ids.h"

namespace {

bool ValidFace(int tile) { return tile >= 0 && tile < 144; }

std::string Tier(int tier) { return std::to_string(tier); }
std::string Large(int tier) { return Tier(tier) + "_largecard"; }
// Tier 1024 borrows the 1366 pictures here, while Large keeps its own tier: Lying(1024, 2) gives
// 1366_middle2.
std::string Lying(int tier, int k) {
    return (tier == 1024 ? std::string("1366") : Tier(tier)) + "_middle" + std::to_string(k);
}
// Face-down tile lying in front of seats 0 and 2 (sides) or 1 and 3.
std::string Back(int tier, bool sides) {
    const char* suffix = sides ? "02" : "13";
    if (tier == 800) return std::string("1366_deal") + suffix;
    if (tier == 1600) return std::string("1600_back") + suffix;
    return std::string("1366_back") + suffix;
}

TilePictureChoice Pick(std::string name, int frame) {
    TilePictureChoice c;
    c.name = std::move(name);
    c.frame = frame;
    return c;
}

TilePictureChoice MahjongChoice(const TilePictureFields& f, int viewWidth, int tier) {
    const bool valid = ValidFace(f.tile);
    const int s = f.seat;
    switch (f.place) {
    case 1: {
        // The picture set follows viewWidth here, not tier.
        const bool big = viewWidth >= 1600;
        // A negative seat counts as side 0, so the suffix stays within 0 to 3.
        const int d = s < 0 ? 0 : s % 4;
        if (f.faceShown && valid)
            return Pick((big ? "1366_middle" : "800_middle") + std::to_string(d), TileFrame(f.tile));
        const char* suffix = (d == 0 || d == 2) ? "02" : "13";
        return Pick(std::string(big ? "1366_back" : "1366_deal") + suffix, 0);
    }
    case 2:
        if (s == 3) {
            if (f.meldKind == 0) {
                if (!f.faceShown || !valid) return Pick(Large(tier), kTileBackFrame);
                TilePictureChoice c = Pick(Large(tier), TileFrame(f.tile));
                if (f.faded) c.opacity = 0.9;
                if (f.disabled) c.opacity = 0.6;
                if (f.jokerMark) {
                    c.opacity = 0.7;
                    c.jokerKey = true;
                }
                return c;
            }
            if (!f.faceShown || !valid) return Pick(Back(tier, false), 0);
            return Pick(Lying(tier, (f.direction + 2) % 4), TileFrame(f.tile));
        }
        if (s >= 0 && s <= 2) {
            if (f.meldKind == 0) return Pick(Tier(tier) + "_side" + std::to_string(s), 0);
            if (!f.faceShown || !valid) return Pick(Back(tier, s != 1), 0);
            // The direction is turned by half a round; adding 6 rather than 2 keeps the sum
            // positive for a negative direction: -3 gives 3.
            return Pick(Lying(tier, ((f.direction % 4) + 6) % 4), TileFrame(f.tile));
        }
        break;
    case 5:
        if (valid && s >= 0 && s <= 3) return Pick(Lying(tier, s), TileFrame(f.tile));
        break;
    case 6:
        return Pick(Large(tier), valid ? TileFrame(f.tile) : kTileBackFrame);
    case 7:
        if (valid && s >= 0 && s <= 3) return Pick(Lying(tier, s), TileFrame(f.tile));
        break;
    default:
        break;
    }
    TilePictureChoice keep;
    keep.keep = true;
    return keep;
}

}  // namespace

// Shapes take consecutive blocks, with values counted from 1: shape 0 starts at frame 0, shape 1
// at 9, shape 2 at 18, shape 3 at 27 and shape 4 at 34.
int TileFrame(int tile) {
    const int shape = GetTileShape(tile, 0);
    const int value = GetTileValue(tile, 0);
    switch (shape) {
    case 0:
        return value - 1;
    case 1:
        return value + 8;
    case 2:
        return value + 17;
    case 3:
        return value + 26;
    case 4:
        return value + 33;
    default:
        return 0;
    }
}

TilePictureChoice ChooseTilePicture(const TilePictureFields& f, int viewWidth, int tier) {
    const bool valid = ValidFace(f.tile);
    if (f.place == 7) {
        if (f.faceShown) {
            if (!valid || f.seat < 0 || f.seat > 3) {
                TilePictureChoice keep;
                keep.keep = true;
                return keep;
            }
            TilePictureChoice c = Pick(Lying(tier, f.seat), TileFrame(f.tile));
            if (f.disabled) c.opacity = 0.6;
            return c;
        }
        // Face down needs no valid tile or seat: any seat but 0 and 2 gets the 13 back.
        return Pick(Back(tier, f.seat == 0 || f.seat == 2), 0);
    }
    if (f.place == 2 && f.seat == 3 && f.faceShown && valid) {
        if (f.meldKind == 4) return Pick(Tier(tier) + "_tancard", TileFrame(f.tile));
        if (f.meldKind == 0) {
            TilePictureChoice c = Pick(Large(tier), TileFrame(f.tile));
            if (f.faded) c.opacity = 0.9;
            // Set after faded, so a tile that is both ends at 0.6.
            if (f.disabled) c.opacity = 0.6;
            c.jokerCover = f.isJoker;
            return c;
        }
    }
    return MahjongChoice(f, viewWidth, tier);
}
