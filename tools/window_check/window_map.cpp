#include "tools/window_check/window_map.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace wcheck {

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

int WindowMap::OwnSeat() const {
    std::map<int, long> sumY, count;
    for (const MapTile& t : tiles) {
        if (!t.Clickable()) continue;
        sumY[t.seat] += t.y;
        ++count[t.seat];
    }
    int best = -1;
    double bestY = -1;
    for (const auto& [seat, n] : count) {
        const double y = double(sumY[seat]) / double(n);
        if (y > bestY) {
            bestY = y;
            best = seat;
        }
    }
    return best;
}

std::vector<MapTile> WindowMap::OwnTiles() const {
    const int seat = OwnSeat();
    std::vector<MapTile> own;
    for (const MapTile& t : tiles)
        if (t.seat == seat && t.Clickable()) own.push_back(t);
    std::sort(own.begin(), own.end(), [](const MapTile& a, const MapTile& b) { return a.x < b.x; });
    return own;
}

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
            if (ok) map.tiles.push_back(t);
        } else if (kind == "named") {
            MapNamed n;
            ok = bool(in >> n.name >> n.x >> n.y);
            if (ok) map.named.push_back(n);
        } else if (kind == "autoplay") {
            ok = bool(in >> map.autoPlay) && (map.autoPlay == 0 || map.autoPlay == 1);
        }
        if (!ok) {
            if (error) *error = "bad map line: " + line;
            return false;
        }
    }
    if (!sawSeq || !sawView) {
        if (error) *error = "the map has no seq or view line";
        return false;
    }
    *out = std::move(map);
    return true;
}

}  // namespace wcheck
