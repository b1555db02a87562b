// The requests of the game frame about the visit: entering, leaving, starting, the table's state,
// chat, calls, exit and look-on requests, changing table, the match steps and the client's reports.
#include "app/requests/game_requests.h"

#include <algorithm>
#include <cstring>

#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/notifications/game_notify.h"
#include "app/requests/request_record.h"
#include "app/requests/result_text_table.h"
#include "platform/clock.h"

namespace {

// Builds the requests of a table or match visit, sends them and turns the answers into return
// values, error texts and calls on the application. A method fills a fixed-layout record from the
// application's current state, then hands it to Send, SendOnly or SendNotice, which end in the
// virtual ProcessRequest, so the rule of the most derived layer applies. A send that succeeds and
// a result code that means success are separate facts: methods that wait for a reply check the
// send first and the code second. Methods that do not wait can only report that the send
// succeeded. Replies worth keeping are copied into buffers the application owns, and ReportLatency
// empties the connection's shared reply-time counters.
constexpr const char* kTextNoObject = "对象不存在。";
// Used for entering a table and for entering a match; it replaces whatever error the failed send
// left.
constexpr const char* kTextNoEnterReply = "服务器未回应登入请求!";
// The chair is free only once the round at the table ends.
constexpr const char* kTextTableInPlay = "本桌正在游戏中，请在本局结束后再进入。";

// The codes that keep a player at the table, with what they say.
const ResultTextRow kLeaveRefusals[] = {
    {RC_KEEP_PLAYING, "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)"},
    {RC_RANDOM_SEAT_WAIT, "系统已经为您分配了随机桌位，\r\n\r\n必须再等 %d 秒钟才能离开。", ResultFill::ReplyWord0},
    {RC_WAIT_RESULT_SUBMIT, "离开游戏失败，请等待本局结果提交。"},
};

}  // namespace

// ---- helpers -------------------------------------------------------------------------------------

int CGameConnection::Send(std::string& error, uint32_t id, const void* payload, uint32_t payloadLength, int replyWanted,
                          uint32_t& result, ServerReply& reply) {
    // replyWanted moves to the last place here. ProcessRequest is virtual, so a layer's override
    // also governs the requests built in this base class.
    return ProcessRequest(error, id, payload, payloadLength, result, reply, replyWanted);
}

// Drops the reply's bytes but still returns its code in result. With replyWanted 1 it therefore
// still waits for the server, which ChangeTable relies on.
int CGameConnection::SendOnly(std::string& error, uint32_t id, const void* payload, uint32_t payloadLength,
                              int replyWanted, uint32_t& result) {
    ServerReply reply;  // not read
    return Send(error, id, payload, payloadLength, replyWanted, result, reply);
}

// Error text and result code are dropped, so the return value is all a caller learns. Use SendOnly
// where the error has to reach the user.
int CGameConnection::SendNotice(uint32_t id, const RequestRecord& record) {
    std::string error;
    uint32_t result = 0;
    return SendOnly(error, id, record.Data(), record.Size(), 0, result);
}

CGameConnection::RecordReply CGameConnection::SendForRecord(std::string& error, uint32_t id, const void* payload,
                                                            uint32_t payloadLength, uint32_t& result, void* out,
                                                            size_t size, size_t needed) {
    ServerReply reply;
    if (!Send(error, id, payload, payloadLength, 1, result, reply)) return RecordReply::NotSent;
    // The order matters: out is handed to the copy only once the code is RC_SUCCESS. A success
    // whose reply is too short, say 4 bytes with needed 8, comes back as Refused with out zeroed
    // while result still reads RC_SUCCESS, so callers must go by the returned RecordReply and not
    // by result alone.
    const bool copied = result == RC_SUCCESS && CopyReplyRecord(reply.Data(), reply.Length(), out, size, needed);
    return copied ? RecordReply::Copied : RecordReply::Refused;
}

GameRequestIdentity CGameConnection::Identity() {
    GameRequestIdentity identity{};
    // Read afresh on each call, so a record built after a change of table or chair carries the new
    // values.
    if (CGameApp* app = GetGameApp()) {
        identity.userId = app->GetUserId();
        identity.roomId = app->GetRoomId();
        identity.tableNo = app->GetTableNo();
        identity.chair = app->GetMyChair();
    }
    return identity;
}

std::string CGameConnection::GetMachineId() { return GetMachineUniqueId(); }

namespace {

// The visit's record of the own user: among the seats first, then among the lookers-on.
const GameUserRecord* OwnRecord(CGameApp* app) { return app ? app->FindUser(app->GetUserId()) : nullptr; }

}  // namespace

// ---- enter records -------------------------------------------------------------------------------

int CGameConnection::BuildTablePlayerBrief(GamePlayerBrief& brief) {
    // Cleared before the lookup, so a failed build leaves zeros and not the caller's old bytes.
    // EnterGame ignores the return value and depends on this.
    brief = {};
    const GameUserRecord* own = OwnRecord(GetGameApp());
    if (!own) return 0;
    CGameVisitData::PackPlayerBrief(brief, *own);
    return 1;
}

namespace {

// The fields both enter records share, on a zeroed record; false without the own user's record.
template <typename EnterRecord>
bool FillEnterRecord(EnterRecord& record, CGameConnection& connection, CGameApp* app) {
    // The record is sent as raw bytes, so memset also clears any padding between the fields.
    // Clearing before the lookup leaves userId at 0 on failure, which is what EnterGame and
    // EnterMatch test.
    std::memset(&record, 0, sizeof record);
    const GameUserRecord* own = OwnRecord(app);
    // This also covers a null app, because OwnRecord returns null for it; the lines below may
    // therefore use app unchecked.
    if (!own) return false;
    record.userId = own->userId;
    record.userFlags = own->flags;
    record.gameId = app->GetGameId();
    record.roomId = app->GetRoomId();
    record.tableNo = app->GetTableNo();
    record.chair = app->GetMyChair();
    CopyFieldText(record.machineId, sizeof record.machineId, connection.GetMachineId().c_str());
    record.lookOn = app->IsLookOn() ? 1 : 0;
    return true;
}

}  // namespace

// On 0 the record is all zeros, because the shared part clears it before it looks for the own
// user.
int CGameConnection::BuildEnterTableRecord(GameEnterTableRecord& record) {
    CGameApp* app = GetGameApp();
    if (!FillEnterRecord(record, *this, app)) return 0;
    record.quickCatch = app->IsQuickCatchOn() ? 1 : 0;
    record.roomParamB = app->GetRoomParamB();
    return 1;
}

// Same contract as BuildEnterTableRecord, but this record carries the match id and both room
// parameters, and no quick-catch flag.
int CGameConnection::BuildEnterMatchRecord(GameEnterMatchRecord& record) {
    CGameApp* app = GetGameApp();
    if (!FillEnterRecord(record, *this, app)) return 0;
    record.matchId = app->GetMatchId();
    record.roomParamA = app->GetRoomParamA();
    record.roomParamB = app->GetRoomParamB();
    return 1;
}

// ---- replies kept by the application -------------------------------------------------------------

void CGameConnection::StoreTableRecord(const uint8_t* reply, uint32_t length) {
    CGameApp* app = GetGameApp();
    uint8_t* target = app ? app->GetTableRecord() : nullptr;
    // An empty reply keeps the record stored earlier instead of wiping it.
    if (!target || !reply || length == 0) return;
    // With needed at 0 a short reply is accepted: 100 bytes fill the first 100 of the 1096 and
    // zero the other 996, so nothing of the previous record shows through. A longer reply is cut
    // at the target's size.
    CopyReplyRecord(reply, length, target, kTableRecordBytes, 0);
}

void CGameConnection::StoreTableSnapshot(const uint8_t* reply, uint32_t length) {
    CGameApp* app = GetGameApp();
    uint8_t* target = app ? app->GetTableSnapshot() : nullptr;
    // As for the table record, a reply without bytes leaves the last snapshot standing.
    if (!target || !reply || length == 0) return;
    CopyReplyRecord(reply, length, target, kTableSnapshotBytes, 0);
}

void CGameConnection::StoreTablePlayers(const uint8_t* reply, uint32_t length) {
    CGameApp* app = GetGameApp();
    if (!app || !reply || length == 0) return;
    // A seated player in a random-table room gets the player entries with the snapshot behind
    // them. In other rooms, and for lookers-on, the whole reply is the snapshot.
    if (app->IsRandomTableRoom() && !app->IsLookOn()) {
        app->ApplyPlayerEntries(reply, length);
        // The snapshot follows the entries; a count the reply cannot hold leaves nothing after them.
        const int64_t count = std::max<int32_t>(ReplyWord(reply, length, 2), 0);
        // Worked out in 64 bits because the count comes from the server: a count near 2147483647
        // times the size of a brief would wrap in 32 bits and could point back inside the reply. A
        // negative count has already become 0. With a count of 3, the snapshot starts three briefs
        // after kPlayerEntriesBriefsAt.
        const int64_t at =
            static_cast<int64_t>(kPlayerEntriesBriefsAt) + count * static_cast<int64_t>(sizeof(GamePlayerBrief));
        // The test makes length - at positive, so the cast loses nothing. When the entries fill
        // the reply exactly, at equals length and the old snapshot stays.
        if (at < static_cast<int64_t>(length)) StoreTableSnapshot(reply + at, static_cast<uint32_t>(length - at));
        return;
    }
    StoreTableSnapshot(reply, length);
}

// ---- enter and leave -----------------------------------------------------------------------------

int CGameConnection::EnterGame(std::string& error) {
    CGameApp* app = GetGameApp();
    GameEnterTableRecord record;
    GamePlayerBrief brief;
    // The results of both builders are ignored; a missing own record shows as userId 0 in the next
    // check.
    BuildEnterTableRecord(record);
    BuildTablePlayerBrief(brief);
    // Has to come before the payload is sized, since app is used without a check from there on.
    if (!app || record.userId == 0) {
        error = kTextNoObject;
        return 0;
    }
    // The brief follows the enter record without a gap. The same room test decides the size here
    // and the write below; if the two ever differed, the buffer and its contents would no longer
    // match.
    RequestRecord payload(sizeof record + (app->HasRoomType40() ? sizeof brief : 0));
    payload.Bytes(0, &record, sizeof record);
    if (app->HasRoomType40()) payload.Bytes(sizeof record, &brief, sizeof brief);

    uint32_t result = 0;
    ServerReply reply;
    if (!Send(error, REQ_ENTER_GAME, payload.Data(), payload.Size(), 1, result, reply)) {
        // Replaces the send's own text, so a time-out and a lost connection read the same to the
        // user.
        error = kTextNoEnterReply;
        return 0;
    }
    int ok = 1;
    // The code tells which form the reply has. In the three accepting cases the reply is stored
    // first and the application told second, so its handler already finds the new data in place.
    switch (result) {
    case RC_ENTER_TABLE_RECORD:
        StoreTableRecord(reply.Data(), reply.Length());
        app->OnEnterTableRecord(reply.Data(), reply.Length());
        break;
    case RC_ENTER_TABLE_PLAYERS:
        StoreTablePlayers(reply.Data(), reply.Length());
        app->OnEnterTablePlayers(reply.Data(), reply.Length());
        break;
    case RC_ENTER_TABLE_STATE:
        StoreTableSnapshot(reply.Data(), reply.Length());
        app->OnEnterTableState(reply.Data(), reply.Length());
        break;
    case RC_WAIT_RESULT_SUBMIT:
        error = "进入游戏失败，请等待本局结果提交。";
        ok = 0;
        break;
    case RC_GAME_RUNNING:
        error = kTextTableInPlay;
        ok = 0;
        break;
    default:
        // error keeps what ProcessRequest wrote for the code, unlike the two refusals above, which
        // set their own text.
        ok = 0;
        break;
    }
    return ok;
}

int CKwzpConnection::EnterGame(std::string& error) {
    // The board sends the allowance request about 5 s after entering.
    if (CGameApp* app = GetGameApp())
        if (GameBoardServices* board = app->GetGameBoard()) board->ScheduleEvent(Wire(BoardCommand::Allowance), 5000);
    // The event was scheduled before this request, so the wait for the server counts towards the
    // 5000 ms: after an answer that takes 2 s, about 3 s remain.
    return CMahjongConnection::EnterGame(error);
}

int CGameConnection::EnterMatch(std::string& error) {
    CGameApp* app = GetGameApp();
    GameEnterMatchRecord record;
    BuildEnterMatchRecord(record);
    // Like EnterGame, this recognises a failed build by userId 0 and guards the uses of app below.
    if (!app || record.userId == 0) {
        error = kTextNoObject;
        return 0;
    }
    uint32_t result = 0;
    ServerReply reply;
    if (!Send(error, REQ_ENTER_MATCH, &record, sizeof record, 1, result, reply)) {
        error = kTextNoEnterReply;
        return 0;
    }
    // ok stays 1 for each code handled below, including a missing sign-up or an ended match. A
    // return of 1 therefore means that the application was given the outcome to show, not that the
    // player is in the match.
    int ok = 1;
    switch (result) {
    case RC_MATCH_ENTERED:
        app->OnMatchEntered(reply.Data(), reply.Length());
        break;
    case RC_MATCH_NO_SIGNUP:
        app->ShowMatchBoard(MatchBoard::NoSignUp);
        break;
    case RC_MATCH_WASHOUT:
        app->ShowMatchBoard(MatchBoard::Washout);
        break;
    case RC_MATCH_STARTED:
        app->ShowMatchBoard(MatchBoard::Started);
        break;
    case RC_MATCH_ENDED:
        app->ShowMatchBoard(MatchBoard::End);
        break;
    case RC_MATCH_SYSTEM_CANCEL:
        app->ShowMatchBoard(MatchBoard::SystemCancel);
        break;
    case RC_MATCH_SELF_CANCEL:
        app->ShowMatchBoard(MatchBoard::SelfCancel);
        break;
    case RC_MATCH_WAIT_SIGNUP_CHECK:
        app->ShowMatchBoard(MatchBoard::WaitSignUpCheck);
        break;
    case RC_MATCH_SYSTEM_REJECTED:
        app->ShowMatchBoard(MatchBoard::SystemRejected);
        break;
    case RC_MATCH_LATE:
        app->ShowMatchBoard(MatchBoard::Late);
        break;
    case RC_MATCH_TEXT_CLOSE:
        // The text shown here comes from the server's reply and not from a local table.
        app->ShowTextAndClose(reply.Text());
        break;
    // An unknown code shows no board; the caller gets 0 and the text ProcessRequest left in error.
    default:
        ok = 0;
        break;
    }
    return ok;
}

namespace {

// Shared by LeaveTable and LeaveGame. Words 0 and 12 name the user and chair that leave, words 24
// and 28 the sender's own chair and id, and word 16 is 1 when the two users differ. If user 100
// sends it for user 200, word 0 is 200, word 28 is 100 and word 16 is 1; for himself both ids are
// 100 and word 16 is 0. The table number goes in twice, at 8 and 20.
RequestRecord LeaveRecord(CGameConnection& c, const GameRequestIdentity& own, int userId, int chair) {
    RequestRecord record(kLeaveRecordBytes);
    record.Word(0, userId)
        .Word(4, own.roomId)
        .Word(8, own.tableNo)
        .Word(12, chair)
        .Word(16, userId != own.userId ? 1 : 0)
        .Word(20, own.tableNo)
        .Word(24, own.chair)
        .Word(28, own.userId)
        .Text(32, kMachineIdBytes, c.GetMachineId());
    return record;
}

}  // namespace

int CGameConnection::LeaveTable(int userId, int chair) {
    const RequestRecord record = LeaveRecord(*this, Identity(), userId, chair);
    return SendNotice(REQ_LEAVE_TABLE, record);
}

// The return value runs against the usual sense, as 1 means the user must stay. A 0 has two
// meanings that error separates: empty after an answer that lets the user go, and the send's text
// when no answer came.
int CGameConnection::LeaveGame(std::string& error, int userId, int chair) {
    error.clear();
    const RequestRecord record = LeaveRecord(*this, Identity(), userId, chair);
    uint32_t result = 0;
    ServerReply reply;
    // Unanswered: the send's error stays, so that the caller can tell the user.
    if (!Send(error, REQ_LEAVE_GAME, record.Data(), record.Size(), 1, result, reply)) return 0;
    const ResultTextRow* refusal = FindResultRow(kLeaveRefusals, result);
    if (!refusal) {
        // Any answer but the three refusals lets the user go; its code's text is no error.
        error.clear();
        return 0;
    }
    // The reply is passed along because the random-seat row takes its number from reply word 0:
    // with 12 there, the text says that 12 seconds remain.
    error = ResultRowText(*refusal, ResultTextSource{reply.Data(), reply.Length(), {}});
    return 1;
}

// ---- table state and start -----------------------------------------------------------------------

int CGameConnection::QueryGameRunning() { return QueryGameRunningState() == 1 ? 1 : 0; }

int CGameConnection::QueryGameRunningState() {
    const RequestRecord record = IdentityRecord(Identity(), kIdentityRequestBytes);
    std::string error;
    uint32_t result = 0;
    ServerReply reply;
    const int sent = Send(error, REQ_QUERY_GAME_RUNNING, record.Data(), record.Size(), 1, result, reply);
    CGameApp* app = GetGameApp();
    // The room options are taken from an answered request whatever its code, so they are refreshed
    // even when no round runs. A reply shorter than one word leaves them alone.
    if (sent && app && reply.HasWords(1)) app->Room().options = reply.Word(0);
    // result is looked at only after this check, so a failed send cannot pass for "no round runs".
    if (!sent) return -1;
    return result == RC_GAME_RUNNING ? 1 : 0;
}

int CGameConnection::QueryTableSnapshot() {
    const RequestRecord record = IdentityRecord(Identity(), kIdentityRequestBytes);
    std::string error;
    uint32_t result = 0;
    ServerReply reply;
    const int sent = Send(error, REQ_QUERY_TABLE_SNAPSHOT, record.Data(), record.Size(), 1, result, reply);
    // A success code without data counts as failure, so 1 is not returned for a snapshot that
    // never arrived.
    const int ok = sent && result == RC_SUCCESS && !reply.Empty();
    if (ok) StoreTableSnapshot(reply.Data(), reply.Length());
    return ok ? 1 : 0;
}

// No reply is wanted, so 1 says that the request went out and not that the game started. The
// checked variants wait for the server's decision.
int CGameConnection::StartGame(std::string& error) {
    error.clear();
    const RequestRecord record = IdentityRecord(Identity(), kIdentityRequestBytes);
    uint32_t result = 0;
    return SendOnly(error, REQ_START_GAME, record.Data(), record.Size(), 0, result);
}

namespace {

// The outcome of 201165 and 201302.
int FinishStart(CGameApp* app, int sent, uint32_t result, const ServerReply& reply) {
    int ok = 0;
    // result means something only after an answered request, so a failed send ends in 0 without
    // any call on the application.
    if (sent && app) {
        // Both silver limits are handed to the application with the reply's data, and the start
        // still returns 0.
        if (result == RC_SILVER_TOO_LOW) {
            app->OnSilverTooLow(reply.Data(), reply.Length());
        } else if (result == RC_SILVER_TOO_HIGH) {
            app->OnSilverTooHigh(reply.Data(), reply.Length());
        } else if (result == RC_SUCCESS) {
            // The board's pending action is cancelled only once the server has accepted the start;
            // after a refusal it stays. A missing board does not turn the success into a failure.
            if (GameBoardServices* board = app->GetGameBoard()) board->CancelPendingAction();
            ok = 1;
        }
    }
    return ok;
}

}  // namespace

int CGameConnection::StartGameChecked(std::string& error) {
    error.clear();
    const RequestRecord record = IdentityRecord(Identity(), kIdentityRequestBytes);
    uint32_t result = 0;
    ServerReply reply;
    const int sent = Send(error, REQ_START_GAME_CHECKED, record.Data(), record.Size(), 1, result, reply);
    return FinishStart(GetGameApp(), sent, result, reply);
}

int CGameConnection::StartGameCheckedInRoom(std::string& error) {
    error.clear();
    CGameApp* app = GetGameApp();
    // Lookers-on and rooms that lack either of the two type bits return here before anything is
    // sent. error is empty then, which a caller must not take for success.
    if (!app || app->IsLookOn() || !app->HasRoomType2() || !app->HasRoomType80()) return 0;
    const RequestRecord record = IdentityRecord(Identity(), kIdentityRequestBytes);
    uint32_t result = 0;
    ServerReply reply;
    const int sent = Send(error, REQ_START_GAME_CHECKED_IN_ROOM, record.Data(), record.Size(), 1, result, reply);
    return FinishStart(app, sent, result, reply);
}

int CGameConnection::ChangeTable(std::string& error) {
    error.clear();
    CGameApp* app = GetGameApp();
    if (!app || app->IsLookOn()) return 0;
    const RequestRecord record = IdentityRecord(Identity(), kIdentityRequestBytes);
    uint32_t result = 0;
    // The reply's bytes are not needed, but replyWanted is 1 because the code decides the outcome.
    if (!SendOnly(error, REQ_CHANGE_TABLE, record.Data(), record.Size(), 1, result)) return 0;
    if (result == RC_SUCCESS) return 1;
    // This refusal alone gets a fixed text, shown in the system bar as well as returned. For other
    // codes error keeps what ProcessRequest put there.
    if (result == RC_CHANGE_TABLE_TOO_OFTEN) {
        static constexpr char kTooOften[] = " <z=lm系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n";
        error = kTooOften;
        app->SendSystemBarEvent(kTooOften);
    }
    return 0;
}

// ---- chat, calls, exit and look-on ---------------------------------------------------------------

int CGameConnection::CallPlayer(int userId) {
    RequestRecord record = IdentityRecord(Identity(), 40);
    // Stays -1 when the called user is not seated, for example a looker-on, so the record does not
    // name a chair he does not hold.
    int chair = -1;
    if (CGameApp* app = GetGameApp())
        if (app->IsSeatedUser(userId)) chair = app->GetUserChair(userId);
    // Offsets are in bytes. The identity takes up the start of the record, and the fields of the
    // single request follow from byte 16, as in the exit and look-on answers.
    record.Word(16, userId).Word(20, chair);
    return SendNotice(REQ_CALL, record);
}

namespace {

// SendChat and SendChatLine send this same record and differ only in the request id. The text
// field is one byte larger than kChatTextMax, which leaves room for the NUL behind a text of full
// length.
RequestRecord ChatRecord(CGameConnection& c, const GameRequestIdentity& identity, const std::string& text) {
    RequestRecord record = IdentityRecord(identity, kChatRecordBytes);
    record.Text(16, kMachineIdBytes, c.GetMachineId()).Text(kChatTextAt, kChatTextMax + 1, text);
    return record;
}

}  // namespace

int CGameConnection::SendChat(const std::string& text) {
    const RequestRecord record = ChatRecord(*this, Identity(), text);
    return SendNotice(REQ_CHAT, record);
}

int CGameConnection::SendChatLine(const std::string& text) {
    const RequestRecord record = ChatRecord(*this, Identity(), text);
    return SendNotice(REQ_CHAT_LINE, record);
}

int CGameConnection::AskExit(const std::string& reason) {
    RequestRecord record = IdentityRecord(Identity(), kAskExitRecordBytes);
    record.Text(16, kAskExitReasonBytes, reason);
    return SendNotice(REQ_ASK_EXIT, record);
}

int CGameConnection::AnswerExit(int userId, int agree) {
    RequestRecord record = IdentityRecord(Identity(), 40);
    // Any non-zero agree goes out as 1, so a caller's 5 or -1 does not reach the server as such.
    record.Word(16, userId).Word(20, agree ? 1 : 0);
    return SendNotice(REQ_ANSWER_EXIT, record);
}

int CGameConnection::AnswerLookOn(int userId, int allow) {
    RequestRecord record = IdentityRecord(Identity(), 40);
    record.Word(16, userId).Word(20, allow ? 1 : 0);
    return SendNotice(REQ_ANSWER_LOOKON, record);
}

// ---- match steps ---------------------------------------------------------------------------------

int CGameConnection::MatchRoundDone(std::string& error) {
    error.clear();
    const RequestRecord record = IdentityRecord(Identity(), kIdentityRequestBytes);
    uint32_t result = 0;
    return SendOnly(error, REQ_MATCH_ROUND_DONE, record.Data(), record.Size(), 0, result);
}

// Does not use the identity layout: word 4 holds the match id, and the room id moves to 8. Table
// and chair are not part of it.
int CGameConnection::MatchBeginDone() {
    RequestRecord record(32);
    if (CGameApp* app = GetGameApp())
        record.Word(0, app->GetUserId())
            .Word(4, app->GetMatchId())
            .Word(8, app->GetRoomId())
            .Word(12, app->GetRoomParamB());
    return SendNotice(REQ_MATCH_BEGIN_DONE, record);
}

namespace {

// Sign-up and give-up share this record, so the request id alone tells them apart. It carries the
// user, game and room ids, but no match id.
RequestRecord MatchEntryRecord(CGameApp* app) {
    RequestRecord record(56);
    if (app) record.Word(0, app->GetUserId()).Word(4, app->GetGameId()).Word(8, app->GetRoomId());
    return record;
}

}  // namespace

int CGameConnection::MatchSignUp() {
    const RequestRecord record = MatchEntryRecord(GetGameApp());
    return SendNotice(REQ_MATCH_SIGNUP, record);
}

int CGameConnection::MatchGiveUp() {
    const RequestRecord record = MatchEntryRecord(GetGameApp());
    return SendNotice(REQ_MATCH_GIVEUP, record);
}

int CGameConnection::RequestPlayerDetail(int userId) {
    RequestRecord record(32);
    // The room id comes first and the own user id second, the reverse of the match records above.
    // Word 8 is the player being asked about.
    if (CGameApp* app = GetGameApp()) record.Word(0, app->GetRoomId()).Word(4, app->GetUserId());
    record.Word(8, userId);
    return SendNotice(REQ_PLAYER_DETAIL, record);
}

int CGameConnection::SendIdentityValue(int value) {
    RequestRecord record = IdentityRecord(Identity(), 36);
    record.Word(16, value);
    return SendNotice(REQ_IDENTITY_VALUE, record);
}

int CGameConnection::RequestLotteryDraw() {
    RequestRecord record = IdentityRecord(Identity(), kLotteryDrawBytes);
    std::string name;
    if (CGameApp* app = GetGameApp()) name = app->GetUserName(app->GetUserId());
    // The name field covers bytes 28 to 59 and the machine id starts right behind it at 60, so the
    // name's 32 bytes cannot grow without moving the next field.
    record.Text(28, 32, name).Text(60, kMachineIdBytes, GetMachineId()).Word(360, 2);
    return SendNotice(REQ_LOTTERY_DRAW, record);
}

// ---- reports -------------------------------------------------------------------------------------

int CGameConnection::ReportLatency() {
    // Without replies since the last reset the average is 0, which also avoids a division by zero.
    // The division drops the fraction: 250 ms over 3 replies gives 83.
    uint32_t average = m_replyCount ? m_replyTimeSum / m_replyCount : 0;
    uint32_t maximum = m_replyCount ? m_replyTimeMax : 0;
    average = std::min(average, kLatencyCapMs);
    maximum = std::min(maximum, kLatencyCapMs);
    // The counters are cleared once the values are taken and before the send, so the next report
    // covers only later replies, even if this send fails.
    ResetReplyTimes();
    RequestRecord record(16);
    if (CGameApp* app = GetGameApp()) record.Word(0, app->GetUserId());
    record.Word(4, average).Word(8, maximum);
    return SendNotice(REQ_LATENCY_REPORT, record);
}

namespace {

RequestRecord FailureRecord(CGameApp* app, uint32_t id, uint32_t value, uint32_t length) {
    RequestRecord record(kNotifyFailureBytes);
    if (app) {
        record.Word(0, app->GetUserId())
            .Word(4, app->GetRoomId())
            .Word(8, app->GetTableNo())
            .Word(12, app->GetTableNo())
            .Word(16, app->IsLookOn() ? 1 : 0);
        // Words 36 to 48 describe the dispatcher's last notification, which can differ from the
        // failed one in words 20 to 28. They are written only when there is a dispatcher.
        if (CGameNotify* notify = app->GetNotifyDispatcher()) {
            const GameLastNotify& last = notify->LastNotify();
            record.Word(36, last.id).Word(40, 0).Word(44, last.length).Word(48, last.tick);
        }
    }
    // Outside the check for app, so the failed notification's id, value and length are recorded
    // even without an application.
    record.Word(20, id).Word(24, value).Word(28, length).Word(32, plat::TickCount());
    return record;
}

}  // namespace

// The data stays unread in this layer, and the value word is sent as 0.
int CGameConnection::ReportNotifyFailure(uint32_t id, const uint8_t*, uint32_t length) {
    const RequestRecord record = FailureRecord(GetGameApp(), id, 0, length);
    return SendNotice(REQ_NOTIFY_FAILURE_REPORT, record);
}

int CMahjongConnection::ReportNotifyFailure(uint32_t id, const uint8_t* data, uint32_t length) {
    // Only a GameMessageReply has its type read, from word 2 of its data; other ids report 0.
    // FailureRecord writes it at byte 24, which is word 6 of the report.
    const uint32_t type =
        id == Wire(NotifyId::GameMessageReply) ? static_cast<uint32_t>(ReplyWord(data, length, 2)) : 0;
    const RequestRecord record = FailureRecord(GetGameApp(), id, type, length);
    return SendNotice(REQ_NOTIFY_FAILURE_REPORT, record);
}
