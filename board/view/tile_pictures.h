// Which picture a tile sprite shows: a pure choice from the sprite's fields, the drawing area's
// width and the tier, so that it can be checked without an engine. Names are the skin's.
#pragma once
#include <cstdint>
#include <string>

// Frame of a tile face in the tile pictures: 0..49 by shape and value; 0 for anything else.
int TileFrame(int tile);

struct TilePictureFields {
    int32_t tile = 200;
    bool faceShown = false;
    int32_t direction = 0;
    bool disabled = false, faded = false, jokerMark = false;
    int32_t meldKind = 0;
    int32_t seat = -1;
    int32_t place = 0;
    bool isJoker = false;  // the tile is a joker of the round
};

struct TilePictureChoice {
    bool keep = false;  // no picture defined for these fields: keep the one shown
    std::string name;
    int32_t frame = 0;
    double opacity = 1.0;
    bool jokerKey = false;    // draw with the joker colour key
    bool jokerCover = false;  // show the joker cover over the face
};

// viewWidth: the drawing area's width; tier: TierForView's answer.
TilePictureChoice ChooseTilePicture(const TilePictureFields& f, int viewWidth, int tier);

constexpr uint32_t kTileColourKey = 0xFF00FF;
constexpr uint32_t kJokerColourKey = 0x120AF5;
constexpr int kTileBackFrame = 47;
constexpr int kResetFrame = 42;
