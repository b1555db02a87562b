// Silver from the platform: the low-income subsidy with its configuration, the silver award, this
// game's allowance and the notice sent before the recharge page opens.
#include <cstdio>

#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/requests/game_requests.h"
#include "app/requests/request_record.h"
#include "app/requests/result_text_table.h"

// Returns 1 only when SendForRecord reports Copied, so a caller tests the return value before
// reading out. With no app it returns before error is cleared, and an earlier text stays there.
int CGameConnection::GetDibaoConfig(std::string& error, int value, uint32_t out[kDibaoConfigWords]) {
    CGameApp* app = GetGameApp();
    if (!app) return 0;
    error.clear();
    RequestRecord record = IdentityRecord(Identity(), kDibaoConfigRequestBytes);
    record.Word(20, value);
    uint32_t result = 0;
    // Every field of the configuration is read by the board's check.
    return SendForRecord(error, REQ_GET_DIBAO_CONFIG, record.Data(), record.Size(), result, out, kDibaoConfigWords * 4,
                         kDibaoConfigWords * 4) == RecordReply::Copied
               ? 1
               : 0;
}

namespace {

// Builds the record for both take requests; the size decides the layout. The name field starts at
// byte 16 and is 36 bytes long, so value follows at 16 + 36 = 52 and kind at 56. The machine id is
// written only when the record is large enough to hold it.
RequestRecord TakeDibaoRecord(CGameConnection& c, CGameApp& app, const GameRequestIdentity& identity, size_t size,
                              int value, int kind) {
    RequestRecord record = IdentityRecord(identity, size);
    record.Text(16, 36, app.GetUserName(app.GetUserId())).Word(52, value).Word(56, kind);
    if (size >= kTakeDibaoExBytes) record.Text(72, kMachineIdBytes, c.GetMachineId());
    return record;
}

}  // namespace

// Sends a prepared take record and reads the granted word from the reply. output stays 0 unless
// the result is RC_SUCCESS and the reply holds at least one word, so a success with an empty reply
// returns 1 with output 0.
int CGameConnection::SendTakeDibao(std::string& error, uint32_t id, const void* payload, uint32_t size, int& output) {
    error.clear();
    output = 0;
    uint32_t result = 0;
    ServerReply reply;
    const int sent = Send(error, id, payload, size, 1, result, reply);
    const int ok = sent && result == RC_SUCCESS;
    if (ok && reply.HasWords(1)) output = reply.Word(0);
    return ok ? 1 : 0;
}

int CGameConnection::TakeDibao(std::string& error, int value, int kind, int& output) {
    CGameApp* app = GetGameApp();
    // These refusals come before SendTakeDibao clears error and output, so both keep the caller's
    // values.
    if (!app || app->IsLookOn() || (kind != 0 && kind != 1)) return 0;
    const RequestRecord record = TakeDibaoRecord(*this, *app, Identity(), kTakeDibaoBytes, value, kind);
    return SendTakeDibao(error, REQ_TAKE_DIBAO, record.Data(), record.Size(), output);
}

int CGameConnection::TakeDibaoEx(std::string& error, int value, int kind, int& output) {
    CGameApp* app = GetGameApp();
    if (!app || app->IsLookOn() || (kind != 0 && kind != 1)) return 0;
    // The larger size is what makes TakeDibaoRecord add the machine id.
    const RequestRecord record = TakeDibaoRecord(*this, *app, Identity(), kTakeDibaoExBytes, value, kind);
    return SendTakeDibao(error, REQ_TAKE_DIBAO_EX, record.Data(), record.Size(), output);
}

namespace {

// The fill kind tells where the placeholder's value comes from: the first word of the reply for
// %d, the game's title for %s.
const ResultTextRow kSilverAwardTexts[] = {
    {RC_REQUEST_NOT_DONE, "请求处理失败。"},
    {RC_ABOVE_ROOM_MAX, "高于房间最高银子限制【%d两】。", ResultFill::ReplyWord0},
    {RC_STORE_FORBIDDEN, "系统禁止在【%s】里存放银子。", ResultFill::Title},
};

}  // namespace

int CGameConnection::TakeSilverAward(std::string& error, int amount) {
    // Only a negative amount is refused here; 0 is still sent.
    if (amount < 0) return 0;
    error.clear();
    CGameApp* app = GetGameApp();
    RequestRecord record(kSilverAwardBytes);
    if (app)
        record.Word(0, app->GetUserId())
            .Word(4, app->GetGameId())
            .Word(8, app->GetRoomId())
            .Word(12, app->GetTableNo())
            .Word(16, app->GetMyChair());
    record.Word(20, amount).Text(28, kMachineIdBytes, GetMachineId());
    uint32_t result = 0;
    ServerReply reply;
    // When the send itself fails, error keeps what Send left in it and no result text is looked
    // up.
    if (!Send(error, REQ_TAKE_SILVER_AWARD, record.Data(), record.Size(), 1, result, reply)) return 0;
    if (result == RC_SUCCESS) return 1;
    // This request's own texts come first; a result without a row gets the general text.
    if (const ResultTextRow* row = FindResultRow(kSilverAwardTexts, result))
        error = ResultRowText(*row, ResultTextSource{reply.Data(), reply.Length(), app ? app->GetGameTitle() : ""});
    else
        GetGeneralResultText(error, result);
    return 0;
}

namespace {

// Both notices share this layout: the identity, then one value at byte 16.
RequestRecord ValueRecord(const GameRequestIdentity& identity, int value) {
    RequestRecord record = IdentityRecord(identity, kAllowanceBytes);
    record.Word(16, value);
    return record;
}

}  // namespace

int CKwzpConnection::TakeAllowance(int value) {
    const RequestRecord record = ValueRecord(Identity(), value);
    return SendNotice(REQ_TAKE_ALLOWANCE, record);
}

int CKwzpConnection::SendRechargeNotice(int source) {
    const RequestRecord record = ValueRecord(Identity(), source);
    return SendNotice(REQ_RECHARGE, record);
}
