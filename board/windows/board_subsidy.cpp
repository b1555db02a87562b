// The subsidy part's operations: the configuration and claim requests without wait texts, the
// silver check against the activity's limit, and the automatic check that the worker hands to
// the UI thread once a round's result has marked it pending.
#include <algorithm>
#include <iterator>
#include <string>

#include "app/core/kwzp_app.h"
#include "app/notifications/visit_data.h"
#include "app/requests/game_connection.h"
#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "board/windows/board_subsidy.h"
#include "board/windows/subsidy_worker.h"
#include "engine/widgets/button.h"
#include "platform/bytes.h"

namespace {

// The table record's subsidy activity id (-1: the table has none).
// Words of the configuration reply.
constexpr size_t kConfigStatus = 1, kConfigState = 18, kConfigTimes = 19, kConfigLimit = 20;
constexpr int32_t kActivityClosed = 2;

int32_t ConfigWord(const uint8_t* config, size_t word) {
    return static_cast<int32_t>(plat::LoadLe32(config + 4 * word));
}

}  // namespace

int BoardSubsidy::SubsidyActivityId() {
    CGameApp* app = m_board.GetGameApp();
    const uint8_t* record = app ? app->GetTableRecord() : nullptr;
    return record ? static_cast<int32_t>(plat::LoadLe32(record + kTableSubsidyIdAt)) : -1;
}

bool BoardSubsidy::IsAutoSubsidyCheck() { return g_dibaoAutoPending.load() == 1; }

void BoardSubsidy::GetDibaoConfig(int activityId) {
    CGameApp* app = m_board.GetGameApp();
    if (!app) return;
    std::string text;
    uint32_t reply[kDibaoConfigWords] = {};
    CGameConnection* conn = app->GetConnection();
    const int result = conn ? conn->GetDibaoConfig(text, activityId, reply) : 0;
    if (!result) std::fill(std::begin(reply), std::end(reply), 0u);
    m_subsidyLimit = static_cast<int32_t>(reply[kConfigLimit]);
    m_subsidyTimes = static_cast<int32_t>(reply[kConfigTimes]);
    uint8_t bytes[kDibaoConfigWords * 4];
    for (size_t i = 0; i < kDibaoConfigWords; ++i) plat::StoreLe32(bytes + 4 * i, reply[i]);
    app->OnSubsidyConfig(result, text, activityId, bytes);
}

void BoardSubsidy::TakeDibao(int activityId, int destination) {
    CGameApp* app = m_board.GetGameApp();
    if (!app) return;
    std::string text;
    int amount = 0;
    CGameConnection* conn = app->GetConnection();
    const int result = conn ? conn->TakeDibao(text, activityId, destination, amount) : 0;
    app->OnSubsidyResult(result, text, activityId, destination, amount);
}

int BoardSubsidy::CheckDibao(const uint8_t* config) {
    if (!config) return -1;
    if (ConfigWord(config, kConfigState) == kActivityClosed || ConfigWord(config, kConfigStatus) < 0) return -1;
    CGameApp* app = m_board.GetGameApp();
    const GameUserRecord* user = app ? app->SeatRecord(app->GetMyChair()) : nullptr;
    const int64_t carried = user ? user->silver : 0;
    const int64_t limit = ConfigWord(config, kConfigLimit);
    // An automatic claim needs the silver below half the limit.
    auto enough = [limit](int64_t silver) {
        return g_dibaoAutoPending.load() == 1 ? silver >= limit / 2 : silver >= limit;
    };
    if (enough(carried)) return -2;
    uint32_t box[8] = {};
    if (CGameConnection* conn = app ? app->GetConnection() : nullptr) {
        std::string text;
        if (!conn->OpenSafeBox(text, box)) box[1] = 0;
    }
    const int64_t total = carried + static_cast<int32_t>(box[1]);
    return enough(total) ? -2 : 0;
}

void BoardSubsidy::AutoClaimDibao() {
    CGameApp* app = m_board.GetGameApp();
    const int activity = SubsidyActivityId();
    if (app && !app->IsGameStarted() && !m_board.IsLookOn() && activity != -1 && g_dibaoAutoPending.load() == 1)
        GetDibaoConfig(activity);
    g_dibaoAutoPending.store(0);
}

void BoardSubsidy::OnSubsidyCheckDue() {
    // During a game the flag stays: the worker asks again a second later.
    CGameApp* app = m_board.GetGameApp();
    if (app && app->IsGameStarted()) return;
    AutoClaimDibao();
}

int BoardSubsidy::StartDibaoThread() {
    if (m_board.IsLookOn()) return 0;
    m_subsidyWorker = std::make_unique<SubsidyWorker>([this] { OnSubsidyCheckDue(); });
    if (!m_subsidyWorker->IsRunning()) {
        m_subsidyWorker.reset();
        return 0;
    }
    return 1;
}

void BoardSubsidy::MarkSubsidyCheckDue() {
    // Without a worker nothing would ever clear the flag (and the manual path would stay closed).
    if (!m_board.IsLookOn() && m_subsidyWorker) g_dibaoAutoPending.store(1);
}

void BoardSubsidy::ShowSubsidyButton(int show) {
    if (!m_board.m_btnSubsidy) return;
    SetShown(m_board.m_btnSubsidy, show == 1 && !m_board.IsLookOn());
}
