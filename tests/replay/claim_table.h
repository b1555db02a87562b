// A live table whose server answers the board's requests as it takes them (a gang's answer with
// the replacement the test queued for it), and the round starts such a table is dealt.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/core/result_codes.h"
#include "app/requests/game_connection.h"
#include "board/board_fixture.h"
#include "board/kwzp_board.h"
#include "platform/bytes.h"
#include "replay_live_table.h"

namespace replaytest {

// A tile id from suit (0 m, 1 p, 2 s), value 1..9 and copy 0..3.
constexpr int T(int suit, int value, int copy = 0) { return suit * 36 + copy * 9 + value - 1; }

// Answers every request as the server answers one it takes; a gang's answer carries the
// replacement tile and its wall position the test queued for that request.
class ClaimConnection : public CKwzpConnection {
public:
    explicit ClaimConnection(CGameApp* app) : CKwzpConnection(app) {}
    std::string GetMachineId() override { return "m-0001"; }
    int ProcessRequest(std::string&, uint32_t id, const void*, uint32_t, uint32_t& result, ServerReply& reply,
                       int replyWanted) override {
        asked.push_back(id);
        result = replyWanted ? RC_SUCCESS : 0;
        if (auto it = results.find(id); it != results.end() && !it->second.empty()) {
            result = it->second.front();
            it->second.pop_front();
        }
        std::vector<int32_t> words(16, 0);
        if (auto it = replacements.find(id); it != replacements.end() && !it->second.empty()) {
            words[1] = it->second.front().first;
            words[2] = it->second.front().second;
            it->second.pop_front();
        }
        Bytes bytes(4 * words.size());
        for (size_t i = 0; i < words.size(); ++i)
            plat::StoreLe32(bytes.data() + 4 * i, static_cast<uint32_t>(words[i]));
        reply = ServerReply::CopyOf(bytes.data(), bytes.size());
        return 1;
    }
    std::map<uint32_t, std::deque<std::pair<int, int>>> replacements;
    // Results other than success, in turn, per request id.
    std::map<uint32_t, std::deque<uint32_t>> results;
    // The ids of the requests made, in order.
    std::vector<uint32_t> asked;
};

class ClaimApp : public boardtest::BoardApp {
public:
    ClaimApp() : connection(this) {}
    CGameConnection* GetConnection() override { return &connection; }
    ClaimConnection connection;
};

// The last wall position still holding a tile (-1: none).
inline int WallEnd(CKwzpBoard* board) {
    for (int p = kWallEntries - 1; p >= 0; --p)
        if (CKwzpCardLayer* t = board->Wall().WallTile(p); t && t->m_present) return p;
    return -1;
}

// The round's start with dice and an opening ting decision: the own chair holds these 13 tiles.
inline Bytes RoundStart(const std::vector<int32_t>& own) {
    using namespace kwzp_record;
    Bytes b = RoundStart(2, own);
    SetWord(b, RI_TIANJIAO_WAIT, 10);
    for (int i = 0; i < 4; ++i) SetWord(b, static_cast<size_t>(RI_DICE + i), i + 2);
    return b;
}

}  // namespace replaytest
