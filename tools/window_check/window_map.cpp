/*
 * Turns a line-based text description of a window into a WindowMap and answers lookups on it.
 * ParseWindowMap builds the whole map in a local object and hands it over only when each line has
 * passed, so a failed parse leaves the caller's map untouched. The finders scan linearly and
 * return pointers to elements held by the map itself, which must therefore outlive them. OwnSeat
 * works out the viewer's seat from tile positions, and OwnTiles and BottomTiles build on that
 * answer. Hex coding lets free text with spaces travel as one word in the format.
 */
#include "tools/window_check/window_map.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace wcheck {

// Gives nullopt only when the file can't be opened; an empty file gives an empty string. Binary
// mode keeps `from` a plain byte offset, with no newline translation to shift it.
std::optional<std::string> ReadTextFile(const std::string& path, uint64_t from) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    if (from) in.seekg(std::streamoff(from));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// If a code was listed twice, the first one parsed wins. Null means the map has no such button, so
// callers must check before using the position.
const MapButton* WindowMap::Button(uint32_t code) const {
    for (const MapButton& b : buttons)
        if (b.code == code) return &b;
    return nullptr;
}

const MapNamed* WindowMap::Named(const std::string& name) const {
    for (const MapNamed& n : named)
        if (n.name == name) return &n;
    return nullptr;
}

// A negative p1 acts as a wildcard: Owned(owner, 5, -1) takes the first entry with code 5 whatever
// its p1, while Owned(owner, 5, 0) insists on p1 being 0.
const MapOwned* WindowMap::Owned(const std::string& owner, uint32_t code, long p1) const {
    for (const MapOwned& o : owned)
        if (o.owner == owner && o.code == code && (p1 < 0 || o.p1 == p1)) return &o;
    return nullptr;
}

const MapEdit* WindowMap::Edit(const std::string& owner) const {
    for (const MapEdit& e : edits)
        if (e.owner == owner) return &e;
    return nullptr;
}

const MapRow* WindowMap::RowOf(int userId) const {
    for (const MapRow& r : rows)
        if (r.userId == userId) return &r;
    return nullptr;
}

const MapResultRow* WindowMap::ResultOf(int chair) const {
    for (const MapResultRow& r : results)
        if (r.chair == chair) return &r;
    return nullptr;
}

const MapSetting* WindowMap::Setting(int box) const {
    for (const MapSetting& b : settings)
        if (b.box == box) return &b;
    return nullptr;
}

const MapPlate* WindowMap::PlateOfChair(int chair) const {
    for (const MapPlate& p : plates)
        if (p.chair == chair) return &p;
    return nullptr;
}

// Picks the plate with the largest y, since y grows downwards: of plates at 40, 300 and 620 it
// returns the one at 620. On a tie the first parsed stays, and without plates the result is null.
const MapPlate* WindowMap::OwnPlate() const {
    const MapPlate* lowest = nullptr;
    for (const MapPlate& p : plates)
        if (!lowest || p.y > lowest->y) lowest = &p;
    return lowest;
}

const MapKey* WindowMap::Key(int digit) const {
    for (const MapKey& k : keys)
        if (k.digit == digit) return &k;
    return nullptr;
}

// Searches from the end, so the last parsed line containing the text wins over earlier ones. An
// empty text matches the last line there is.
const MapChatLine* WindowMap::ChatLineWith(const std::string& text) const {
    for (auto it = chat.rbegin(); it != chat.rend(); ++it)
        if (it->text.find(text) != std::string::npos) return &*it;
    return nullptr;
}

std::string EncodeHex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // The bytes must be read as unsigned: with a signed char, a byte above 0x7f would shift to a
    // negative index into kHex.
    for (unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

// Takes both letter cases, though EncodeHex writes only lower case. Odd length fails before out is
// touched, but a bad digit later on leaves out holding the bytes decoded so far. An empty string
// decodes to empty bytes and succeeds.
bool DecodeHex(const std::string& hex, std::string* out) {
    if (hex.size() % 2) return false;
    auto nibble = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        // For "4a", hi is 4 and lo is 10, which combine to 4 * 16 + 10 = 74, the letter J.
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += char(hi << 4 | lo);
    }
    return true;
}

// Averages y over the clickable tiles of each seat and returns the seat with the largest average.
// With seat 0 at 600 and 620 and seat 2 at 80, the averages are 610 and 80, so seat 0 wins.
// Returns -1 when no tile is clickable.
int WindowMap::OwnSeat() const {
    std::map<int, long> sumY, count;
    for (const MapTile& t : tiles) {
        if (!t.Clickable()) continue;
        sumY[t.seat] += t.y;
        ++count[t.seat];
    }
    int best = -1;
    double bestY = -1;
    // The map iterates in ascending seat order and the comparison is strict, so equal averages go
    // to the lower seat number.
    for (const auto& [seat, n] : count) {
        const double y = double(sumY[seat]) / double(n);
        if (y > bestY) {
            bestY = y;
            best = seat;
        }
    }
    return best;
}

// Returns copies of the clickable tiles only, ordered left to right on screen rather than by
// index.
std::vector<MapTile> WindowMap::OwnTiles() const {
    const int seat = OwnSeat();
    std::vector<MapTile> own;
    for (const MapTile& t : tiles)
        if (t.seat == seat && t.Clickable()) own.push_back(t);
    std::sort(own.begin(), own.end(), [](const MapTile& a, const MapTile& b) { return a.x < b.x; });
    return own;
}

// Unlike OwnTiles, this keeps tiles that aren't clickable and orders them by index.
std::vector<MapTile> WindowMap::BottomTiles() const { return SeatTiles(OwnSeat()); }

std::vector<MapTile> WindowMap::SeatTiles(int seat) const {
    std::vector<MapTile> out;
    // The seat >= 0 test makes the -1 from OwnSeat give an empty list, even if a parsed tile
    // carries a negative seat.
    for (const MapTile& t : tiles)
        if (seat >= 0 && t.seat == seat) out.push_back(t);
    std::sort(out.begin(), out.end(), [](const MapTile& a, const MapTile& b) { return a.index < b.index; });
    return out;
}

// The first word of a line selects how the rest is read. Blank lines and unknown kinds are skipped
// because ok stays true, while a known kind with bad fields fails the whole parse. Kinds that fill
// a single value, such as seq or wall, keep the last line seen. The error pointer may be null.
bool ParseWindowMap(const std::string& text, WindowMap* out, std::string* error) {
    WindowMap map;
    std::istringstream lines(text);
    std::string line;
    bool sawSeq = false, sawView = false;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        bool ok = true;
        if (kind == "seq") {
            ok = bool(in >> map.seq);
            sawSeq = ok;
        } else if (kind == "view") {
            ok = bool(in >> map.width >> map.height) && map.width > 0 && map.height > 0;
            sawView = ok;
        } else if (kind == "button") {
            MapButton b;
            ok = bool(in >> b.code >> b.x >> b.y);
            if (ok) map.buttons.push_back(b);
        } else if (kind == "tile") {
            MapTile t;
            ok = bool(in >> t.seat >> t.index >> t.tile >> t.x >> t.y);
            // The face flag came later: a map without it leaves the face untold.
            int face = -1, joker = 0;
            // At the end of the line the extraction fails without changing face, so it stays -1
            // and the joker is not looked for. "tile 0 3 12 400 620 1" gives face 1 and no joker.
            if (ok && in >> face) ok = face == 0 || face == 1;
            // The joker flag came after it.
            if (ok && face >= 0 && in >> joker) ok = joker == 0 || joker == 1;
            if (ok) {
                t.face = face;
                t.joker = joker == 1;
                map.tiles.push_back(t);
            }
        } else if (kind == "owned") {
            MapOwned o;
            ok = bool(in >> o.owner >> o.code >> o.p1 >> o.x >> o.y);
            if (ok) map.owned.push_back(o);
        } else if (kind == "edit") {
            MapEdit e;
            ok = bool(in >> e.owner >> e.x >> e.y);
            if (ok) map.edits.push_back(e);
        } else if (kind == "row") {
            MapRow r;
            ok = bool(in >> r.index >> r.userId >> r.x >> r.y);
            if (ok) map.rows.push_back(r);
        } else if (kind == "meld") {
            MapMeldTile m;
            ok = bool(in >> m.seat >> m.tile >> m.kind);
            if (ok) map.melds.push_back(m);
        } else if (kind == "discard") {
            MapDiscard d;
            ok = bool(in >> d.seat >> d.tile);
            if (ok) map.discards.push_back(d);
        } else if (kind == "laid") {
            MapLaidTile l;
            ok = bool(in >> l.seat >> l.tile);
            if (ok) map.laid.push_back(l);
        } else if (kind == "replay") {
            // Equality is allowed, so a replay of 8 accepts a next value from 0 up to and
            // including 8.
            ok = bool(in >> map.replayNext >> map.replayCount) && map.replayNext >= 0 &&
                 map.replayCount >= map.replayNext;
        } else if (kind == "card") {
            ok = bool(in >> map.cardUser);
        } else if (kind == "cardline") {
            std::string hex, body;
            ok = bool(in >> hex) && DecodeHex(hex, &body);
            if (ok) map.cardLines.push_back(body);
        } else if (kind == "matchstatus") {
            std::string hex;
            ok = bool(in >> hex) && DecodeHex(hex, &map.matchStatus);
        } else if (kind == "setting") {
            MapSetting b;
            int checked = 0;
            // The flag is read as a number so that a value such as 2 is rejected instead of
            // counting as checked.
            ok = bool(in >> b.box >> checked >> b.x >> b.y) && (checked == 0 || checked == 1);
            b.checked = checked == 1;
            if (ok) map.settings.push_back(b);
        } else if (kind == "rowvalues") {
            MapRowValues r;
            ok = bool(in >> r.index >> r.userId >> r.silver >> r.score);
            if (ok) map.rowValues.push_back(r);
        } else if (kind == "keypad") {
            MapKey k;
            ok = bool(in >> k.digit >> k.x >> k.y) && k.digit >= 0 && k.digit <= 9;
            if (ok) map.keys.push_back(k);
        } else if (kind == "chat") {
            MapChatLine c;
            int link = 0;
            std::string hex;
            ok = bool(in >> link >> hex) && (link == 0 || link == 1) && DecodeHex(hex, &c.text);
            c.hasLink = link == 1;
            if (ok) map.chat.push_back(c);
        } else if (kind == "result") {
            MapResultRow r;
            ok = bool(in >> r.chair >> r.total >> r.gangSilver >> r.totalFan) && r.chair >= 0 && r.chair < 4;
            std::string pair;
            // The remaining words are fan:value pairs, and a row may have none. "3:2" stores 2
            // under fan 3; a repeated fan keeps its last value.
            while (ok && in >> pair) {
                int fan = 0, value = 0;
                char colon = 0;
                std::istringstream p(pair);
                // The peek demands that the word ends right after the value, so "3:2x" fails the
                // line.
                ok = bool(p >> fan >> colon >> value) && colon == ':' && p.peek() == EOF;
                if (ok) r.fans[fan] = value;
            }
            if (ok) map.results.push_back(r);
        } else if (kind == "resultpanel") {
            MapResultPanel& p = map.resultPanel;
            ok = bool(in >> p.seat >> p.totalFan >> p.silver) && p.seat >= 0 && p.seat < 4;
        } else if (kind == "plate") {
            MapPlate p;
            int offline = 0;
            std::string hex;
            // A lone "-" stands for an empty name, because an empty word can't be read from the
            // line. It can't clash with a real name, as "-" is no hex digit.
            ok = bool(in >> p.seat >> p.chair >> p.x >> p.y >> offline >> hex) && p.seat >= 0 && p.seat < 4 &&
                 p.chair >= 0 && p.chair < 4 && (offline == 0 || offline == 1) &&
                 (hex == "-" || DecodeHex(hex, &p.name));
            p.offline = offline == 1;
            if (ok) map.plates.push_back(p);
        } else if (kind == "named") {
            MapNamed n;
            // The name is read as a single word, so one with a space in it would push its second
            // part into x and fail the line.
            ok = bool(in >> n.name >> n.x >> n.y);
            if (ok) map.named.push_back(n);
        } else if (kind == "wall") {
            ok = bool(in >> map.wall) && map.wall >= 0;
        } else if (kind == "autoplay") {
            ok = bool(in >> map.autoPlay) && (map.autoPlay == 0 || map.autoPlay == 1);
        }
        if (!ok) {
            if (error) *error = "bad map line: " + line;
            return false;
        }
    }
    // Both lines are required but may stand anywhere in the text. An empty text passes the loop
    // without error and is turned down here.
    if (!sawSeq || !sawView) {
        if (error) *error = "the map has no seq or view line";
        return false;
    }
    *out = std::move(map);
    return true;
}

}  // namespace wcheck
