/*
 * Drives a mahjong board without a window or a server. SetUp builds the application, engine, board
 * and claim buttons; a deal then feeds the board a table snapshot, and later moves reach it as
 * hand-built notification records or object events. Whatever the board asks of the server ends in
 * the recording connection, which logs the request and answers from a script. Tests then compare
 * that log with the hand, meld and button state read back here. SetUp must finish before a deal,
 * and a deal before any move.
 */
#include "board/play_fixture.h"

#include <algorithm>

namespace playtest {

int RecordingConnection::ProcessRequest(std::string& error, uint32_t id, const void* payload, uint32_t length,
                                        uint32_t& result, ServerReply& reply, int replyWanted) {
    Sent s;
    s.id = id;
    s.replyWanted = replyWanted;
    if (payload) s.bytes.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + length);
    sent.push_back(s);
    Answer a;
    a.result = replyWanted ? 10 : 0;
    a.words.assign(16, 0);
    // Scripted answers are used in order and the last one sticks, failures included: with results
    // 1 and 2 queued, three requests get 1, 2, 2. An id never scripted keeps the default built
    // above.
    auto it = answers.find(id);
    if (it != answers.end() && !it->second.empty()) {
        a = it->second.front();
        it->second.pop_front();
        last[id] = a;
    } else if (auto l = last.find(id); l != last.end()) {
        a = l->second;
    }
    // Set before the failure test, so a refused request still hands its code to the caller, with
    // an empty reply.
    result = a.result;
    reply.Reset();
    if (!a.ok) {
        error = a.text.empty() ? "not sent" : a.text;
        return 0;
    }
    std::vector<uint8_t> bytes(4 * a.words.size());
    for (size_t i = 0; i < a.words.size(); ++i)
        plat::StoreLe32(bytes.data() + 4 * i, static_cast<uint32_t>(a.words[i]));
    reply = ServerReply::CopyOf(bytes.data(), bytes.size());
    return 1;
}

std::vector<Sent> RecordingConnection::Of(uint32_t id) const {
    std::vector<Sent> out;
    for (const Sent& s : sent)
        if (s.id == id) out.push_back(s);
    return out;
}

void PlayTest::SetUp() {
    // The manual clock goes in before the application and engine exist, so time moves only when a
    // test advances it.
    plat::SetClock(&clock);
    app = std::make_unique<PlayApp>();
    conn = &app->recorder;
    app->Launch().chair = kOwnChair;
    app->Launch().userId = kUserBase + kOwnChair;
    for (int c = 0; c < 4; ++c) {
        GameUserRecord* seat = app->SeatRecord(c);
        ASSERT_NE(seat, nullptr);
        seat->userId = kUserBase + c;
        seat->chair = c;
        std::snprintf(seat->name, sizeof seat->name, "p%d", c);
    }
    core = std::make_unique<GameCore>();
    ResourceModule* resources = nullptr;
    ASSERT_TRUE(boardtest::StartHeadlessEngine(core.get(), &resources, &scene, &paint));
    root = new LayoutObject;
    scene->AddObject(root, nullptr);
    board = new PlayBoard;
    board->SetName("MainGame");
    EntityRect rect{0, 0, 1024, 768};
    board->SetLayoutRect(&rect);
    scene->AddObject(board, root);
    Button** buttons[5] = {&board->m_btnPeng, &board->m_btnGang, &board->m_btnChi, &board->m_btnHu, &board->m_btnGuo};
    // Paired by index with the array above, so the order matters: chi is third although its id is
    // the lowest.
    const uint32_t commands[5] = {80001130, 80001131, 80001129, 80001132, 80001133};
    for (int i = 0; i < 5; ++i) {
        auto* b = new Button;
        board->AddChild(b);
        const ObjectEvent command{board->GetId(), commands[i], 0, 0};
        b->Create(PictureInfo{}, &command, 0, 0);
        b->Activate();
        // Active but without input, a button does not count as on, so Enabled() starts out empty.
        b->SetInputEnabledNotify(false);
        *buttons[i] = b;
    }
}

void PlayTest::TearDown() {
    // The engine goes while the application still exists, and the clock is removed last so both
    // are destroyed with it in place.
    core.reset();
    app.reset();
    plat::SetClock(nullptr);
}

void PlayTest::DealRound(const std::vector<int32_t>& ownTiles) {
    using namespace kwzp_record;
    std::array<uint8_t, SNAPSHOT_BYTES> s{};
    // Takes a byte offset: RI_ constants are word indexes and need the factor 4, SN_ constants are
    // already bytes.
    auto word = [&](size_t byte, int32_t v) { plat::StoreLe32(s.data() + byte, static_cast<uint32_t>(v)); };
    word(4 * RI_ROUND, 1);
    word(4 * RI_DEALER, kOwnChair);
    word(4 * RI_CURRENT, kOwnChair);
    word(4 * RI_STATUS, 0x100);
    word(4 * RI_DISCARD_WAIT, 15);
    word(4 * RI_CLAIM_WAIT, 8);
    word(4 * RI_DEAL_START, 20);
    word(4 * RI_HEAD_POSITION, 73);
    word(4 * RI_TAIL_COUNT, 0);
    word(4 * RI_JOKER1, -1);
    word(4 * RI_JOKER2, -1);
    word(4 * RI_JOKER_INDICATOR, -1);
    word(4 * RI_TIANJIAO_WAIT, 10);
    // The round's chi rule follows the board's rule word (0x100: no chi).
    word(4 * RI_CHI_ALLOWED, (board->ruleFlags & 0x100) ? 0 : 1);
    word(SN_TAIL_POSITION, -1);
    for (int c = 0; c < 4; ++c) {
        word(SN_WIN_TILES + 4 * c, -1);
        word(SN_HAND_COUNTS + 4 * c, c == kOwnChair ? 14 : 13);
    }
    // Empty slots need -1 because 0 is a real tile id, T(M, 1). The count written above stays 14
    // even for a shorter list.
    for (int i = 0; i < 32; ++i) word(SN_OWN_HAND + 4 * i, i < static_cast<int>(ownTiles.size()) ? ownTiles[i] : -1);
    for (int i = 0; i < 64; ++i) word(SN_KEEP_LIST + 4 * i, -1);
    // Applied last, so a test's words override the defaults above.
    for (const auto& [byte, value] : dealWords) word(byte, value);
    ASSERT_EQ(app->GetGameData()->StoreTableSnapshot(s.data(), s.size()), 1);
    board->OnRoundInfo();
    if (stopAtDice) return;
    board->Deal().StartDealAnimation();
    // Sent by hand, so the deal completes without the clock advancing.
    const ObjectEvent done = MakeObjectEvent(board->GetId(), Wire(BoardEvent::DealDone), 0, 0);
    board->OnPlayCommand(&done);
}

void PlayTest::StartPlaying(const std::vector<int32_t>& ownTiles) {
    board->ClearTable();
    DealRound(ownTiles);
    const ObjectEvent ting = MakeObjectEvent(board->GetId(), 80001110, 0, 0);
    board->OnPlayCommand(&ting);
    // Ten zero words: no chair declares ting, as words 6 to 9 hold one decision per chair.
    board->OnTingResult(Rec(10).data(), 40);
    // Drops only the log of the deal's requests; scripted answers stay in force.
    conn->sent.clear();
}

std::vector<std::array<int32_t, 4>> PlayTest::OwnHand() {
    std::vector<std::array<int32_t, 4>> out;
    for (int k = 0; k < kHandSlots; ++k)
        if (CKwzpCardLayer* t = board->Hand().HandTile(3, k))
            out.push_back({t->m_tile, k, t->m_standing, t->m_meldKind});
    // The thrown tile is listed with slot -1, so a discard shows up as a move rather than a loss.
    if (CKwzpCardLayer* t = board->Discards().ThrownTile(3)) out.push_back({t->m_tile, -1, 0, -1});
    return out;
}

std::vector<int32_t> PlayTest::OwnRow() {
    std::vector<int32_t> out;
    for (int k = 0; k < 14; ++k) {
        CKwzpCardLayer* t = board->Hand().HandTile(3, k);
        out.push_back(t && t->m_present && t->m_standing ? t->m_tile : -1);
    }
    return out;
}

std::vector<int32_t> PlayTest::OwnMeldTiles() {
    std::vector<int32_t> out;
    for (int k = 0; k < kHandSlots; ++k) {
        CKwzpCardLayer* t = board->Hand().HandTile(3, k);
        if (t && t->m_present && !t->m_standing && t->m_meldKind > 0) out.push_back(t->m_tile);
    }
    // Sorted so that a comparison does not depend on the slots the melds occupy.
    std::sort(out.begin(), out.end());
    return out;
}

// Matches the exact copy: T(M, 5) is 4, while T(M, 5, 1) is 13.
CKwzpCardLayer* PlayTest::OwnTile(int tile) {
    for (int k = 0; k < kHandSlots; ++k)
        if (CKwzpCardLayer* t = board->Hand().HandTile(3, k); t && t->m_present && t->m_tile == tile) return t;
    return nullptr;
}

void PlayTest::Click(uint32_t code, CKwzpCardLayer* t) {
    const ObjectEvent ev = MakeObjectEvent(board->GetId(), code, reinterpret_cast<intptr_t>(t), 0);
    board->OnHandTileEvent(&ev);
}

void PlayTest::Press(uint32_t command) {
    const ObjectEvent ev = MakeObjectEvent(board->GetId(), command, 0, 0);
    board->OnButtonCommand(&ev);
}

std::string PlayTest::Enabled() {
    std::string out;
    if (On(board->m_btnPeng)) out += 'P';
    if (On(board->m_btnGang)) out += 'G';
    if (On(board->m_btnChi)) out += 'C';
    if (On(board->m_btnHu)) out += 'H';
    if (On(board->m_btnGuo)) out += 'X';
    return out;
}

void PlayTest::Thrown(int chair, int tile, std::array<int32_t, 4> flags, int kind) {
    Rec r(22);
    r.W(1, chair).W(16, kind).W(21, tile);
    // Flags are indexed by chair, not by seat, and fill words 6 to 9.
    for (int c = 0; c < 4; ++c) r.W(6 + c, flags[c]);
    board->OnCardsThrown(r.data(), r.size());
}

void PlayTest::Caught(int chair, int tile, int position, int faceDown) {
    Rec r(6);
    r.W(0, chair).W(1, tile).W(2, position).W(5, faceDown);
    board->OnCardCaught(r.data(), r.size());
}

}  // namespace playtest
