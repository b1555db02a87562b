#include "layout_check.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <typeinfo>

#include "board/hud/mahjong_player_board.h"
#include "board/mahjong_board.h"
#include "board/view/clock_view.h"
#include "board/view/card_layer.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/font_renderer.h"
#include "engine/graphics/text_ink.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/widgets/dialog_box.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/prompt_box.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"
#include "mainview/game_main_view.h"
#include "platform/textcodec.h"

namespace layout {

namespace {

constexpr double kMinContrast = 4.5;
constexpr int kMinTextHeight = 12;

// A drawn character, or (leftOut not empty) the text the renderer stopped before.
struct Recorded {
    TextInkCell cell;
    std::string leftOut;
};

std::vector<Recorded>& Cells() {
    static std::vector<Recorded> cells;
    return cells;
}

void RecordCell(const TextInkCell& cell) {
    Recorded r{cell, cell.leftOut ? std::string(cell.leftOut) : std::string()};
    r.cell.leftOut = nullptr;
    Cells().push_back(std::move(r));
}

constexpr double kPi = 3.14159265358979323846;

// The renderer places an entity's pixels from its centre cut to whole pixels, the half of the
// width rounded up to the left of it; a turned entity turns clockwise about that centre.
struct Placement {
    double cx = 0, cy = 0, halfW = 0, halfH = 0, cos = 1, sin = 0;
    bool turned = false;
    // Where the frame (scene coordinates) shows the point (x, y) of the unturned rectangle.
    void Frame(double x, double y, double* fx, double* fy) const {
        const double u = x - halfW, v = halfH - y;  // from the centre, upward positive
        *fx = cx + u * cos - v * sin;
        *fy = cy - (u * sin + v * cos);
    }
};

Placement PlacementOf(SceneEntity* e) {
    Placement p;
    p.cx = double(int32_t(e->GetX()));
    p.cy = double(int32_t(e->GetY()));
    p.halfW = double((int32_t(e->GetWidth()) + 1) / 2);
    p.halfH = double((int32_t(e->GetHeight()) + 1) / 2);
    if (const double a = e->GetAngle(); a != 0.0 && std::isfinite(a)) {
        p.turned = true;
        p.cos = std::cos(a * kPi / 180.0);
        p.sin = std::sin(a * kPi / 180.0);
    }
    return p;
}

// How a surface shows its pixel buffer: the picture is a rectangle of the buffer (a surface made
// once for its largest content shows only its top-left part), scaled to the entity's size.
struct ShownPart {
    int32_t bufferWidth = 0, bufferHeight = 0;
    int32_t srcX = 0, srcY = 0, srcWidth = 1, srcHeight = 1;
    double sx = 1, sy = 1;
    Placement place;
    bool Holds(int32_t x, int32_t y) const {
        return x >= srcX && y >= srcY && x < srcX + srcWidth && y < srcY + srcHeight;
    }
    // Where the frame (scene coordinates) shows the buffer's point (x, y).
    void Frame(double x, double y, double* fx, double* fy) const {
        place.Frame((x - srcX) * sx, (y - srcY) * sy, fx, fy);
    }
    // The frame's pixel that shows the buffer's pixel (x, y): a turned picture maps whole pixels
    // from its centre, an upright one is sampled at the pixel's middle.
    void Pixel(int32_t x, int32_t y, int* fx, int* fy) const {
        double px = 0, py = 0;
        if (place.turned) {
            Frame(x, y, &px, &py);
            *fx = int(std::lround(px));
            *fy = int(std::lround(py));
        } else {
            Frame(x + 0.5, y + 0.5, &px, &py);
            *fx = int(std::floor(px));
            *fy = int(std::floor(py));
        }
    }
};

ShownPart ShownPartOf(SurfaceEntity* s) {
    ShownPart p;
    PictureInfo info;
    s->GetPictureInfo(&info);
    p.bufferWidth = info.image ? info.image->width : s->GetSurfaceWidth();
    p.bufferHeight = info.image ? info.image->height : s->GetSurfaceHeight();
    p.srcX = info.srcX;
    p.srcY = info.srcY;
    p.srcWidth = std::max(1, info.width);
    p.srcHeight = std::max(1, info.height);
    p.sx = s->GetWidth() / p.srcWidth;
    p.sy = s->GetHeight() / p.srcHeight;
    p.place = PlacementOf(s);
    return p;
}

SceneEntity* Up(SceneEntity* e) {
    SceneEntity* up = e->GetOwner() ? e->GetOwner() : e->GetParent();
    return up == e ? nullptr : up;
}

bool Visible(SceneEntity* e) {
    if (e->GetAlpha() < 0.05) return false;
    // Still where every object starts (a centre of -100000): made, never placed nor shown.
    if (e->GetX() <= -99999.0 && e->GetY() <= -99999.0) return false;
    // The renderer draws every active and shown entity whatever its owner's state.
    return e->IsActive() && e->IsShown();
}

bool IsAncestor(SceneEntity* a, SceneEntity* of) {
    for (int depth = 0; of && depth < 64; of = Up(of), ++depth)
        if (of == a) return true;
    return false;
}

std::string ClassName(SceneEntity* e);
std::string NameOf(SceneEntity* e);

// The intended covers (reviewed): windows that lie over the table and whatever else is under
// them by design. Nothing inside one of them is said to overlap what lies outside it.
// A class name, or the name of a surface that is a window of its own.
const char* const kIntendedCovers[] = {
    "CKwzpResultBoard",    // the round's result window, over the table until closed
    "CKwzpSettingsBoard",  // the settings board, over the table while open
    "MatchResultDlg",      // the match result window, over the table until closed
};

// A name plate and everything hung on it (its background, badges, marks): it lies on the table
// among the seat's tiles, whatever depth it is drawn at.
bool IsPlatePart(SceneEntity* e) {
    for (int depth = 0; e && depth < 64; e = Up(e), ++depth)
        if (dynamic_cast<CMahjongPlayerBoard*>(e)) return true;
    return false;
}

bool HasTopmostAncestor(SceneEntity* e) {
    for (SceneEntity* up = Up(e); up; up = Up(up))
        if (up->GetFlags() & EF_TOPMOST) return true;
    return false;
}

// Dialogs, boxes, open menus and floating boards (a topmost surface or picture that carries
// controls: the player card, the exit board, the lottery window) cover what lies under them, and
// the reviewed windows above. A named surface is a panel of the table (the control panel): it
// stays for the whole round and covers nothing. A topmost part of something topmost (the engine
// passes the flag to an entity's parts) is a part of that cover, not one of its own.
bool IsCoverLayer(SceneEntity* e) {
    if (dynamic_cast<DialogBox*>(e) || dynamic_cast<PromptBox*>(e) || dynamic_cast<Menu*>(e)) return true;
    const bool floating = (e->GetFlags() & EF_TOPMOST) && !HasTopmostAncestor(e) && !IsPlatePart(e);
    if (floating && dynamic_cast<SurfaceEntity*>(e) && NameOf(e).empty()) return true;
    if (floating && dynamic_cast<PictureEntity*>(e)) return true;
    const std::string name = ClassName(e), own = NameOf(e);
    for (const char* cover : kIntendedCovers)
        if (name == cover || own == cover) return true;
    return false;
}

SceneEntity* CoverOf(SceneEntity* e) {
    SceneEntity* cover = nullptr;
    for (int depth = 0; e && depth < 64; e = Up(e), ++depth) {
        // The replay bar floats like a board but lies on the table for the whole replay.
        if (ClassName(e) == "CGameTableReplay") return nullptr;
        if (!cover && IsCoverLayer(e)) cover = e;
    }
    return cover;
}

bool IsTile(SceneEntity* e) { return dynamic_cast<CMahjongCardLayer*>(e) != nullptr; }

// A name plate's background and marks (ting, the dance, auto-play, offline, the rank): pictures
// and surfaces hung on the plate, where the seat's tiles lie close.
bool IsPlatePicture(SceneEntity* e) {
    return (dynamic_cast<PictureEntity*>(e) || dynamic_cast<SurfaceEntity*>(e)) && IsPlatePart(e);
}

// The clock's hand and digits of every board in the scene: a button on them hides the countdown.
std::set<SceneEntity*>& ClockParts() {
    static std::set<SceneEntity*> parts;
    return parts;
}

bool IsControl(SceneEntity* e) {
    // A named surface is a panel of its own (the joker panel): it must not lie on tiles or
    // controls either.
    if (auto* s = dynamic_cast<SurfaceEntity*>(e); s && !NameOf(e).empty() && !IsCoverLayer(e)) return true;
    if (IsPlatePicture(e) || ClockParts().count(e)) return true;
    return widgets::IsControl(e);
}

std::string ClassName(SceneEntity* e) {
    const char* mangled = typeid(*e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? plain.get() : mangled;
}

std::string NameOf(SceneEntity* e) {
    const char* n = e->GetName();
    return n && *n ? plat::GbkToUtf8(n) : "";
}

// The class, its name, and the nearest named object it sits in: stable across sizes.
std::string Describe(SceneEntity* e) {
    std::string out = ClassName(e);
    if (auto* b = dynamic_cast<Button*>(e)) out += "#" + std::to_string(b->GetCommand().code);
    if (auto* t = dynamic_cast<TextButton*>(e)) out += "#" + std::to_string(t->GetCommand().code);
    if (auto* t = dynamic_cast<CMahjongCardLayer*>(e))
        out += " seat " + std::to_string(t->m_seat) + " place " + std::to_string(int(t->m_place)) +
               (t->m_meldKind ? " meld" : "");
    if (ClockParts().count(e)) out += " clock";
    if (std::string n = NameOf(e); !n.empty()) out += " '" + n + "'";
    for (SceneEntity* up = Up(e); up; up = Up(up))
        if (std::string n = NameOf(up); !n.empty()) {
            out += " in " + ClassName(up) + " '" + n + "'";
            return out;
        }
    // Nothing named above it: the box, board or panel it belongs to.
    for (SceneEntity* up = Up(e); up; up = Up(up)) {
        if (dynamic_cast<SurfaceEntity*>(up) || dynamic_cast<PictureEntity*>(up)) continue;
        if (const std::string name = ClassName(up); name != "VisualObject" && name != "LayoutObject") {
            out += " in " + name;
            break;
        }
    }
    return out;
}

struct Box {
    double l = 0, t = 0, r = 0, b = 0;
    double Area() const { return std::max(0.0, r - l) * std::max(0.0, b - t); }
};

// The rectangle the frame shows the entity in (a turned one: around all its corners).
Box BoxOf(SceneEntity* e, const EntityRect& view) {
    const Placement p = PlacementOf(e);
    const double w = double(int32_t(e->GetWidth())), h = double(int32_t(e->GetHeight()));
    Box b{1e18, 1e18, -1e18, -1e18};
    for (const auto& [cx, cy] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
        double x = 0, y = 0;
        p.Frame(cx, cy, &x, &y);
        b = {std::min(b.l, x), std::min(b.t, y), std::max(b.r, x), std::max(b.b, y)};
    }
    return {b.l - view.left, b.t - view.top, b.r - view.left, b.b - view.top};
}

Box Intersect(const Box& a, const Box& b) {
    return {std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
}

std::string BoxText(const Box& b) {
    char s[64];
    std::snprintf(s, sizeof s, "@%d,%d %dx%d", int(b.l), int(b.t), int(b.r - b.l), int(b.b - b.t));
    return s;
}

// Panels the game slides out of the window on purpose, each with its way back in the window: the
// side panel folded by the splitter (the arrow at the right edge) and the control panel tucked
// beyond the left edge (its show arrow). What lies beyond the edge inside them is told apart.
struct SlidAway {
    SceneEntity* controlPanel = nullptr;  // the control panel while tucked away
    SceneEntity* sideBar = nullptr;       // the side panel while folded
    Box sideArea;                         // the rectangle the folded side panel is laid out in
};

SlidAway& SlidAwayPanels() {
    static SlidAway panels;
    return panels;
}

void FindSlidAwayPanels(ObjectModule* scene, const EntityRect& view) {
    SlidAway found;
    scene->ForEachObject([&](SceneEntity* e) {
        if (auto* board = dynamic_cast<CMahjongBoard*>(e); board && board->m_skillPanel) {
            // Tucked: the show arrow waits in the window, the hide arrow is gone.
            auto shown = [](SceneEntity* b) { return b && b->IsActive() && b->IsShown(); };
            if (shown(board->m_btnShowSkill) && !shown(board->m_btnHideSkill)) found.controlPanel = board->m_skillPanel;
        }
        if (auto* main = dynamic_cast<CGameMainView*>(e)) {
            CSplitterBar* splitter = main->GetSplitter();
            if (splitter && splitter->IsCollapsed() && main->GetSubSystem()) {
                found.sideBar = main->GetSubSystem();
                const EntityRect r = main->GetSubSystemRect();
                found.sideArea = {double(r.left - view.left), double(r.top - view.top), double(r.right - view.left),
                                  double(r.bottom - view.top)};
            }
        }
    });
    SlidAwayPanels() = found;
}

// Where an element hangs: the top of its owner chain. A button with none (the engine keeps no
// link to the object that made it) hangs on the object its command goes to.
SceneEntity* HangsOn(ObjectModule* scene, SceneEntity* e) {
    for (int depth = 0; depth < 64; ++depth) {
        SceneEntity* up = Up(e);
        if (!up) {
            uint32_t target = 0;
            if (auto* b = dynamic_cast<Button*>(e)) target = b->GetCommand().target;
            if (auto* t = dynamic_cast<TextButton*>(e)) target = t->GetCommand().target;
            up = target && target != e->GetId() ? scene->FindObject(target) : nullptr;
        }
        if (!up) break;
        e = up;
    }
    return e;
}

// Whether the element is (in) a panel slid out of the window: the tucked control panel is in its
// owner chain, or it hangs on the folded side panel or on one of its parts laid out in its area
// (the side panel's parts keep no link to it either).
bool IsSlidAway(ObjectModule* scene, SceneEntity* e, const EntityRect& view) {
    const SlidAway& panels = SlidAwayPanels();
    if (panels.controlPanel && IsAncestor(panels.controlPanel, e)) return true;
    if (!panels.sideBar) return false;
    SceneEntity* root = HangsOn(scene, e);
    if (root == panels.sideBar) return true;
    // A laid out object (the table's board, the main view) is not a part of the side panel; a part
    // is placed in its area, shown or not (the advert bar only carries its pages and buttons).
    if (dynamic_cast<LayoutObject*>(root)) return false;
    const Box b = BoxOf(root, view), a = panels.sideArea;
    const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2;
    return cx >= a.l && cx < a.r && cy >= a.t && cy < a.b;
}

// The detail of an "outside the window" finding in a slid-away panel ends so.
constexpr const char* kSlidAway = ", slid away";

double Luminance(uint32_t rgb) {
    auto lin = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((rgb >> 16) & 255) + 0.7152 * lin((rgb >> 8) & 255) + 0.0722 * lin(rgb & 255);
}

double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d += std::abs(int((a >> s) & 255) - int((b >> s) & 255));
    return d;
}

// COLORREF (0x00BBGGRR) as 0x00RRGGBB.
uint32_t RgbOf(uint32_t colorref) { return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF); }

std::string CharText(uint32_t code) {
    std::string gbk;
    if (code > 0xFF) gbk += char(code >> 8);
    gbk += char(code & 0xFF);
    return plat::GbkToUtf8(gbk);
}

struct Run {
    SurfaceEntity* surface = nullptr;
    int32_t left = 0, top = 0, right = 0, height = 0;
    uint32_t colour = 0;
    uint32_t rendered = 0;  // 0xRRGGBB as the frame shows the ink
    bool hidden = false;    // something else shows where the ink is
    bool cut = false;
    std::string text;
};

// The characters drawn last in each place: one drawn over most of an earlier one (the surface
// cleared and written again, a pane scrolled) replaces it, whatever ink of its colour remains.
std::vector<TextInkCell> LatestCells() {
    std::map<const uint32_t*, std::map<int32_t, std::vector<TextInkCell>>> kept;  // by buffer, by row band
    constexpr int32_t kBand = 16;
    std::vector<TextInkCell> out;
    const std::vector<Recorded>& cells = Cells();
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const TextInkCell& c = it->cell;
        if (!it->leftOut.empty() || c.width <= 0 || c.height <= 0) continue;
        auto& bands = kept[c.pixels];
        bool covered = false;
        for (int32_t band = c.top / kBand - 1; band <= (c.top + c.height) / kBand + 1 && !covered; ++band) {
            auto found = bands.find(band);
            if (found == bands.end()) continue;
            for (const TextInkCell& k : found->second) {
                const int32_t w = std::min(c.left + c.width, k.left + k.width) - std::max(c.left, k.left);
                const int32_t h = std::min(c.top + c.height, k.top + k.height) - std::max(c.top, k.top);
                if (w * 2 >= std::min(c.width, k.width) && h * 2 >= std::min(c.height, k.height)) {
                    covered = true;
                    break;
                }
            }
        }
        if (covered) continue;
        bands[c.top / kBand].push_back(c);
        out.push_back(c);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Text the renderer stopped before (it did not fit): the line it ends still shows, and nothing
// was drawn on that line of the surface since. The run shown is cut, whatever its own ink.
void MarkLeftOut(std::vector<Run>* runs) {
    const std::vector<Recorded>& cells = Cells();
    for (size_t i = 0; i < cells.size(); ++i) {
        const TextInkCell& c = cells[i].cell;
        if (cells[i].leftOut.empty()) continue;
        bool redrawn = false;
        for (size_t k = i + 1; k < cells.size() && !redrawn; ++k)
            redrawn = cells[k].cell.pixels == c.pixels && cells[k].cell.top == c.top;
        if (redrawn) continue;
        for (Run& r : *runs) {
            if (r.hidden || r.surface->GetPixels() != c.pixels || r.top != c.top) continue;
            if (c.left < r.right - 1 || c.left > r.right + c.height) continue;
            r.cut = true;
            const std::string& rest = cells[i].leftOut;
            r.text += "|" + plat::GbkToUtf8(rest.substr(0, plat::GbkFitLength(rest, 24)));
        }
    }
}

// The recorded characters that still show: the surface still holds ink of their colour in the
// cell, and the frame shows the surface's own pixels there (nothing covers it).
std::vector<Run> VisibleRuns(const std::map<const uint32_t*, SurfaceEntity*>& surfaces, const EntityRect& view,
                             const std::vector<uint32_t>& frame, int32_t width, int32_t height) {
    std::map<std::tuple<const uint32_t*, int32_t, int32_t>, TextInkCell> last;
    for (const TextInkCell& c : LatestCells()) last[{c.pixels, c.top, c.left}] = c;
    std::map<std::tuple<SurfaceEntity*, bool, int32_t, int32_t, uint32_t>,
             std::vector<std::pair<TextInkCell, uint32_t>>>
        lines;
    for (const auto& [key, c] : last) {
        auto it = surfaces.find(c.pixels);
        if (it == surfaces.end() || c.width <= 0 || c.height <= 0) continue;
        SurfaceEntity* s = it->second;
        const ShownPart part = ShownPartOf(s);
        if (part.bufferWidth != c.bufferWidth || part.bufferHeight != c.bufferHeight) continue;
        // The strongest ink of the cell: thin or half transparent strokes never reach the colour
        // asked for, and the player sees them paler.
        const uint32_t target = RgbOf(c.colour);
        int nearest = 1 << 30;
        for (int32_t y = std::max(0, c.top); y < std::min(c.bufferHeight, c.top + c.height); ++y)
            for (int32_t x = std::max(0, c.left); x < std::min(c.bufferWidth, c.left + c.width); ++x) {
                const uint32_t px = c.pixels[size_t(y) * c.bufferWidth + x];
                if ((px >> 24) >= 128) nearest = std::min(nearest, Distance(px, target));
            }
        if (nearest > 240) continue;  // the surface no longer holds this character
        const TextInkCell& drawn = c;
        int ink = 0, shown = 0;
        bool offWindow = false;
        std::vector<uint32_t> inFrame;
        for (int32_t y = std::max(0, c.top); y < std::min(c.bufferHeight, c.top + c.height); ++y)
            for (int32_t x = std::max(0, c.left); x < std::min(c.bufferWidth, c.left + c.width); ++x) {
                const uint32_t px = c.pixels[size_t(y) * c.bufferWidth + x];
                if ((px >> 24) < 128 || Distance(px, target) > nearest + 40) continue;
                if (!part.Holds(x, y)) {  // outside the part of the buffer shown
                    ++ink;
                    continue;
                }
                int fx = 0, fy = 0;
                part.Pixel(x, y, &fx, &fy);
                fx -= view.left;
                fy -= view.top;
                // Ink beyond the window's edge is not there to be seen; the rest is (an "outside" finding).
                if (fx < 0 || fy < 0 || fx >= width || fy >= height) {
                    offWindow = true;
                    continue;
                }
                ++ink;
                inFrame.push_back(frame[size_t(fy) * width + fx] & 0xFFFFFF);
                // A half covered pixel of the stroke shows blended with what lies under the text.
                if (Distance(frame[size_t(fy) * width + fx], px) < 80 + int(255 - (px >> 24)) * 3) ++shown;
            }
        if (ink == 0 && !offWindow) continue;
        if (shown * 2 <= ink || inFrame.empty()) {
            lines[{s, true, c.top, c.height, drawn.colour}].push_back({drawn, 0});
            continue;
        }
        // What the player sees of the ink: faded entities show the text paler than drawn.
        uint32_t rendered = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            std::vector<uint32_t> channel;
            for (uint32_t p : inFrame) channel.push_back((p >> shift) & 255);
            std::nth_element(channel.begin(), channel.begin() + channel.size() / 2, channel.end());
            rendered |= channel[channel.size() / 2] << shift;
        }
        lines[{s, false, c.top, c.height, drawn.colour}].push_back({drawn, rendered});
    }
    std::vector<Run> runs;
    for (auto& [key, cells] : lines) {
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
        for (const auto& [c, rendered] : cells) {
            const bool cut =
                c.left < 0 || c.top < 0 || c.left + c.width > c.bufferWidth || c.top + c.height > c.bufferHeight;
            if (runs.empty() || runs.back().surface != std::get<0>(key) || runs.back().hidden != std::get<1>(key) ||
                runs.back().top != c.top || runs.back().colour != c.colour || runs.back().height != c.height ||
                c.left > runs.back().right + c.height) {
                runs.push_back({std::get<0>(key), c.left, c.top, c.left + c.width, c.height, c.colour, rendered,
                                std::get<1>(key), cut, ""});
            }
            Run& r = runs.back();
            r.right = std::max(r.right, c.left + c.width);
            r.cut = r.cut || cut;
            r.text += CharText(c.code);
        }
    }
    MarkLeftOut(&runs);
    return runs;
}

Box RunBox(const Run& r, const EntityRect& view) {
    const ShownPart part = ShownPartOf(r.surface);
    Box b{1e18, 1e18, -1e18, -1e18};
    for (const auto& [x, y] :
         {std::pair{r.left, r.top}, {r.right, r.top}, {r.left, r.top + r.height}, {r.right, r.top + r.height}}) {
        double fx = 0, fy = 0;
        part.Frame(x, y, &fx, &fy);
        b = {std::min(b.l, fx), std::min(b.t, fy), std::max(b.r, fx), std::max(b.b, fy)};
    }
    return {b.l - view.left, b.t - view.top, b.r - view.left, b.b - view.top};
}

// The canvases of text views scrolled down: their top line may be partly scrolled away, as in any
// scrolled pane; a line cut anywhere else is a fault.
std::set<SurfaceEntity*> ScrolledCanvases(ObjectModule* scene) {
    std::set<SurfaceEntity*> out;
    scene->ForEachObject([&](SceneEntity* e) {
        if (auto* v = dynamic_cast<RichTextView*>(e); v && v->GetCanvas() && v->GetScrollY() > 0)
            out.insert(v->GetCanvas());
    });
    return out;
}

void CheckText(ObjectModule* scene, const std::vector<Run>& runs, const std::set<SurfaceEntity*>& scrolled,
               const EntityRect& view, const std::vector<uint32_t>& frame, int32_t width, int32_t height,
               std::vector<Finding>* out) {
    for (const Run& r : runs) {
        if (r.hidden) continue;
        SurfaceEntity* s = r.surface;
        const double sy = ShownPartOf(s).sy;
        const Box box = RunBox(r, view);
        const std::string what = "text '" + r.text + "'";
        const std::string where = Describe(s);
        char colour[96];
        std::snprintf(colour, sizeof colour, "#%06X %dpx %s", RgbOf(r.colour), int(std::lround(r.height * sy)),
                      BoxText(box).c_str());
        if (r.height * sy < kMinTextHeight - 0.01) out->push_back({"small", what, where, colour});
        const bool scrolledAway = r.top < 0 && r.top + r.height <= s->GetSurfaceHeight() && scrolled.count(s);
        if (r.cut && !scrolledAway) out->push_back({"cut", what, where, colour});
        if (box.l < -1 || box.t < -1 || box.r > width + 1 || box.b > height + 1)
            out->push_back(
                {"outside", what, "window", colour + std::string(IsSlidAway(scene, s, view) ? kSlidAway : "")});
        // The background: the frame pixel far from the text's colour that most of the cell shows.
        std::vector<std::pair<int, uint32_t>> px;
        for (int y = std::max(0, int(box.t)); y < std::min(height, int(box.b)); ++y)
            for (int x = std::max(0, int(box.l)); x < std::min(width, int(box.r)); ++x) {
                const uint32_t p = frame[size_t(y) * width + x] & 0xFFFFFF;
                px.push_back({Distance(p, r.rendered), p});
            }
        if (px.size() < 4) continue;
        std::sort(px.begin(), px.end());
        const uint32_t bg = px[px.size() * 4 / 5].second;
        const double ratio = Contrast(r.rendered, bg);
        if (ratio < kMinContrast) {
            char d[160];
            std::snprintf(d, sizeof d, "%.1f:1, #%06X on #%06X, %s", ratio, r.rendered, bg, colour);
            out->push_back({"contrast", what, where, d});
        }
    }
}

// Text a control lies on: the control is not the text's own (its caption) and both sit on the
// same layer. Text the frame no longer shows counts too: the control hides it.
void CheckTextUnderControls(const std::vector<Run>& runs, const std::vector<SceneEntity*>& items,
                            const EntityRect& view, std::vector<Finding>* out) {
    for (const Run& r : runs)
        for (SceneEntity* e : items) {
            if (IsTile(e) || IsAncestor(e, r.surface)) continue;
            // Ink outside its own surface is never drawn (a top line scrolled partly away).
            const Box ov = Intersect(Intersect(RunBox(r, view), BoxOf(r.surface, view)), BoxOf(e, view));
            if (ov.r - ov.l < 2 || ov.b - ov.t < 2) continue;
            SceneEntity* ce = CoverOf(e);
            SceneEntity* cs = CoverOf(r.surface);
            if (ce != cs && ((ce && !IsAncestor(ce, r.surface)) || (cs && !IsAncestor(cs, e)))) continue;
            out->push_back(
                {"overlap", "text '" + r.text + "'" + (r.hidden ? " (hidden)" : ""), Describe(e), BoxText(ov)});
        }
}

void CheckControls(ObjectModule* scene, const EntityRect& view, int32_t width, int32_t height,
                   const std::vector<Run>& runs, std::vector<Finding>* out) {
    std::vector<SceneEntity*> items, covers;
    scene->ForEachObject([&](SceneEntity* e) {
        const bool shown = Visible(e) && e->GetWidth() >= 1 && e->GetHeight() >= 1;
        if ((IsControl(e) || IsTile(e)) && shown) items.push_back(e);
        // Boxes, boards and cards themselves must lie in the window as well as what they carry.
        else if (shown && IsCoverLayer(e) && !CoverOf(Up(e)))
            covers.push_back(e);
    });
    const Box window{0, 0, double(width), double(height)};
    for (const auto* list : {&covers, &items})
        for (SceneEntity* e : *list) {
            const Box b = BoxOf(e, view);
            if (b.l < -1 || b.t < -1 || b.r > width + 1 || b.b > height + 1) {
                const Box in = Intersect(b, window);
                out->push_back(
                    {"outside", Describe(e), "window",
                     BoxText(b) + (in.Area() <= 0 ? ", wholly" : "") + (IsSlidAway(scene, e, view) ? kSlidAway : "")});
            }
        }
    // A control of a box or board lies on the face it hangs on (a plate's marks hang beside it).
    for (SceneEntity* e : items) {
        if (IsTile(e) || IsPlatePart(e) || !CoverOf(e)) continue;
        SceneEntity* face = Up(e);
        while (face && !((dynamic_cast<SurfaceEntity*>(face) || dynamic_cast<PictureEntity*>(face)) &&
                         face->GetWidth() >= 1 && face->GetHeight() >= 1))
            face = Up(face);
        if (!face || !Visible(face)) continue;
        const Box b = BoxOf(e, view), f = BoxOf(face, view);
        if (b.l < f.l - 1 || b.t < f.t - 1 || b.r > f.r + 1 || b.b > f.b + 1)
            out->push_back({"outside", Describe(e), Describe(face), BoxText(b) + " of " + BoxText(f)});
    }
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            SceneEntity* a = items[i];
            SceneEntity* b = items[j];
            if (IsTile(a) && IsTile(b)) continue;
            if (ClockParts().count(a) && ClockParts().count(b)) continue;
            if (IsAncestor(a, b) || IsAncestor(b, a)) continue;
            const Box ov = Intersect(BoxOf(a, view), BoxOf(b, view));
            if (ov.r - ov.l < 2 || ov.b - ov.t < 2) continue;
            SceneEntity* ca = CoverOf(a);
            SceneEntity* cb = CoverOf(b);
            if (ca != cb && ((ca && !IsAncestor(ca, b)) || (cb && !IsAncestor(cb, a)))) continue;
            out->push_back({"overlap", Describe(a), Describe(b), BoxText(ov)});
        }
    CheckTextUnderControls(runs, items, view, out);
}

}  // namespace

void StartTextRecord() {
    Cells().clear();
    SetTextInkObserver(RecordCell);
}

std::vector<Finding> CheckCovered(ObjectModule* scene, SceneEntity* over, const std::string& name) {
    std::vector<Finding> out;
    if (!scene || !over) return out;
    const EntityRect view = scene->GetViewRect();
    scene->ForEachObject([&](SceneEntity* e) {
        if (e == over || !(IsControl(e) || IsTile(e)) || !Visible(e) || e->GetWidth() < 1 || e->GetHeight() < 1) return;
        if (IsAncestor(over, e) || CoverOf(e)) return;
        const Box ov = Intersect(BoxOf(over, view), BoxOf(e, view));
        if (ov.r - ov.l >= 2 && ov.b - ov.t >= 2) out.push_back({"covered", name, Describe(e), BoxText(ov)});
    });
    return out;
}

std::vector<Finding> CheckScene(ObjectModule* scene, const std::vector<uint32_t>& frame, int32_t width,
                                int32_t height) {
    std::vector<Finding> out;
    if (!scene || frame.size() < size_t(width) * height) return out;
    const EntityRect view = scene->GetViewRect();
    ClockParts().clear();
    scene->ForEachObject([&](SceneEntity* e) {
        if (auto* board = dynamic_cast<CMahjongBoard*>(e))
            for (SceneEntity* part : {static_cast<SceneEntity*>(board->Clock().ClockHand()),
                                      static_cast<SceneEntity*>(board->Clock().ClockDigits())})
                if (part) ClockParts().insert(part);
    });
    std::map<const uint32_t*, SurfaceEntity*> surfaces;
    scene->ForEachObject([&](SceneEntity* e) {
        if (auto* s = dynamic_cast<SurfaceEntity*>(e); s && s->GetPixels() && Visible(s)) surfaces[s->GetPixels()] = s;
    });
    const std::vector<Run> runs = VisibleRuns(surfaces, view, frame, width, height);
    FindSlidAwayPanels(scene, view);
    CheckText(scene, runs, ScrolledCanvases(scene), view, frame, width, height, &out);
    CheckControls(scene, view, width, height, runs, &out);
    std::sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.kind, a.first, a.second, a.detail) < std::tie(b.kind, b.first, b.second, b.detail);
    });
    return out;
}

std::string FormatFindings(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings) text += f.kind + "|" + f.first + "|" + f.second + "|" + f.detail + "\n";
    return text;
}

}  // namespace layout
