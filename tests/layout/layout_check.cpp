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
#include "board/view/card_layer.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/font_renderer.h"
#include "engine/graphics/text_ink.h"
#include "engine/widgets/button.h"
#include "engine/widgets/dialog_box.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/prompt_box.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/text_button.h"
#include "engine/widgets/widget_support.h"
#include "platform/textcodec.h"

namespace layout {

namespace {

constexpr double kMinContrast = 4.5;
constexpr int kMinTextHeight = 12;

std::vector<TextInkCell>& Cells() {
    static std::vector<TextInkCell> cells;
    return cells;
}

void RecordCell(const TextInkCell& cell) { Cells().push_back(cell); }

// How a surface shows its pixel buffer: the picture is a rectangle of the buffer (a surface made
// once for its largest content shows only its top-left part), scaled to the entity's size.
struct ShownPart {
    int32_t bufferWidth = 0, bufferHeight = 0;
    int32_t srcX = 0, srcY = 0, srcWidth = 1, srcHeight = 1;
    double sx = 1, sy = 1;
    bool Holds(int32_t x, int32_t y) const {
        return x >= srcX && y >= srcY && x < srcX + srcWidth && y < srcY + srcHeight;
    }
    double FrameX(SurfaceEntity* s, double x) const { return s->GetLeft() + (x - srcX) * sx; }
    double FrameY(SurfaceEntity* s, double y) const { return s->GetTop() + (y - srcY) * sy; }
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

// Dialogs, boxes, open menus and floating boards (a topmost surface or picture that carries
// controls: the player card, the exit board, the lottery window) cover what lies under them, and
// the reviewed windows above. A named surface is a panel of the table (the control panel): it
// stays for the whole round and covers nothing.
bool IsCoverLayer(SceneEntity* e) {
    if (dynamic_cast<DialogBox*>(e) || dynamic_cast<PromptBox*>(e) || dynamic_cast<Menu*>(e)) return true;
    if (dynamic_cast<SurfaceEntity*>(e) && (e->GetFlags() & EF_TOPMOST) && NameOf(e).empty()) return true;
    if (dynamic_cast<PictureEntity*>(e) && (e->GetFlags() & EF_TOPMOST)) return true;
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

// A name plate's marks (ting, the dance, auto-play, offline, the rank): pictures hung on the plate
// beside it, where the seat's tiles lie close.
bool IsPlateBadge(SceneEntity* e) {
    if (!dynamic_cast<PictureEntity*>(e)) return false;
    for (SceneEntity* up = Up(e); up; up = Up(up))
        if (dynamic_cast<CMahjongPlayerBoard*>(up)) return true;
    return false;
}

bool IsControl(SceneEntity* e) {
    // A named surface is a panel of its own (a name plate, the joker panel): it must not lie on
    // tiles or controls either.
    if (auto* s = dynamic_cast<SurfaceEntity*>(e); s && !NameOf(e).empty() && !IsCoverLayer(e)) return true;
    if (IsPlateBadge(e)) return true;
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
    if (std::string n = NameOf(e); !n.empty()) out += " '" + n + "'";
    for (SceneEntity* up = Up(e); up; up = Up(up))
        if (std::string n = NameOf(up); !n.empty()) {
            out += " in " + ClassName(up) + " '" + n + "'";
            break;
        }
    return out;
}

struct Box {
    double l = 0, t = 0, r = 0, b = 0;
    double Area() const { return std::max(0.0, r - l) * std::max(0.0, b - t); }
};

Box BoxOf(SceneEntity* e, const EntityRect& view) {
    return {e->GetLeft() - view.left, e->GetTop() - view.top, e->GetLeft() + e->GetWidth() - view.left,
            e->GetTop() + e->GetHeight() - view.top};
}

Box Intersect(const Box& a, const Box& b) {
    return {std::max(a.l, b.l), std::max(a.t, b.t), std::min(a.r, b.r), std::min(a.b, b.b)};
}

std::string BoxText(const Box& b) {
    char s[64];
    std::snprintf(s, sizeof s, "@%d,%d %dx%d", int(b.l), int(b.t), int(b.r - b.l), int(b.b - b.t));
    return s;
}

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

// The recorded characters that still show: the surface still holds ink of their colour in the
// cell, and the frame shows the surface's own pixels there (nothing covers it).
std::vector<Run> VisibleRuns(const std::map<const uint32_t*, SurfaceEntity*>& surfaces, const EntityRect& view,
                             const std::vector<uint32_t>& frame, int32_t width, int32_t height) {
    std::map<std::tuple<const uint32_t*, int32_t, int32_t>, TextInkCell> last;
    for (const TextInkCell& c : Cells()) last[{c.pixels, c.top, c.left}] = c;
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
        std::vector<uint32_t> inFrame;
        for (int32_t y = std::max(0, c.top); y < std::min(c.bufferHeight, c.top + c.height); ++y)
            for (int32_t x = std::max(0, c.left); x < std::min(c.bufferWidth, c.left + c.width); ++x) {
                const uint32_t px = c.pixels[size_t(y) * c.bufferWidth + x];
                if ((px >> 24) < 128 || Distance(px, target) > nearest + 40) continue;
                ++ink;
                if (!part.Holds(x, y)) continue;  // outside the part of the buffer shown
                const int fx = int(part.FrameX(s, x + 0.5) - view.left);
                const int fy = int(part.FrameY(s, y + 0.5) - view.top);
                if (fx < 0 || fy < 0 || fx >= width || fy >= height) continue;
                inFrame.push_back(frame[size_t(fy) * width + fx] & 0xFFFFFF);
                // A half covered pixel of the stroke shows blended with what lies under the text.
                if (Distance(frame[size_t(fy) * width + fx], px) < 80 + int(255 - (px >> 24)) * 3) ++shown;
            }
        if (ink == 0) continue;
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
    return runs;
}

Box RunBox(const Run& r, const EntityRect& view) {
    SurfaceEntity* s = r.surface;
    const ShownPart part = ShownPartOf(s);
    return {part.FrameX(s, r.left) - view.left, part.FrameY(s, r.top) - view.top, part.FrameX(s, r.right) - view.left,
            part.FrameY(s, r.top + r.height) - view.top};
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

void CheckText(const std::vector<Run>& runs, const std::set<SurfaceEntity*>& scrolled, const EntityRect& view,
               const std::vector<uint32_t>& frame, int32_t width, int32_t height, std::vector<Finding>* out) {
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
            out->push_back({"outside", what, "window", colour});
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
    std::vector<SceneEntity*> items;
    scene->ForEachObject([&](SceneEntity* e) {
        if ((IsControl(e) || IsTile(e)) && Visible(e) && e->GetWidth() >= 1 && e->GetHeight() >= 1) items.push_back(e);
    });
    const Box window{0, 0, double(width), double(height)};
    for (SceneEntity* e : items) {
        const Box b = BoxOf(e, view);
        if (b.l < -1 || b.t < -1 || b.r > width + 1 || b.b > height + 1) {
            const Box in = Intersect(b, window);
            out->push_back({"outside", Describe(e), "window", BoxText(b) + (in.Area() <= 0 ? ", wholly" : "")});
        }
    }
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            SceneEntity* a = items[i];
            SceneEntity* b = items[j];
            if (IsTile(a) && IsTile(b)) continue;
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
    std::map<const uint32_t*, SurfaceEntity*> surfaces;
    scene->ForEachObject([&](SceneEntity* e) {
        if (auto* s = dynamic_cast<SurfaceEntity*>(e); s && s->GetPixels() && Visible(s)) surfaces[s->GetPixels()] = s;
    });
    const std::vector<Run> runs = VisibleRuns(surfaces, view, frame, width, height);
    CheckText(runs, ScrolledCanvases(scene), view, frame, width, height, &out);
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
