// Builds one screen of the game window headless and checks it for legibility:
//   kwzp_layout_probe <screen> <width> <height> <out.png> <report.txt> [skin folder]
// Screens (probe_scenes.h): table (the sample table mid-round with its claim row), result (a win on
// a discard, then the round result), settings,
// exit (a running match's exit board), request (an exit request box and the force-quit board), card
// (the own player card), safebox, keypad (three digits typed), lottery (a phone prize won, a number typed; the window must hold
// each plate and button it lies on wholly or leave it), matchwait, matchlist,
// matchresult (a knock-out notice, the match-end stamp and the result), matchcard (a player's match record on the docked card, which holds each plate, button and the pot panel it lies on wholly or leaves it, and must leave the pot panel and every seat's discard rows free; over the side panel only where the board has no room for it, and folded away with a folded side panel), matchdeal (the card opened from a match-list row between two rounds, then the next round dealt; matchdealopen with the side panel opened where the window starts with it folded), replay (the replay board three steps in), faces (the face page open), chat (200 lines
// after the face page opened and closed), marks (ting, dance, offline and auto-play marks; the
// auto-play banner must not cover the clock, the pot panel or any tile or control), lateround (the
// marks late in the round: every seat has thrown 14 to 16 tiles), decisions
// (a round's declaration buttons with the claim row), panelopen (the table with the side panel
// opened where the window starts with it folded), panelslid (panelopen with the control panel
// opened by hand with its show arrow), decisionsopen (decisions with the side panel
// opened as on panelopen), splitter (the table after two clicks on the
// splitter's arrow, as a player makes them: the side panel must change between folded and shown each
// time, and the arrow must show enough of itself to be found), chatopen, facesopen and
// matchlistopen (chat, faces and matchlist with the side panel opened where the window starts with
// it folded), longnames (the longest names an account takes, in a silver room, with the side panel
// opened), comeback (the table as a player who comes back mid-round gets it: the own turn with
// the drawn tile, the subsidy button shown by the restore), nextround (the result closed in a
// room that lets a player change tables: the start, change-table and subsidy buttons). The
// players are seated on their plates. With KWZP_LAYOUT_PLANT set, the named fault
// (probe_plants.h) is planted before the frame is read, for the check's own test. The report holds
// one finding a line (see layout_check.h); the PNG is the frame the check sampled.
// Exit code 0 when the screen was built and checked.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "app/core/app_settings.h"
#include "app/core/game_app.h"
#include "board/hud/mahjong_player_board.h"
#include "board/kwzp_board.h"
#include "board/view/card_layer.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/core/object_module.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/resource_module.h"
#include "engine/kernel/game_core.h"
#include "layout_check.h"
#include "mainview/board_factory.h"
#include "mainview/kwzp_main_view.h"
#include "mainview/match_display.h"
#include "mainview/player_card.h"
#include "engine/widgets/skin/splitter_bar.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "platform/display.h"
#include "platform/textcodec.h"
#include "png_writer.h"
#include "probe_plants.h"
#include "probe_scenes.h"
#include "replay/game_replay.h"
#include "support/shot_start.h"
#include "support/shot_view_host.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

boardtest::BoardApp* g_app = nullptr;

// Answers for the match from the application on the match screens; the exit board's screen plays
// a running match without one.
class ProbeHost : public shot::MatchShotViewHost {
public:
    ProbeHost(int w, int h, CGameApp* app) : MatchShotViewHost(w, h), m_app(app) {}
    bool IsGameStarted() override { return !waiting; }
    bool IsMatchStarted() override { return fromApp ? m_app->IsMatchStarted() != 0 : match; }
    bool IsMatchFinished() override { return fromApp && m_app->IsMatchFinished() != 0; }
    int GetUserId() override { return m_app->GetUserId(); }
    uint32_t GetTitleTextColour() override { return titleColour; }
    bool fromApp = false, waiting = false;
    uint32_t titleColour = 0;

private:
    CGameApp* m_app;
};

GameBoardParts MakeBoard(CGameMainView*) {
    auto* board = new CKwzpBoard(GetGameApp());
    return {board, board};
}

SystemBarParts MakeBar(CGameMainView*) {
    static AppSystemBarHost host(g_app);
    auto* bar = new CKwzpSystemBar(&host);
    return {bar, bar};
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The narrowest arrow a player finds and hits at the window's edge, in pixels.
constexpr int kMinArrowColumns = 8;

bool HitsOrOwns(SceneEntity* hit, SceneEntity* target) {
    for (int depth = 0; hit && depth < 32; ++depth) {
        if (hit == target) return true;
        SceneEntity* up = hit->GetOwner() ? hit->GetOwner() : hit->GetParent();
        if (up == hit) break;
        hit = up;
    }
    return false;
}

// Columns of the arrow's middle row where the scene's hit test lands on the arrow inside the window;
// *x gets the middle one (-1 when none).
int ArrowColumns(ObjectModule* scene, SceneEntity* arrow, int W, int* x, int* y) {
    const int left = int(arrow->GetLeft()), w = int(arrow->GetWidth());
    *y = int(arrow->GetTop() + arrow->GetHeight() / 2);
    std::vector<int> hits;
    for (int cx = std::max(0, left); cx < std::min(W, left + w); ++cx)
        if (HitsOrOwns(scene->HitTest(cx, *y), arrow)) hits.push_back(cx);
    *x = hits.empty() ? -1 : hits[hits.size() / 2];
    return int(hits.size());
}

// The side panel shows when its rectangle starts inside the window with room for its panels (the
// probe builds no panels; the view lays out their rectangle all the same).
bool PanelShown(CGameMainView* view, int W) {
    const EntityRect r = view->GetSubSystemRect();
    return r.left > 0 && r.left < W - 200;
}

// Clicks the splitter's arrow twice through the window's input; each click must fold or unfold the
// side panel. Findings: "hidden" when the arrow shows too little of itself, "stuck" when a click left
// the panel as it was.
// The frame after each click goes to `shots` + "_click<n>.png".
std::vector<layout::Finding> ClickSplitter(CAurelonWnd* wnd, ObjectModule* scene, CGameMainView* view, int W,
                                           const std::string& shots) {
    std::vector<layout::Finding> out;
    CSplitterBar* splitter = view->GetSplitter();
    if (!splitter || !splitter->GetArrow()) return {{"hidden", "CSplitterBar", "-", "no arrow"}};
    for (int click = 1; click <= 2; ++click) {
        int x = -1, y = -1;
        const int columns = ArrowColumns(scene, splitter->GetArrow(), W, &x, &y);
        if (columns < kMinArrowColumns)
            out.push_back(
                {"hidden", "CSplitterBar arrow", "-",
                 std::to_string(columns) + " px wide uncovered @" + std::to_string(x) + "," + std::to_string(y)});
        if (x < 0) return out;
        const bool before = PanelShown(view, W);
        plat::input::MouseMove(wnd->GetWindow(), x, y);
        plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, true, x, y);
        plat::input::MouseButtonEvent(wnd->GetWindow(), plat::MouseButton::Left, false, x, y);
        shot::PumpMessages(300);
        if (PanelShown(view, W) == before)
            out.push_back(
                {"stuck", "CSplitterBar arrow", "SubSystem",
                 std::string("click ") + std::to_string(click) + (before ? " left it shown" : " left it folded")});
        int32_t fw = 0, fh = 0;
        const std::vector<uint32_t> frame = plat::ReadWindowPixels(wnd->GetWindow(), &fw, &fh);
        if (!frame.empty())
            WriteFile(shots + "_click" + std::to_string(click) + ".png",
                      testutil::EncodePng(frame.data(), uint32_t(fw), uint32_t(fh)));
    }
    return out;
}

// A named part of the table: left, top, right, bottom.
using Part = std::pair<std::string, std::array<double, 4>>;

// The part as it shows; none when it does not.
std::vector<Part> Shown(const std::string& name, SceneEntity* e) {
    if (!e || !e->IsActive()) return {};
    return {{name, {e->GetLeft(), e->GetTop(), e->GetRight(), e->GetBottom()}}};
}

// What lies over the table on the parts that must stay readable under it ("covered" findings).
std::vector<layout::Finding> Covers(SceneEntity* over, const std::string& what, const std::vector<Part>& under) {
    std::vector<layout::Finding> out;
    for (const auto& [name, p] : under) {
        const double l = std::max(over->GetLeft(), p[0]), r = std::min(over->GetRight(), p[2]);
        const double t = std::max(over->GetTop(), p[1]), b = std::min(over->GetBottom(), p[3]);
        if (l < r && t < b)
            out.push_back({"covered", what, name,
                           "@" + std::to_string(int(l)) + "," + std::to_string(int(t)) + " " +
                               std::to_string(int(r - l)) + "x" + std::to_string(int(b - t))});
    }
    return out;
}

// The auto-play banner shows over the table while the client plays for the user: the clock and
// the pot panel beside it must stay readable under it.
std::vector<layout::Finding> BannerCovers(CKwzpMainView* view, CKwzpBoard* board) {
    PictureEntity* banner = view->GetAutoPlayAnimation();
    if (!banner || !banner->IsActive()) return {{"missing", "auto-play banner", "-", "not shown"}};
    std::vector<Part> under = Shown("clock", board->Clock().ClockHand());
    for (Part& p : Shown("pot panel", board->InfoPanel().m_infoSurface)) under.push_back(std::move(p));
    return Covers(banner, "auto-play banner", under);
}

// The docked match card stays for the rest of the round: the pot panel and the places of every
// seat's discards, their rows full, must stay free beside it.
std::vector<layout::Finding> CardCovers(SceneEntity* card, CKwzpBoard* board) {
    if (!card || !card->IsActive()) return {};
    std::vector<Part> under = Shown("pot panel", board->InfoPanel().m_infoSurface);
    for (int seat = 0; seat < 4; ++seat) {
        const EntityRect d = board->Geometry().SeatDiscards(seat);
        under.push_back({"discard rows of seat " + std::to_string(seat),
                         {double(d.left), double(d.top), double(d.right), double(d.bottom)}});
    }
    return Covers(card, "match card", under);
}

// The name plates as they show, the side seats' turned upright.
std::vector<Part> Plates(CKwzpBoard* board) {
    std::vector<Part> parts;
    for (int seat = 0; seat < 4; ++seat) {
        auto* plate = dynamic_cast<CMahjongPlayerBoard*>(board->GetPlayerBoard(seat));
        SceneEntity* back = plate && plate->IsActive() ? plate->GetBackground() : nullptr;
        if (!back || !back->IsActive()) continue;
        const bool upright = std::fmod(std::fabs(back->GetAngle()), 180.0) > 45.0;
        const double hw = (upright ? back->GetHeight() : back->GetWidth()) / 2;
        const double hh = (upright ? back->GetWidth() : back->GetHeight()) / 2;
        parts.push_back({"name plate " + std::to_string(seat),
                         {back->GetX() - hw, back->GetY() - hh, back->GetX() + hw, back->GetY() + hh}});
    }
    return parts;
}

// Whether e is the card or hangs on it (its buttons).
bool CardPart(SceneEntity* card, SceneEntity* e) {
    for (int depth = 0; e && depth < 64; ++depth) {
        if (e == card) return true;
        SceneEntity* up = e->GetOwner() ? e->GetOwner() : e->GetParent();
        e = up == e ? nullptr : up;
    }
    return false;
}

// Whether the board has a place for the card, 2 px from the pot panel, the clock, every seat's
// discard rows, the name plates, the own hand, the hands laid down, the last discard and the
// board's buttons: every place 2 px apart is tried.
bool BoardHasRoom(ObjectModule* objects, CKwzpBoard* board, SceneEntity* card) {
    std::vector<Part> kept = Plates(board);
    for (SceneEntity* e : {static_cast<SceneEntity*>(board->InfoPanel().m_infoSurface),
                           static_cast<SceneEntity*>(board->Clock().ClockHand()),
                           static_cast<SceneEntity*>(board->Clock().ClockDigits())})
        for (Part& p : Shown("", e)) kept.push_back(std::move(p));
    for (int seat = 0; seat < 4; ++seat) {
        const EntityRect d = board->Geometry().SeatDiscards(seat);
        kept.push_back({"", {double(d.left), double(d.top), double(d.right), double(d.bottom)}});
    }
    const EntityRect r = board->GetLayoutRect();
    objects->ForEachObject([&](SceneEntity* e) {
        if (!e->IsActive() || !e->IsShown()) return;
        auto* tile = dynamic_cast<CMahjongCardLayer*>(e);
        const bool needed = tile ? tile->m_place == PLACE_THROWN || tile->m_place == PLACE_LAID_DOWN ||
                                       (tile->m_seat == 3 && tile->m_place == PLACE_HAND)
                                 : dynamic_cast<Button*>(e) && e->GetX() >= r.left && e->GetX() < r.right &&
                                       e->GetY() >= r.top && e->GetY() < r.bottom;
        if (needed && !CardPart(card, e))
            kept.push_back({"", {e->GetLeft(), e->GetTop(), e->GetRight(), e->GetBottom()}});
    });
    const double w = card->GetWidth(), h = card->GetHeight(), gap = 2;
    for (double y = r.top; y + h <= r.bottom; y += 2)
        for (double x = r.left; x + w <= r.right; x += 2) {
            bool free = true;
            for (const auto& [name, k] : kept)
                if (x < k[2] + gap && k[0] - gap < x + w && y < k[3] + gap && k[1] - gap < y + h) {
                    free = false;
                    break;
                }
            if (free) return true;
        }
    return false;
}

// The docked card over the side panel ("covered" findings of the side panel's parts under it) is
// the card's place where the board has no room for it: so told, the check lets it stand.
void TellCardOverSidePanel(ObjectModule* objects, CKwzpBoard* board, SceneEntity* card,
                           std::vector<layout::Finding>* findings) {
    if (!card || !card->IsActive()) return;
    const std::string side = " (side panel)";
    int room = -1;  // not yet scanned
    for (layout::Finding& f : *findings) {
        int x = 0, y = 0;
        if (f.kind != "covered" || f.second.size() < side.size() ||
            f.second.compare(f.second.size() - side.size(), side.size(), side) != 0 ||
            std::sscanf(f.detail.c_str(), "@%d,%d", &x, &y) != 2 || x < card->GetLeft() || x >= card->GetRight() ||
            y < card->GetTop() || y >= card->GetBottom())
            continue;
        if (room < 0) room = BoardHasRoom(objects, board, card) ? 1 : 0;
        f.first = "match card";
        if (!room) f.detail += ", no room on the board";
    }
}

// The match-end stamp and the system board's notice both show on the match result screen: the
// stamp must leave the notice readable ("covered" findings).
std::vector<layout::Finding> StampCovers(CKwzpMainView* view) {
    PictureEntity* stamp = view->GetCentreAnimation();
    MatchDisplay* match = view->GetMatchDisplay();
    SurfaceEntity* notice = match ? match->GetSystemBoard() : nullptr;
    if (!stamp || !stamp->IsActive() || !notice || !notice->IsActive())
        return {{"missing", "match-end stamp or notice", "-", "not shown"}};
    const double l = std::max(stamp->GetLeft(), notice->GetLeft()), r = std::min(stamp->GetRight(), notice->GetRight());
    const double t = std::max(stamp->GetTop(), notice->GetTop()), b = std::min(stamp->GetBottom(), notice->GetBottom());
    if (l >= r || t >= b) return {};
    return {{"covered", "match-end stamp", "system board notice",
             "@" + std::to_string(int(l)) + "," + std::to_string(int(t)) + " " + std::to_string(int(r - l)) + "x" +
                 std::to_string(int(b - t))}};
}

// The lottery's phone prize panel lies over the window's upper part: the figures of the credit row
// and the draws left, with the captions the window's picture shows a line above them, must stay
// readable ("covered" findings).
std::vector<layout::Finding> PhonePanelCovers(CKwzpBoard* board) {
    LotteryWindow& lottery = board->Lottery();
    SceneEntity* panel = lottery.m_lotteryPhonePanel;
    if (!panel || !panel->IsActive()) return {{"missing", "phone prize panel", "-", "not shown"}};
    std::vector<layout::Finding> out;
    const std::pair<const char*, SceneEntity*> figures[] = {{"credit", lottery.m_lotteryCreditDigits},
                                                            {"cost", lottery.m_lotteryCostDigits},
                                                            {"draws left", lottery.m_lotteryDrawsLeftDigits}};
    for (const auto& [name, e] : figures) {
        if (!e || !e->IsActive()) continue;
        const double l = std::max(panel->GetLeft(), e->GetLeft()), r = std::min(panel->GetRight(), e->GetRight());
        const double t = std::max(panel->GetTop(), e->GetTop() - e->GetHeight());
        const double b = std::min(panel->GetBottom(), e->GetBottom());
        if (r - l >= 2 && b - t >= 2)
            out.push_back({"covered", "phone prize panel", std::string(name) + " and its caption",
                           "@" + std::to_string(int(l)) + "," + std::to_string(int(t)) + " " +
                               std::to_string(int(r - l)) + "x" + std::to_string(int(b - t))});
    }
    return out;
}

// A window over the table (the lottery window, the docked match card): each name plate, button
// and the pot panel there lies wholly under it or wholly beside it, no half name, button's edge or
// caption without its figure at its border ("cut" findings).
std::vector<layout::Finding> WindowCuts(CKwzpBoard* board, SceneEntity* window, const std::string& what) {
    if (!window || !window->IsActive()) return {{"missing", what, "-", "not shown"}};
    const double wl = window->GetLeft(), wt = window->GetTop(), wr = window->GetRight(), wb = window->GetBottom();
    std::vector<Part> parts = Plates(board);
    for (Button* b :
         {board->m_btnSubsidy, board->m_btnGuo, board->m_btnHu, board->m_btnGang, board->m_btnPeng, board->m_btnChi})
        if (b && b->IsActive() && b->IsShown())
            parts.push_back({"button #" + std::to_string(b->GetCommand().code),
                             {b->GetLeft(), b->GetTop(), b->GetRight(), b->GetBottom()}});
    if (SceneEntity* pot = board->InfoPanel().m_infoSurface; pot && pot->IsActive() && pot->IsShown())
        parts.push_back({"pot panel", {pot->GetLeft(), pot->GetTop(), pot->GetRight(), pot->GetBottom()}});
    std::vector<layout::Finding> out;
    for (const auto& [name, r] : parts) {
        const double l = std::max(wl, r[0]), t = std::max(wt, r[1]), rr = std::min(wr, r[2]), b = std::min(wb, r[3]);
        const bool meets = rr - l >= 1 && b - t >= 1;
        const bool holds = wl <= r[0] && r[2] <= wr && wt <= r[1] && r[3] <= wb;
        if (meets && !holds)
            out.push_back({"cut", what, name,
                           "@" + std::to_string(int(l)) + "," + std::to_string(int(t)) + " " +
                               std::to_string(int(rr - l)) + "x" + std::to_string(int(b - t))});
    }
    return out;
}

// Pumps the engine until nothing moves any more (panels sliding in), at most about 4 s: a slow
// machine must not catch a panel half way.
void Settle(ObjectModule* objects) {
    auto where = [objects] {
        std::vector<std::pair<double, double>> at;
        objects->ForEachObject([&](SceneEntity* e) { at.emplace_back(e->GetX(), e->GetY()); });
        return at;
    };
    auto before = where();
    for (int i = 0; i < 40; ++i) {
        shot::PumpMessages(100);
        auto now = where();
        if (now == before) return;
        before = std::move(now);
    }
}

}  // namespace

int main(int argc, char** argv) {
    InstallReplayBoards();
    if (argc < 6) {
        std::fprintf(stderr, "usage: kwzp_layout_probe <screen> <w> <h> <out.png> <report.txt> [skin]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const int W = std::atoi(argv[2]), H = std::atoi(argv[3]);
    const std::string skin = argc > 6 ? argv[6] : "";
    if (W < 640 || H < 480 || !probe::KnownScreen(kind)) return 2;
    boardtest::BoardApp app;
    g_app = &app;
    if (!shot::SeatSampleTable(app)) return 8;
    probe::Scene scene{&app, nullptr, nullptr, nullptr, std::filesystem::path(argv[5]).parent_path().string() + "/"};
    if (!probe::PrepareScreen(kind, &scene)) return 9;
    SetGameBoardFactory(MakeBoard);
    SetSystemBarFactory(MakeBar);
    plat::SetHeadlessScreen(W, H);
    layout::StartTextRecord();

    ProbeHost host(W, H, &app);
    // The exit board of a running match; the match screens build the view's match display too.
    host.fromApp = app.IsMatchMode() != 0;
    host.match = kind == "exit" || host.fromApp;
    host.waiting = kind == "matchwait";
    // The title in the skin's colour, as the client's host answers it (the client finds the skin's
    // ini beside itself, the probe in the skin folder it was given).
    host.titleColour = skin.empty() ? app.GetColorTitleText() : LoadCommColors(skin + "/skin.ini").titleText;
    CAurelonWnd wnd;
    CKwzpMainView* view = shot::StartMainView(wnd, &host, app, W, H, skin);
    if (!view) return 3;
    scene.view = view;
    scene.wnd = &wnd;
    scene.board = dynamic_cast<CKwzpBoard*>(view->GetMainGame());
    scene.bar = dynamic_cast<CKwzpSystemBar*>(view->GetSubSystem());
    if (!scene.board) return 4;
    if (probe::RestoresTable(kind)) {
        scene.board->RestoreTable();
        // The players are seated as their entering records seat them: each plate shows its player.
        for (int chair = 0; chair < 4; ++chair) scene.board->OnPlayerSeated(chair);
    }
    shot::PumpMessages(200);
    if (const int failed = probe::OpenScreen(kind, &scene)) return failed;
    shot::PumpMessages(1200);
    auto* objects = dynamic_cast<ObjectModule*>(wnd.GetCore()->FindModule(MODULE_OBJECT));
    if (!objects) return 4;
    Settle(objects);
    // A fault planted for the check's own test.
    if (const char* plant = std::getenv("KWZP_LAYOUT_PLANT"); plant && *plant) {
        if (!probe::Plant(plant, &scene, objects, W)) return 11;
        shot::PumpMessages(400);
    }
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> frame = plat::ReadWindowPixels(wnd.GetWindow(), &w, &h);
    if (frame.empty()) return 6;
    std::vector<layout::Finding> findings;
    if (kind == "splitter") {
        std::string shots = argv[4];
        if (shots.size() > 4 && shots.compare(shots.size() - 4, 4, ".png") == 0) shots.resize(shots.size() - 4);
        findings = ClickSplitter(&wnd, objects, view, W, shots);
    } else {
        // The folded and shown states are checked by the other screens; this one tells only the splitter's.
        findings = layout::CheckScene(objects, frame, w, h);
        if (kind == "lottery") {
            for (layout::Finding& f : PhonePanelCovers(scene.board)) findings.push_back(std::move(f));
            for (layout::Finding& f : WindowCuts(scene.board, scene.board->Lottery().m_lotteryWindow, "lottery window"))
                findings.push_back(std::move(f));
        }
        if (kind == "matchcard" || kind.rfind("matchdeal", 0) == 0) {
            SceneEntity* card = view->GetPlayerCard()->GetSurface();
            // Docked where the board has no room and the side panel is folded, the card waits
            // folded away with it.
            CSplitterBar* splitter = view->GetSplitter();
            const bool away = card && !card->IsActive() && view->GetPlayerCard()->IsPinned() && splitter &&
                              splitter->IsCollapsed() && !BoardHasRoom(objects, scene.board, card);
            if (!away)
                for (layout::Finding& f : WindowCuts(scene.board, card, "match card")) findings.push_back(std::move(f));
            for (layout::Finding& f : CardCovers(card, scene.board)) findings.push_back(std::move(f));
            TellCardOverSidePanel(objects, scene.board, card, &findings);
        }
        if (kind == "matchresult")
            for (layout::Finding& f : StampCovers(view)) findings.push_back(std::move(f));
        if (kind == "marks" || kind == "lateround") {
            for (layout::Finding& f : BannerCovers(view, scene.board)) findings.push_back(std::move(f));
            for (layout::Finding& f : layout::CheckCovered(objects, view->GetAutoPlayAnimation(), "auto-play banner"))
                findings.push_back(std::move(f));
        }
    }
    if (!WriteFile(argv[4], testutil::EncodePng(frame.data(), uint32_t(w), uint32_t(h)))) return 7;
    if (!WriteFile(argv[5], layout::FormatFindings(findings))) return 7;
    std::fflush(nullptr);
    std::_Exit(0);
}
