// A live table replaced (the next round, a restored table) by a notification handled inside an
// update, as one is when the window's messages are dispatched from inside an update (a modal box,
// a synchronous request), in the very update where an action of the round before is due: its deal
// end, its opening ting wait, its gang's replacement draw. Nothing of that round runs over the new
// table: it shows what the same notification shows when handed over between two updates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/requests/game_requests.h"
#include "board/board_fixture.h"
#include "claim_table.h"
#include "engine/core/scene_object.h"
#include "replay/recording_dispatch.h"
#include "replay_live_table.h"
#include "replay_table_view.h"
#include "support/courier.h"

namespace {

using replaytest::Bytes;
using replaytest::ClaimApp;
using replaytest::kOwnChair;
using replaytest::RecordWords;
using replaytest::T;
using replaytest::TableView;

constexpr uint32_t kRoundInfo = 211040, kTableState = 211160, kThrown = 222170, kDrawn = 229160;
constexpr uint32_t kGangOnDiscard = 229045, kTingResult = 229810;

// The round before: what is due, and how the table reaches the moment before it.
enum class Due { DealEnd, TingWait, ReplacementDraw };
enum class Replacement { NextRound, RestoredTable };

// m1 m1, p2 p2, s3 s3 s3, m9 x3, p7, s9, m4: the own 13.
const std::vector<int32_t> kOldHand = {T(0, 1, 0), T(0, 1, 1), T(1, 2, 0), T(1, 2, 1), T(2, 3, 0),
                                       T(2, 3, 1), T(2, 3, 2), T(0, 9, 0), T(0, 9, 1), T(0, 9, 2),
                                       T(1, 7, 0), T(2, 9, 0), T(0, 4, 0)};
const std::vector<int32_t> kNewHand = {T(1, 1, 0), T(1, 1, 1), T(1, 3, 0), T(1, 4, 0), T(1, 5, 0),
                                       T(2, 1, 0), T(2, 2, 0), T(2, 4, 0), T(2, 6, 0), T(2, 6, 1),
                                       T(0, 5, 0), T(0, 6, 0), T(0, 7, 0)};
constexpr int kReplacementTile = T(1, 8, 0);

class TableReplacedInAnUpdate : public replaytest::LiveTable<ClaimApp> {
protected:
    TableReplacedInAnUpdate() : LiveTable({"kwzp-replaced", "replaced", "replaced", 4}) { settleMs = 0; }

    // A client at the table, and the courier that hands it notifications inside an update.
    void StartClient() {
        Start(false);
        if (HasFatalFailure()) return;
        courier = new Courier;
        scene->AddObject(courier, root);
    }
    // The notification handed over now, between two updates (answers 0); or inside the next update
    // that takes the courier's event from the engine's queue (answers the updates run: 1 unless the
    // queue was full of what the table before posted).
    int Deliver(uint32_t id, const Bytes& record, bool insideAnUpdate) {
        if (!insideAnUpdate) {
            Live(id, record);
            return 0;
        }
        courier->deliver = [this, id, record] { Live(id, record); };
        const ObjectEvent ev = courier->HandOver();
        scene->PostEventCopy(&ev);
        int updates = 0;
        while (courier->deliver && updates < 10) {
            Run(10);
            ++updates;
        }
        EXPECT_EQ(courier->deliver, nullptr);
        return updates;
    }
    // A client at the table with the round before at the moment `ticks` updates before its action
    // is due (ticks counted from the set-up's end).
    void StartOldRound(Due due) {
        StartClient();
        if (HasFatalFailure()) return;
        Live(kRoundInfo, replaytest::RoundStart(kOldHand));
        if (due == Due::DealEnd) return;
        Run(9000);  // the dice, the deal and the start of the opening ting phase
        if (due == Due::TingWait) return;
        Live(kTingResult, RecordWords(10));  // every chair decided: play
        Run(100);
        // Chair 0 throws s3: the own gang on it, whose replacement comes 200 ms later.
        Live(kDrawn, RecordWords(8, {{0, 0}, {1, -1}, {2, WallEnd()}, {5, -1}}));
        Live(kThrown, RecordWords(54, {{1, 0}, {6 + kOwnChair, 0x02 | 0x20}, {21, T(2, 3, 3)}}));
        app->connection.replacements[kGangOnDiscard].push_back({kReplacementTile, WallEnd()});
        board->OnGangClicked();
    }
    int WallEnd() { return replaytest::WallEnd(board); }
    // True once the round's action has run.
    bool HasRun(Due due) {
        switch (due) {
        case Due::DealEnd:
            return board->m_dealStage == 0;
        case Due::TingWait:
            // The phase's own choice, then the one its wait sends when it ends.
            return std::count(app->connection.asked.begin(), app->connection.asked.end(), REQ_TING_CHOICE) >= 2;
        case Due::ReplacementDraw:
            return board->Hand().FindTileSlot(3, kReplacementTile) >= 0;
        }
        return false;
    }
    // The updates from the set-up's end to the one in which the action runs.
    int UpdatesUntilDue(Due due) {
        StartOldRound(due);
        int updates = 0;
        while (!HasRun(due) && updates < 2000) {
            Run(10);
            ++updates;
        }
        Stop();
        return updates;
    }
    Bytes Record(Replacement r) {
        if (r == Replacement::NextRound) {
            Bytes b = replaytest::RoundStart(kNewHand);
            replaytest::SetWord(b, kwzp_record::RI_ROUND, 3);
            return b;
        }
        const boardtest::Snapshot s = boardtest::SampleTable();
        return Bytes(s.bytes.begin(), s.bytes.end());
    }
    // The table a while after the replacement, and the requests the board made since it.
    std::string Replace(Due due, Replacement r, int updatesBefore, bool insideAnUpdate) {
        StartOldRound(due);
        for (int i = 0; i < updatesBefore; ++i) Run(10);
        EXPECT_FALSE(HasRun(due));
        const uint32_t id = r == Replacement::NextRound ? kRoundInfo : kTableState;
        const Bytes record = Record(r);
        const size_t askedBefore = app->connection.asked.size();
        // The update in which the round before has its action due (the one that handled the
        // notification when it came inside an update).
        const int updates = Deliver(id, record, insideAnUpdate);
        if (insideAnUpdate)
            EXPECT_EQ(updates, 1);
        else
            Run(10);
        Run(8000);
        std::string out = TableView(board) + "asked since:";
        for (size_t i = askedBefore; i < app->connection.asked.size(); ++i)
            out += ' ' + std::to_string(app->connection.asked[i]);
        Stop();
        return out;
    }

    Courier* courier = nullptr;
};

TEST_F(TableReplacedInAnUpdate, NothingOfTheRoundBeforeRunsOverTheNewTable) {
    struct Case {
        const char* name;
        Due due;
    };
    const Case dues[] = {
        {"deal end", Due::DealEnd}, {"opening ting wait", Due::TingWait}, {"replacement draw", Due::ReplacementDraw}};
    for (const Case& c : dues) {
        const int updates = UpdatesUntilDue(c.due);
        ASSERT_GT(updates, 0) << c.name;
        ASSERT_LT(updates, 2000) << c.name << ": the action never ran";
        for (Replacement r : {Replacement::NextRound, Replacement::RestoredTable}) {
            SCOPED_TRACE(std::string(c.name) + (r == Replacement::NextRound ? ", next round" : ", restored table"));
            const std::string between = Replace(c.due, r, updates - 1, false);
            const std::string inside = Replace(c.due, r, updates - 1, true);
            EXPECT_EQ(inside, between);
        }
    }
}

// The round before turns the pointer with a discard (two steps of 100 ms), and the restored table
// arrives while it turns: 0, 100 or 200 ms after the discard, between two updates or inside one.
// The pointer shows the restored table's turn, as drawn.
TEST_F(TableReplacedInAnUpdate, ARestoredTableShowsItsOwnTurnOnThePointerWhileTheOldOneTurns) {
    const Bytes restored = Record(Replacement::RestoredTable);
    constexpr int kTurnChair = 2;           // the restored table's current chair
    constexpr int kSpareTile = T(1, 6, 1);  // on no hand, meld or discard of that table
    const auto pointer = [this] { return replaytest::PointerView(board); };
    for (uint32_t gap : {0u, 100u, 200u})
        for (bool inside : {false, true}) {
            SCOPED_TRACE("restored " + std::to_string(gap) + " ms after the discard, " +
                         (inside ? "inside an update" : "between updates"));
            StartClient();
            if (HasFatalFailure()) return;
            Live(kTableState, restored);
            Run(500);
            const int turn = 2 * board->Seats().ChairToSeat(kTurnChair);
            ASSERT_EQ(pointer(), turn);
            // The current chair discards: the pointer turns to the next chair's seat.
            Live(kThrown, RecordWords(54, {{1, kTurnChair}, {21, kSpareTile}}));
            ASSERT_NE(board->Clock().GetClockTarget(), turn);
            // Inside an update: the one at that gap (the first after the discard for 0 ms).
            Run(inside ? std::max(gap, 10u) - 10 : gap);
            Deliver(kTableState, restored, inside);
            Run(1000);
            EXPECT_EQ(pointer(), turn);
            EXPECT_EQ(board->m_roundState[CMahjongBoard::RS_CLOCK_SHOWN], turn);
            Stop();
        }
}

}  // namespace
