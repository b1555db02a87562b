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
    int face = -1;       // 1: its face shows, 0: its back; -1: the map does not say
    bool joker = false;  // a joker, which a player keeps
    bool Clickable() const { return x >= 0 && y >= 0; }
};

struct MapNamed {
    std::string name;
    int x = -1, y = -1;
};

// Side-panel points (see the client's ui_map.cpp): controls told apart by the named object they
// sit in, text fields, user list rows, keypad keys and the chat pane's last lines.
struct MapOwned {
    std::string owner;
    uint32_t code = 0;
    long p1 = 0;
    int x = 0, y = 0;
};

struct MapEdit {
    std::string owner;
    int x = 0, y = 0;
};

struct MapRow {
    int index = -1, userId = 0;
    int x = 0, y = 0;
};

struct MapKey {
    int digit = -1;
    int x = 0, y = 0;
};

struct MapChatLine {
    bool hasLink = false;
    std::string text;  // GBK bytes as the pane holds them
};

struct WindowMap {
    unsigned long seq = 0;
    int width = 0, height = 0;
    std::vector<MapButton> buttons;
    std::vector<MapTile> tiles;
    std::vector<MapNamed> named;
    int autoPlay = -1;  // the board's own auto-play switch (1 on, 0 off); -1: no board on the screen
    int wall = -1;      // the wall's tiles left as the board counts them; -1: no board on the screen
    // Side-panel points.
    std::vector<MapOwned> owned;
    std::vector<MapEdit> edits;
    std::vector<MapRow> rows;
    std::vector<MapKey> keys;
    std::vector<MapChatLine> chat;
    const MapOwned* Owned(const std::string& owner, uint32_t code, long p1 = -1) const;
    const MapEdit* Edit(const std::string& owner) const;
    const MapRow* RowOf(int userId) const;
    const MapKey* Key(int digit) const;
    // The last chat line holding the text; null when none does.
    const MapChatLine* ChatLineWith(const std::string& text) const;

    const MapButton* Button(uint32_t code) const;
    const MapNamed* Named(const std::string& name) const;
    // The user's seat: the seat of the clickable tiles lowest on the screen; -1 when none.
    int OwnSeat() const;
    // The user's tiles that can be clicked, in their order on the screen.
    std::vector<MapTile> OwnTiles() const;
    // Every standing tile of the own seat, covered or not, in the hand's order (a replay's bottom
    // hand); empty when there is no own seat.
    std::vector<MapTile> BottomTiles() const;
};

// Parses a map; false (with the reason) for a text that is not one. Unknown lines are skipped, so
// the writer can grow.
bool ParseWindowMap(const std::string& text, WindowMap* out, std::string* error);

}  // namespace wcheck
