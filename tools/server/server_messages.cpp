#include "tools/server/server_messages.h"

#include "tools/server/server_tables.h"

namespace srv {

void GameServer::Chat(Event& e) {
    Conn& c = *e.conn;
    Table& t = *m_tables[size_t(c.table)];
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
    Bytes call(40, 0);
    PutWord(call, 0, c.userId);
    PutWord(call, 16, GetWord(e.data, 16));
    PutWord(call, 20, GetWord(e.data, 20));
    NotifyTable(t, NTF_CALL, call);
}

}  // namespace srv
