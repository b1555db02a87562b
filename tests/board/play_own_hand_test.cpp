// Pointing at own tiles: the hover mark and the board cursor's key follow the pointer, and a
// leave sent while the pointer did not move (the tile slid away under it) changes nothing.
#include "board/play_fixture.h"
#include "engine/core/cursor_object.h"

namespace playtest {
namespace {

class KeyRecorder : public CursorObject {
public:
    void UseCursor(int32_t id) override { keys.push_back(id); }
    std::vector<int32_t> keys;
};

const std::vector<int32_t> kHand = {T(S, 5), T(M, 1), T(M, 2), T(M, 3), T(M, 4), T(M, 5), T(M, 6),
                                    T(M, 7), T(M, 8), T(M, 9), T(P, 1), T(P, 2), T(P, 3), T(P, 9)};

TEST_F(PlayTest, PointingAtOwnTilesSetsHoverAndCursor) {
    StartPlaying(kHand);
    KeyRecorder cursor;
    board->m_cursorObject = &cursor;
    CKwzpCardLayer* t = OwnTile(T(M, 5));
    ASSERT_NE(t, nullptr);
    auto send = [&](uint32_t code, const InputState* input) {
        const ObjectEvent ev =
            MakeObjectEvent(board->GetId(), code, reinterpret_cast<intptr_t>(t), reinterpret_cast<intptr_t>(input));
        EXPECT_EQ(board->OnHandTileEvent(&ev), 1);
    };
    InputState still{}, moved{};
    moved.dx = 3;
    struct Step {
        const char* name;
        uint32_t code;
        const InputState* input;
        int hover;
        std::vector<int32_t> keys;
    };
    const Step steps[] = {
        {"enter", 80001117, &moved, 1, {1}},
        {"leave without movement", 80001118, &still, 1, {1}},
        {"leave without a record", 80001118, nullptr, 1, {1}},
        {"leave", 80001118, &moved, 0, {1, 0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        send(s.code, s.input);
        EXPECT_EQ(t->m_hover, s.hover);
        EXPECT_EQ(cursor.keys, s.keys);
    }
    board->m_cursorObject = nullptr;
}

}  // namespace
}  // namespace playtest
