// The client's screen map (written by the client when KWZP_UI_MAP is set): the clickable buttons
// with their command codes, the hand tiles and the named objects, each with a point where the
// client's own hit test lands on it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace wcheck {

struct MapButton {
    uint32_t code = 0;
    int x = 0, y = 0;
};

struct MapTile {
    int seat = -1, index = -1, tile = 0;
    int x = -1, y = -1;  // -1: covered
    bool Clickable() const { return x >= 0 && y >= 0; }
};

struct MapNamed {
    std::string name;
    int x = -1, y = -1;
};

struct WindowMap {
    unsigned long seq = 0;
    int width = 0, height = 0;
    std::vector<MapButton> buttons;
    std::vector<MapTile> tiles;
    std::vector<MapNamed> named;
    int autoPlay = -1;  // the board's own auto-play switch (1 on, 0 off); -1: no board on the screen

    const MapButton* Button(uint32_t code) const;
    const MapNamed* Named(const std::string& name) const;
    // The user's seat: the seat of the clickable tiles lowest on the screen; -1 when none.
    int OwnSeat() const;
    // The user's tiles that can be clicked, in their order on the screen.
    std::vector<MapTile> OwnTiles() const;
};

// Parses a map; false (with the reason) for a text that is not one. Unknown lines are skipped, so
// the writer can grow.
bool ParseWindowMap(const std::string& text, WindowMap* out, std::string* error);

}  // namespace wcheck
