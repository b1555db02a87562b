// The board in play: a headless engine, an application whose connection records every request
// and answers what the test chose, the five claim buttons, and notification records built word by
// word. Own chair 1 (seat 3); chair 0 plays after it (seat 2), chair 2 before it (seat 0).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/kwzp_app.h"
#include "board/board_fixture.h"
#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "board/play/kwzp_claim_row.h"
#include "engine/core/layout_object.h"
#include "engine/core/object_module.h"
#include "engine/graphics/paint_module.h"
#include "engine/graphics/resource_module.h"
#include "engine/kernel/game_core.h"
#include "engine/widgets/button.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "rules/gamedata/kwzp_game_data.h"
#include "support/test_markup.h"

namespace playtest {

struct Sent {
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
    int replyWanted = 0;
    int32_t Word(size_t i) const {
        return 4 * i + 4 <= bytes.size() ? static_cast<int32_t>(plat::LoadLe32(bytes.data() + 4 * i)) : 0;
    }
};

struct Answer {
    int ok = 1;
    uint32_t result = 10;
    std::vector<int32_t> words;
    std::string text;  // a failure's text (a 60031 reply's text comes back so)
};

// Records requests; answers each id from its queue (the last answer given repeats), or with
// success and 64 zero bytes when a reply is wanted, 0 ("sent") when none is.
class RecordingConnection : public CKwzpConnection {
public:
    explicit RecordingConnection(CGameApp* app) : CKwzpConnection(app) {}
    std::string GetMachineId() override { return "m-0042"; }
    int ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length, uint32_t& result,
                       ServerReply& reply, int replyWanted) override;
    void On(uint32_t id, uint32_t result, std::vector<int32_t> words = {}) {
        answers[id].push_back({1, result, words, {}});
    }
    void FailOn(uint32_t id) { answers[id].push_back({0, 10100, {}, {}}); }
    // Refused with the server's own text (a 60031 reply), as the connection hands it on.
    void RefuseWithText(uint32_t id, const std::string& text) { answers[id].push_back({0, 60031, {}, text}); }
    std::vector<Sent> Of(uint32_t id) const;

    std::vector<Sent> sent;
    std::map<uint32_t, std::deque<Answer>> answers;
    std::map<uint32_t, Answer> last;
};

class PlayApp : public CKwzpApp {
public:
    PlayApp() : recorder(this) {}
    ~PlayApp() override { m_networkLost = 0; }
    CGameConnection* GetConnection() override { return &recorder; }
    void SendSystemBarEvent(const Markup& markup) override { chat.push_back(TestText(markup)); }
    void MessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                    const char* face) override {
        boxes.push_back(TestText(text));
        CKwzpApp::MessageBox(text, ok, cancel, seconds, style, face);
    }
    std::vector<std::string> boxes;
    // A test's main view (none by default).
    MainViewServices* GetMainView() override { return view; }
    MainViewServices* view = nullptr;
    RecordingConnection recorder;
    std::vector<std::string> chat;
};

// The window's attention requests counted instead of made.
class CountingSound : public BoardSound {
public:
    CountingSound(CMahjongBoard& board, int& flashes) : BoardSound(board), m_flashes(flashes) {}
    void FlashMainWindow() override { ++m_flashes; }

private:
    int& m_flashes;
};

// The claim row's operations as the board's controls do them: every claim button off.
class PlayClaimRow : public KwzpClaimRow {
public:
    using KwzpClaimRow::KwzpClaimRow;
    void SetAllClaimButtons(int enable) override {
        for (int k = 1; k <= 5; ++k) ShowClaimButton(k, enable);
    }
};

class PlayBoard : public CKwzpBoard {
public:
    PlayBoard() : CKwzpBoard(::GetGameApp()) {
        SetSound(std::make_unique<CountingSound>(*this, flashes));
        SetClaimRow(std::make_unique<PlayClaimRow>(*this));
    }
    // Recorded; with realAutoNotices also handled as the board does.
    void OnAutoPlayStarted(int chair) override {
        autoOn.push_back(chair);
        if (realAutoNotices) CKwzpBoard::OnAutoPlayStarted(chair);
    }
    void OnAutoPlayStopped(int chair) override {
        autoOff.push_back(chair);
        if (realAutoNotices) CKwzpBoard::OnAutoPlayStopped(chair);
    }
    bool realAutoNotices = false;
    // The first turn: the turn pointer at the current chair (with realStartPlay the board's own).
    void StartPlay() override {
        ++playStarted;
        if (realStartPlay)
            CKwzpBoard::StartPlay();
        else
            StartTurn();
    }
    bool realStartPlay = false;
    // The end of the own choice after another player's move.
    void EndOwnChoice() override {
        ClaimRow().SetAllClaimButtons(0);
        if (GetSelectionMode() != 0) {
            SetSelectionMode(0);
            HandTiles().ClearTileMarks();
            Hand().RefreshSeatTiles(3);
        }
    }
    // This game's rules forbid chi; a test may play on a table whose rules allow it.
    uint32_t GetRuleFlags() override { return ruleFlags; }
    uint32_t ruleFlags = 0xB001272Bu;
    // Whether a discard leaves a waiting hand (the declaration analysis).
    int CheckDeclarationDiscard(int, int* kouDaJiang, int* tingBarred) override {
        *kouDaJiang = 1;
        *tingBarred = 0;
        return waitingDiscard;
    }
    int waitingDiscard = 0;
    std::vector<int> autoOn, autoOff;
    int playStarted = 0;
    // The window's attention requests (counted by a recording sound part).
    int flashes = 0;
};

// A record of 32-bit words.
struct Rec {
    std::vector<uint8_t> b;
    explicit Rec(size_t words) : b(4 * words, 0) {}
    Rec& W(size_t i, int32_t v) {
        if (4 * i + 4 > b.size()) b.resize(4 * i + 4, 0);
        plat::StoreLe32(b.data() + 4 * i, static_cast<uint32_t>(v));
        return *this;
    }
    const uint8_t* data() const { return b.data(); }
    uint32_t size() const { return static_cast<uint32_t>(b.size()); }
};

using boardtest::NullPaint;

constexpr int kOwnChair = 1;

// Requests the play tests look for among those sent.
constexpr uint32_t kGameMsg = 229510, kStartChecked = 201165;

// A tile id from suit (M, P, S), value 1..9 and copy 0..3.
constexpr int T(int suit, int value, int copy = 0) { return suit * 36 + copy * 9 + value - 1; }
constexpr int M = 0, P = 1, S = 2;
constexpr int kUserBase = 1000;

class PlayTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // A round dealt with the own chair as dealer holding these 14 tiles (the turn is the own);
    // dealWords change words of the round's record (byte offset, value) before it is read.
    void DealRound(const std::vector<int32_t>& ownTiles);
    std::vector<std::pair<size_t, int32_t>> dealWords;
    // DealRound stops at the round's information (the dice roll; the deal's events are the test's).
    bool stopAtDice = false;
    // The deal, then every chair's opening ting decision "no": play has started.
    void StartPlaying(const std::vector<int32_t>& ownTiles);
    // Every own tile sprite: tile, slot, standing, meld kind (to compare hands before and after).
    std::vector<std::array<int32_t, 4>> OwnHand();
    // The own standing tiles by slot (-1 for an empty slot), slots 0..13.
    std::vector<int32_t> OwnRow();
    // The tile ids of the own row's melds (meld kind > 0), sorted.
    std::vector<int32_t> OwnMeldTiles();
    CKwzpCardLayer* OwnTile(int tile);
    // The tile's click as the sprite sends it.
    void Click(uint32_t code, CKwzpCardLayer* t);
    void Press(uint32_t command);
    bool On(Button* b) { return b && b->IsActive() && b->IsInputEnabled(); }
    // The enabled claim buttons as "peng gang chi hu pass" letters (P G C H X), in that order.
    std::string Enabled();

    // Notifications.
    void Thrown(int chair, int tile, std::array<int32_t, 4> flags = {}, int kind = 0);
    void Caught(int chair, int tile, int position, int faceDown = -1);

    plat::ManualClock clock{5000};
    std::unique_ptr<PlayApp> app;
    std::unique_ptr<GameCore> core;
    ObjectModule* scene = nullptr;
    NullPaint* paint = nullptr;
    LayoutObject* root = nullptr;
    PlayBoard* board = nullptr;
    RecordingConnection* conn = nullptr;
};

}  // namespace playtest
