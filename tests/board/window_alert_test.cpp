// The board asks for the user's attention (the window flashes when it is not in front) when a
// claim is offered, on the own draw, at a round's start and at its result; an onlooker is never
// called.
#include <functional>

#include "board/play_fixture.h"

namespace playtest {
namespace {

class WindowAlertTest : public PlayTest {};

TEST_F(WindowAlertTest, FlashesForThePlayerOnly) {
    const struct {
        const char* name;
        std::function<void(PlayBoard*)> act;
        int flashes;  // for a player; an onlooker gets none
    } cases[] = {
        {"claim offered", [](PlayBoard* b) { b->ClaimRow().ShowClaimButton(1, 1); }, 1},
        {"claim withdrawn", [](PlayBoard* b) { b->ClaimRow().ShowClaimButton(1, 0); }, 0},
        {"round start", [](PlayBoard* b) { b->OnRoundInfo(); }, 1},
        {"round result", [](PlayBoard* b) { b->OnGameResult(Rec(600).data(), 2400); }, 1},
        {"own draw", [](PlayBoard* b) { b->CatchCard(); }, 1},
    };
    for (int lookOn : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lookOn ? " (onlooker)" : ""));
            app->Launch().lookOn = lookOn;
            board->flashes = 0;
            c.act(board);
            EXPECT_EQ(board->flashes, lookOn ? 0 : c.flashes);
        }
    }
}

}  // namespace
}  // namespace playtest
