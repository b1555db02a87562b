/*
 * Drives a game server over a real socket from the test side: records are laid out byte by byte
 * and sent, and what comes back is handed to the tests. Replies and notifications take separate
 * paths. Request waits for its own answer and returns it directly, while notifications reach a
 * client's inbox only when Pump runs. AutoPlayer::Step reads that inbox from where it last stopped
 * and answers through Request and Send, so automatic play needs Pump and Step called in turn.
 */
#include "test_client.h"

#include "support/net_events.h"
#include "net/qfx_codec.h"
#include "net/qfx_message.h"
#include "platform/sync.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace gstest {

TestClient::TestClient(const std::array<uint8_t, 16>& key, bool cipher) : m_key(key) {
    m_socket = std::make_unique<QfxSocket>(nullptr, 0, 0, 0, 1, 4000);
    if (cipher) m_socket->SetCipher(m_key.data(), 128, QFX_CIPHER_AES, 0);
}

TestClient::~TestClient() { Close(); }

bool TestClient::Connect(uint16_t port, const std::string* greeting) {
    static const std::string real = "Hello! Quorvandelix.";
    const std::string& g = greeting ? *greeting : real;
    // The length counts the terminating NUL, so the default 20-character greeting goes out as 21
    // bytes.
    return m_socket->Connect("127.0.0.1", port, 10, 0, plat::CurrentThreadId(), 0, g.c_str(), int(g.size() + 1),
                             10000) != 0;
}

void TestClient::Close() {
    if (m_socket) m_socket->Close();
}

bool TestClient::Connected() { return m_socket && m_socket->IsConnected(); }

// The answer's record id is the result code, so true means only that a reply came: a refusal
// returns true as well, and callers must check code.
bool TestClient::Request(uint32_t id, const Bytes& data, uint32_t* code, Bytes* reply, uint32_t timeoutMs) {
    QfxRequest answer;
    int timedOut = 0;
    if (!m_socket->SendRecord(id, data.data(), data.size(), &answer, &timedOut, timeoutMs)) {
        QfxFreeRequestData(&answer);
        return false;
    }
    if (code) *code = answer.Id();
    // Copied before the answer's buffer is freed below; a negative length gives an empty reply.
    if (reply) reply->assign(answer.data, answer.data + std::max(0, answer.dataLength));
    QfxFreeRequestData(&answer);
    return true;
}

bool TestClient::Send(uint32_t id, const Bytes& data) {
    int timedOut = 0;
    return m_socket->SendRecord(id, data.data(), data.size(), nullptr, &timedOut, 1000) != 0;
}

// Writes straight to the socket handle, past SendRecord, and loops because one send may take only
// part of the bytes.
bool TestClient::SendRaw(const Bytes& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = plat::SendBytes(m_socket->GetHandle(), bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Fields not written stay zero. With a name the record is 108 + 136 = 244 bytes, without one 108.
Bytes TestClient::EnterRecord(uint32_t userId, int table, int chair, bool lookOn, const std::string& name) {
    Bytes r(108, 0);
    Put(r, 0, userId);
    Put(r, 8, 1);  // game id
    Put(r, 16, uint32_t(table));
    Put(r, 20, uint32_t(chair));
    const char machine[] = "TESTMACHINE";
    std::copy(machine, machine + sizeof machine, r.begin() + 24);
    Put(r, 56, lookOn ? 1 : 0);
    if (!name.empty()) {
        Bytes brief(136, 0);
        Put(brief, 0, userId);
        // At most 31 bytes, so a longer name still ends in a zero byte at offset 67 of the brief.
        std::copy(name.begin(), name.begin() + long(std::min<size_t>(name.size(), 31)), brief.begin() + 36);
        r.insert(r.end(), brief.begin(), brief.end());
    }
    return r;
}

// size must be at least 16, as the last word written starts at byte 12.
Bytes TestClient::Identity(uint32_t size) const {
    Bytes r(size, 0);
    Put(r, 0, userId);
    Put(r, 8, uint32_t(table));
    Put(r, 12, uint32_t(chair));
    return r;
}

// The pointer goes into the inbox vector: a later Pump or a clear can invalidate it.
const Notification* TestClient::Find(uint32_t id) const {
    for (const Notification& n : m_inbox)
        if (n.id == id) return &n;
    return nullptr;
}

size_t TestClient::Count(uint32_t id) const {
    size_t k = 0;
    for (const Notification& n : m_inbox) k += n.id == id;
    return k;
}

// An event whose serial matches none of the given clients is taken from the queue and dropped, so
// pass every client whose notifications still matter.
void Pump(const std::vector<TestClient*>& clients, uint32_t ms) {
    for (netevent::NetEvent& e : netevent::TakeNetEvents(100000, ms)) {
        for (TestClient* c : clients) {
            if (!c->m_socket || c->m_socket->GetSerial() != e.connectionSerial) continue;
            if (e.id == QFX_NET_CLOSED || e.id == QFX_NET_ERROR)
                c->closedByPeer = true;
            else
                c->m_inbox.push_back({e.id, std::move(e.data)});
            break;
        }
    }
}

// The longest wait includes requests that failed, so a timeout shows in maxReplyMs too.
bool AutoPlayer::Timed(uint32_t id, const Bytes& data, uint32_t* code) {
    const uint64_t start = plat::SteadyMs();
    const bool ok = m_client.Request(id, data, code);
    maxReplyMs = std::max(maxReplyMs, uint32_t(plat::SteadyMs() - start));
    failedRequests += ok ? 0 : 1;
    return ok;
}

void AutoPlayer::Throw(uint32_t tile) {
    TestClient& c = m_client;
    Bytes t(108, 0);
    Put(t, 0, c.userId);
    Put(t, 8, uint32_t(c.table));
    Put(t, 12, uint32_t(c.chair));
    Put(t, 20, uint32_t(c.table));
    Put(t, 24, uint32_t(c.chair));
    Put(t, 28, c.userId);
    Put(t, 80, 1);
    Put(t, 100, 1);
    Put(t, 104, tile);
    uint32_t code = 0;
    // Without a reply the throw counts neither as taken nor as refused, only in failedRequests.
    if (!Timed(222080, t, &code)) return;
    (code == 10 ? throwsTaken : throwsRefused) += 1;
}

void AutoPlayer::Step() {
    TestClient& c = m_client;
    while (m_seen < c.Inbox().size()) {
        // m_seen moves on before the handling, so a continue below never repeats a notification.
        // It is a position in the inbox, which must therefore keep its entries while a player
        // reads it.
        const Notification n = c.Inbox()[m_seen++];
        if (n.id == 211040) {
            // The opening ting decision first (declined); the dealer throws once it is over.
            m_dealerTile = -1;
            // The tile is only remembered here, and only if this chair is both dealer and current;
            // the throw waits for notification 229810.
            uint32_t code = 0;
            Bytes choice = c.Identity(64);
            Timed(229810, choice, &code);
            CKwzpGameData data;
            if (!data.StoreRoundInfo(n.data.data(), n.data.size())) continue;
            if (data.GetCurrentChair() != c.chair || data.GetDealerChair() != c.chair) continue;
            int32_t hand[32];
            data.GetOwnHandTiles(hand);
            m_dealerTile = hand[0];
        } else if (n.id == 229810) {
            if (m_dealerTile >= 0) Throw(uint32_t(m_dealerTile));
            // Cleared so that another 229810 in the same round throws nothing.
            m_dealerTile = -1;
        } else if (n.id == 229165 && Get(n.data, 24 + 4 * size_t(c.chair)) && !m_waitingPeng.empty()) {
            // The waiting peng is decided: asked again, as the board does.
            uint32_t code = 0;
            // Taken out before asking, so the claim is repeated once; whatever code comes then is
            // recorded as final.
            const Bytes claim = m_waitingPeng;
            m_waitingPeng.clear();
            if (Timed(229025, claim, &code)) pengConfirmations.push_back({Get(claim, 20), code});
        } else if (n.id == 229165 && !Get(n.data, 24) && !Get(n.data, 28) && !Get(n.data, 32) && !Get(n.data, 36)) {
            // The claims are over and the own draw waits: asked for, as the board does; the
            // drawn tile's notification follows the answer.
            Bytes ask = c.Identity(96);
            Put(ask, 20, uint32_t(c.table));
            Put(ask, 24, uint32_t(c.chair));
            Put(ask, 28, c.userId);
            // Sent without waiting for a reply; the drawn tile arrives later as 229160 and is
            // thrown in the next branch.
            c.Send(229000, ask);
        } else if (n.id == 229160 && GetInt(n.data, 0) == c.chair && GetInt(n.data, 4) >= 0) {
            Throw(Get(n.data, 4));
        } else if (n.id == 222170 && GetInt(n.data, 4) != c.chair) {
            // One word of flags for each chair from byte 24: chair 2 reads byte 32. Zero means
            // nothing is offered to this chair.
            const uint32_t flags = Get(n.data, 24 + 4 * size_t(c.chair));
            if (!flags) continue;
            Bytes claim = c.Identity(64);
            Put(claim, 16, Get(n.data, 4));
            Put(claim, 20, Get(n.data, 84));
            uint32_t code = 0;
            // Tested before the peng, so flags 0x09 declare the hu even when takePeng is set.
            if (flags & 0x08) {
                Put(claim, 24, 1);
                if (Timed(229080, claim, &code) && code == 10) ++claimsAnswered;
            } else if (takePeng && (flags & 0x01)) {
                // The own tiles are left for the server to find.
                Put(claim, 24, uint32_t(-1));
                Put(claim, 28, uint32_t(-1));
                Put(claim, 32, uint32_t(-1));
                // The peng and its confirmation carry the same record. Code 210050 keeps it for
                // the 229165 branch; any other code is recorded at once.
                if (c.Send(229010, claim) && Timed(229025, claim, &code)) {
                    ++claimsAnswered;
                    if (code == 210050)
                        m_waitingPeng = claim;
                    else
                        pengConfirmations.push_back({Get(n.data, 84), code});
                }
            } else if (c.Send(229005, claim)) {
                ++claimsAnswered;
            }
        }
    }
}

}  // namespace gstest
