// Driving a replay board on the engine's manual clock as a user does (its buttons, its progress
// bar) and the tables it shows when stepped forward slowly: what the path tests compare with.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/progress_bar.h"
#include "replay/game_replay.h"
#include "replay_spies.h"
#include "replay_table_view.h"

namespace replaytest {

// Longer than the dice, the deal and the opening ting phase together.
constexpr uint32_t kSettleMs = 8000;
// A slow step after those: every animation of a record is over before the next record.
constexpr uint32_t kSlowStepMs = 1200;

// How long a slow step from record `at` waits: the first records play the round's opening, and
// each gets all of its time.
constexpr uint32_t SlowStepMs(uint32_t at) { return at < 4 ? kSettleMs : kSlowStepMs; }

// A click on one of the bar's buttons (UIE_REPLAY_PLAY for 播放/停止): nothing while it is
// disabled, as on the screen. True when it was pressed.
inline bool Press(CGameReplay* replay, uint32_t code) {
    Button* button = replay->GetButton(code);
    if (!button || !button->IsInputEnabled()) return false;
    const ObjectEvent ev = MakeObjectEvent(replay->GetId(), code, 0, 0);
    replay->HandleEvent(&ev);
    return true;
}

// The progress bar's thumb released at value (0 the start, 1 the end).
inline void ReleaseBar(CGameReplay* replay, double value) {
    const ObjectEvent release =
        MakeObjectEvent(replay->GetId(), EVT_REPLAY_BAR_RELEASE, reinterpret_cast<intptr_t>(&value), 0);
    replay->HandleEvent(&release);
}

// The mouse pressed and released at (x, y) as the window reports it: the input module posts what
// it means, and the scene hands it to the control under the pointer inside the next update, before
// that update's timed actions run. An engine started clickable (BoardEngine::StartBoard).
inline void ClickAt(BoardEngine& e, double x, double y) {
    const auto ix = static_cast<int32_t>(x), iy = static_cast<int32_t>(y);
    e.input->OnMouseMove(ix, iy, 0);
    e.input->OnLButtonDown(ix, iy, 1);
    e.input->OnLButtonUp(ix, iy, 0);
}

// A click on the middle of one of the bar's buttons; false when there is no such button.
inline bool Click(BoardEngine& e, uint32_t code) {
    Button* button = e.replay->GetButton(code);
    PictureEntity* face = button ? button->GetPictureEntity() : nullptr;
    if (!face || face->GetWidth() <= 0) return false;
    ClickAt(e, (face->GetLeft() + face->GetRight()) / 2, (face->GetTop() + face->GetBottom()) / 2);
    return true;
}

// A click on the progress bar where it stands for value; false without a bar.
inline bool ClickBar(BoardEngine& e, double value) {
    ProgressBar* bar = e.replay->GetProgressBar();
    SurfaceEntity* fill = bar ? bar->GetFill() : nullptr;
    if (!fill || fill->GetWidth() <= 1) return false;
    ClickAt(e, fill->GetLeft() + value * (fill->GetWidth() - 1), (fill->GetTop() + fill->GetBottom()) / 2);
    return true;
}

// The bar's value at a record's time (the end for the one past the last).
inline double BarValueAt(const CGameReplay* replay, uint32_t record) {
    const ReplayImage& image = replay->Image();
    if (record >= image.RecordCount() || image.Duration() == 0) return 1.0;
    return static_cast<double>(image.Record(record).timeMs) / image.Duration();
}

// The table at every record the file reaches by 重播 and slow steps of 下一步, each step's dice,
// deal, sorting and glides over before the next; at 0, the table 上一步 leaves before the first
// record, slowly.
inline std::map<uint32_t, std::string> SlowTables(BoardEngine& e) {
    std::map<uint32_t, std::string> slow;
    e.Run(kSettleMs);
    EXPECT_TRUE(Press(e.replay, UIE_REPLAY_RESET));
    e.Run(kSettleMs);
    const uint32_t count = e.replay->Image().RecordCount();
    slow[e.replay->GetRecordIndex()] = TableView(e.board);
    while (e.replay->GetRecordIndex() < count) {
        const uint32_t before = e.replay->GetRecordIndex();
        if (!Press(e.replay, UIE_REPLAY_NEXT)) break;
        e.Run(SlowStepMs(before));
        slow[e.replay->GetRecordIndex()] = TableView(e.board);
    }
    EXPECT_EQ(e.replay->GetRecordIndex(), count);
    EXPECT_TRUE(Press(e.replay, UIE_REPLAY_RESET));
    e.Run(kSettleMs);
    if (Press(e.replay, UIE_REPLAY_PREV)) {
        e.Run(kSettleMs);
        slow[e.replay->GetRecordIndex()] = TableView(e.board);
    }
    return slow;
}

}  // namespace replaytest
