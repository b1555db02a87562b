// A board with the table's controls in a headless engine: plain pictures of the skin's sizes
// (so that places can be computed), the controls created as the board's creation would, a main
// view that records what it is sent, and a board that records its sounds, deals and clock ticks.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/hud_controls.h"
#include "board/hud/kwzp_player_board.h"
#include "board/play/kwzp_deal.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "support/test_markup.h"

namespace boardtest {

// The main view's scene object, seen through the application.
class HudView : public LayoutObject, public MainViewServices {
public:
    GameBoardServices* GetGameBoard() override { return nullptr; }
    SystemBarServices* GetSystemBar() override { return nullptr; }
    void OnInitDone() override {}
    void ShowMessageBox(const Markup&, const BoxAction&, const BoxAction&, int, int, const char*) override {}
    void ShowCloseNotice(const Markup&, int, int, const char*) override {}
    std::string GetCharacterPicture(int characterId, int sizeKind) override {
        asked.push_back(characterId * 10 + sizeKind);
        return "Character1Type1";
    }
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (ev) events.push_back(*ev);
        return LayoutObject::HandleEvent(ev);
    }
    std::vector<ObjectEvent> events;
    std::vector<int> asked;
};

class HudApp : public BoardApp {
public:
    MainViewServices* GetMainView() override { return view; }
    void SendSystemBarEvent(const Markup& markup) override { lines.push_back(TestText(markup)); }
    HudView* view = nullptr;
    std::vector<std::string> lines;
};

// Sounds written down by name instead of played.
class RecordingSound : public BoardSound {
public:
    RecordingSound(CMahjongBoard& board, std::vector<std::string>& sounds) : BoardSound(board), m_sounds(sounds) {}
    void PlayBoardSound(const char* name) override { m_sounds.push_back(name); }

private:
    std::vector<std::string>& m_sounds;
};

// A deal that only counts its starts.
class CountingDeal : public KwzpDeal {
public:
    CountingDeal(CKwzpBoard& board, int& deals) : KwzpDeal(board), m_deals(deals) {}
    void StartDealAnimation() override { ++m_deals; }

private:
    int& m_deals;
};

class HudBoard : public CKwzpBoard {
public:
    HudBoard() : CKwzpBoard(::GetGameApp()) {
        SetSound(std::make_unique<RecordingSound>(*this, sounds));
        m_deal = std::make_unique<CountingDeal>(*this, deals);
    }
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (ev) ++seen[ev->code];
        return CKwzpBoard::HandleEvent(ev);
    }
    std::map<uint32_t, int> seen;
    std::vector<std::string> sounds;
    int deals = 0;
};

class HudTest : public BoardTest {
protected:
    void SetUp() override;
    // A plain picture of one colour (COLORREF).
    void AddPicture(const std::string& name, int w, int h, uint32_t colour = 0x808080);
    // The controls the tests need, made as the board's creation makes them.
    void CreateControls();
    // Board rectangle and drawing area.
    void SetView(int w, int h, EntityRect rect);
    void SetView(int w, int h) { SetView(w, h, EntityRect{0, 0, w, h}); }
    // Runs the engine for ms of engine clock, in steps.
    void Run(uint32_t ms, uint32_t step = 10);
    void SetSeat(int chair, int userId, const char* name);

    HudApp* App() { return static_cast<HudApp*>(app.get()); }

    HudBoard* hud = nullptr;
    HudView* view = nullptr;
};

// A board of the main view at one window size, for placement tests: the board's rectangle and
// whether the side panel is open.
struct HudBoardSize {
    const char* name;
    int viewW, viewH;
    EntityRect rect;
    bool panelOpen;
};

// Two entities' rectangles share at least one pixel.
inline bool Meet(SceneEntity* a, SceneEntity* b) {
    return std::min(a->GetRight(), b->GetRight()) - std::max(a->GetLeft(), b->GetLeft()) >= 1 &&
           std::min(a->GetBottom(), b->GetBottom()) - std::max(a->GetTop(), b->GetTop()) >= 1;
}

inline bool Inside(SceneEntity* e, const EntityRect& r) {
    return e->GetLeft() >= r.left && e->GetTop() >= r.top && e->GetRight() <= r.right && e->GetBottom() <= r.bottom;
}

// An entity's rectangle as a failure message shows it.
inline std::string Where(SceneEntity* e) {
    return "(" + std::to_string(e->GetLeft()) + "," + std::to_string(e->GetTop()) + ")-(" +
           std::to_string(e->GetRight()) + "," + std::to_string(e->GetBottom()) + ")";
}

}  // namespace boardtest
