// The safe box: opening it, the protection password's challenge, and moving silver between the
// safe box and this game. The refusals come back as texts for the dialogs to show.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/requests/game_requests.h"
#include "app/core/app_settings.h"
#include "app/requests/request_record.h"
#include "app/requests/result_text_table.h"

namespace {

// Each direction goes out at byte 84 together with its own request id: 2 with REQ_TAKE_SILVER, 1
// with REQ_SAVE_SILVER.
constexpr int32_t kDirectionTake = 2;
constexpr int32_t kDirectionSave = 1;

// Accepts a null app, leaving the user and game words 0. Word 8 and everything after the machine
// id field, from byte 44, stay zero.
RequestRecord SafeBoxQuery(CGameConnection& c, CGameApp* app) {
    RequestRecord record(kSafeBoxQueryBytes);
    if (app) record.Word(0, app->GetUserId()).Word(4, app->GetGameId());
    record.Text(12, kMachineIdBytes, c.GetMachineId());
    return record;
}

// The machine id field fills bytes 48 to 79 and the silver word follows directly at 80, so a wider
// id field would run into it. Bytes 28 to 47 stay zero.
RequestRecord SilverTransfer(CGameConnection& c, CGameApp& app, int amount, uint32_t proof, int32_t direction) {
    RequestRecord record(kSilverTransferBytes);
    // A user that is not found gives null here, and the record then reports 0 silver at byte 80.
    const GameUserRecord* own = app.FindUser(app.GetUserId());
    record.Word(0, app.GetUserId())
        .Word(4, app.GetGameId())
        .Word(8, app.GetRoomId())
        .Word(12, app.GetTableNo())
        .Word(16, app.GetMyChair())
        .Word(20, amount)
        .Word(24, proof)
        .Text(48, kMachineIdBytes, c.GetMachineId())
        .Word(80, own ? own->silver : 0)
        .Word(84, direction);
    return record;
}

std::string GameTitle(CGameApp& app) { return app.GetGameTitle(); }

// The refusals of taking silver out of the safe box (the daily and monthly limits are written out).
const ResultTextRow kTakeSilverTexts[] = {
    {RC_STORE_FORBIDDEN, "系统禁止在【%s】里存放银子。", ResultFill::Title},
    {RC_NOT_ENOUGH_SILVER, "您的保险箱里的银子不够。"},
    {RC_INVALID_PARAM, "保护密码计算结果错误。"},
    {RC_PLAYING_NO_TRANSFER, "正在玩的游戏不能划帐。"},
    {RC_READY_NO_TRANSFER, "已经准备的游戏不能划帐。"},
    {RC_ABOVE_ROOM_MAX, "高于房间最高银子限制【%d两】。", ResultFill::ReplyWord0},
    {RC_PROTECT_PWD_LOCKED, "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。"},
};

// The refusals of saving silver into the safe box (the gift's kept part is written out).
const ResultTextRow kSaveSilverTexts[] = {
    {RC_STORE_FORBIDDEN, "系统禁止在【%s】里存放银子。", ResultFill::Title},
    {RC_NOT_ENOUGH_SILVER, "您的划帐数额超过现在拥有的金额。"},
    {RC_PLAYING_NO_TRANSFER, "正在玩的游戏不能划帐。"},
    {RC_READY_NO_TRANSFER, "已经准备的游戏不能划帐。"},
    {RC_BELOW_ROOM_MIN, "低于房间最低银子限制【%d两】。", ResultFill::ReplyWord0},
    {RC_GIFT_MIN_ROUNDS, "很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 局才能转出。",
     ResultFill::ReplyWord0},
    {RC_GIFT_MIN_MINUTES, "很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 分钟才能转出。",
     ResultFill::ReplyWord0},
};

}  // namespace

// Returns 1 only when the reply was copied to out. NotSent keeps the error as SendForRecord left
// it; for the remaining outcomes GetRoomResultText gets the result code to word the error.
int CGameConnection::SafeBoxReply(std::string& error, uint32_t id, const RequestRecord& record, uint32_t& result,
                                  void* out, size_t size, size_t needed) {
    const RecordReply reply = SendForRecord(error, id, record.Data(), record.Size(), result, out, size, needed);
    if (reply == RecordReply::NotSent) return 0;
    if (reply == RecordReply::Copied) return 1;
    GetRoomResultText(error, result);
    return 0;
}

// A missing app or a looker-on is turned away before error is cleared, so the caller's old text
// survives that 0. The result code stays local: callers get only the text.
int CGameConnection::OpenSafeBox(std::string& error, uint32_t out[8]) {
    CGameApp* app = GetGameApp();
    if (!app || app->IsLookOn()) return 0;
    error.clear();
    uint32_t result = 0;
    // out has room for eight words, while three are passed as the needed size.
    return SafeBoxReply(error, REQ_OPEN_SAFEBOX, SafeBoxQuery(*this, app), result, out, 8 * 4, 3 * 4);
}

// Unlike opening the box, this makes no check of the app or of looking on, and it hands the result
// code back to the caller.
int CGameConnection::QueryProtectPassword(std::string& error, uint32_t out[6], uint32_t& result) {
    error.clear();
    result = 0;
    return SafeBoxReply(error, REQ_QUERY_PROTECT_PWD, SafeBoxQuery(*this, GetGameApp()), result, out, 6 * 4, 2 * 4);
}

// A return of 0 with result 0 and error untouched means the move was not permitted here and
// nothing was sent. After a refusal by the server, result holds its code and error the wording.
int CGameConnection::TakeSilver(std::string& error, int amount, uint32_t proof, uint32_t& result) {
    result = 0;
    CGameApp* app = GetGameApp();
    if (!app || !app->CanMoveSilverInGame()) return 0;
    error.clear();
    const RequestRecord record = SilverTransfer(*this, *app, amount, proof, kDirectionTake);
    ServerReply reply;
    if (!Send(error, REQ_TAKE_SILVER, record.Data(), record.Size(), 1, result, reply)) return 0;
    if (result == RC_SUCCESS) {
        // Success fills error too, so callers must judge by the return value and not by whether
        // the text is empty.
        error = "银子已经成功划入您指定的游戏。";
        return 1;
    }
    // source keeps a bare pointer to the reply's data, so it must not be used after reply is gone;
    // the title is its own copy.
    const ResultTextSource source{reply.Data(), reply.Length(), GameTitle(*app)};
    // A daily limit reply shorter than two words skips this branch, finds no row in the table
    // either and ends at the general room text.
    if (result == RC_DAILY_LIMIT && reply.HasWords(2)) {
        const int64_t moved = reply.Word(0);
        const int64_t limit = reply.Word(1);
        // With a limit of 1000 and 700 moved, 300 may still be taken; at 1000 moved the rest is 0
        // and the second text is used.
        const int64_t rest = limit - moved;
        if (rest > 0)
            error = FormatText("系统限定每日划入【%s】不能超过%" PRId64 "两，\r\n今天您最多还可以划入%" PRId64 "两。",
                               source.title.c_str(), limit, rest);
        else
            error = FormatText("系统限定每日划入【%s】不能超过%" PRId64 "两，\r\n今天您已经超限，到明天才能划银。",
                               source.title.c_str(), limit);
    } else if (result == RC_MONTHLY_LIMIT && reply.Length() >= 16) {
        // The monthly totals are 64-bit, hence the 16 bytes required above: the moved sum first,
        // then the limit.
        const int64_t moved = reply.Int64At(0);
        const int64_t limit = reply.Int64At(8);
        // Wrapping stays defined; a rest that overflows is no rest.
        const int64_t rest = static_cast<int64_t>(static_cast<uint64_t>(limit) - static_cast<uint64_t>(moved));
        // Both tests are needed because the difference can wrap. A very low limit minus a positive
        // sum may wrap to a positive rest, which limit > moved rejects; a high limit minus a
        // negative sum may wrap below zero, which rest > 0 rejects.
        if (rest > 0 && limit > moved)
            error = FormatText("系统限定每月划入游戏总额不能超过%" PRId64 "两，\r\n本月您最多还可以划入%" PRId64 "两。",
                               limit, rest);
        else
            error =
                FormatText("系统限定每月划入游戏不能超过%" PRId64 "两，\r\n本月您已经超限，到下个月才能划银。", limit);
    } else if (const ResultTextRow* row = FindResultRow(kTakeSilverTexts, result)) {
        error = ResultRowText(*row, source);
    } else {
        GetRoomResultText(error, result);
    }
    return 0;
}

// amount is both input and output: it is rewritten only when the server names a part of the gift
// that must be kept, so a dialog can offer the permitted sum.
int CGameConnection::SaveSilver(std::string& error, int& amount, uint32_t& result) {
    CGameApp* app = GetGameApp();
    if (!app || !app->CanMoveSilverInGame()) return 0;
    error.clear();
    // Saving sends 0 as the proof; only taking silver passes one from the caller.
    const RequestRecord record = SilverTransfer(*this, *app, amount, 0, kDirectionSave);
    ServerReply reply;
    result = 0;
    if (!Send(error, REQ_SAVE_SILVER, record.Data(), record.Size(), 1, result, reply)) return 0;
    if (result == RC_SUCCESS) {
        error.clear();
        return 1;
    }
    // Handled ahead of the table because the text needs two derived values. If all is 500 and keep
    // is 200, the text names 300 and 200, and amount becomes 300.
    if (result == RC_GIFT_KEEP_MIN && reply.HasWords(2)) {
        const int64_t all = reply.Word(0);
        const int64_t keep = reply.Word(1);
        const int64_t allowed = all - keep;
        error = FormatText("很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出%" PRId64
                           "两。(至少保留%" PRId64 "两)",
                           allowed, keep);
        // The difference is computed in 64 bits and may not fit an int, so it is clamped before
        // narrowing; the text above shows it unclamped.
        amount = static_cast<int>(std::clamp<int64_t>(allowed, INT32_MIN, INT32_MAX));
    } else if (const ResultTextRow* row = FindResultRow(kSaveSilverTexts, result)) {
        error = ResultRowText(*row, ResultTextSource{reply.Data(), reply.Length(), GameTitle(*app)});
    } else {
        GetRoomResultText(error, result);
    }
    return 0;
}
