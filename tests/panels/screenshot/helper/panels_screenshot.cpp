// Opens the game window with the main view as its root and one side-panel piece on it, and writes
// what it shows as a PNG: kwzp_panels_screenshot <userlist|card|scores> <out.png> <skin folder>
// <hall folder>. userlist: the user list with a row's menu open; card: the player card beside the
// pointer; scores: the advert bar's score page after five rounds. Exit code 0 on success.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/notifications/visit_data.h"
#include "engine/core/aurelon_wnd.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/resource_module.h"
#include "mainview/game_main_view.h"
#include "panels/advert/advert_bar.h"
#include "panels/advert/advert_bar_host.h"
#include "panels/lists/user_list_bar.h"
#include "panels/lists/user_list_host.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/textcodec.h"
#include "png_writer.h"
#include "support/shot_skin.h"
#include "support/shot_view_host.h"

// LeakSanitizer, when it is linked in, asks this hook for its options; the answer turns leak
// reports off, so they cannot change the exit code.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr int kW = 800, kH = 600;

// Builds a record whose figures follow from the id, so rows differ and repeat from run to run. Id
// 12 gets silver 14400 and score 52; id 11 is the exception with -35, which puts a negative score
// in the picture. Fields not set here stay zero.
GameUserRecord User(int id, const char* name, int chair, int character, int lookOn = 0) {
    GameUserRecord u{};
    u.userId = id;
    CopyFieldText(u.name, sizeof u.name, name);
    // Odd ids get a two-character level name and even ids an eight-character one, so the same
    // column holds both short and long text.
    CopyFieldText(u.levelName, sizeof u.levelName, id % 2 ? "雀圣" : "初出茅庐新手上路");
    u.chair = chair;
    u.lookOn = lookOn;
    u.character = character;
    u.silver = 1200 * id;
    u.score = id == 11 ? -35 : 40 + id;
    u.won = 3;
    u.lost = 1;
    u.experience = 320;
    u.netSpeed = 50;
    return u;
}

class ShotHost : public shot::ShotViewHost {
public:
    explicit ShotHost(std::string hall) : ShotViewHost(kW, kH), m_hall(std::move(hall)) {}
    bool IsSilverRoom() override { return true; }
    // With no hall folder the path is empty rather than one starting at the root. For hall "h" and
    // character 2 it is "h/Share/Image/Character/2/".
    std::string GetCharacterDir(int character) override {
        return m_hall.empty() ? "" : m_hall + "/Share/Image/Character/" + std::to_string(character) + "/";
    }
    int GetUserId() override { return 11; }
    int GetMyChair() override { return 1; }
    int GetUserChair(int id) override { return id == 11 ? 1 : 0; }
    // Knows user 11 alone, with the same values as seat 1 of ListHost; for other ids it returns
    // false and leaves out untouched.
    bool FindUserRecord(int userId, GameUserRecord* out) override {
        if (userId != 11) return false;
        *out = User(11, "自己", 1, 2);
        return true;
    }

private:
    std::string m_hall;
};

// Serves a fixed table of four players and two onlookers. The view pointer is borrowed, so the
// view must outlive calls to GetCharacterPicture.
class ListHost : public UserListHost {
public:
    explicit ListHost(CGameMainView* view) : m_view(view) {
        seats[0] = User(12, "东风不败", 0, 1);
        seats[1] = User(11, "自己", 1, 2);
        seats[2] = User(13, "<c=255>红字名", 2, 3);
        seats[3] = User(14, "北风", 3, 0);
        lookOns[0] = User(31, "看客甲", 1, 0, 1);
        lookOns[1] = User(32, "看客乙", 2, 0, 1);
    }
    // The bound is the array size, not GetChairCount: chairs 4 to 7 give a zeroed record with user
    // id 0, and null comes only from outside 0 to 7.
    const GameUserRecord* SeatRecord(int c) override { return c >= 0 && c < 8 ? &seats[c] : nullptr; }
    const GameUserRecord* LookOnRecord(int s) override { return s >= 0 && s < 64 ? &lookOns[s] : nullptr; }
    int GetChairCount() override { return 4; }
    int GetUserId() override { return 11; }
    int GetMyChair() override { return 1; }
    bool IsLookOn() override { return false; }
    bool IsGameStarted() override { return true; }
    bool IsRandomTableRoom() override { return false; }
    int GetUserChair(int id) override {
        // Seats are searched before onlookers, and comparing the pointer with seats picks the
        // right array length. Id 31 is in no seat, so it is found in lookOns[0] and gives chair 1.
        for (const GameUserRecord* t : {seats, lookOns})
            for (int i = 0; i < (t == seats ? 8 : 64); ++i)
                if (t[i].userId == id) return t[i].chair;
        return -1;
    }
    // Relies on the ids chosen in the constructor: players are 11 to 14, onlookers 31 and 32.
    bool IsLookOnUser(int id) override { return id >= 31; }
    std::string GetUserName(int id) override { return id == 11 ? "自己" : "看客甲"; }
    std::string GetUserNameAtChair(int c) override { return c >= 0 && c < 8 ? seats[c].name : ""; }
    uint32_t GetHeaderColour() override { return 0x355808; }
    uint32_t GetTextColour() override { return 0x202020; }
    std::string GetCharacterPicture(int id, int kind) override { return m_view->LoadCharacterPicture(id, kind); }
    void ShowPlayerInfo(int) override {}
    bool CallPlayer(int, int) override { return true; }
    bool HasLookOnAsk(int) override { return true; }  // the onlookers asked
    bool IsLookOnAllowed(int) override { return false; }
    bool AnswerLookOn(int, bool) override { return true; }
    bool CopyText(const std::string&) override { return true; }

    GameUserRecord seats[8]{};
    GameUserRecord lookOns[64]{};

private:
    CGameMainView* m_view;
};

class ScoreHost : public AdvertBarHost {
public:
    std::string GetAdvertUrl() override { return ""; }
    bool IsRandomTableRoom() override { return false; }
    bool IsLookOn() override { return false; }
    bool IsSilverRoom() override { return true; }
    int GetChairCount() override { return 4; }
    // Chair 2 is the empty one and must match the blank name in GetUserNameAtChair.
    bool IsChairOccupied(int chair) override { return chair != 2; }
    std::string GetUserNameAtChair(int chair) override {
        static const char* names[] = {"东风不败", "自己", "", "<b>北风"};
        return chair >= 0 && chair < 4 ? names[chair] : "";
    }
    int GetRoundCount() override { return 5; }
    // Chairs differ by 120 and even chairs count downwards per slot: chair 3, slot 2 gives 240 +
    // 20 = 260, chair 0, slot 2 gives -120 - 20 = -140.
    int GetRoundScore(int chair, int slot) override { return (chair - 1) * 120 + slot * 10 * (chair % 2 ? 1 : -1); }
    // Gives -300, -50, 200 and 450 for chairs 0 to 3; these are set apart from the round scores
    // and are not their sum.
    int GetScoreTotal(int chair) override { return chair * 250 - 300; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: kwzp_panels_screenshot <userlist|card|scores> <out.png> [skin] [hall]\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::string skin = argc > 3 ? argv[3] : "";
    const std::string hall = argc > 4 ? argv[4] : "";
    plat::SelectDisplay(plat::DisplayKind::Sdl);
    // Declared before the window, so on an early return it is destroyed after it.
    ShotHost host(hall);
    CAurelonWnd wnd;
    if (!wnd.Create("开心麻将", plat::WINDOW_VISIBLE, plat::Rect{0, 0, kW, kH})) {
        std::fprintf(stderr, "no window: %s\n", plat::DisplayError().c_str());
        return 3;
    }
    auto* view = new CGameMainView(&host);
    auto* res = new ResourceModule;
    shot::LoadSkin(res, skin);
    wnd.StartEngine(view, res);
    view->OnLayout();
    shot::PumpMessages(200);

    ListHost listHost(view);
    ScoreHost scoreHost;
    if (kind == "userlist") {
        auto* list = new CMahjongUserListBar(&listHost);
        view->AddChild(list);
        list->SetZ(100);
        list->Activate();
        // The columns go in before Build, and the block is fetched only after it.
        AddStandardColumns(list, true);
        list->Build();
        list->SetPanelRect(500, 60, 280, 260);
        // The right press on the third row (the player with the markup name).
        if (CUserListBlock* block = list->GetBlock()) {
            SurfaceEntity* s = block->GetSurface();
            InputState in;
            in.x = int32_t(s->GetLeft()) + 40;
            // Row index 2 is the third row: with a row height of 20 this is 45 below the top,
            // inside 40 to 60. The surface's own position is added first.
            in.y = int32_t(s->GetTop()) + 2 * block->GetRowHeight() + 5;
            // The event carries the address of in as an integer, so in must stay alive during
            // HandleEvent; the move below reuses it with a new y.
            const ObjectEvent press{block->GetId(), ROWEVT_RPRESS, 0, reinterpret_cast<intptr_t>(&in)};
            block->HandleEvent(&press);
            // Moves the pointer to the first row, away from the row that was pressed.
            in.y = int32_t(s->GetTop()) + 5;
            const ObjectEvent move{block->GetId(), ROWEVT_MOVE, 0, reinterpret_cast<intptr_t>(&in)};
            block->HandleEvent(&move);
        }
    } else if (kind == "card") {
        GameUserRecord own = listHost.seats[1];
        view->ShowPlayerCard(own);
        // Passes only the id, and 11 is the one id for which ShotHost::FindUserRecord has a
        // record.
        view->ShowSmallPlayerBoard(own.userId, 120, 80);
    } else if (kind == "scores") {
        auto* bar = new CMahjongAdvertBar(&scoreHost);
        view->AddChild(bar);
        bar->SetZ(100);
        bar->Activate();
        bar->SetPanelRect(500, 60, 280, 200);
    } else {
        // An unknown kind is noticed only here, after the window has opened, and shares exit code
        // 2 with the usage error.
        return 2;
    }
    // Lets the new panel handle its messages and draw before the window is captured.
    shot::PumpMessages(1500);
    if (const int failed = testutil::WriteWindowPng(wnd.GetWindow(), argv[2])) return failed;
    // _Exit does not flush stdio buffers, so this must come first. It also skips destructors and
    // exit handlers, so the window, view and panels are never torn down.
    std::fflush(nullptr);
    std::_Exit(0);
}
