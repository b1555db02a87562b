// The table's lottery: the counters the server's notices carry, the window's states through a
// draw, the phone-number field and what it sends.
#include "board/lottery/number_edit.h"
#include "board/play_fixture.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"

namespace playtest {
namespace {

// Filters the messages the fake connection recorded, so a draw's request can be counted apart from
// anything else sent.
constexpr uint32_t kDraw = 214102;

// The helpers feed the board the notices and events it handles and read the result back from the
// controls and counters of Lottery(). Nothing passes through a real server or keyboard, so each
// test sets the exact order of notices, clicks and time.
class LotteryTest : public PlayTest {
protected:
    bool Shown(SceneEntity* e) { return e && e->IsActive(); }
    // A missing number control answers -999, a value no case expects, so the comparison fails
    // instead of dereferencing null.
    int Value(NumberText* n) { return n ? n->GetValue() : -999; }
    // Six words, with the credit in word 2, the cost of a draw in 3, the draws allowed in 4 and
    // those used in 5.
    void Info(int32_t credit, int32_t cost, int32_t allowed, int32_t used) {
        const Rec r = Rec(6).W(2, credit).W(3, cost).W(4, allowed).W(5, used);
        board->OnUiEvent(GameUiEvent{80000066, r.data(), r.size(), 0});
    }
    // The same four figures as Info in other places: allowed in word 1, cost in 2, credit in 4 and
    // used in 5. Swapping the two layouts would read an allowance as a credit.
    void InfoEx(int32_t credit, int32_t cost, int32_t allowed, int32_t used) {
        const Rec r = Rec(6).W(1, allowed).W(2, cost).W(4, credit).W(5, used);
        board->OnUiEvent(GameUiEvent{80000067, r.data(), r.size(), 0});
    }
    // Word 1 is the kind of prize (1 silver, 2 phone in these tests) and word 2 its value.
    void Result(int32_t kind, int32_t value) {
        const Rec r = Rec(3).W(1, kind).W(2, value);
        board->OnUiEvent(GameUiEvent{80000068, r.data(), r.size(), 0});
    }
    // Hands the event straight to the board, past any button, so a code reaches its handler even
    // while its button is disabled.
    void Event(uint32_t code, intptr_t p1 = 0) {
        const ObjectEvent ev = MakeObjectEvent(board->GetId(), code, p1, 0);
        board->HandleEvent(&ev);
    }
    // Time moves in steps of 10 ms with a tick after each, so timers run as they fall due rather
    // than in one jump. A length that is no multiple of 10 is rounded up.
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock.Advance(10);
            core->Tick();
        }
    }
    // Typing into the phone field: the character and the key code the keyboard gave.
    void Type(char c, uint32_t key) {
        // The character and the key code are set apart because the field filters by one and stores
        // the other. The state lives on the stack and travels as a pointer in the event, which
        // holds because HandleEvent is called directly.
        CKwzpNumberEdit* edit = board->Lottery().m_lotteryPhoneBox->GetEdit();
        InputState s;
        s.character[0] = static_cast<uint8_t>(c);
        s.keyPressed = key;
        const ObjectEvent ev = MakeObjectEvent(edit->GetId(), EVT_CHAR, 0, reinterpret_cast<intptr_t>(&s));
        edit->HandleEvent(&ev);
    }
    // A key press without a character, as for Backspace, which the field handles on key down and
    // not as typed text.
    void Key(uint32_t vk) {
        CKwzpNumberEdit* edit = board->Lottery().m_lotteryPhoneBox->GetEdit();
        InputState s;
        s.keyPressed = vk;
        const ObjectEvent ev = MakeObjectEvent(edit->GetId(), EVT_KEY_DOWN, 0, reinterpret_cast<intptr_t>(&s));
        edit->HandleEvent(&ev);
    }
    // The digit row's virtual key codes equal the ASCII codes of '0' to '9', so one value serves
    // as both.
    void TypeDigits(const std::string& digits) {
        for (char c : digits) Type(c, static_cast<uint32_t>(c));
    }
    std::string PhoneText() { return board->Lottery().m_lotteryPhoneBox->GetEdit()->GetTextString(); }
};

TEST_F(LotteryTest, FiguresOfBothNotices) {
    struct Case {
        int32_t credit, cost, allowed, used;
        int32_t left, available;
        bool possible, animates, buttonShown;
    };
    // Left is allowed - used. Available is the smaller of credit - used x cost and left x cost:
    // 500 - 100 = 400 against 2 x 100 = 200 gives 200, and 150 - 100 = 50 against 200 gives 50. A
    // draw is possible when available covers the cost. In the last row left would be 4000000000,
    // so both figures stop at the 32-bit maximum.
    const Case cases[] = {
        {500, 100, 3, 1, 2, 200, true, true, true},
        {150, 100, 3, 1, 2, 50, false, false, true},
        {1000, 100, 3, 3, 0, 0, false, false, true},
        {400, 100, 0, 0, 0, 0, false, false, false},  // nothing allowed: window and button go
        {2000000000, 2000000000, 2000000000, -2000000000, 2147483647, 2147483647, true, true, true},
    };
    for (int layout = 0; layout < 2; ++layout)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(layout) + ": " + std::to_string(c.credit) + "/" + std::to_string(c.used));
            // Opened again for each case, since the case with nothing allowed closes it and the
            // next one expects it shown.
            board->Lottery().ShowLotteryWindow();
            if (layout == 0)
                Info(c.credit, c.cost, c.allowed, c.used);
            else
                InfoEx(c.credit, c.cost, c.allowed, c.used);
            // Holds even with nothing allowed: a figures notice opens the lottery, and the
            // allowance decides only whether the window and button show.
            EXPECT_EQ(board->Lottery().m_lotteryOpen, 1);
            EXPECT_EQ(Value(board->Lottery().m_lotteryDrawsLeftDigits), c.left);
            EXPECT_EQ(Value(board->Lottery().m_lotteryCreditDigits), c.available);
            EXPECT_EQ(Value(board->Lottery().m_lotteryCostDigits), c.cost);
            EXPECT_EQ(board->Lottery().m_lotteryDrawButton->IsInputEnabled(), c.possible);
            EXPECT_EQ(Shown(board->Lottery().m_lotteryPrompt), c.possible && c.allowed > 0);
            EXPECT_EQ(Shown(board->Lottery().m_lotteryButtonAnim), c.animates);
            EXPECT_EQ(Shown(board->Lottery().m_lotteryButton), c.buttonShown);
            EXPECT_EQ(Shown(board->Lottery().m_lotteryWindow), c.allowed > 0);
        }
}

TEST_F(LotteryTest, StateNoticeAndGamesInProgress) {
    // Word 3 carries the state: 0 and 1 leave the lottery open, -1 closes it and takes the button
    // and an open window away.
    board->OnLotteryState(Rec(4).W(3, 0).data(), 16);
    EXPECT_EQ(board->Lottery().m_lotteryOpen, 1);
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryButton));
    board->Lottery().ShowLotteryWindow();
    board->OnLotteryState(Rec(4).W(3, -1).data(), 16);
    EXPECT_EQ(board->Lottery().m_lotteryOpen, 0);
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryButton));
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryWindow));

    // During a game the figures change but the button stays away.
    app->SetGameStarted();
    board->OnLotteryState(Rec(4).W(3, 1).data(), 16);
    Info(500, 100, 3, 0);
    EXPECT_EQ(board->Lottery().m_lotteryOpen, 1);
    // Three draws at 100 need 300, less than the credit of 500, so 300 is shown.
    EXPECT_EQ(Value(board->Lottery().m_lotteryCreditDigits), 300);
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryButton));
    app->ClearGameStarted();
    // The figures taken in during the game still count: a draw is possible, so the animation comes
    // back with the button.
    board->Lottery().ShowLotteryButton(true);
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryButton));
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryButtonAnim));
    board->Lottery().ShowLotteryButton(false);
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryButton));
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryButtonAnim));

    // Cost 0 never divides: the button is left as it was.
    Info(500, 0, 3, 0);
    // Three draws are allowed, yet the button stays hidden as the call before left it.
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryButton));
}

TEST_F(LotteryTest, ShortRecordsChangeNothing) {
    Info(500, 100, 3, 1);
    // Five words where the notice has six. The nines would show up in the counters if any of it
    // were read.
    const Rec shortInfo = Rec(5).W(2, 9).W(3, 9).W(4, 9);
    board->OnUiEvent(GameUiEvent{80000066, shortInfo.data(), shortInfo.size(), 0});
    // The length is right but there is no data, so the length check alone is not enough here.
    board->OnUiEvent(GameUiEvent{80000067, nullptr, 24, 0});
    board->OnUiEvent(GameUiEvent{80000068, shortInfo.data(), 8, 0});
    // Twelve bytes end just before word 3, the state.
    board->OnLotteryState(shortInfo.data(), 12);
    EXPECT_EQ(board->Lottery().m_lotteryCredit, 500);
    EXPECT_EQ(board->Lottery().m_lotteryCost, 100);
    EXPECT_EQ(board->Lottery().m_lotteryUsed, 1);
    EXPECT_EQ(board->Lottery().m_lotteryOpen, 1);
}

TEST_F(LotteryTest, ADrawFromReadyToResultAndBack) {
    Info(500, 100, 3, 0);
    Event(Wire(BoardEvent::LotteryToggle));
    ASSERT_TRUE(Shown(board->Lottery().m_lotteryWindow));
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryDrawButton));
    EXPECT_TRUE(board->Lottery().m_lotteryDrawButton->IsInputEnabled());

    Event(Wire(BoardEvent::LotteryDraw));
    ASSERT_EQ(conn->Of(kDraw).size(), 1u);
    EXPECT_EQ(conn->Of(kDraw)[0].bytes.size(), 428u);
    // No reply is awaited: the outcome arrives later as a notice of its own, played here by
    // Result.
    EXPECT_EQ(conn->Of(kDraw)[0].replyWanted, 0);
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryWaitText));
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryBoxAnim));
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryDrawButton));

    Result(1, 888);
    // The board counts the draw itself, without a new figures notice. That leaves 3 - 1 = 2 draws
    // and the smaller of 400 and 200 as credit.
    EXPECT_EQ(board->Lottery().m_lotteryUsed, 1);
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryWaitText));
    EXPECT_TRUE(Shown(board->Lottery().m_lotterySilverPanel));
    EXPECT_EQ(Value(board->Lottery().m_lotterySilverPrize), 888);
    EXPECT_EQ(Value(board->Lottery().m_lotteryDrawsLeftDigits), 2);
    EXPECT_EQ(Value(board->Lottery().m_lotteryCreditDigits), 200);
    // The figures would allow another draw, but the button stays locked while the result is on
    // show.
    EXPECT_FALSE(board->Lottery().m_lotteryDrawButton->IsInputEnabled());
    // 2900 ms and then 3200 ms in all lie on either side of the three seconds, with room for the
    // 10 ms steps.
    Run(2900);
    EXPECT_FALSE(board->Lottery().m_lotteryDrawButton->IsInputEnabled()) << "three seconds after the result";
    Run(300);
    EXPECT_TRUE(board->Lottery().m_lotteryDrawButton->IsInputEnabled());
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryDrawButton));
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryPrompt));
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryBoxAnim));

    // A prize of another kind shows nothing but still counts; no prize value counts nothing.
    Result(7, 5);
    EXPECT_EQ(board->Lottery().m_lotteryUsed, 2);
    Result(1, 0);
    EXPECT_EQ(board->Lottery().m_lotteryUsed, 2);
    Run(3100);
    // One draw is left, and the smaller of 300 and 1 x 100 just equals its cost.
    EXPECT_TRUE(board->Lottery().m_lotteryDrawButton->IsInputEnabled()) << "credit 500 - 2 x 100 still pays a draw";

    Event(Wire(BoardEvent::LotteryToggle));
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryWindow));
    // Closing the window takes the prize panel with it.
    EXPECT_FALSE(Shown(board->Lottery().m_lotterySilverPanel));
}

// The server adds a silver prize to the user's silver: the user's own record takes it at once (the
// user list and the player card read it), other seats and other prize kinds change nothing.
TEST_F(LotteryTest, ASilverPrizeReachesTheUsersSilver) {
    app->SeatRecord(kOwnChair)->silver = 5000;
    // The next chair, wrapping round the four at the table, stands for the other players.
    app->SeatRecord((kOwnChair + 1) % 4)->silver = 700;
    Info(500, 100, 3, 0);
    Event(Wire(BoardEvent::LotteryToggle));
    Event(Wire(BoardEvent::LotteryDraw));
    Result(1, 200);
    EXPECT_EQ(app->SeatRecord(kOwnChair)->silver, 5200);
    EXPECT_EQ(app->SeatRecord((kOwnChair + 1) % 4)->silver, 700);
    Result(2, 1000);  // a phone prize is no silver
    Result(1, 0);
    Result(1, -50);
    EXPECT_EQ(app->SeatRecord(kOwnChair)->silver, 5200);
}

TEST_F(LotteryTest, PhonePrizeFieldTakesElevenDigitsAndSendsThemToTheServerOnly) {
    Info(500, 100, 3, 0);
    // While the window is closed the prize only updates the numbers.
    Result(2, 30);
    // The window has not been opened yet, so the panel stays hidden while its number is already
    // set.
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryPhonePanel));
    EXPECT_EQ(Value(board->Lottery().m_lotteryPhonePrize), 30);

    board->Lottery().ShowLotteryWindow();
    Result(2, 50);
    ASSERT_TRUE(Shown(board->Lottery().m_lotteryPhonePanel));
    ASSERT_NE(board->Lottery().m_lotteryPhoneBox, nullptr);
    EXPECT_FALSE(board->Lottery().m_lotteryPhoneOk->IsInputEnabled());
    board->Lottery().m_lotteryPhoneBox->GetEdit()->Focus();  // the player clicks into the field
    // The field shows with the panel, over its middle, wide enough for eleven digits.
    SceneEntity* field = board->Lottery().m_lotteryPhoneBox->GetBackground();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(Shown(field));
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryPhoneBox->GetEdit()));
    EXPECT_DOUBLE_EQ(field->GetX(), board->Lottery().m_lotteryPhonePanel->GetX());
    EXPECT_DOUBLE_EQ(field->GetY(), board->Lottery().m_lotteryPhonePanel->GetY());
    EXPECT_GE(field->GetWidth(), 200.0);
    EXPECT_GT(field->GetZ(), board->Lottery().m_lotteryPhonePanel->GetZ()) << "over the panel";

    TypeDigits("1380013800");
    EXPECT_FALSE(board->Lottery().m_lotteryPhoneOk->IsInputEnabled()) << "ten digits";
    Type('a', 'A');
    EXPECT_EQ(PhoneText(), "1380013800") << "a letter key is dropped";
    // The filter looks at the key code, so this character gets into the text and the validity
    // check has to catch it.
    Type('!', '1');  // shift on the digit row: the key code is a digit key's
    EXPECT_EQ(PhoneText(), "1380013800!");
    EXPECT_FALSE(board->Lottery().m_lotteryPhoneOk->IsInputEnabled());
    // Sent past the disabled button, so the handler has to check the number itself.
    Event(Wire(BoardEvent::LotteryPhoneOk));
    EXPECT_TRUE(conn->Of(kGameMsg).empty()) << "an invalid number is not sent";
    EXPECT_TRUE(Shown(board->Lottery().m_lotteryWindow));

    Key(plat::VK_BACK);
    EXPECT_EQ(PhoneText(), "1380013800");
    Type('5', 0x65);  // the numeric keypad's 5
    EXPECT_EQ(PhoneText(), "13800138005");
    EXPECT_TRUE(board->Lottery().m_lotteryPhoneOk->IsInputEnabled());
    Type('9', '9');
    EXPECT_EQ(PhoneText(), "13800138005") << "at most 11 characters";

    Event(Wire(BoardEvent::LotteryPhoneOk));
    const auto sent = conn->Of(kGameMsg);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Word(2), 19840340);
    // The length of the data after the 20-byte header: eleven digits and the closing zero, 32
    // bytes in all.
    EXPECT_EQ(sent[0].Word(4), 12);
    ASSERT_EQ(sent[0].bytes.size(), 32u);
    // Both strings are built with an explicit length of 12, or the closing zero would drop out of
    // the comparison.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].bytes.data() + 20), 12),
              std::string("13800138005\0", 12));
    EXPECT_EQ(sent[0].replyWanted, 0);
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryWindow));
    EXPECT_FALSE(Shown(board->Lottery().m_lotteryPhonePanel));
    // Counts messages of every kind, so neither the prize notices nor opening the window may send
    // anything.
    EXPECT_EQ(conn->sent.size(), 1u) << "nothing else carries the number";
}

TEST(LotteryPhoneNumber, Validity) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Valid means exactly eleven characters, all digits. The value is not judged, so eleven zeros
    // pass, while a space or sign in an eleven-character text fails.
    const Case cases[] = {
        {"13800138000", true},  {"00000000000", true},  {"1380013800", false}, {"138001380001", false},
        {"1380013800a", false}, {"1380013800!", false}, {"", false},           {nullptr, false},
        {"13800 38000", false},
    };
    // The null text gets a name in the message, since streaming a null character pointer is
    // undefined.
    for (const Case& c : cases) EXPECT_EQ(IsValidPhoneNumber(c.text), c.valid) << (c.text ? c.text : "null");
}

}  // namespace
}  // namespace playtest
