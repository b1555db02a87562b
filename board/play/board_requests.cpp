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

CKwzpConnection* Connection(CGameApp* app) {
    return app ? dynamic_cast<CKwzpConnection*>(app->GetConnection()) : nullptr;
}

std::string Format(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

std::string MarkupSafe(const std::string& name) { return EscapeRichText(name); }

void ChatLine(CGameApp* app, const std::string& markup) {
    if (app) app->SendSystemBarEvent(markup);
}

}  // namespace boardplay

using namespace boardplay;

namespace {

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

void PutIdentity(int32_t* out, const GameRequestIdentity& id) {
    out[0] = id.userId;
    out[1] = id.roomId;
    out[2] = id.tableNo;
    out[3] = id.chair;
}

// The discard record of every discard form: one tile, operation type `operation`.
ThrowCardsRecord ThrowRecord(CGameApp* app, CKwzpConnection* conn, int tile, int operation) {
    ThrowCardsRecord r;
    std::memset(&r, 0, sizeof r);
    const GameRequestIdentity id = IdentityOf(app);
    r.head.identity = id;
    r.head.tableNo = id.tableNo;
    r.head.chair = id.chair;
    r.head.userId = id.userId;
    const std::string machine = conn ? conn->GetMachineId() : std::string();
    std::memcpy(r.machineId, machine.data(), std::min(machine.size(), sizeof r.machineId - 1));
    r.word20 = 1;
    r.operation = operation;
    r.count = 1;
    std::fill(std::begin(r.tiles), std::end(r.tiles), -1);
    r.tiles[0] = tile;
    return r;
}

// A 64-byte claim record: chair, tile, two hand tiles, -1.
void ClaimRecord(int32_t out[16], CGameApp* app, const BoardClaimOption& o, int32_t a, int32_t b) {
    std::fill(out, out + 16, 0);
    PutIdentity(out, IdentityOf(app));
    out[4] = o.chair;
    out[5] = o.tile;
    out[6] = a;
    out[7] = b;
    out[8] = -1;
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
    const ThrowCardsRecord r = ThrowRecord(app, conn, tile, 8);
    std::string error;
    return static_cast<int>(conn->RequestTiaowuThrow(error, r));
}

int CKwzpBoard::SendDeclareThrow(int tile) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    const int mode = GetSelectionMode();
    ThrowCardsRecord r = ThrowRecord(app, conn, tile, mode);
    if (mode == 6 || mode == 10) {
        // Position 0, the drawn tile, is never shown.
        for (int k = 1; k < std::min(GetHandSlotCount(), kHandSlots); ++k) {
            CKwzpCardLayer* t = m_handSlots[3][k];
            if (!t || k >= static_cast<int>(m_shownFlags.size()) || !m_shownFlags[k]) continue;
            const int idx = Tiles().TileToIndex(t->m_tile);
            if (idx >= 0 && idx < kThrowTileSlots) ++r.counts[idx];
        }
    }
    std::string error;
    const uint32_t result = conn->ThrowCardsCode(error, r);
    const int my = MyChair();
    if (result == RC_SUCCESS && my >= 0 && my < 4) {
        CKwzpGameData* gd = GetGameData();
        for (int i = 0; i < 64; ++i) {
            m_revealedCounts[my][i] = r.counts[i];
            if (gd)
                kwzp_record::WriteWord(gd->GetTableSnapshot(), kwzp_record::SNAPSHOT_BYTES,
                                       kwzp_record::SN_CHECK_COUNTS + 4 * (64 * my + i), r.counts[i]);
        }
    }
    return static_cast<int>(result);
}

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
    int32_t r[10] = {};
    PutIdentity(r, IdentityOf(app));
    r[4] = m_claimOptions[5].chair;
    r[5] = m_claimOptions[5].tile;
    std::string error;
    return conn->RequestPass(error, r);
}

int BoardRequests::SendPengClaim() {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    const BoardClaimOption& o = m_claimOptions[1];
    int32_t r[16];
    ClaimRecord(r, app, o, o.candidates[0], o.candidates[1]);
    std::string error;
    return conn->RequestPeng(error, r);
}

int BoardRequests::SendGangClaim(int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    const BoardClaimOption& o = m_claimOptions[2];
    int32_t r[16];
    ClaimRecord(r, app, o, o.candidates[0], o.candidates[1]);
    r[8] = o.candidates[2];
    r[9] = 1;
    uint32_t out[12] = {};
    std::string error;
    const int ok = conn->RequestGang(error, r, out);
    for (int i = 0; i < 12; ++i) reply[i] = static_cast<int32_t>(out[i]);
    return ok ? 1 : 0;
}

int BoardRequests::SendAddedGangClaim(const int32_t three[3], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    int32_t r[16];
    ClaimRecord(r, app, m_claimOptions[2], three[0], three[1]);
    r[8] = three[2];
    r[9] = 2;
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
    ClaimRecord(r, app, o, o.candidates[0], o.candidates[1]);
    std::string error;
    return conn->RequestChi(error, r);
}

int BoardRequests::SendPeng(int32_t record[16]) {
    CGameApp* app = GetGameApp();
    const BoardClaimOption& o = m_claimOptions[1];
    ClaimRecord(record, app, o, o.candidates[0], o.candidates[1]);
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    uint32_t result = 0;
    std::string error;
    conn->RequestMakePeng(error, result, record);
    return static_cast<int>(result);
}

int BoardRequests::SendChi(const int32_t pair[2], int32_t record[16]) {
    CGameApp* app = GetGameApp();
    ClaimRecord(record, app, m_claimOptions[3], pair[0], pair[1]);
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
    ClaimRecord(record, app, o, o.candidates[0], o.candidates[1]);
    record[8] = o.candidates[2];
    uint32_t result = 0;
    TableRequest64(app, REQ_GANG_ON_DISCARD, record, reply, result);
    return static_cast<int>(result);
}

int BoardRequests::SendConcealedGang(int tile, int32_t record[16], int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    int32_t same[kTileListSize];
    m_board.Tiles().ClearTileList(same);
    m_board.Tiles().FindSameKindTiles(tile, same);
    std::fill(record, record + 16, 0);
    PutIdentity(record, IdentityOf(app));
    record[4] = MyChair();
    record[5] = tile;
    for (int i = 0; i < 3; ++i) record[6 + i] = same[i];
    uint32_t result = 0;
    return TableRequest64(app, REQ_GANG_CONCEALED, record, reply, result) ? 1 : 0;
}

int BoardRequests::SendAddedGang(const int32_t three[3], int32_t record[16], int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    std::fill(record, record + 16, 0);
    PutIdentity(record, IdentityOf(app));
    record[4] = MyChair();
    record[5] = m_claimOptions[2].tile;
    for (int i = 0; i < 3; ++i) record[6 + i] = three[i];
    uint32_t result = 0;
    TableRequest64(app, REQ_GANG_ADDED, record, reply, result);
    return static_cast<int>(result);
}

int BoardRequests::SendFlower(int tile, int32_t reply[8]) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return 0;
    int32_t r[11] = {};
    PutIdentity(r, IdentityOf(app));
    r[4] = tile;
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
    int32_t r[12] = {};
    PutIdentity(r, IdentityOf(app));
    r[4] = MyChair();
    r[5] = m_claimOptions[4].tile;
    r[6] = 2;
    std::string error;
    return static_cast<int>(conn->RequestHu(error, r));
}

int BoardRequests::SendDiscardHu() {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    const BoardClaimOption& o = m_claimOptions[4];
    int32_t r[12] = {};
    PutIdentity(r, IdentityOf(app));
    r[4] = o.chair;
    r[5] = o.tile;
    if (o.robbedGang != 0) {
        r[6] = 4;
        r[7] = o.robbedGang;
    } else {
        r[6] = 1;
    }
    std::string error;
    return static_cast<int>(conn->RequestHu(error, r));
}

int BoardRequests::SendGameMsg(uint32_t type, const void* data, int length, int replyWanted) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn || length < 0) return 0;
    if (!replyWanted)
        return static_cast<int>(conn->SendGameMsg(static_cast<int>(type), static_cast<uint32_t>(length), data, 0));
    uint32_t result = 0;
    const ServerReply reply =
        conn->SendGameMsgForReply(static_cast<int>(type), result, data, static_cast<uint32_t>(length));
    if (!reply.Empty())
        if (CGameNotify* notify = app->GetNotifyDispatcher()) notify->OnNotify(229500, reply.Data(), reply.Length());
    return static_cast<int>(result);
}

// ---- this game's 80-byte gang requests ----

namespace {

int Query80(CGameApp* app, uint32_t id, const int32_t words[20], int32_t record[20], int32_t reply[12]) {
    std::copy(words, words + 20, record);
    CKwzpConnection* conn = Connection(app);
    if (!conn) return RC_REQUEST_NOT_DONE;
    int32_t sent[20];
    std::copy(words, words + 20, sent);
    uint32_t out[12] = {};
    uint32_t result = 0;
    std::string error;
    const int copied = conn->Query80(error, id, sent, out, result);
    for (int i = 0; i < 12; ++i) reply[i] = static_cast<int32_t>(out[i]);
    for (int i = 16; i < 20; ++i) record[i] = sent[i];
    return GangResult(copied, result);
}

}  // namespace

int CKwzpBoard::SendGangOnDiscardEx(int32_t record[20], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    const BoardClaimOption& o = m_claimOptions[2];
    int32_t w[20] = {};
    PutIdentity(w, IdentityOf(app));
    w[4] = o.chair;
    w[5] = o.tile;
    for (int i = 0; i < 3; ++i) w[6 + i] = o.candidates[i];
    return Query80(app, REQ_GANG_ON_DISCARD, w, record, reply);
}

int CKwzpBoard::SendAddedGangEx(const int32_t three[3], int32_t record[20], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    int32_t w[20] = {};
    PutIdentity(w, IdentityOf(app));
    w[4] = MyChair();
    w[5] = m_claimOptions[2].tile;
    for (int i = 0; i < 3; ++i) w[6 + i] = three[i];
    return Query80(app, REQ_GANG_ADDED, w, record, reply);
}

int CKwzpBoard::SendConcealedGangEx(int tile, int32_t record[20], int32_t reply[12]) {
    CGameApp* app = GetGameApp();
    int32_t same[kTileListSize];
    Tiles().ClearTileList(same);
    Tiles().FindSameKindTiles(tile, same);
    int32_t w[20] = {};
    PutIdentity(w, IdentityOf(app));
    w[4] = MyChair();
    w[5] = tile;
    for (int i = 0; i < 3; ++i) w[6 + i] = same[i];
    return Query80(app, REQ_GANG_CONCEALED, w, record, reply) == RC_SUCCESS ? 1 : 0;
}

void CKwzpBoard::SendOpeningTing(int choice) {
    CGameApp* app = GetGameApp();
    CKwzpConnection* conn = Connection(app);
    if (!conn) return;
    int32_t r[16] = {};
    PutIdentity(r, IdentityOf(app));
    r[9] = choice;
    uint32_t out[16] = {};
    uint32_t result = 0;
    std::string error;
    // Nothing more when the request failed: the prompt stays, the user or the time-out answers.
    conn->Query64(error, REQ_TING_CHOICE, r, out, result);
    if (result != RC_SUCCESS) return;
    m_roundState[RS_TURN_ACTIVE] = 0;
    for (const char* name : {"btn_tingpai", "btn_cancelTingpai"})
        if (SceneEntity* b = FindObjectByName(name)) {
            b->Deactivate();
            b->Refresh();
        }
}
