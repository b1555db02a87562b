// The replay tests' stand-ins: a dispatcher that writes down every notification it is handed, and
// a main view that reaches the board (the dispatcher's handlers and the recorder find it so).
#pragma once
#include <cstdint>
#include <vector>

#include "app/windows/frame_window.h"
#include "board/board_fixture.h"

namespace replaytest {

using Bytes = std::vector<uint8_t>;

struct Seen {
    uint32_t id;
    Bytes data;
    bool operator==(const Seen&) const = default;
};

// Writes down every notification; passes it on to inner when one is set.
class SpyDispatch : public GameNotifyDispatch {
public:
    int OnNotify(uint32_t id, const uint8_t* data, uint32_t length) override {
        seen.push_back({id, Bytes(data, data + length)});
        return inner ? inner->OnNotify(id, data, length) : 1;
    }
    void RecordLastNotify(uint32_t id, const uint8_t* data, uint32_t length) override {
        if (inner) inner->RecordLastNotify(id, data, length);
    }
    std::vector<uint32_t> Ids() const {
        std::vector<uint32_t> out;
        for (const Seen& s : seen) out.push_back(s.id);
        return out;
    }
    GameNotifyDispatch* inner = nullptr;
    std::vector<Seen> seen;
};

class ReplayView : public boardtest::FakeView {
public:
    GameBoardServices* GetGameBoard() override { return board; }
    GameBoardServices* board = nullptr;
};

}  // namespace replaytest
