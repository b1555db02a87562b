// The board's requests: every action the server must know of leaves through one sender that fills
// the identity head and its fields, calls one request of the connection and hands back what the
// connection answered. The senders change nothing on the table.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/game_app.h"
#include "app/core/kwzp_app.h"
#include "app/requests/game_connection.h"
#include "board/kwzp_board.h"
#include "board/play/board_requests.h"
#include "board/play/play_support.h"
#include "engine/widgets/rich_text_markup.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace boardplay {

// Null for a missing app, a missing connection or a connection of another type. The senders test
// this one result, and a non-null connection also proves that app is not null.
CKwzpConnection* Connection(CGameApp* app) {
    return app ? dynamic_cast<CKwzpConnection*>(app->GetConnection()) : nullptr;
}

// Text beyond 511 bytes is cut off, which can split a multi-byte character. The arguments must
// match the format, as nothing checks them here.
std::string Format(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

void ChatLine(CGameApp* app, const Markup& markup) {
    if (app) app->SendSystemBarEvent(markup);
}

}  // namespace boardplay

using namespace boardplay;

namespace {

// Without an app the identity stays all zero.
GameRequestIdentity IdentityOf(CGameApp* app) {
    GameRequestIdentity id{};
    if (app) {
        id.userId = app->GetUserId();
        id.roomId = app->GetRoomId();
        id.tableNo = app->GetTableNo();
        id.chair = app->GetMyChair();
    }
    return id;
}

// A request layout into the words the connection sends.
template <class Layout>
void Put(int32_t* out, const Layout& record) {
    // Checks that the layout is made of whole words, but not that `out` is large enough: a 64-byte
    // record needs int32_t[16], an 80-byte one int32_t[20]. Change a caller's array together with
    // its record.
    static_assert(sizeof(Layout) % 4 == 0);
    std::memcpy(out, &record, sizeof record);
}

// The discard record of every discard form: one tile, operation type `operation`.
ThrowCardsRecord ThrowRecord(CGameApp* app, CKwzpConnection* conn, int tile, int operation) {
    ThrowCardsRecord r;
    // Clears the padding too, since the record leaves as raw bytes. The counts also start at 0
    // through this.
    std::memset(&r, 0, sizeof r);
    const GameRequestIdentity id = IdentityOf(app);
    r.head.identity = id;
    r.head.tableNo = id.tableNo;
    r.head.chair = id.chair;
    r.head.userId = id.userId;
    const std::string machine = conn ? conn->GetMachineId() : std::string();
    // Copies at most one byte less than the field, so the zero fill leaves a terminator after a
    // long id.
    std::memcpy(r.machineId, machine.data(), std::min(machine.size(), sizeof r.machineId - 1));
    r.word20 = 1;
    r.operation = operation;
    r.count = 1;
    // Unused slots need -1 because 0 is a real tile. Throwing tile 37 gives 37, -1, -1 and so on,
    // with count 1.
    std::fill(std::begin(r.tiles), std::end(r.tiles), -1);
    r.tiles[0] = tile;
    return r;
}

// A 64-byte meld record: chair, tile and three hand tiles.
MeldRequestRecord MeldRecord(CGameApp* app, int32_t chair, int32_t tile, const int32_t own[3]) {
    // `own` must hold at least three entries. Fields not set here stay 0, so gangForm is 0 unless
    // the caller sets it afterwards.
    MeldRequestRecord r{};
    r.identity = IdentityOf(app);
    r.chair = chair;
    r.tile = tile;
    std::copy(own, own + 3, r.own);
    return r;
}

// A claim's meld record: the option's chair and tile, two hand tiles, -1.
MeldRequestRecord ClaimRecord(CGameApp* app, const BoardClaimOption& o, int32_t a, int32_t b) {
    const int32_t own[3] = {a, b, -1};
    return MeldRecord(app, o.chair, o.tile, own);
}

// A gang request of 80 bytes answers success only with its whole reply: a short reply is a
// failed request, never a gang without its replacement tile.
int GangResult(int copied, uint32_t result) {
    if (result == RC_SUCCESS && !copied) return RC_REQUEST_NOT_DONE;
    return static_cast<int>(result);
}

}  // namespace

BoardRequests::BoardRequests(CMahjongBoard& board) : m_board(board), m_claimOptions(board.m_claimOptions) {}

CGameApp* BoardRequests::GetGameApp() { return m_board.GetGameApp(); }

int BoardRequests::MyChair() { return m_board.MyChair(); }

// Returns a result code, with RC_REQUEST_NOT_DONE when there is no connection. Other senders
// answer 1 or 0 instead, so check which kind a method returns before comparing it with RC_SUCCESS.
int BoardRequests::SendThrowCards(int tile) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    const ThrowCardsRecord r = ThrowRecord(app, conn, tile, 0);
    std::string error;
    uint32_t result = 0;
    conn->ThrowCards(error, r, result);
    return static_cast<int>(result);
}

int CKwzpBoard::SendTiaowuThrow(int tile) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    // Operation 8 marks this form; the plain discard sends 0 and the declaring discard sends the
    // selection mode.
    const ThrowCardsRecord r = ThrowRecord(app, conn, tile, 8);
    std::string error;
    return static_cast<int>(conn->RequestTiaowuThrow(error, r));
}

int CKwzpBoard::SendDeclareThrow(int tile) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    // The mode goes out as the operation type, so it must still be set when this is called;
    // resetting it first would send a different operation.
    const int mode = GetSelectionMode();
    ThrowCardsRecord r = ThrowRecord(app, conn, tile, mode);
    if (mode == 6 || mode == 10) {
        // Position 0, the drawn tile, is never shown.
        for (int k = 1; k < std::min(GetHandSlotCount(), kHandSlots); ++k) {
            CKwzpCardLayer* t = m_handSlots[3][k];
            // Skips empty slots, positions beyond the flags and tiles that are not shown.
            if (!t || k >= static_cast<int>(m_shownFlags.size()) || !m_shownFlags[k]) continue;
            const int idx = Tiles().TileToIndex(t->m_tile);
            // Counts by tile kind, not by tile: two shown tiles that both map to index 12 make
            // counts[12] equal 2. An index outside the table is left out.
            if (idx >= 0 && idx < kThrowTileSlots) ++r.counts[idx];
        }
    }
    std::string error;
    const uint32_t result = conn->ThrowCardsCode(error, r);
    const int my = MyChair();
    // The counts are kept only once the server has accepted, so a refused throw leaves the old
    // ones. In modes other than 6 and 10 they are all 0, and a success then clears what the chair
    // had shown.
    if (result == RC_SUCCESS && my >= 0 && my < 4) {
        CKwzpGameData* gd = GetGameData();
        for (int i = 0; i < 64; ++i) {
            m_revealedCounts[my][i] = r.counts[i];
            // The snapshot gets the same counts, so that a table rebuilt from it agrees with the
            // board. Chair 2, kind 5 lies 4 * (64 * 2 + 5) = 532 bytes after SN_CHECK_COUNTS.
            if (gd)
                kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                       kwzp_record::SN_CHECK_COUNTS + 4 * (64 * my + i), r.counts[i]);
        }
    }
    return static_cast<int>(result);
}

// Answers 1 or 0, not a result code. Without a connection `reply` is left untouched, so read it
// only after a 1.
int BoardRequests::SendCatchCard(int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    GameTableActionHead head{};
    head.identity = IdentityOf(app);
    head.tableNo = head.identity.tableNo;
    head.chair = head.identity.chair;
    head.userId = head.identity.userId;
    uint32_t out[8] = {};
    std::string error;
    const int ok = conn->CatchCard(error, head, out);
    for (int i = 0; i < 8; ++i) reply[i] = static_cast<int32_t>(out[i]);
    return ok ? 1 : 0;
}

int BoardRequests::SendPassClaim() {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    PassRequestRecord pass{};
    pass.identity = IdentityOf(app);
    // The claim options are indexed by action: 1 peng, 2 gang, 3 chi, 4 hu, 5 pass. Chair and tile
    // come from the option, not from the user's own seat.
    pass.chair = m_claimOptions[5].chair;
    pass.tile = m_claimOptions[5].tile;
    int32_t r[10];
    Put(r, pass);
    std::string error;
    return conn->RequestPass(error, r);
}

int BoardRequests::SendPengClaim() {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    const BoardClaimOption& o = m_claimOptions[1];
    int32_t r[16];
    Put(r, ClaimRecord(app, o, o.candidates[0], o.candidates[1]));
    std::string error;
    return conn->RequestPeng(error, r);
}

int BoardRequests::SendGangClaim(int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    const BoardClaimOption& o = m_claimOptions[2];
    // Passes all three candidates, whereas peng and chi use two and put -1 in the third place.
    MeldRequestRecord gang = MeldRecord(app, o.chair, o.tile, o.candidates);
    gang.gangForm = 1;
    int32_t r[16];
    Put(r, gang);
    uint32_t out[12] = {};
    std::string error;
    const int ok = conn->RequestGang(error, r, out);
    for (int i = 0; i < 12; ++i) reply[i] = static_cast<int32_t>(out[i]);
    return ok ? 1 : 0;
}

// Goes through the same request as SendGangClaim; gangForm 2 and the caller's three tiles tell the
// two apart.
int BoardRequests::SendAddedGangClaim(const int32_t three[3], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    MeldRequestRecord gang = MeldRecord(app, m_claimOptions[2].chair, m_claimOptions[2].tile, three);
    gang.gangForm = 2;
    int32_t r[16];
    Put(r, gang);
    uint32_t out[12] = {};
    std::string error;
    const int ok = conn->RequestGang(error, r, out);
    for (int i = 0; i < 12; ++i) reply[i] = static_cast<int32_t>(out[i]);
    return ok ? 1 : 0;
}

int BoardRequests::SendChiClaim() {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    const BoardClaimOption& o = m_claimOptions[3];
    int32_t r[16];
    Put(r, ClaimRecord(app, o, o.candidates[0], o.candidates[1]));
    std::string error;
    return conn->RequestChi(error, r);
}

// The record is filled before the connection is looked up, so the caller has it even when
// RC_REQUEST_NOT_DONE comes back.
int BoardRequests::SendPeng(int32_t record[16]) {
    CGameApp* app = GetGameApp();
    const BoardClaimOption& o = m_claimOptions[1];
    Put(record, ClaimRecord(app, o, o.candidates[0], o.candidates[1]));
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    uint32_t result = 0;
    std::string error;
    conn->RequestMakePeng(error, result, record);
    return static_cast<int>(result);
}

// The caller chooses the pair, while SendChiClaim takes the option's first two candidates.
int BoardRequests::SendChi(const int32_t pair[2], int32_t record[16]) {
    CGameApp* app = GetGameApp();
    Put(record, ClaimRecord(app, m_claimOptions[3], pair[0], pair[1]));
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    uint32_t result = 0;
    std::string error;
    conn->RequestMakeChi(error, record, result);
    return static_cast<int>(result);
}

namespace {

int TableRequest64(CGameApp* app, uint32_t id, int32_t record[16], int32_t reply[8], uint32_t& result) {
    CKwzpConnection* conn = Connection(app);
    // Set to failure first, so that callers reading only `result` see a failed request when there
    // is no connection.
    result = RC_REQUEST_NOT_DONE;
    if (!conn) return 0;
    uint32_t out[8] = {};
    std::string error;
    const int ok = conn->SendTableRequest(error, id, record, out, result);
    for (int i = 0; i < 8; ++i) reply[i] = static_cast<int32_t>(out[i]);
    return ok;
}

}  // namespace

int BoardRequests::SendGangOnDiscard(int32_t record[16], int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    const BoardClaimOption& o = m_claimOptions[2];
    Put(record, MeldRecord(app, o.chair, o.tile, o.candidates));
    uint32_t result = 0;
    TableRequest64(app, REQ_GANG_ON_DISCARD, record, reply, result);
    return static_cast<int>(result);
}

int BoardRequests::SendConcealedGang(int tile, int32_t record[16], int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    int32_t same[kTileListSize];
    // The array starts uninitialised, so it must be cleared before the search. MeldRecord then
    // takes only its first three entries.
    m_board.Tiles().ClearTileList(same);
    m_board.Tiles().FindSameKindTiles(tile, same);
    Put(record, MeldRecord(app, MyChair(), tile, same));
    uint32_t result = 0;
    // Reports whether the request went through and drops the result code, unlike the other two
    // gang senders built on TableRequest64.
    return TableRequest64(app, REQ_GANG_CONCEALED, record, reply, result) ? 1 : 0;
}

int BoardRequests::SendAddedGang(const int32_t three[3], int32_t record[16], int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    Put(record, MeldRecord(app, MyChair(), m_claimOptions[2].tile, three));
    uint32_t result = 0;
    TableRequest64(app, REQ_GANG_ADDED, record, reply, result);
    return static_cast<int>(result);
}

// Only the identity and the tile are set; the remaining fields go out as 0.
int BoardRequests::SendFlower(int tile, int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    FlowerRequestRecord flower{};
    flower.identity = IdentityOf(app);
    flower.tile = tile;
    int32_t r[11];
    Put(r, flower);
    uint32_t out[8] = {};
    std::string error;
    const int ok = conn->RequestFlower(error, r, out);
    for (int i = 0; i < 8; ++i) reply[i] = static_cast<int32_t>(out[i]);
    return ok ? 1 : 0;
}

int BoardRequests::SendSelfDrawnHu() {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    HuRequestRecord hu{};
    hu.identity = IdentityOf(app);
    hu.chair = MyChair();
    hu.tile = m_claimOptions[4].tile;
    // Kind 2 is the self-drawn hu, sent with the own chair. SendDiscardHu sends kind 1 or 4 with
    // the chair of the claim option.
    hu.kind = 2;
    int32_t r[12];
    Put(r, hu);
    std::string error;
    return static_cast<int>(conn->RequestHu(error, r));
}

int BoardRequests::SendDiscardHu() {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    const BoardClaimOption& o = m_claimOptions[4];
    HuRequestRecord hu{};
    hu.identity = IdentityOf(app);
    hu.chair = o.chair;
    hu.tile = o.tile;
    // A nonzero robbedGang makes it kind 4, a hu on a gang tile; 0 makes it kind 1, a hu on a
    // discard.
    hu.kind = o.robbedGang != 0 ? 4 : 1;
    hu.robbedGang = o.robbedGang;
    int32_t r[12];
    Put(r, hu);
    std::string error;
    return static_cast<int>(conn->RequestHu(error, r));
}

int BoardRequests::SendGameMsg(uint32_t type, const void* data, int length, int replyWanted) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    // A negative length is refused because the cast to unsigned would turn -1 into 4294967295.
    if (!conn || length < 0) return 0;
    if (!replyWanted)
        return static_cast<int>(conn->SendGameMsg(static_cast<int>(type), static_cast<uint32_t>(length), data, 0));
    uint32_t result = 0;
    const ServerReply reply =
        conn->SendGameMsgForReply(static_cast<int>(type), result, data, static_cast<uint32_t>(length));
    // The reply is handed to the notify dispatcher before this returns, so its handlers may
    // already have changed the board when the caller goes on.
    if (!reply.Empty())
        if (CGameNotify* notify = app->GetNotifyDispatcher()) notify->OnNotify(229500, reply.Data(), reply.Length());
    return static_cast<int>(result);
}

// ---- this game's 80-byte gang requests ----

namespace {

// Sends a meld record extended to 80 bytes. `record` holds the query even if there is no
// connection; after a request it also holds whatever the connection wrote into `sent`. `reply` is
// filled only when a request was made.
int Query80(CGameApp* app, uint32_t id, const MeldRequestRecord& meld, int32_t record[20], int32_t reply[12]) {
    GangQueryRecord query{};
    query.meld = meld;
    Put(record, query);
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    int32_t sent[20];
    Put(sent, query);
    uint32_t out[12] = {};
    uint32_t result = 0;
    std::string error;
    const int copied = conn->Query80(error, id, sent, out, result);
    for (int i = 0; i < 12; ++i) reply[i] = static_cast<int32_t>(out[i]);
    // The reply words the connection filled in.
    std::memcpy(&query, sent, sizeof query);
    Put(record, query);
    return GangResult(copied, result);
}

}  // namespace

int CKwzpBoard::SendGangOnDiscardEx(int32_t record[20], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    const BoardClaimOption& o = m_claimOptions[2];
    // The chair and tile come from the gang option. The added and concealed forms below use
    // MyChair instead.
    return Query80(app, REQ_GANG_ON_DISCARD, MeldRecord(app, o.chair, o.tile, o.candidates), record, reply);
}

int CKwzpBoard::SendAddedGangEx(const int32_t three[3], int32_t record[20], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    return Query80(app, REQ_GANG_ADDED, MeldRecord(app, MyChair(), m_claimOptions[2].tile, three), record, reply);
}

int CKwzpBoard::SendConcealedGangEx(int tile, int32_t record[20], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    int32_t same[kTileListSize];
    Tiles().ClearTileList(same);
    Tiles().FindSameKindTiles(tile, same);
    const MeldRequestRecord meld = MeldRecord(app, MyChair(), tile, same);
    // Becomes 1 only if the result is RC_SUCCESS and GangResult saw the whole reply, so the caller
    // can rely on the reply words after a 1.
    return Query80(app, REQ_GANG_CONCEALED, meld, record, reply) == RC_SUCCESS ? 1 : 0;
}

// Answers the opening ting prompt; the time-out sends choice 0. Besides sending, it closes the
// prompt on the board once the server has accepted.
void CKwzpBoard::SendOpeningTing(int choice) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return;
    TingChoiceRecord ting{};
    ting.identity = IdentityOf(app);
    ting.choice = choice;
    int32_t r[16];
    Put(r, ting);
    uint32_t out[16] = {};
    uint32_t result = 0;
    std::string error;
    // Nothing more when the request failed: the prompt stays, the user or the time-out answers.
    conn->Query64(error, REQ_TING_CHOICE, r, out, result);
    if (result != RC_SUCCESS) return;
    // Done only after success, so that a failed request leaves the turn state as it was and the
    // prompt can be answered again.
    m_roundState[RS_TURN_ACTIVE] = 0;
    for (const char* name : {"btn_tingpai", "btn_cancelTingpai"})
        if (SceneEntity* b = FindObjectByName(name)) {
            b->Deactivate();
            b->Refresh();
        }
}
