/*
 * Holds one connection to the server, on which the hall asks to watch a table and then hears of
 * its members. Start connects, sends the request and returns the first member list from the reply.
 * Later news comes as WM_QFX_NETEVENT messages, which the owner must pass to Take. Both lists go
 * through ParseTableMembers, which builds the users with PlayerOfAccount. The socket is the one
 * piece of state that changes, and its serial tells Take which messages belong to it.
 */
#include "tools/hall/hall_table_watch.h"

#include <cstring>

#include "net/qfx_codec.h"
#include "net/qfx_message.h"
#include "net/qfx_socket.h"
#include "tools/hall/hall_player_query.h"

namespace halltool {

namespace {

// The local server's watch records, as the hall reads them.
constexpr uint32_t kReqHallWatch = 290100, kNtfHallMembers = 290101, kResultSuccess = 10;
// The request is the user id at 0, the table at 4 and the name from 8 to the end: 8 + 32 = 40.
constexpr size_t kWatchBytes = 40, kWatchNameAt = 8, kNameBytes = 32;
// A member opens with two words, the kind and the look-on flag, and the brief fills the remaining
// 136 bytes. The offsets below count from the brief, so the silver at 84 is at 92 in the member.
constexpr size_t kMemberBytes = 144, kBriefAt = 8;
// The player brief inside a member.
constexpr size_t kBriefTable = 12, kBriefChair = 16, kBriefName = 36, kBriefSilver = 84, kBriefScore = 92,
                 kBriefWon = 100, kBriefLost = 104, kBriefDrawn = 108, kBriefPlayed = 112;
constexpr const char kGreeting[] = "Hello! Quorvandelix.";
constexpr uint32_t kReplyWaitMs = 5000;

// Copies the bytes because a field in a received buffer need not be aligned for int32_t. The word
// is taken in the machine's own byte order.
int32_t WordAt(const uint8_t* p, size_t at) {
    int32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

void PutWord(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

// Releases what a network message carries: first the request's data, which is reached through the
// request, then the request and the context. Null pointers are accepted.
void Free(plat::WParam w, plat::LParam l) {
    auto* request = reinterpret_cast<QfxRequest*>(l);
    if (request) QfxFreeRequestData(request);
    delete request;
    delete reinterpret_cast<QfxMessageContext*>(w);
}

}  // namespace

// The data is a count followed by that many members. One bad member refuses the whole list, and
// *out is replaced only on success.
bool ParseTableMembers(const uint8_t* data, size_t size, std::vector<TableMemberChange>* out) {
    if (!data || size < 4) return false;
    const int32_t count = WordAt(data, 0);
    // Dividing the size avoids a product that could overflow on a huge count. With 300 bytes, (300
    // - 4) / 144 allows 2 members; spare bytes at the end are ignored.
    if (count < 0 || size_t(count) > (size - 4) / kMemberBytes) return false;
    std::vector<TableMemberChange> changes;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* m = data + 4 + size_t(i) * kMemberBytes;
        const uint32_t kind = uint32_t(WordAt(m, 0));
        // Checked before the cast below, so that c.kind holds only values from Joined to Own.
        if (kind < TableMemberChange::Joined || kind > TableMemberChange::Own) return false;
        const uint8_t* b = m + kBriefAt;
        ServerAccount a;
        a.name.assign(reinterpret_cast<const char*>(b + kBriefName),
                      strnlen(reinterpret_cast<const char*>(b + kBriefName), kNameBytes - 1));
        a.silver = WordAt(b, kBriefSilver);
        a.score = WordAt(b, kBriefScore);
        a.won = WordAt(b, kBriefWon);
        a.lost = WordAt(b, kBriefLost);
        a.drawn = WordAt(b, kBriefDrawn);
        a.played = WordAt(b, kBriefPlayed);
        TableMemberChange c;
        c.kind = TableMemberChange::Kind(kind);
        // Makes a fresh record, with the level worked out from the score and a name made from the
        // id if the brief has none. Table, chair and look-on must therefore be set after it.
        c.user = PlayerOfAccount(WordAt(b, 0), a);
        c.user.table = WordAt(b, kBriefTable);
        c.user.chair = WordAt(b, kBriefChair);
        c.user.lookOn = WordAt(m, 4) != 0 ? 1 : 0;
        changes.push_back(c);
    }
    *out = std::move(changes);
    return true;
}

HallTableWatch::HallTableWatch(const std::array<uint8_t, 16>& serverKey) : m_key(serverKey) {}

HallTableWatch::~HallTableWatch() { Close(); }

// May be called with no socket open. Start calls it first and on each failure, so a false return
// from Start leaves no connection behind.
void HallTableWatch::Close() {
    if (m_socket) m_socket->Close();
    m_socket.reset();
}

bool HallTableWatch::Start(const std::string& host, int port, plat::WindowId owner, int32_t userId, int32_t table,
                           const std::string& name, std::vector<TableMemberChange>* now, std::string* error) {
    Close();
    QfxRegisterSocketWindowClass();
    m_socket = std::make_unique<QfxSocket>(m_key.data(), 128, QFX_CIPHER_AES, 0, 1, 4000);
    if (!m_socket->Connect(host.c_str(), port, 5, owner, 0, 0, kGreeting, int(sizeof kGreeting), 5000)) {
        *error = "the server at " + host + ":" + std::to_string(port) + " did not answer";
        Close();
        return false;
    }
    std::vector<uint8_t> ask(kWatchBytes, 0);
    PutWord(ask, 0, userId);
    PutWord(ask, 4, table);
    // Copies at most 31 bytes, so the last byte of the zeroed field remains as the terminator.
    std::memcpy(&ask[kWatchNameAt], name.data(), std::min(name.size(), kNameBytes - 1));
    QfxRequest reply;
    int timedOut = 0;
    // Waits up to kReplyWaitMs, 5 seconds, for the reply. A result of 0 covers both a timeout and
    // a failed send; timedOut tells them apart.
    const int sent = m_socket->SendRecord(kReqHallWatch, ask.data(), ask.size(), &reply, &timedOut, kReplyWaitMs);
    if (!sent) {
        *error = timedOut ? "the server did not answer the table watch" : "the table watch could not be sent";
        Close();
        return false;
    }
    const bool ok = reply.Id() == kResultSuccess && reply.dataLength > 0 &&
                    ParseTableMembers(reply.data, size_t(reply.dataLength), now);
    if (!ok) *error = "the server refused the table watch (result " + std::to_string(reply.Id()) + ")";
    // Needed whether or not the reply was accepted, and only after its id and data have been used.
    // The parsed members hold copies of their names, so they outlive the data.
    QfxFreeRequestData(&reply);
    if (!ok) Close();
    return ok;
}

// True means that the message was a network event and has been consumed, not that anything
// changed. The objects behind w and l are then gone, and the caller must not touch them. For other
// messages *changes and *ended are left alone.
bool HallTableWatch::Take(uint32_t msg, plat::WParam w, plat::LParam l, std::vector<TableMemberChange>* changes,
                          bool* ended) {
    if (msg != WM_QFX_NETEVENT) return false;
    const auto* context = reinterpret_cast<const QfxMessageContext*>(w);
    const auto* request = reinterpret_cast<const QfxRequest*>(l);
    // Cleared first, so a message from another connection or a list that cannot be read comes back
    // as no changes.
    changes->clear();
    *ended = false;
    // A message from a connection that Start has since replaced can still be waiting. Its serial
    // differs, so it cannot report the new connection as ended.
    if (m_socket && context && request && context->connectionSerial == m_socket->GetSerial()) {
        const uint32_t id = request->Id();
        if (id == QFX_NET_CLOSED || id == QFX_NET_ERROR)
            *ended = true;
        else if (id == kNtfHallMembers && request->dataLength > 0)
            ParseTableMembers(request->data, size_t(request->dataLength), changes);
    }
    // Reached for ignored messages too, since Take owns what each network event carries.
    Free(w, l);
    return true;
}

}  // namespace halltool
