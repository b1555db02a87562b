// The client's screen map (written by the client when KWZP_UI_MAP is set): the clickable buttons
// with their command codes, the hand tiles and the named objects, each with a point where the
// client's own hit test lands on it.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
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

// A user list row's figures as the list shows them.
struct MapRowValues {
    int index = -1, userId = 0;
    long long silver = 0, score = 0;
};

struct MapKey {
    int digit = -1;
    int x = 0, y = 0;
};

struct MapChatLine {
    bool hasLink = false;
    std::string text;  // GBK bytes as the pane holds them
};

// A row of the round result window: the chair's silver total, gang silver, fan total and fans
// (fan index -> value, the non-zero ones).
struct MapResultRow {
    int chair = -1;
    long long total = 0, gangSilver = 0;
    int totalFan = 0;
    std::map<int, int> fans;
};

// The result window's score panel: the seat it shows, its fan total and silver cells.
struct MapResultPanel {
    int seat = -1;
    long long totalFan = 0, silver = 0;
};

// A tile laid in a meld (tile -1: face down) and a discarded tile.
struct MapMeldTile {
    int seat = -1, tile = -1, kind = 0;
};
struct MapDiscard {
    int seat = -1, tile = -1;
};
// A tile of a hand laid down at a round's end (tile -1: its back shows).
struct MapLaidTile {
    int seat = -1, tile = -1;
};

// A seat's name plate: the chair it stands for, its centre on the screen, the offline mark and the
// name drawn on it (GBK; empty: none).
struct MapPlate {
    int seat = -1, chair = -1, x = -1, y = -1;
    bool offline = false;
    std::string name;
};

// One option circle of the settings board (its number as the board counts them).
struct MapSetting {
    int box = -1;
    bool checked = false;
    int x = -1, y = -1;  // -1: covered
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
    std::vector<MapRowValues> rowValues;
    std::vector<MapKey> keys;
    std::vector<MapChatLine> chat;
    // The round result window (empty, seat -1: not shown).
    std::vector<MapResultRow> results;
    MapResultPanel resultPanel;
    const MapResultRow* ResultOf(int chair) const;
    // The settings board's circles (empty: the board is not shown).
    std::vector<MapSetting> settings;
    const MapSetting* Setting(int box) const;
    // What lies on the table, and a replay's place (next record, records; -1: no replay loaded).
    std::vector<MapMeldTile> melds;
    std::vector<MapDiscard> discards;
    std::vector<MapLaidTile> laid;
    int replayNext = -1, replayCount = -1;
    // The player card while it shows (user -1: not shown) and its body lines (GBK).
    int cardUser = -1;
    std::vector<std::string> cardLines;
    // The seats' name plates shown.
    std::vector<MapPlate> plates;
    const MapPlate* PlateOfChair(int chair) const;
    // The plate lowest on the screen, at the own place; null when none shows.
    const MapPlate* OwnPlate() const;
    // The match list's header line as drawn, its markup kept (GBK; empty: none).
    std::string matchStatus;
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
    // The same of the given seat.
    std::vector<MapTile> SeatTiles(int seat) const;
};

// The bytes of a text the map carries in hex (names, chat lines); false for a malformed one.
bool DecodeHex(const std::string& hex, std::string* out);
// A text's bytes in hex, as the map carries them (and a report names them).
std::string EncodeHex(const std::string& bytes);

// A file's bytes from offset `from` on (a log read on from where it was left); nullopt when it
// cannot be opened.
std::optional<std::string> ReadTextFile(const std::string& path, uint64_t from = 0);

// Parses a map; false (with the reason) for a text that is not one. Unknown lines are skipped, so
// the writer can grow.
bool ParseWindowMap(const std::string& text, WindowMap* out, std::string* error);

}  // namespace wcheck
