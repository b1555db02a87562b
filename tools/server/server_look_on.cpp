// Looking on: an onlooker asks the player he watches to see the hand (229550, relayed to that
// player within the onlooker's relay rate), the player answers (229560, relayed to the onlooker as
// 229570), and an allowed onlooker gets the hand (229580) and, while the round lasts, the player's
// draws. Only an ask still open may be allowed; an onlooker that was not allowed never receives a
// concealed tile.
#include <algorithm>

#include "tools/server/server_tables.h"

namespace srv {

namespace {

// The answer: words 4 and 5 after the identity head.
constexpr size_t kLookOnAnswerBytes = 24, kAnswerOnlookerAt = 16, kAnswerAllowAt = 20;
constexpr size_t kLookOnNoticeWords = 8;
constexpr int kShownTilesMax = 32;

}  // namespace

bool GameServer::MaySeeHand(const Table& t, const Conn& looker, int chair) const {
    if (!looker.lookOn || looker.watched != chair || chair < 0 || chair >= kChairs) return false;
    const auto& allowed = t.lookOnAllowed[chair];
    return std::find(allowed.begin(), allowed.end(), looker.userId) != allowed.end();
}

void GameServer::ForgetLookOn(Table& t, uint32_t lookerId, int chair, bool asksToo) {
    for (int k = 0; k < kChairs; ++k) {
        if (chair >= 0 && k != chair) continue;
        auto& allowed = t.lookOnAllowed[k];
        auto& asks = t.lookOnAsks[k];
        if (lookerId == 0) {
            allowed.clear();
            if (asksToo) asks.clear();
            continue;
        }
        allowed.erase(std::remove(allowed.begin(), allowed.end(), lookerId), allowed.end());
        if (asksToo)
            asks.erase(std::remove_if(asks.begin(), asks.end(), [&](const auto& a) { return a.lookerId == lookerId; }),
                       asks.end());
    }
}

void GameServer::AskLookOn(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    if (!c.lookOn || c.watched < 0 || c.watched >= kChairs || !t.playing) return;
    Seat& s = t.seats[c.watched];
    if (s.kind != SEAT_HUMAN || !s.conn || !TakeRelayBudget(c, 4 * kLookOnNoticeWords)) return;
    // The open ask the answer may grant: one per onlooker, from its latest ask.
    auto& asks = t.lookOnAsks[c.watched];
    auto open = std::find_if(asks.begin(), asks.end(), [&](const auto& a) { return a.lookerId == c.userId; });
    if (open == asks.end()) open = asks.insert(asks.end(), Table::LookOnAsk{c.userId, 0});
    open->at = NowMs();
    Bytes ask(4 * kLookOnNoticeWords, 0);
    PutWord(ask, identity::USER, c.userId);
    PutWord(ask, identity::TABLE, uint32_t(t.number));
    PutWord(ask, identity::CHAIR, uint32_t(c.watched));
    Notify(*s.conn, NTF_ASK_LOOKON, ask);
}

void GameServer::AnswerLookOn(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    const Bytes& d = e.data;
    if (c.lookOn || c.chair < 0 || t.seats[c.chair].conn != &c || d.size() < kLookOnAnswerBytes) return;
    const uint32_t lookerId = GetWord(d, kAnswerOnlookerAt);
    const uint32_t allowWord = GetWord(d, kAnswerAllowAt);
    if (allowWord > 1) {
        Reply(c, e, RC_INVALID_PARAM);  // 1 allows, 0 refuses: nothing else is an answer
        return;
    }
    const bool allow = allowWord == 1;
    // Only an onlooker of this table who watches this chair can be answered.
    auto it = m_users.find(lookerId);
    if (it == m_users.end() || !it->second) return;
    Conn& looker = *it->second;
    if (!looker.entered || !looker.lookOn || looker.table != c.table || looker.watched != c.chair) return;
    // An allow grants the onlooker's unanswered ask within its time; a refusal answers an ask (a
    // box left alone refuses just after that time) or takes back a permission. Anything else would
    // let in one who never asked.
    const auto& asks = t.lookOnAsks[c.chair];
    const auto ask = std::find_if(asks.begin(), asks.end(), [&](const auto& a) { return a.lookerId == lookerId; });
    const bool asked = ask != asks.end();
    const bool inTime = asked && NowMs() - ask->at <= uint64_t(std::max(0, m_options.lookOnAskMs));
    if (allow ? !inTime : (!asked && !MaySeeHand(t, looker, c.chair))) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    ForgetLookOn(t, lookerId, c.chair, true);
    if (allow) t.lookOnAllowed[c.chair].push_back(lookerId);
    Bytes answer(4 * kLookOnNoticeWords, 0);
    PutWord(answer, identity::USER, c.userId);
    PutWord(answer, identity::TABLE, uint32_t(t.number));
    PutWord(answer, identity::CHAIR, uint32_t(c.chair));
    PutWord(answer, 16, lookerId);
    PutWord(answer, 20, allow ? 1 : 0);
    Notify(looker, NTF_ANSWER_LOOKON, answer);
    if (allow && t.playing) SendShownHand(t, looker, c.chair);
}

void GameServer::SendShownHand(Table& t, Conn& looker, int chair) {
    if (!MaySeeHand(t, looker, chair)) return;
    int32_t hand[kShownTilesMax];
    const int n = std::clamp(t.table->ListHandTiles(chair, hand, kShownTilesMax), 0, kShownTilesMax);
    Bytes shown(4 * size_t(3 + n), 0);
    PutWord(shown, 4, uint32_t(chair));
    PutWord(shown, 8, uint32_t(n));
    for (int i = 0; i < n; ++i) PutWord(shown, 4 * size_t(3 + i), uint32_t(hand[i]));
    Notify(looker, NTF_TILES_SHOWN, shown);
}

}  // namespace srv
