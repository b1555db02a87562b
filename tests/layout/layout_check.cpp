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
#include "engine/graphics/paint_module.h"
#include "engine/graphics/picture_handle.h"
#include "engine/graphics/text_ink.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/widgets/dialog_box.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/prompt_box.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/skin/slider.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"
#include "mainview/game_main_view.h"
#include "mainview/match_display.h"
#include "mainview/match_result_dialog.h"
#include "platform/textcodec.h"
#include "tools/skin/skin_manifest.h"
#include "support/test_markup.h"

namespace layout {

namespace {

constexpr double kMinContrast = 4.5;
constexpr int kMinTextHeight = 12;

// A drawn character, or (leftOut not empty) the text the renderer stopped before.
struct Recorded {
    TextInkCell cell;
    std::string leftOut;
    std::vector<uint32_t> drawn;  // the cell's pixels inside the buffer as the character left them
    std::string drawnOn;          // another character whose ink still showed where it was drawn
};

std::vector<Recorded>& Cells() {
    static std::vector<Recorded> cells;
    return cells;
}

int Distance(uint32_t a, uint32_t b);
std::string CharText(uint32_t code);

constexpr int32_t kBand = 16;  // rows of a band in the records of characters by place

// By buffer and band of rows: the characters last drawn in each place (their places in Cells()).
std::map<const uint32_t*, std::map<int32_t, std::vector<size_t>>>& LivingCells() {
    static std::map<const uint32_t*, std::map<int32_t, std::vector<size_t>>> living;
    return living;
}

// Whether one character's cell lies on most of another's.
bool CoversMost(const TextInkCell& a, const TextInkCell& b) {
    const int32_t w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const int32_t h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    return w * 2 >= std::min(a.width, b.width) && h * 2 >= std::min(a.height, b.height);
}

// Whether the ink of the earlier character k still showed in the pixels `cell` was drawn on
// (its `before`): the buffer was not wiped there since k was drawn.
bool ShowedBefore(const Recorded& k, const TextInkCell& cell) {
    const TextInkCell& c = k.cell;
    const int32_t kx0 = std::max(0, c.left), kx1 = std::min(c.bufferWidth, c.left + c.width);
    const int32_t ky0 = std::max(0, c.top), ky1 = std::min(c.bufferHeight, c.top + c.height);
    const int32_t x0 = std::max(0, cell.left), x1 = std::min(cell.bufferWidth, cell.left + cell.width);
    const int32_t y0 = std::max(0, cell.top), y1 = std::min(cell.bufferHeight, cell.top + cell.height);
    if (kx0 >= kx1 || ky0 >= ky1 || k.drawn.size() != size_t(kx1 - kx0) * size_t(ky1 - ky0)) return false;
    const uint32_t target = (c.colour & 0xFF) << 16 | (c.colour & 0xFF00) | ((c.colour >> 16) & 0xFF);
    int nearest = 1 << 30;
    for (uint32_t px : k.drawn)
        if ((px >> 24) >= 128) nearest = std::min(nearest, Distance(px, target));
    int ink = 0, kept = 0;
    for (int32_t y = std::max(ky0, y0); y < std::min(ky1, y1); ++y)
        for (int32_t x = std::max(kx0, x0); x < std::min(kx1, x1); ++x) {
            const uint32_t was = k.drawn[size_t(y - ky0) * size_t(kx1 - kx0) + size_t(x - kx0)];
            if ((was >> 24) < 128 || Distance(was, target) > nearest + 40) continue;
            ++ink;
            const uint32_t before = cell.before[size_t(y - y0) * size_t(x1 - x0) + size_t(x - x0)];
            if ((before >> 24) >= 128 && Distance(before, was) <= 40) ++kept;
        }
    return ink > 0 && kept * 2 >= ink;
}

void RecordCell(const TextInkCell& cell) {
    Recorded r{cell, cell.leftOut ? std::string(cell.leftOut) : std::string(), {}, {}};
    r.cell.leftOut = nullptr;
    r.cell.before = nullptr;
    if (cell.pixels && r.leftOut.empty())
        for (int32_t y = std::max(0, cell.top); y < std::min(cell.bufferHeight, cell.top + cell.height); ++y)
            for (int32_t x = std::max(0, cell.left); x < std::min(cell.bufferWidth, cell.left + cell.width); ++x)
                r.drawn.push_back(cell.pixels[size_t(y) * cell.bufferWidth + x]);
    if (!cell.pixels || !r.leftOut.empty() || cell.width <= 0 || cell.height <= 0) {
        Cells().push_back(std::move(r));
        return;
    }
    // A character drawn on most of another one of its surface whose ink still showed there (not
    // cleared, filled or drawn over since) lies on it: text on text, not the place written again.
    // The same character again (a shadow, a repeated draw) is no other text.
    auto& bands = LivingCells()[cell.pixels];
    for (int32_t band = cell.top / kBand - 1; band <= (cell.top + cell.height) / kBand + 1; ++band) {
        auto found = bands.find(band);
        if (found == bands.end()) continue;
        std::vector<size_t>& living = found->second;
        for (size_t k : living) {
            const Recorded& earlier = Cells()[k];
            if (r.drawnOn.empty() && cell.before && earlier.cell.code != cell.code && CoversMost(earlier.cell, cell) &&
                ShowedBefore(earlier, cell))
                r.drawnOn = CharText(earlier.cell.code);
        }
        std::erase_if(living, [&](size_t k) { return CoversMost(Cells()[k].cell, cell); });
    }
    bands[cell.top / kBand].push_back(Cells().size());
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

// The last discard shown enlarged on its plate: the plate is as much of it as the tile.
bool IsThrown(SceneEntity* e) {
    auto* t = dynamic_cast<CMahjongCardLayer*>(e);
    return t && t->m_place == PLACE_THROWN && t->GetThrowPlate() && Visible(t->GetThrowPlate());
}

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
    if (IsPlatePicture(e) || ClockParts().count(e) || dynamic_cast<CSlider*>(e)) return true;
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

ObjectModule*& CurrentScene() {
    static ObjectModule* scene = nullptr;
    return scene;
}

// The skin's picture rows by the key a picture is looked up under.
const skin::Entry* SkinEntry(const NameKey& key) {
    static const std::map<NameKey, const skin::Entry*, NameKeyCompare> byKey = [] {
        std::map<NameKey, const skin::Entry*, NameKeyCompare> m;
        for (const skin::Entry& e : skin::Manifest())
            if (skin::IsPicture(e.kind)) m[MakeNameKey((e.name + PICTURE_KEY_SUFFIX).c_str())] = &e;
        return m;
    }();
    const auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second;
}

// A button by its skin picture's name and caption (a caption button by its caption); the command
// number only when the skin does not know the picture.
std::string ButtonName(SceneEntity* e) {
    if (auto* t = dynamic_cast<TextButton*>(e)) return " (" + plat::GbkToUtf8(TestText(t->GetCaption())) + ")";
    auto* b = dynamic_cast<Button*>(e);
    if (!b) return "";
    NameKey key;
    if (PictureEntity* pic = b->GetPictureEntity()) pic->GetPicture()->GetNameKey(&key);
    const skin::Entry* entry = SkinEntry(key);
    if (!entry) return "#" + std::to_string(b->GetCommand().code);
    return " '" + plat::GbkToUtf8(entry->name) + "'" +
           (entry->text.empty() ? "" : " (" + plat::GbkToUtf8(entry->text) + ")");
}

// A window or board: its class with its name or its dialog's title.
std::string WindowName(SceneEntity* e) {
    std::string out = ClassName(e);
    if (std::string n = NameOf(e); !n.empty()) return out + " '" + n + "'";
    if (auto* d = dynamic_cast<DialogBox*>(e); d && !d->GetTitle().empty())
        return out + " '" + plat::GbkToUtf8(TestText(d->GetTitle())) + "'";
    return out;
}

// The class, its name, and the nearest named object, dialog or board it sits in: stable across sizes.
std::string Describe(SceneEntity* e) {
    std::string out = ClassName(e) + ButtonName(e);
    if (auto* t = dynamic_cast<CMahjongCardLayer*>(e))
        out += " seat " + std::to_string(t->m_seat) + " place " + std::to_string(int(t->m_place)) +
               (t->m_meldKind ? " meld" : "");
    if (ClockParts().count(e)) out += " clock";
    if (std::string n = NameOf(e); !n.empty()) out += " '" + n + "'";
    for (SceneEntity* up = Up(e); up; up = Up(up))
        if (!NameOf(up).empty()) return out + " in " + WindowName(up);
    // Nothing named above it: the box, board or panel it belongs to (a button without an owner:
    // the one its command goes to).
    SceneEntity* up = Up(e);
    if (!up && CurrentScene()) {
        uint32_t target = 0;
        if (auto* b = dynamic_cast<Button*>(e)) target = b->GetCommand().target;
        if (auto* t = dynamic_cast<TextButton*>(e)) target = t->GetCommand().target;
        if (target && target != e->GetId()) up = CurrentScene()->FindObject(target);
    }
    for (; up; up = Up(up)) {
        if (dynamic_cast<SurfaceEntity*>(up) || dynamic_cast<PictureEntity*>(up)) continue;
        if (const std::string name = ClassName(up); name != "VisualObject" && name != "LayoutObject")
            return out + " in " + WindowName(up);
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

// A control's or tile's rectangle; a thrown tile's with its plate.
Box ItemBox(SceneEntity* e, const EntityRect& view) {
    const Box b = BoxOf(e, view);
    if (!IsThrown(e)) return b;
    const Box p = BoxOf(static_cast<CMahjongCardLayer*>(e)->GetThrowPlate(), view);
    return {std::min(b.l, p.l), std::min(b.t, p.t), std::max(b.r, p.r), std::max(b.b, p.b)};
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
    // What a player needs while a window is over the table: the control panel (shown or
    // tucked), the side panel and the rectangle it is laid out in, the volume panel.
    SceneEntity* shownControlPanel = nullptr;
    SceneEntity* shownSideBar = nullptr;
    Box shownSideArea;
    SceneEntity* volumePanel = nullptr;
    SceneEntity* resultDimming = nullptr;  // the match result's dimming over the game board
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
            if (shown(board->m_btnShowSkill) && !shown(board->m_btnHideSkill))
                found.controlPanel = board->m_skillPanel;
            else
                found.shownControlPanel = board->m_skillPanel;
        }
        if (auto* board = dynamic_cast<CMahjongBoard*>(e)) found.volumePanel = board->m_volumePanel;
        if (auto* main = dynamic_cast<CGameMainView*>(e)) {
            if (MatchDisplay* match = main->GetMatchDisplay(); match && match->GetResultDialog())
                found.resultDimming = match->GetResultDialog()->GetMask();
            CSplitterBar* splitter = main->GetSplitter();
            const EntityRect r = main->GetSubSystemRect();
            const Box area{double(r.left - view.left), double(r.top - view.top), double(r.right - view.left),
                           double(r.bottom - view.top)};
            if (splitter && splitter->IsCollapsed() && main->GetSubSystem()) {
                found.sideBar = main->GetSubSystem();
                found.sideArea = area;
            } else if (main->GetSubSystem()) {
                found.shownSideBar = main->GetSubSystem();
                found.shownSideArea = area;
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
bool InSidePanel(ObjectModule* scene, SceneEntity* e, const EntityRect& view, SceneEntity* bar, const Box& a) {
    if (!bar) return false;
    SceneEntity* root = HangsOn(scene, e);
    if (root == bar) return true;
    // A laid out object (the table's board, the main view) is not a part of the side panel; a part
    // is placed in its area, shown or not (the advert bar only carries its pages and buttons).
    if (dynamic_cast<LayoutObject*>(root)) return false;
    const Box b = BoxOf(root, view);
    const double cx = (b.l + b.r) / 2, cy = (b.t + b.b) / 2;
    return cx >= a.l && cx < a.r && cy >= a.t && cy < a.b;
}

bool IsSlidAway(ObjectModule* scene, SceneEntity* e, const EntityRect& view) {
    const SlidAway& panels = SlidAwayPanels();
    if (panels.controlPanel && IsAncestor(panels.controlPanel, e)) return true;
    return InSidePanel(scene, e, view, panels.sideBar, panels.sideArea);
}

bool IsReplayBarPart(SceneEntity* e) {
    for (int depth = 0; e && depth < 64; e = Up(e), ++depth)
        if (ClassName(e) == "CGameTableReplay") return true;
    return false;
}

// The part a player needs while a window lies over the table, or null: the control panel, the
// replay bar, the side panel.
const char* NeededPart(ObjectModule* scene, SceneEntity* e, const EntityRect& view) {
    const SlidAway& panels = SlidAwayPanels();
    for (SceneEntity* panel : {panels.shownControlPanel, panels.controlPanel})
        if (panel && IsAncestor(panel, e)) return "control panel";
    if (IsReplayBarPart(e)) return "replay bar";
    if (InSidePanel(scene, e, view, panels.shownSideBar, panels.shownSideArea)) return "side panel";
    return nullptr;
}

// The match result's dimming lies on the game board's rectangle on purpose: the match is over for
// the player, and it takes the board's clicks, the control panel's with them, until the result
// closes the window. What lies beside the board (the side panel) stays needed.
bool DimsWithTheBoard(SceneEntity* cover, const char* needed) {
    return cover && cover == SlidAwayPanels().resultDimming && std::string(needed) == "control panel";
}

// A window opened over a part of the table by one of its controls (the volume panel): it hides
// nothing on purpose, so its controls and every other control are compared.
bool IsPopup(SceneEntity* cover) { return cover && cover == SlidAwayPanels().volumePanel; }

// Whether two elements are compared: they lie on one layer (the table, or one window), they lie
// in two windows (windows over windows), or one lies in a popup; a window over the table may
// hide the table's tiles and controls (the parts a player needs are checked apart).
bool Compared(SceneEntity* a, SceneEntity* b) {
    SceneEntity* ca = CoverOf(a);
    SceneEntity* cb = CoverOf(b);
    const bool apart = ca != cb && ((ca && !IsAncestor(ca, b)) || (cb && !IsAncestor(cb, a)));
    if (!apart) return true;
    if (IsTile(a) || IsTile(b)) return false;
    return (ca && cb) || IsPopup(ca) || IsPopup(cb);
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
    std::string under;  // a character of the line another one was drawn on
    int awaySides = 0;  // the sides (kAbove...) past which part of it lies beyond the part shown
    std::vector<std::pair<int32_t, int32_t>> spans;  // the columns of its characters
    bool underWindow = false;                        // text of the table a window lies on
};

// The characters drawn last in each place (their places in Cells()): one drawn over most of an
// earlier one (the surface cleared and written again, a pane scrolled) replaces it, whatever ink
// of its colour remains.
std::vector<size_t> LatestCells() {
    std::map<const uint32_t*, std::map<int32_t, std::vector<TextInkCell>>> kept;  // by buffer, by row band
    std::vector<size_t> out;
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
        out.push_back(size_t(cells.rend() - it) - 1);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Whether the buffer (live, of the size it had) was wiped under the i-th character since it was
// drawn (cleared, filled, a picture laid on it): of its ink as drawn, less than half is still
// there. Its ink under characters drawn there later counts for neither: those show over it.
bool Wiped(size_t i, const std::vector<size_t>& sameBuffer) {
    const Recorded& r = Cells()[i];
    const TextInkCell& c = r.cell;
    const int32_t x0 = std::max(0, c.left), x1 = std::min(c.bufferWidth, c.left + c.width);
    const int32_t y0 = std::max(0, c.top), y1 = std::min(c.bufferHeight, c.top + c.height);
    if (x0 >= x1 || y0 >= y1 || r.drawn.size() != size_t(x1 - x0) * size_t(y1 - y0)) return false;
    std::vector<const TextInkCell*> later;
    for (size_t j : sameBuffer) {
        const TextInkCell& k = Cells()[j].cell;
        if (j > i && Cells()[j].leftOut.empty() && k.left < x1 && k.left + k.width > x0 && k.top < y1 &&
            k.top + k.height > y0)
            later.push_back(&k);
    }
    const uint32_t target = RgbOf(c.colour);
    int nearest = 1 << 30;
    for (uint32_t px : r.drawn)
        if ((px >> 24) >= 128) nearest = std::min(nearest, Distance(px, target));
    int ink = 0, kept = 0;
    size_t k = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x, ++k) {
            const uint32_t px = r.drawn[k];
            if ((px >> 24) < 128 || Distance(px, target) > nearest + 40) continue;
            if (std::any_of(later.begin(), later.end(), [&](const TextInkCell* l) {
                    return x >= l->left && x < l->left + l->width && y >= l->top && y < l->top + l->height;
                }))
                continue;
            ++ink;
            const uint32_t now = c.pixels[size_t(y) * c.bufferWidth + x];
            if ((now >> 24) >= 128 && Distance(now, px) <= 40) ++kept;
        }
    return ink > 0 && kept * 2 < ink;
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

constexpr int kAbove = 1, kBelow = 2, kLeft = 4, kRight = 8;

// The side of the rectangle (l, t)-(r, b) the point lies beyond.
int SideOf(int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) {
    return (y < t ? kAbove : 0) | (y >= b ? kBelow : 0) | (x < l ? kLeft : 0) | (x >= r ? kRight : 0);
}

// The recorded characters that still show: the surface still holds ink of their colour in the
// cell, and the frame shows the surface's own pixels there (nothing covers it).
std::vector<Run> VisibleRuns(const std::map<const uint32_t*, SurfaceEntity*>& surfaces, const EntityRect& view,
                             const std::vector<uint32_t>& frame, int32_t width, int32_t height) {
    std::map<std::tuple<const uint32_t*, int32_t, int32_t>, size_t> last;
    std::map<const uint32_t*, std::vector<size_t>> byBuffer;
    for (size_t i = 0; i < Cells().size(); ++i) byBuffer[Cells()[i].cell.pixels].push_back(i);
    for (size_t i : LatestCells()) last[{Cells()[i].cell.pixels, Cells()[i].cell.top, Cells()[i].cell.left}] = i;
    std::map<std::tuple<SurfaceEntity*, bool, int32_t, int32_t, uint32_t>,
             std::vector<std::pair<TextInkCell, uint32_t>>>
        lines;
    std::map<std::tuple<const uint32_t*, int32_t, int32_t>, int> partial;
    std::map<std::tuple<const uint32_t*, int32_t, int32_t>, std::string> drawnOn;
    for (const auto& [key, index] : last) {
        const TextInkCell& c = Cells()[index].cell;
        auto it = surfaces.find(c.pixels);
        if (it == surfaces.end() || c.width <= 0 || c.height <= 0) continue;
        SurfaceEntity* s = it->second;
        if (!Cells()[index].drawnOn.empty()) drawnOn[{c.pixels, c.top, c.left}] = Cells()[index].drawnOn;
        const ShownPart part = ShownPartOf(s);
        if (part.bufferWidth != c.bufferWidth || part.bufferHeight != c.bufferHeight) continue;
        if (Wiped(index, byBuffer[c.pixels])) continue;  // the surface no longer holds this character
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
        int ink = 0, shown = 0, inPart = 0, away = 0;
        const bool clipped = (s->GetFlags() & EF_CLIP_RECT) != 0;
        const EntityRect clip = s->GetRect();
        bool offWindow = false;
        std::vector<uint32_t> inFrame;
        for (int32_t y = std::max(0, c.top); y < std::min(c.bufferHeight, c.top + c.height); ++y)
            for (int32_t x = std::max(0, c.left); x < std::min(c.bufferWidth, c.left + c.width); ++x) {
                const uint32_t px = c.pixels[size_t(y) * c.bufferWidth + x];
                if ((px >> 24) < 128 || Distance(px, target) > nearest + 40) continue;
                if (!part.Holds(x, y)) {  // outside the part of the buffer shown
                    ++ink;
                    away |= SideOf(x, y, part.srcX, part.srcY, part.srcX + part.srcWidth, part.srcY + part.srcHeight);
                    continue;
                }
                int fx = 0, fy = 0;
                part.Pixel(x, y, &fx, &fy);
                // Beyond the clip rectangle of a view holding the surface (a list's row scrolled to its edge).
                if (clipped && (fx < clip.left || fy < clip.top || fx >= clip.right || fy >= clip.bottom)) {
                    ++ink;
                    away |= SideOf(fx, fy, clip.left, clip.top, clip.right, clip.bottom);
                    continue;
                }
                ++inPart;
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
        // Partly beyond the edge of the part shown (a view scrolled or cut short).
        if (inPart > 0 && away) partial[{c.pixels, c.top, c.left}] = away;
    }
    std::vector<Run> runs;
    for (auto& [key, cells] : lines) {
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
        for (const auto& [c, rendered] : cells) {
            const auto awayAt = partial.find({c.pixels, c.top, c.left});
            const int beyondShown = awayAt == partial.end() ? 0 : awayAt->second;
            const bool cut =
                c.left < 0 || c.top < 0 || c.left + c.width > c.bufferWidth || c.top + c.height > c.bufferHeight;
            if (runs.empty() || runs.back().surface != std::get<0>(key) || runs.back().hidden != std::get<1>(key) ||
                runs.back().top != c.top || runs.back().colour != c.colour || runs.back().height != c.height ||
                c.left > runs.back().right + c.height) {
                runs.push_back({std::get<0>(key),
                                c.left,
                                c.top,
                                c.left + c.width,
                                c.height,
                                c.colour,
                                rendered,
                                std::get<1>(key),
                                cut,
                                "",
                                "",
                                0,
                                {}});
            }
            Run& r = runs.back();
            // Characters of a line stand side by side; one drawn on another is text over text.
            if (!r.text.empty() && c.left < r.right - 2 && r.under.empty()) r.under = CharText(c.code);
            if (const auto on = drawnOn.find({c.pixels, c.top, c.left}); on != drawnOn.end() && r.under.empty())
                r.under = on->second;
            r.right = std::max(r.right, c.left + c.width);
            r.cut = r.cut || cut;
            r.awaySides |= beyondShown;
            r.spans.push_back({c.left, c.left + c.width});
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

// The sides of its view past which a surface's text goes on (the view scrolls further that way):
// a line cut there is cut as in any scrolled pane. A view's canvas, or a row it holds, clipped
// to its text rectangle.
std::map<SurfaceEntity*, int>& ScrollSides() {
    static std::map<SurfaceEntity*, int> sides;
    return sides;
}

void FindScrollSides(ObjectModule* scene) {
    std::vector<std::pair<EntityRect, int>> views;
    std::map<SurfaceEntity*, int> sides;
    scene->ForEachObject([&](SceneEntity* e) {
        auto* v = dynamic_cast<RichTextView*>(e);
        if (!v || !Visible(v)) return;
        const int side = (v->GetScrollY() > 0 ? kAbove : 0) |
                         (v->GetScrollY() + v->GetTextHeight() < int64_t(v->GetContentHeight()) ? kBelow : 0) |
                         (v->GetScrollX() > 0 ? kLeft : 0) |
                         (v->GetScrollX() + v->GetTextWidth() < int64_t(v->GetContentWidth()) ? kRight : 0);
        views.push_back({v->GetTextRect(), side});
        if (v->GetCanvas()) sides[v->GetCanvas()] |= side;
    });
    scene->ForEachObject([&](SceneEntity* e) {
        auto* s = dynamic_cast<SurfaceEntity*>(e);
        if (!s || sides.count(s)) return;
        if (s->GetFlags() & EF_CLIP_RECT) {
            // A row of a text view scrolls with the view; another page clipped by its frame (the
            // score page) goes on wherever it reaches past the frame.
            const EntityRect c = s->GetRect();
            bool inView = false;
            for (const auto& [r, side] : views)
                if (c.left >= r.left && c.top >= r.top && c.right <= r.right && c.bottom <= r.bottom) {
                    sides[s] |= side;
                    inView = true;
                }
            if (!inView)
                sides[s] |= (s->GetTop() < c.top ? kAbove : 0) | (s->GetBottom() > c.bottom ? kBelow : 0) |
                            (s->GetLeft() < c.left ? kLeft : 0) | (s->GetRight() > c.right ? kRight : 0);
        }
        // A surface showing a part of its picture goes on past that part.
        PictureInfo info;
        s->GetPictureInfo(&info);
        if (info.image) {
            sides[s] |= (info.srcY > 0 ? kAbove : 0) | (info.srcY + info.height < info.image->height ? kBelow : 0) |
                        (info.srcX > 0 ? kLeft : 0) | (info.srcX + info.width < info.image->width ? kRight : 0);
        }
    });
    ScrollSides() = sides;
}

int ScrollsOn(SurfaceEntity* s) {
    const auto it = ScrollSides().find(s);
    return it == ScrollSides().end() ? 0 : it->second;
}

// Text of the table half or more under a window's picture: the frame shows the window there (a
// light face may pass for light ink), not the text.
void MarkUnderWindows(ObjectModule* scene, const EntityRect& view, std::vector<Run>* runs) {
    std::vector<Box> faces;
    scene->ForEachObject([&](SceneEntity* e) {
        if ((dynamic_cast<SurfaceEntity*>(e) || dynamic_cast<PictureEntity*>(e)) && Visible(e) && CoverOf(e) &&
            e->GetWidth() >= 1 && e->GetHeight() >= 1)
            faces.push_back(BoxOf(e, view));
    });
    for (Run& r : *runs) {
        if (r.hidden || CoverOf(r.surface)) continue;
        const Box b = RunBox(r, view);
        for (const Box& f : faces)
            if (Intersect(b, f).Area() * 2 >= b.Area()) r.underWindow = true;
    }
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
        if (r.hidden || r.underWindow) continue;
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
        if ((r.cut && !scrolledAway) || (r.awaySides & ~ScrollsOn(s))) out->push_back({"cut", what, where, colour});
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

// The rectangle of the frame a surface can show: the surface's, within its view's clip rectangle.
Box ShownBox(SurfaceEntity* s, const EntityRect& view) {
    const Box b = BoxOf(s, view);
    if (!(s->GetFlags() & EF_CLIP_RECT)) return b;
    const EntityRect c = s->GetRect();
    return Intersect(b, {double(c.left - view.left), double(c.top - view.top), double(c.right - view.left),
                         double(c.bottom - view.top)});
}

// Text a control lies on: the control is not the text's own (its caption) and both sit on the
// same layer. Text the frame no longer shows counts too: the control hides it.
void CheckTextUnderControls(const std::vector<Run>& runs, const std::vector<SceneEntity*>& items,
                            const EntityRect& view, std::vector<Finding>* out) {
    for (const Run& r : runs)
        for (SceneEntity* e : items) {
            if (IsTile(e) || IsAncestor(e, r.surface)) continue;
            // The clock's digits on its face.
            if (ClockParts().count(e) && std::any_of(ClockParts().begin(), ClockParts().end(),
                                                     [&](SceneEntity* c) { return IsAncestor(c, r.surface); }))
                continue;
            // Ink outside its own surface is never drawn (a top line scrolled partly away), nor
            // outside the rectangle a view clips it to (a list's row scrolled under its scroll bar).
            const Box ov = Intersect(Intersect(RunBox(r, view), ShownBox(r.surface, view)), BoxOf(e, view));
            if (ov.r - ov.l < 2 || ov.b - ov.t < 2) continue;
            if (!Compared(e, r.surface)) continue;
            out->push_back(
                {"overlap", "text '" + r.text + "'" + (r.hidden ? " (hidden)" : ""), Describe(e), BoxText(ov)});
        }
}

// The frame's rectangles of a line's characters, inside its surface.
std::vector<Box> CharBoxes(const Run& r, const EntityRect& view) {
    std::vector<Box> out;
    const Box surface = BoxOf(r.surface, view);
    for (const auto& [l, rt] : r.spans) {
        Run one = r;
        one.left = l;
        one.right = rt;
        out.push_back(Intersect(RunBox(one, view), surface));
    }
    return out;
}

// Text drawn on other text: characters of two lines on each other, or of one line.
void CheckTextOverText(const std::vector<Run>& runs, const EntityRect& view, std::vector<Finding>* out) {
    std::vector<std::vector<Box>> boxes;
    for (const Run& r : runs) boxes.push_back(r.hidden || r.underWindow ? std::vector<Box>() : CharBoxes(r, view));
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& a = runs[i];
        if (a.hidden || a.underWindow) continue;
        if (!a.under.empty())
            out->push_back({"overlap", "text '" + a.text + "'", "its own '" + a.under + "' in " + Describe(a.surface),
                            BoxText(Intersect(RunBox(a, view), BoxOf(a.surface, view)))});
        for (size_t j = i + 1; j < runs.size(); ++j) {
            const Run& b = runs[j];
            if (b.hidden || b.underWindow || !Compared(a.surface, b.surface)) continue;
            bool told = false;
            for (const Box& ca : boxes[i])
                for (const Box& cb : boxes[j]) {
                    const Box ov = Intersect(ca, cb);
                    if (told || ov.r - ov.l < 3 || ov.b - ov.t < 3) continue;
                    told = true;
                    out->push_back({"overlap", "text '" + a.text + "'",
                                    "text '" + b.text + "' in " + Describe(b.surface), BoxText(ov)});
                }
        }
    }
}

// Two tiles of a hand's row lying on each other by more than a quarter of a tile: the tiles of a
// row stand side by side.
bool TilesCrowd(SceneEntity* a, SceneEntity* b, const EntityRect& view) {
    auto* ta = dynamic_cast<CMahjongCardLayer*>(a);
    auto* tb = dynamic_cast<CMahjongCardLayer*>(b);
    if (!ta || !tb || ta->m_seat != tb->m_seat || ta->m_place != tb->m_place || ta->m_meldKind || tb->m_meldKind)
        return false;
    if (ta->m_place != PLACE_HAND) return false;
    const Box ba = BoxOf(a, view), bb = BoxOf(b, view), ov = Intersect(ba, bb);
    // A side seat's column stands each tile on the one before, as the table is seen.
    if (std::abs((ba.t + ba.b) - (bb.t + bb.b)) >= std::abs((ba.l + ba.r) - (bb.l + bb.r))) return false;
    const double w = std::min(ba.r - ba.l, bb.r - bb.l), h = std::min(ba.b - ba.t, bb.b - bb.t);
    return ov.r - ov.l > w / 4 && ov.b - ov.t > h / 2;
}

// A window over the table may hide the table, not what a player needs while it is up: the
// control panel, the replay bar and the side panel ("covered" findings); its own pictures lie in
// the window.
void CheckNeededParts(ObjectModule* scene, const std::vector<SceneEntity*>& items,
                      const std::vector<SceneEntity*>& covers, const EntityRect& view, int32_t width, int32_t height,
                      std::vector<Finding>* out) {
    std::map<SceneEntity*, std::vector<SceneEntity*>> parts;  // by window: its shown pictures and surfaces
    scene->ForEachObject([&](SceneEntity* e) {
        if (!(dynamic_cast<SurfaceEntity*>(e) || dynamic_cast<PictureEntity*>(e)) || !Visible(e) || e->GetWidth() < 1 ||
            e->GetHeight() < 1)
            return;
        if (SceneEntity* c = CoverOf(e); c && !IsPopup(c) && !IsReplayBarPart(e)) parts[c].push_back(e);
    });
    for (SceneEntity* c : covers)
        if (!IsPopup(c) && (dynamic_cast<SurfaceEntity*>(c) || dynamic_cast<PictureEntity*>(c))) parts[c].push_back(c);
    for (const auto& [cover, pictures] : parts) {
        std::set<SceneEntity*> told;
        for (SceneEntity* p : pictures) {
            const Box pb = BoxOf(p, view);
            if (p != cover && !IsControl(p) && (pb.l < -1 || pb.t < -1 || pb.r > width + 1 || pb.b > height + 1) &&
                !IsSlidAway(scene, p, view))
                out->push_back({"outside", Describe(p), "window", BoxText(pb)});
            for (SceneEntity* e : items) {
                if (told.count(e) || CoverOf(e) || IsAncestor(cover, e)) continue;
                const char* needed = NeededPart(scene, e, view);
                if (!needed || DimsWithTheBoard(cover, needed)) continue;
                const Box ov = Intersect(pb, BoxOf(e, view));
                if (ov.r - ov.l < 2 || ov.b - ov.t < 2) continue;
                told.insert(e);
                out->push_back({"covered", Describe(cover), Describe(e) + " (" + needed + ")", BoxText(ov)});
            }
        }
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
            if (IsTile(a) && IsTile(b)) {
                if (TilesCrowd(a, b, view)) out->push_back({"overlap", Describe(a), Describe(b), "tile on tile"});
                // The thrown tile's plate hides its thrower's wall, discards and hand under it.
                SceneEntity* thrown = IsThrown(a) ? a : IsThrown(b) ? b : nullptr;
                if (thrown &&
                    static_cast<CMahjongCardLayer*>(a)->m_seat == static_cast<CMahjongCardLayer*>(b)->m_seat) {
                    const Box ov = Intersect(ItemBox(a, view), ItemBox(b, view));
                    if (ov.r - ov.l >= 2 && ov.b - ov.t >= 2)
                        out->push_back({"overlap", Describe(a), Describe(b), "thrown plate " + BoxText(ov)});
                }
                continue;
            }
            if (ClockParts().count(a) && ClockParts().count(b)) continue;
            if (IsAncestor(a, b) || IsAncestor(b, a)) continue;
            const Box ov = Intersect(ItemBox(a, view), ItemBox(b, view));
            if (ov.r - ov.l < 2 || ov.b - ov.t < 2) continue;
            if (!Compared(a, b)) continue;
            out->push_back({"overlap", Describe(a), Describe(b), BoxText(ov)});
        }
    CheckTextUnderControls(runs, items, view, out);
    CheckNeededParts(scene, items, covers, view, width, height, out);
    CheckTextOverText(runs, view, out);
}

}  // namespace

void StartTextRecord() {
    Cells().clear();
    LivingCells().clear();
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
    CurrentScene() = scene;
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
    std::vector<Run> runs = VisibleRuns(surfaces, view, frame, width, height);
    MarkUnderWindows(scene, view, &runs);
    FindSlidAwayPanels(scene, view);
    FindScrollSides(scene);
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
