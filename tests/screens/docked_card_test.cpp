// The match card a player opens from the match list between two rounds stays docked on the table
// through the next round: it must leave that round's pot panel and the places of every seat's
// discards free. Driven as a player drives it: the round's result, a click on a match-list row,
// the server's card, then the next round through the client's notification path (its information
// and the deal, or the running round's table as a reconnection brings it), and the side panel
// folded or opened again by its arrow. Where the board has no room the card docks over the side
// panel beside the match list, and folds away with the panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client_screen.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/splitter_bar.h"
#include "mainview/player_card.h"
#include "panels/lists/match_list.h"
#include "panels/lists/match_list_bar.h"
#include "sample_result.h"
#include "support/match_shot_records.h"
#include "support/round_start_record.h"

namespace {

// The side panel through the round's start: open, folded by its arrow before the round and left so,
// or folded and opened again once the round shows.
enum class Panel { Open, Folded, Reopened };
// Where the card lies then: on the board, over the side panel beside the match list (where the
// board has no room), or folded away (the side panel folded and the board with no room).
enum class Spot { Board, SidePanel, Away };

struct Window {
    const char* name;
    int w, h;
    Panel panel;
    bool snapshot;  // the round comes as a table snapshot, not dealt
    Spot spot;
};

const Window kWindows[] = {
    {"dealt", 1920, 1080, Panel::Open, false, Spot::Board},
    {"dealt_folded_then_opened", 1920, 1080, Panel::Reopened, false, Spot::Board},
    {"laptop_dealt", 1366, 768, Panel::Open, false, Spot::SidePanel},
    {"laptop_restored", 1366, 768, Panel::Open, true, Spot::SidePanel},
    {"laptop_dealt_folded_then_opened", 1366, 768, Panel::Reopened, false, Spot::SidePanel},
    {"small_dealt", 800, 600, Panel::Open, false, Spot::SidePanel},
    {"small_dealt_folded", 800, 600, Panel::Folded, false, Spot::Away},
    {"small_restored_folded_then_opened", 800, 600, Panel::Reopened, true, Spot::SidePanel},
    {"mid_dealt", 1024, 768, Panel::Open, false, Spot::SidePanel},
    {"mid_dealt_folded", 1024, 768, Panel::Folded, false, Spot::Away},
};

void PrintTo(const Window& w, std::ostream* os) { *os << w.name; }

class DockedCardTest : public ClientScreenTest, public ::testing::WithParamInterface<Window> {
protected:
    void Notify(uint32_t id, const std::vector<uint8_t>& payload) {
        app->Notify().OnNotify(id, payload.data(), static_cast<uint32_t>(payload.size()));
    }
    void ClickCentre(SceneEntity* e) { Click(int32_t(e->GetX()), int32_t(e->GetY())); }
    CMatchListBlock* Row(int userId) {
        auto* list = dynamic_cast<CMatchListBar*>(bar->FindObjectByName("MatchListBar"));
        if (list)
            for (CMatchListBlock* r : list->GetList()->GetRows())
                if (r->GetUserId() == userId && r->GetSurface()) return r;
        return nullptr;
    }
};

::testing::AssertionResult Apart(SceneEntity* card, const std::string& what, double l, double t, double r, double b) {
    if (card->GetRight() <= l || r <= card->GetLeft() || card->GetBottom() <= t || b <= card->GetTop())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the card " << card->GetLeft() << "," << card->GetTop() << "-"
                                         << card->GetRight() << "," << card->GetBottom() << " lies on " << what << " "
                                         << l << "," << t << "-" << r << "," << b;
}

TEST_P(DockedCardTest, LeavesTheNextRoundsPotPanelAndDiscardRowsFree) {
    const Window& w = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartApp(w.w, w.h));
    app->SetMatchMode(1);
    app->Launch().userId = 1001;
    shot::SetUpMatch(app.get());
    ASSERT_NO_FATAL_FAILURE(OpenWindow(true));
    shot::EnterMatch(app.get(), 500, -3724);
    shot::FillRanking(app.get());
    bar->RefreshMatchList();
    Run(300);

    Notify(211080, shot::SampleResultRecord(false));
    Run(300);
    CMatchListBlock* row = Row(shot::kCardUser);
    ASSERT_NE(row, nullptr);
    ClickCentre(row->GetSurface());
    shot::ShowMatchCard(app.get(), 3, row->GetName().c_str());
    Run(300);
    SurfaceEntity* card = view->GetPlayerCard()->GetSurface();
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->IsActive());
    CSplitterBar* splitter = view->GetSplitter();
    ASSERT_TRUE(splitter && splitter->GetArrow());
    auto toggle = [&](bool open) {
        ClickCentre(splitter->GetArrow());
        Run(300);
        // At 800 the round's result lies on the arrow, up to 1366 the card docked beside the list:
        // the splitter's own event, as the layout probe sends it.
        SceneEntity* arrow = splitter->GetArrow();
        const bool underCard = card->IsActive() && !Apart(card, "the arrow", arrow->GetLeft(), arrow->GetTop(),
                                                          arrow->GetRight(), arrow->GetBottom());
        if ((splitter->IsExpanded() != 0) != open && (w.w <= 800 || underCard)) {
            const ObjectEvent fold = MakeObjectEvent(splitter->GetId(), Wire(SplitterEvent::Toggle), 0, 0);
            splitter->HandleEvent(&fold);
            Run(300);
        }
        ASSERT_EQ(splitter->IsExpanded() != 0, open);
    };
    if (w.panel != Panel::Open) {
        ASSERT_NO_FATAL_FAILURE(toggle(false));
    }

    if (w.snapshot) {
        const boardtest::Snapshot table = boardtest::SampleTable();
        Notify(211160, std::vector<uint8_t>(table.bytes.begin(), table.bytes.end()));
    } else {
        Notify(211040, roundrec::RoundStart(4, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48}));
    }
    SurfaceEntity* pot = nullptr;
    // The dice roll and rest, then the tiles are dealt and the pot panel shows.
    for (int i = 0; i < 150 && !(pot && pot->IsActive()); ++i) {
        Run(100);
        pot = board->InfoPanel().m_infoSurface;
    }
    ASSERT_TRUE(pot && pot->IsActive()) << "the round's table did not show";
    Run(500);
    if (w.panel == Panel::Reopened) {
        ASSERT_NO_FATAL_FAILURE(toggle(true));
    }

    EXPECT_EQ(card->IsActive(), w.spot != Spot::Away);
    EXPECT_TRUE(view->GetPlayerCard()->IsPinned());
    if (!card->IsActive()) return;
    EXPECT_TRUE(Apart(card, "the pot panel", pot->GetLeft(), pot->GetTop(), pot->GetRight(), pot->GetBottom()));
    auto* clock = board->Clock().ClockHand();
    EXPECT_TRUE(Apart(card, "the clock", clock->GetLeft(), clock->GetTop(), clock->GetRight(), clock->GetBottom()));
    for (int seat = 0; seat < 4; ++seat) {
        const EntityRect d = board->Geometry().SeatDiscards(seat);
        EXPECT_TRUE(Apart(card, "the discard rows of seat " + std::to_string(seat), d.left, d.top, d.right, d.bottom));
    }
    const EntityRect r = view->GetMainGameRect();
    const EntityRect side = view->GetSubSystemRect();
    EXPECT_GE(card->GetLeft(), r.left);
    EXPECT_GE(card->GetTop(), r.top);
    if (w.spot == Spot::Board) {
        EXPECT_LE(card->GetRight(), r.right);
    } else {
        // Its right edge on the side panel's, beside the match list.
        EXPECT_NEAR(card->GetRight(), side.right, 1.0);
        EXPECT_LT(card->GetTop(), side.top + (side.bottom - side.top) / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DockedCardTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<Window>& info) { return std::string(info.param.name); });

}  // namespace
