// The recorder side of the replay board: the blocks of both layouts, the timed records, the
// file's folder and name, and writing it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/core/game_app.h"
#include "engine/kernel/engine_log.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/textcodec.h"
#include "replay/game_replay.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

// {block offset, source record offset, bytes}: the same places in both directions.
struct Span {
    size_t blockAt, recordAt, bytes;
};
constexpr Span kTablePlayerSpans[] = {{0, 0, 12},  {12, 144, 4}, {16, 68, 12},  {28, 20, 32},  {60, 52, 16},
                                      {76, 80, 8}, {84, 88, 16}, {100, 104, 4}, {104, 112, 4}, {108, 120, 20}};
constexpr Span kMatchTableSpans[] = {{0, 0, 16}, {16, 116, 28}, {44, 144, 16}, {60, 160, 84}};
constexpr Span kMatchPlayerSpans[] = {{0, 0, 20}, {20, 20, 32}, {52, 52, 16}, {68, 96, 8}, {76, 264, 4}, {84, 184, 32}};
static_assert(sizeof(GameUserRecord) >= 140 && sizeof(GameMatchTableHeader) >= 244 &&
              sizeof(GameMatchPlayerRecord) >= 268);

template <size_t N>
void ToBlock(uint8_t* block, const void* record, const Span (&spans)[N]) {
    for (const Span& s : spans)
        std::memcpy(block + s.blockAt, static_cast<const uint8_t*>(record) + s.recordAt, s.bytes);
}

template <size_t N>
void FromBlock(void* record, const uint8_t* block, const Span (&spans)[N]) {
    for (const Span& s : spans) std::memcpy(static_cast<uint8_t*>(record) + s.recordAt, block + s.blockAt, s.bytes);
}

void PutWord(uint8_t* block, size_t at, int32_t value) { plat::StoreLe32(block + at, static_cast<uint32_t>(value)); }

// A round joined mid-way is recorded as a round-information record rebuilt from the table
// snapshot, followed (at playback) by the snapshot itself as a table-state record.
constexpr uint32_t kTableStateId = 211160;

// Where each part of the round-information record lies in the table snapshot.
struct CompactPart {
    int firstWord, words;
    size_t snapshotByte;
};
constexpr CompactPart kCompactParts[] = {
    {0, kwzp_record::ROUND_INFO_WORDS, 0},    {49, 4, kwzp_record::SN_HAND_COUNTS},
    {53, 32, kwzp_record::SN_OWN_HAND},       {85, 144, kwzp_record::SN_FLOWERS},
    {229, 4, kwzp_record::SN_FLOWER_COUNTS},  {233, 4, kwzp_record::SN_OUT_KINDS},
    {237, 4, kwzp_record::SN_WIN_TILES},      {241, 1, kwzp_record::SN_TAIL_POSITION},
    {242, 1, kwzp_record::SN_TAIL_TILE},      {243, 4, kwzp_record::SN_CLAIM_COMPANION},
    {247, 4, kwzp_record::SN_AUTO_DISCARD},   {251, 4, kwzp_record::SN_FIRST_READY},
    {255, 4, kwzp_record::SN_SECOND_READY},   {259, 64, kwzp_record::SN_KEEP_LIST},
    {323, 256, kwzp_record::SN_CHECK_COUNTS}, {583, 1, kwzp_record::SN_SOAP_WELFARE},
    {584, 1, kwzp_record::SN_DIBAO_ID},
};

std::vector<uint8_t> RoundInfoFromSnapshot(const uint8_t* snapshot) {
    std::vector<uint8_t> compact(kwzp_record::COMPACT_BYTES, 0);
    for (const CompactPart& part : kCompactParts) {
        const size_t bytes = static_cast<size_t>(part.words) * 4, at = static_cast<size_t>(part.firstWord) * 4;
        if (at + bytes <= compact.size() && part.snapshotByte + bytes <= kwzp_record::SNAPSHOT_BYTES)
            std::memcpy(compact.data() + at, snapshot + part.snapshotByte, bytes);
    }
    return compact;
}

bool IsNameByte(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}

}  // namespace

std::string SafeReplayName(const std::string& title, size_t maxBytes) {
    std::string out;
    for (size_t i = 0; i < title.size();) {
        const auto c = static_cast<uint8_t>(title[i]);
        const auto next = i + 1 < title.size() ? static_cast<uint8_t>(title[i + 1]) : 0;
        // A whole two-byte character the path layer takes (its own conversion decides): never a
        // separator. A pair it refuses would keep the round from being saved.
        if (plat::IsGbkLeadByte(c) && next != 0 && plat::GbkToUtf8Strict(title.substr(i, 2)).has_value()) {
            if (out.size() + 2 > maxBytes) break;
            out.append(title, i, 2);
            i += 2;
            continue;
        }
        if (out.size() + 1 > maxBytes) break;
        out.push_back(IsNameByte(c) ? static_cast<char>(c) : '_');
        ++i;
    }
    return out.empty() ? std::string("replay") : out;
}

// ---- recording ----

void CGameReplay::StartRecording() {
    CGameApp* app = App();
    if (!app) return;
    m_recording = true;
    m_startTick = plat::TickCount();
    m_pendingSnapshot.clear();
    const plat::LocalTime now = plat::LocalNow();
    ReplayHeaderFields f;
    f.appName = app->GetAppName();
    f.gameId = app->GetGameId();
    f.major = app->GetVersionMajor();
    f.minor = app->GetVersionMinor();
    f.userId = app->GetUserId();
    f.chair = app->GetMyChair();
    f.startDate = PackReplayDate(now.year, now.month, now.day);
    f.startTime = PackReplayTime(now.hour, now.minute, now.second);
    f.matchName = app->GetMatchName();
    f.matchId = app->GetMatchId();
    m_writer.Start(m_kind, f);
}

void CGameReplay::AppendRecord(uint32_t id, const uint8_t* data, uint32_t length) {
    if (!m_recording) return;
    m_writer.AppendRecord(plat::TickCount() - m_startTick, id, data, length);
}

void CGameReplay::AppendSnapshot(const uint8_t* record, uint32_t length) {
    if (m_recording) m_writer.AppendSnapshot(record, length);
}

void CGameReplay::WriteUserNameFile(const std::string& userFolder, const std::string& name) {
    std::string error;
    if (!plat::WriteWholeFile(userFolder + "user.text", name, &error))
        WriteDailyLog("replay: user.text not written: %s", error.c_str());
}

std::string CGameReplay::BuildSavePath() {
    CGameApp* app = App();
    if (!app) return {};
    const std::string gameTitle = SafeReplayName(app->GetGameTitle());
    const std::string title = app->IsMatchMode() ? SafeReplayName(app->GetMatchName()) : gameTitle;
    const plat::LocalTime now = plat::LocalNow();
    const std::string name =
        title + FormatText("_%d年%d月%d日%d时%d分%d秒", now.year, now.month, now.day, now.hour, now.minute, now.second);
    const std::string root = GetHallDataDir() + "replays/";
    const std::string userFolder = root + std::to_string(app->GetUserId()) + "/";
    const std::string folder = userFolder + gameTitle + "/";
    std::string error;
    if (!plat::MakeDirectories(folder, &error)) {
        WriteDailyLog("replay: folder %s not made: %s", folder.c_str(), error.c_str());
        return {};
    }
    WriteUserNameFile(userFolder, app->GetUserName(app->GetUserId()));
    // The game's icon beside the replays, for a player that lists them; a failure changes nothing.
    const std::string skins = root + "skins/";
    const std::string icon = skins + "ico_" + gameTitle + ".pps";
    if (plat::MakeDirectories(skins) && plat::GetPathKind(icon) == plat::PathKind::Missing)
        SavePicture("GameIcon", icon.c_str());
    return folder + name + kReplayExtension;
}

bool CGameReplay::Save(bool write, std::string* path) {
    m_recording = false;
    const std::string where = BuildSavePath();
    if (path) *path = where;
    bool ok = true;
    // The snapshot goes after the last record.
    if (!m_pendingSnapshot.empty()) m_writer.AppendSnapshot(m_pendingSnapshot.data(), m_pendingSnapshot.size());
    m_pendingSnapshot.clear();
    if (write) {
        const plat::LocalTime now = plat::LocalNow();
        const std::vector<uint8_t> file = m_writer.Finish(PackReplayDate(now.year, now.month, now.day),
                                                          PackReplayTime(now.hour, now.minute, now.second));
        std::string error = where.empty() ? "no folder" : (file.empty() ? "nothing recorded" : "");
        ok = !where.empty() && !file.empty() &&
             plat::WriteWholeFile(where, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                                  &error);
        if (!ok) WriteDailyLog("replay %s not saved: %s", where.c_str(), error.c_str());
    }
    m_writer.Clear();
    return ok;
}

void CGameReplay::RecordOwnMove(uint32_t id, const uint8_t* data, uint32_t length) {
    CGameApp* app = App();
    if (!app || !m_recording || app->IsReplayMode() || app->IsLookOn()) return;
    if (m_handlingLive) {
        m_heldMoves.push_back({id, std::vector<uint8_t>(data, data + length)});
        return;
    }
    AppendRecord(id, data, length);
}

void CGameReplay::FlushHeldMoves() {
    std::vector<HeldMove> held;
    held.swap(m_heldMoves);
    for (const HeldMove& m : held) AppendRecord(m.id, m.data.data(), static_cast<uint32_t>(m.data.size()));
}

void CGameReplay::OnLiveNotify(uint32_t id, const uint8_t* data, uint32_t length) {
    m_handlingLive = false;
    CGameApp* app = App();
    if (!app || app->IsReplayMode() || app->IsLookOn()) {
        m_heldMoves.clear();
        return;
    }
    if (id == kReplayRoundStartId) {
        // A round that never saw its result is kept as far as it went.
        if (m_recording) Save(true, nullptr);
        StartRecording();
        WriteTableBlock();
    }
    if (id == kTableStateId && !m_recording) {
        // The round joined mid-way starts from this table, which the file carries as its snapshot.
        StartFromStoredTable();
        return;
    }
    if (!m_recording) return;
    AppendRecord(id, data, length);
    FlushHeldMoves();
    if (id == kReplayRoundEndId) Save(true, nullptr);
}

void CGameReplay::OnLiveNotifyBefore(uint32_t id) {
    // Moves held from a notification whose end was never reported go in before this one.
    FlushHeldMoves();
    m_handlingLive = true;
    // A round's own start records itself; its end has nothing left to record. A table snapshot
    // (a match player back mid-round) starts the recording once it is stored: the table kept
    // until then is empty or another round's.
    if (id == kReplayRoundStartId || id == kReplayRoundEndId || id == kTableStateId) return;
    StartFromStoredTable();
}

void CGameReplay::StartFromStoredTable() {
    CGameApp* app = App();
    if (!app || m_recording || app->IsReplayMode() || app->IsLookOn() || !app->IsGameStarted()) return;
    CKwzpGameData* data = app->GetGameData();
    if (!data) return;
    const uint8_t* snapshot = data->GetTableSnapshot();
    StartRecording();
    WriteTableBlock();
    const std::vector<uint8_t> roundInfo = RoundInfoFromSnapshot(snapshot);
    AppendRecord(kReplayRoundStartId, roundInfo.data(), static_cast<uint32_t>(roundInfo.size()));
    m_pendingSnapshot.assign(kReplayRecordHeadBytes, 0);
    plat::StoreLe32(m_pendingSnapshot.data() + 4, kTableStateId);
    plat::StoreLe32(m_pendingSnapshot.data() + 8, static_cast<uint32_t>(kwzp_record::SNAPSHOT_BYTES));
    m_pendingSnapshot.insert(m_pendingSnapshot.end(), snapshot, snapshot + kwzp_record::SNAPSHOT_BYTES);
}

// ---- table layout ----

void CGameTableReplay::WriteTableBlock() {
    CGameApp* app = App();
    if (!app) return;
    uint8_t block[kTableReplayLayout.tableBlockBytes] = {};
    PutWord(block, 0, app->Room().roomId);
    PutWord(block, 4, app->Table().tableNo);
    PutWord(block, 8, app->GetChairCount());
    PutWord(block, 16, app->Room().options);
    PutWord(block, 20, app->IsSilverRoom() ? 1 : 0);
    if (CKwzpGameData* data = app->GetGameData()) {
        PutWord(block, 28, data->GetRoundNumber());
        PutWord(block, 32, data->GetDealerChair());
        PutWord(block, 56, data->GetBaseScore());
        PutWord(block, 60, data->GetBaseSilver());
    }
    PutWord(block, 64, app->Room().type);
    m_writer.AppendTableBlock(block, sizeof block);
    const int chairs = std::min<int>(app->GetChairCount(), static_cast<int>(kReplayMaxPlayers));
    for (int chair = 0; chair < chairs; ++chair) WritePlayerBlock(chair);
}

void CGameTableReplay::WritePlayerBlock(int index) {
    CGameApp* app = App();
    uint8_t block[kTableReplayLayout.playerBlockBytes] = {};
    if (const GameUserRecord* seat = app ? app->SeatRecord(index) : nullptr) ToBlock(block, seat, kTablePlayerSpans);
    m_writer.AppendPlayerBlock(block, sizeof block);
}

// ---- match layout ----

void CGameMatchReplay::WriteTableBlock() {
    CGameApp* app = App();
    if (!app) return;
    uint8_t block[kMatchReplayLayout.tableBlockBytes] = {};
    GameMatchTableHeader header = app->MatchHeader();
    // The player count is what the blocks that follow hold.
    header.playerCount = std::clamp<int32_t>(header.playerCount, 0, static_cast<int32_t>(kReplayMaxPlayers));
    ToBlock(block, &header, kMatchTableSpans);
    m_writer.AppendTableBlock(block, sizeof block);
    for (int i = 0; i < header.playerCount; ++i) WritePlayerBlock(i);
}

void CGameMatchReplay::WritePlayerBlock(int index) {
    CGameApp* app = App();
    uint8_t block[kMatchReplayLayout.playerBlockBytes] = {};
    if (const GameMatchPlayerRecord* player = app ? app->MatchPlayer(index) : nullptr)
        ToBlock(block, player, kMatchPlayerSpans);
    m_writer.AppendPlayerBlock(block, sizeof block);
}

void CGameMatchReplay::Prepare() {
    CGameApp* app = App();
    if (!app || !m_image.IsLoaded()) return;
    FromBlock(&app->MatchHeader(), m_image.TableBlock(), kMatchTableSpans);
    for (uint32_t i = 0; i < m_image.PlayerCount(); ++i)
        if (GameMatchPlayerRecord* player = app->MatchPlayer(static_cast<int>(i)))
            FromBlock(player, m_image.PlayerBlock(i), kMatchPlayerSpans);
    // The arrangement is applied as a live one is: the seats are rebuilt from the match players.
    // Without them a replay opened outside the match knows neither the names nor the own chair,
    // and the user's hand stays face down.
    GameMatchTableHeader header = app->MatchHeader();
    header.playerCount = 0;
    std::vector<uint8_t> arrangement(sizeof header);
    for (uint32_t i = 0; i < m_image.PlayerCount(); ++i)
        if (const GameMatchPlayerRecord* player = app->MatchPlayer(static_cast<int>(i))) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(player);
            arrangement.insert(arrangement.end(), bytes, bytes + sizeof *player);
            ++header.playerCount;
        }
    std::memcpy(arrangement.data(), &header, sizeof header);
    app->ApplyMatchTable(arrangement.data(), arrangement.size());
    if (MainViewServices* view = app->GetMainView()) view->ShowEliminationRound();
    SeatBoard();
    StartScoreHistory();
    m_index = 0;
    m_lastTime = 0;
    SeekToRecord(0);
}
