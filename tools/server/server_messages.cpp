#include "tools/server/server_messages.h"

#include "tools/server/server_tables.h"

namespace srv {

// What a client sends on goes to every player and onlooker of its table: each sender has a
// burst, then a steady rate, of messages and bytes; beyond them nothing is relayed.
bool GameServer::TakeRelayBudget(Conn& c, size_t bytes) {
    const uint64_t now = NowMs();
    const double seconds = c.relayAt ? double(now - c.relayAt) / 1000.0 : 0.0;
    c.relayAt = now;
    c.relayMessages = std::min(kRelayBurstMessages, c.relayMessages + seconds * kRelayMessagesPerSecond);
    c.relayBytes = std::min(kRelayBurstBytes, c.relayBytes + seconds * kRelayBytesPerSecond);
    if (c.relayMessages < 1 || c.relayBytes < double(bytes)) {
        std::lock_guard<std::mutex> g(m_statsLock);
        ++m_stats.relayRefused;
        return false;
    }
    c.relayMessages -= 1;
    c.relayBytes -= double(bytes);
    return true;
}

void GameServer::Chat(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    if (!TakeRelayBudget(c, chat::BYTES)) return;  // sent without a reply wanted
    // Relayed as data: the text is only cut to its field; the sender is the server's own record
    // of the connection, and the sender's machine id is not passed on.
    Bytes line(chat::BYTES, 0);
    PutWord(line, identity::USER, c.userId);
    PutWord(line, identity::ROOM, 0);
    PutWord(line, identity::TABLE, uint32_t(t.number));
    PutWord(line, identity::CHAIR, uint32_t(c.chair));
    PutText(line, chat::TEXT, chat::TEXT_BYTES, GetText(e.data, chat::TEXT, chat::TEXT_BYTES));
    NotifyTable(t, NTF_CHAT_LINE, line);
}

void GameServer::Call(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    if (e.data.size() < 24 || !TakeRelayBudget(c, 40)) return;  // words 4 and 5 are relayed
    Bytes call(40, 0);
    PutWord(call, 0, c.userId);
    PutWord(call, 16, GetWord(e.data, 16));
    PutWord(call, 20, GetWord(e.data, 20));
    NotifyTable(t, NTF_CALL, call);
}

}  // namespace srv

namespace srv {

// A game message goes to everyone at the table as NTF_GAME_MSG, with the sender's user id and
// the room written by the server: a client cannot speak for another.
void GameServer::GameMessage(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
    if (TakeLotteryPhone(e)) return;
    const Bytes& d = e.data;
    const uint32_t length = GetWord(d, game_msg::LENGTH);
    if (d.size() < game_msg::HEAD_BYTES || length > game_msg::MAX_PAYLOAD || length > d.size() - game_msg::HEAD_BYTES) {
        Reply(c, e, RC_INVALID_PARAM);
        return;
    }
    if (!TakeRelayBudget(c, length)) {
        Reply(c, e, RC_REQUEST_FAILED);
        return;
    }
    Bytes msg(d.begin(), d.begin() + std::ptrdiff_t(game_msg::HEAD_BYTES + length));
    PutWord(msg, game_msg::ROOM, 0);
    PutWord(msg, game_msg::USER, c.userId);
    PutWord(msg, 12, 0);
    AutoPlayMessage(c, t, GetWord(d, game_msg::TYPE), msg);
    Reply(c, e, RC_SUCCESS);
    NotifyTable(t, NTF_GAME_MSG, msg);
}

}  // namespace srv
