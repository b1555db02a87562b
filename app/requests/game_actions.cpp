// The table actions of the mahjong layer and this game: throwing, catching, the claims, the ting
// choice, game messages and a few queries. Their ids are above 220000: a request that was not sent
// fails (result 10100, or 1031 when not connected) also when no reply was wanted.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/core/game_app.h"
#include "app/requests/game_connection.h"
#include "app/requests/game_requests.h"
#include "app/requests/request_record.h"

namespace {

// A request that did not go through keeps the code the request path gave it (1031 not connected,
// 1030 no reply in time, 60031 a server text); one without a code was not sent.
uint32_t FailureCode(uint32_t result) { return result ? result : RC_REQUEST_NOT_DONE; }

// ---- records the board builds --------------------------------------------------------------------

ClaimOptionEntry EntryOf(const ClaimOptionTable& options, ClaimOption option) {
    // Takes one row of the option table as a typed entry. The copy reads sizeof entry bytes, so a
    // row must be at least that long; the table itself is left unchanged.
    ClaimOptionEntry entry;
    std::memcpy(&entry, options[option], sizeof entry);
    return entry;
}

// Writes the record's raw bytes over the caller's words. The size of out is not checked here, so
// each builder's array length must match its record type and the byte count the matching request
// sends.
template <class Record>
void WriteRecord(int32_t* out, const Record& record) {
    std::memcpy(out, &record, sizeof record);
}

// The part shared by peng, chi and gang. The record starts zeroed, so whatever a builder does not
// set, such as gangForm for peng and chi, goes out as 0.
MeldRequestRecord MeldRecord(const GameRequestIdentity& identity, const ClaimOptionEntry& entry) {
    MeldRequestRecord r{};
    r.identity = identity;
    r.chair = entry.chair;
    r.tile = entry.tile;
    return r;
}

// Peng and chi both use up two own tiles, so only own[0] and own[1] come from the option and the
// third word is set to -1, which keeps it apart from the zeros of unset words.
void BuildClaimRecord(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionEntry& entry) {
    MeldRequestRecord r = MeldRecord(identity, entry);
    r.own[0] = entry.own[0];
    r.own[1] = entry.own[1];
    r.own[2] = -1;
    WriteRecord(out, r);
}

}  // namespace

// Ten words, the 40 bytes RequestPass sends. Chair and tile come from the table's pass row, so the
// options must still be the ones the player is answering.
void BuildPassRecord(int32_t out[10], const GameRequestIdentity& identity, const ClaimOptionTable& options) {
    const ClaimOptionEntry entry = EntryOf(options, kClaimPass);
    PassRequestRecord r{};
    r.identity = identity;
    r.chair = entry.chair;
    r.tile = entry.tile;
    WriteRecord(out, r);
}

// Nothing set in the record names the claim: peng and chi differ only in the option row read and
// in the request id it is later sent under.
void BuildPengRecord(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options) {
    BuildClaimRecord(out, identity, EntryOf(options, kClaimPeng));
}

void BuildChiRecord(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options) {
    BuildClaimRecord(out, identity, EntryOf(options, kClaimChi));
}

void BuildGangRecord(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options) {
    const ClaimOptionEntry entry = EntryOf(options, kClaimGang);
    MeldRequestRecord r = MeldRecord(identity, entry);
    // Form 1 takes the option's whole own list, unlike peng and chi, which stop at two tiles and
    // mark the third word.
    std::copy(std::begin(entry.own), std::end(entry.own), r.own);
    r.gangForm = 1;
    WriteRecord(out, r);
}

// Form 2 takes chair and tile from the gang option, but its own tiles come from the caller, who
// must pass three readable words.
void BuildGangRecordForm2(int32_t out[16], const GameRequestIdentity& identity, const ClaimOptionTable& options,
                          const int32_t words[3]) {
    MeldRequestRecord r = MeldRecord(identity, EntryOf(options, kClaimGang));
    std::copy(words, words + 3, r.own);
    r.gangForm = 2;
    WriteRecord(out, r);
}

void BuildHuRecord(int32_t out[12], const GameRequestIdentity& identity, const ClaimOptionTable& options,
                   bool ownChairForm) {
    const ClaimOptionEntry entry = EntryOf(options, kClaimHu);
    HuRequestRecord r{};
    r.identity = identity;
    r.tile = entry.tile;
    // The own-chair form takes the chair from the identity and leaves robbedGang at 0; the other
    // form takes both from the option.
    if (ownChairForm) {
        r.chair = identity.chair;
        r.kind = 2;
    } else {
        r.chair = entry.chair;
        // A non-zero robbedGang selects kind 4, otherwise kind 1: an entry with robbedGang 1 gives
        // kind 4 and carries the 1 along, one with 0 gives kind 1.
        r.kind = entry.robbedGang != 0 ? 4 : 1;
        r.robbedGang = entry.robbedGang;
    }
    WriteRecord(out, r);
}

// ---- the mahjong layer ---------------------------------------------------------------------------

int CMahjongConnection::AskLookOn() {
    return SendNotice(REQ_ASK_LOOKON, IdentityRecord(Identity(), kIdentityRequestBytes));
}

namespace {

// Bytes of a throw record on the wire: 104 + 4 x count (count 0..64).
uint32_t ThrowRecordBytes(const ThrowCardsRecord& record) {
    // The clamp bounds the number of bytes read from the record. A count of 3 gives 104 + 12 = 116
    // bytes, a count of 100 is held at 64 and gives 360, and a negative count gives 104 instead of
    // a huge unsigned size.
    const int32_t count = std::clamp<int32_t>(record.count, 0, kThrowTileSlots);
    return static_cast<uint32_t>(kThrowRecordBaseBytes + 4 * static_cast<size_t>(count));
}

// These two operations get a fixed record length in CKwzpConnection::ThrowCards, whatever their
// tile count is.
bool IsLongFormOperation(int32_t operation) { return operation == 6 || operation == 10; }

}  // namespace

// An answer of 1 means the request went through, not that the throw was accepted; the caller still
// has to look at result for the server's code.
int CMahjongConnection::ThrowCards(std::string& error, const ThrowCardsRecord& record, uint32_t& result) {
    error.clear();
    result = 0;
    if (!SendOnly(error, REQ_THROW_CARDS, &record, ThrowRecordBytes(record), 1, result)) {
        result = FailureCode(result);
        return 0;
    }
    return 1;
}

// Shared by catching a tile and by the flower request. The result code stays local, so callers
// learn the outcome from the return value, the error text and out.
int CMahjongConnection::SendForTile(std::string& error, uint32_t id, const void* record, uint32_t bytes,
                                    uint32_t out[8]) {
    error.clear();
    uint32_t result = 0;
    const RecordReply reply = SendForRecord(error, id, record, bytes, result, out, 8 * 4, 8 * 4);
    // The call still answers 0 here, but the -1 in out[1] lets the caller tell this refusal from
    // other failures.
    if (reply == RecordReply::Refused && result == RC_TILE_NOT_AVAILABLE) out[1] = static_cast<uint32_t>(-1);
    return reply == RecordReply::Copied ? 1 : 0;
}

int CMahjongConnection::CatchCard(std::string& error, const GameTableActionHead& head, uint32_t out[8]) {
    RequestRecord record(96);
    record.Bytes(0, &head, sizeof head);
    return SendForTile(error, REQ_CATCH_CARD, record.Data(), record.Size(), out);
}

// No reply is asked for, so the return value tells only whether the pass was sent, not what the
// server made of it. Peng and chi below work the same way.
int CMahjongConnection::RequestPass(std::string& error, const int32_t record[10]) {
    error.clear();
    uint32_t result = 0;
    return SendOnly(error, REQ_PASS, record, 40, 0, result);
}

int CMahjongConnection::RequestPeng(std::string& error, const int32_t record[16]) {
    error.clear();
    uint32_t result = 0;
    return SendOnly(error, REQ_PENG, record, 64, 0, result);
}

int CMahjongConnection::RequestChi(std::string& error, const int32_t record[16]) {
    error.clear();
    uint32_t result = 0;
    return SendOnly(error, REQ_CHI, record, 64, 0, result);
}

// Unlike peng and chi, this waits for an answer and gives 1 only when the 48-byte reply was copied
// into out. The result code is not handed on.
int CMahjongConnection::RequestGang(std::string& error, const int32_t record[16], uint32_t out[12]) {
    error.clear();
    uint32_t result = 0;
    return SendForRecord(error, REQ_GANG, record, 64, result, out, 12 * 4, 12 * 4) == RecordReply::Copied ? 1 : 0;
}

// This one waits for the server's verdict: it answers 1 only if the request went through and the
// code is RC_SUCCESS. On 0, result tells a refusal from a failed send.
int CMahjongConnection::RequestMakePeng(std::string& error, uint32_t& result, const int32_t record[16]) {
    error.clear();
    result = 0;
    const int sent = SendOnly(error, REQ_MAKE_PENG, record, 64, 1, result);
    if (!sent) result = FailureCode(result);
    return sent && result == RC_SUCCESS ? 1 : 0;
}

int CMahjongConnection::RequestMakeChi(std::string& error, const int32_t record[16], uint32_t& result) {
    error.clear();
    result = 0;
    const int sent = SendOnly(error, REQ_MAKE_CHI, record, 64, 1, result);
    if (!sent) result = FailureCode(result);
    return sent && result == RC_SUCCESS ? 1 : 0;
}

int CMahjongConnection::SendTableRequest(std::string& error, uint32_t id, const int32_t record[16], uint32_t out[8],
                                         uint32_t& result) {
    error.clear();
    result = 0;
    const RecordReply reply = SendForRecord(error, id, record, 64, result, out, 8 * 4, 8 * 4);
    // Only an unsent request may lack a code and need one filled in; after a refusal, result is
    // left as it came back.
    if (reply == RecordReply::NotSent) result = FailureCode(result);
    return reply == RecordReply::Copied ? 1 : 0;
}

int CMahjongConnection::RequestFlower(std::string& error, const int32_t record[11], uint32_t out[8]) {
    return SendForTile(error, REQ_FLOWER, record, 44, out);
}

// Returns a code, not a yes/no flag like its neighbours, so callers must compare it with the
// success code instead of testing it for non-zero.
uint32_t CMahjongConnection::RequestHu(std::string& error, const int32_t record[12]) {
    error.clear();
    uint32_t result = 0;
    if (!SendOnly(error, REQ_HU, record, 48, 1, result)) return FailureCode(result);
    return result;
}

namespace {

// Builds header and payload as one block. Without an application, room and user stay 0; a null
// payload with a length still yields that many zero bytes, so the block always matches its header.
std::vector<uint8_t> GameMessage(CGameApp* app, int type, const void* payload, uint32_t length) {
    std::vector<uint8_t> buffer(sizeof(MahjongMsgHeader) + length, 0);
    MahjongMsgHeader head{};
    if (app) {
        head.roomId = app->GetRoomId();
        head.userId = app->GetUserId();
    }
    head.type = type;
    // Counts the payload alone: for a 12-byte payload this is 12, while the buffer is 12 bytes
    // longer than the header.
    head.length = static_cast<int32_t>(length);
    std::memcpy(buffer.data(), &head, sizeof head);
    if (payload && length > 0) std::memcpy(buffer.data() + sizeof head, payload, length);
    return buffer;
}

}  // namespace

// Any non-zero replyWanted is passed on as 1, because FrameProcessRequest asks for a reply only
// when the value is exactly 1.
uint32_t CMahjongConnection::SendGameMsg(int type, uint32_t length, const void* payload, int replyWanted) {
    const std::vector<uint8_t> buffer = GameMessage(GetGameApp(), type, payload, length);
    std::string error;
    uint32_t result = 0;
    if (!SendOnly(error, REQ_GAME_MSG, buffer.data(), static_cast<uint32_t>(buffer.size()), replyWanted ? 1 : 0,
                  result))
        return FailureCode(result);
    return result;
}

ServerReply CMahjongConnection::SendGameMsgForReply(int type, uint32_t& result, const void* payload,
                                                    uint32_t payloadLength) {
    const std::vector<uint8_t> buffer = GameMessage(GetGameApp(), type, payload, payloadLength);
    std::string error;
    ServerReply reply;
    result = 0;
    // Every failure ends as RC_REQUEST_NOT_DONE with an emptied reply, a timeout included, so
    // callers cannot expect the finer codes SendGameMsg returns.
    if (!Send(error, REQ_GAME_MSG, buffer.data(), static_cast<uint32_t>(buffer.size()), 1, result, reply)) {
        result = RC_REQUEST_NOT_DONE;
        reply.Reset();
    }
    return reply;
}

// ---- this game -----------------------------------------------------------------------------------

int CKwzpConnection::ThrowCards(std::string& error, const ThrowCardsRecord& record, uint32_t& result) {
    error.clear();
    result = 0;
    // The long form ignores the count; other operations keep the length that depends on it.
    const uint32_t bytes = IsLongFormOperation(record.operation) ? kThrowLongFormBytes : ThrowRecordBytes(record);
    if (!SendOnly(error, REQ_THROW_CARDS, &record, bytes, 1, result)) {
        result = FailureCode(result);
        return 0;
    }
    return 1;
}

// The flag can be dropped because ThrowCards puts a code in result on both paths, filling one in
// when a failed send left none.
uint32_t CKwzpConnection::ThrowCardsCode(std::string& error, const ThrowCardsRecord& record) {
    uint32_t result = 0;
    ThrowCards(error, record, result);
    return result;
}

// Sent without waiting, so the code is no verdict on the throw; it serves to show a request that
// was not sent.
uint32_t CKwzpConnection::RequestTiaowuThrow(std::string& error, const ThrowCardsRecord& record) {
    error.clear();
    uint32_t result = 0;
    SendOnly(error, REQ_TIAOWU_THROW, &record, ThrowRecordBytes(record), 0, result);
    return result;
}

// The record is both input and output: after a full 48-byte reply, four of its words are put into
// replyWords and the other fields keep what the caller sent. On any failure the record stays
// untouched.
int CKwzpConnection::Query80(std::string& error, uint32_t id, int32_t record[20], uint32_t out[12], uint32_t& result) {
    error.clear();
    result = 0;
    const RecordReply reply = SendForRecord(error, id, record, 80, result, out, 12 * 4, 12 * 4);
    if (reply == RecordReply::NotSent) result = FailureCode(result);
    if (reply != RecordReply::Copied) return 0;
    GangQueryRecord query;
    std::memcpy(&query, record, sizeof query);
    for (int i = 0; i < 4; ++i) query.replyWords[i] = static_cast<int32_t>(out[kGangQueryReplyWordsFrom + i]);
    std::memcpy(record, &query, sizeof query);
    return 1;
}

// Here the record is only read; the 16 reply words stay in out for the caller to interpret.
int CKwzpConnection::Query64(std::string& error, uint32_t id, const int32_t record[16], uint32_t out[16],
                             uint32_t& result) {
    error.clear();
    result = 0;
    const RecordReply reply = SendForRecord(error, id, record, 64, result, out, 16 * 4, 16 * 4);
    if (reply == RecordReply::NotSent) result = FailureCode(result);
    return reply == RecordReply::Copied ? 1 : 0;
}
