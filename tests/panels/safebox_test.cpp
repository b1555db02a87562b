// The safe box family: the keypad's proof and shuffle, the transfer dialogs with their histories,
// the quick-set dialog and presets, and the input bar's one-step setting of the game silver.
#include "safebox_fixture.h"
#include "support/drawn_text.h"
#include "support/ink_lines.h"
#include "support/outside_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/skin/popup_menu.h"
#include "engine/widgets/skin/system_message_box.h"

#include "engine/widgets/skin/input_edit.h"
#include "engine/graphics/text_ink.h"
#include "panels/safebox/deposit_amounts.h"
#include "panels/safebox/deposit_dialogs.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "panels/safebox/safe_box_dlg.h"
#include "panels/safebox/set_deposit_dlg.h"
#include "platform/profile.h"
#include "support/test_markup.h"

namespace {

// Covers the safe box from its plain functions up to whole transfers. Proof, history and preset
// functions are called directly; the dialogs run on SafeBoxTest, where a test sets the fake
// services' answers, sends events to the bar or a dialog, and compares the logged calls, the boxes
// and the files. KeyPadTest and TransferTest add helpers for opening dialogs and entering digits
// or amounts. A deposit goes on only when AnswerLastBox sends the confirmation's OK. Opening the
// safe box logs a call itself, so tests clear the log before the step they measure.
struct ProofCase {
    const char* digits;
    int32_t challenge;
    bool ok;
    int32_t proof;
};

// The digits are cut from the left into groups of four, the last one possibly shorter, and summed;
// then the challenge's quotient and remainder by 10000 are added. "123456789" with 12345 gives
// 1234 + 5678 + 9 + 1 + 2345 = 9267. Both parts of a negative challenge are negative: -12345 adds
// -1 and -2345.
TEST(KeyPadProof, GroupsOfFourPlusTheChallengesHalves) {
    const ProofCase cases[] = {
        {"12345678", 0, true, 1234 + 5678},
        {"123456789", 12345, true, 1234 + 5678 + 9 + 1 + 2345},
        {"123412341234", 20000, true, 3 * 1234 + 2},
        {"9999999999999999", INT32_MAX, true, 4 * 9999 + 214748 + 3647},
        {"00010002", 0, true, 3},                     // leading zeros are plain decimals
        {"0000000000000", 7, true, 7},                // thirteen digits: 4, 4, 4, 1
        {"12345678", -12345, true, 6912 - 1 - 2345},  // truncation toward zero
        {"1234567", 0, false, 0},
        {"12345678901234567", 0, false, 0},
        {"1234567a", 0, false, 0},
        {"", 0, false, 0},
    };
    for (const ProofCase& c : cases) {
        SCOPED_TRACE(c.digits);
        // A marker no valid case produces: refused input, meaning fewer than 8 or more than 16
        // digits or a character that is no digit, must leave the output untouched.
        int32_t proof = -77;
        EXPECT_EQ(ComputeKeyPadProof(c.digits, c.challenge, &proof), c.ok);
        EXPECT_EQ(proof, c.ok ? c.proof : -77);
    }
}

TEST(DepositHistory, ParsedFormattedAndKeptToSix) {
    EXPECT_EQ(ParseDepositHistory("500|1000|"), (std::vector<int32_t>{500, 1000}));
    // The closing bar is optional when reading, though the formatter writes one after every
    // amount.
    EXPECT_EQ(ParseDepositHistory("500|1000|20000"), (std::vector<int32_t>{500, 1000, 20000}));
    // Zero, negative, non-numeric and over-long values are dropped; duplicates are kept.
    EXPECT_EQ(ParseDepositHistory("abc|0|-5|99999999|100000000|7|7|"), (std::vector<int32_t>{99999999, 7, 7}));
    std::string many;
    for (int i = 1; i <= 120; ++i) many += std::to_string(i) + "|";
    // Reading stops at 100 amounts, however long the line in the file is.
    EXPECT_EQ(ParseDepositHistory(many).size(), 100u);
    EXPECT_EQ(FormatDepositHistory({500, 1000, 300}), "500|1000|300|");

    std::vector<int32_t> list{500, 1000};
    EXPECT_FALSE(AddDepositHistory(list, 1000));  // held already: no reordering
    EXPECT_EQ(list, (std::vector<int32_t>{500, 1000}));
    EXPECT_TRUE(AddDepositHistory(list, 300));
    EXPECT_EQ(list, (std::vector<int32_t>{500, 1000, 300}));
    std::vector<int32_t> six{1, 2, 3, 4, 5, 6};
    AddDepositHistory(six, 7);  // the seventh drops the oldest
    EXPECT_EQ(six, (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
    // An overfull list loses one amount for the one added and is not cut down to six: 1 to 10 plus
    // 11 becomes 2 to 11.
    std::vector<int32_t> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    AddDepositHistory(ten, 11);  // someone else's ten stay ten
    EXPECT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front(), 2);
    EXPECT_EQ(ten.back(), 11);
}

// ---- keypad ------------------------------------------------------------------------------------

class KeyPadTest : public SafeBoxTest {
protected:
    // The first argument 1 shows the keypad and 0 hides it. The same keypad object comes back on
    // every showing, and one that is already shown ignores the new challenge and mode.
    CNumKeyPadDlg* Open(int32_t challenge, int mode) {
        ops->ShowNumKeyPad(1, challenge, mode);
        return ops->GetKeyPad();
    }
    // Presses the keys that show these digits.
    void Enter(CNumKeyPadDlg* pad, const std::string& digits) {
        // The event carries a key's position, so each digit is first looked up on the shuffled
        // keys. With a 4 on key 7, entering "4" sends 7.
        for (char ch : digits)
            for (int key = 0; key < 10; ++key)
                if (pad->GetDigitOnKey(key) == ch - '0') {
                    Send(pad, Wire(SafeBoxEvent::KeypadDigit), key);
                    break;
                }
    }
};

TEST_F(KeyPadTest, DigitsGoThroughTheShuffledKeysAndShowAsStars) {
    CNumKeyPadDlg* pad = Open(0, 1);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->IsActive());
    Enter(pad, "4711");
    EXPECT_EQ(pad->DigitCount(), 4);
    EXPECT_EQ(pad->GetDisplay()->GetTextString(), "****");
    Send(pad, Wire(SafeBoxEvent::KeypadBackspace));
    EXPECT_EQ(pad->GetDisplay()->GetTextString(), "***");
    Enter(pad, "12345678901234");  // 3 + 14 = 17: the seventeenth is refused
    EXPECT_EQ(pad->DigitCount(), kKeyPadMaxDigits);
    EXPECT_EQ(pad->GetDisplay()->GetTextString(), std::string(16, '*'));
    // Typing on the keyboard reaches nothing.
    CInputEdit* edit = pad->GetDisplay()->GetEdit();
    ASSERT_NE(edit, nullptr);
    InputState s;
    // A key press as the edit field would receive it, passed by pointer in the event's last
    // parameter.
    s.keyPressed = 0x35;
    s.character[0] = '5';
    const ObjectEvent ch = MakeObjectEvent(edit->GetId(), EVT_CHAR, 0, reinterpret_cast<intptr_t>(&s));
    // Makes room first: with sixteen digits held, an unchanged display could also come from the
    // length limit.
    Send(pad, Wire(SafeBoxEvent::KeypadBackspace));
    edit->HandleEvent(&ch);
    EXPECT_EQ(pad->GetDisplay()->GetTextString(), std::string(15, '*'));
    // Backspace on an empty keypad does nothing.
    pad->Clear();
    Send(pad, Wire(SafeBoxEvent::KeypadBackspace));
    EXPECT_EQ(pad->DigitCount(), 0);
}

// The refusal happens in the keypad itself: no service is called, no proof is made, and the seven
// digits stay so that the user can add the missing one.
TEST_F(KeyPadTest, TooFewDigitsKeepTheKeypadOpen) {
    CNumKeyPadDlg* pad = Open(0, 1);
    Enter(pad, "1234567");
    Send(pad, Wire(SafeBoxEvent::KeypadOk));
    EXPECT_EQ(LastBox(), "保护密码至少要有8位,不能超过16位。");
    EXPECT_TRUE(pad->IsActive());
    EXPECT_EQ(pad->DigitCount(), 7);
    EXPECT_EQ(pad->GetProof(), 0);
    EXPECT_TRUE(services->calls.empty());
}

TEST_F(KeyPadTest, OkWipesTheDigitsAndAnswersItsMode) {
    services->silver = 100;
    services->queryResult = 10;
    services->challenge = 123456;
    // 100 held against 500 wanted leaves 400 to take, and the answer 10 asks for the password
    // before anything is sent.
    ops->QuickSetSilver(500);  // the pending target; the keypad opens in mode 1
    services->calls.clear();
    CNumKeyPadDlg* pad = ops->GetKeyPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(pad->GetMode(), 1);
    Enter(pad, "000100020003");
    Send(pad, Wire(SafeBoxEvent::KeypadOk));
    // The groups 0001, 0002 and 0003 plus the halves of 123456, which are 12 and 3456, make 3474.
    const int32_t proof = 1 + 2 + 3 + 12 + 3456;
    EXPECT_EQ(pad->GetProof(), proof);
    // The password is erased at OK, while the proof stays readable for whoever handles the
    // keypad's answer.
    EXPECT_TRUE(pad->IsDigitBufferWiped());
    EXPECT_EQ(pad->GetDisplay()->GetTextString(), "");
    EXPECT_FALSE(pad->IsActive());
    // Mode 1: the input bar took the shortfall with the proof.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"take 400 " + std::to_string(proof)}));

    // Mode 0 without a take dialog: nothing is answered, the proof is still kept.
    services->calls.clear();
    Open(0, 0);
    // With challenge 0 the proof is the groups alone: 1111 + 2222 = 3333.
    Enter(pad, "11112222");
    Send(pad, Wire(SafeBoxEvent::KeypadOk));
    EXPECT_EQ(pad->GetProof(), 3333);
    EXPECT_FALSE(pad->IsActive());
    EXPECT_TRUE(services->calls.empty());
}

TEST_F(KeyPadTest, ClosingWipesTheDigitsAndAShownKeypadKeepsItsState) {
    CNumKeyPadDlg* pad = Open(5, 0);
    Enter(pad, "123");
    Open(9, 1);  // already shown: challenge, mode and digits stay
    EXPECT_EQ(pad->GetMode(), 0);
    EXPECT_EQ(pad->DigitCount(), 3);
    Send(pad, Wire(SafeBoxEvent::KeypadClose));
    EXPECT_FALSE(pad->IsActive());
    EXPECT_TRUE(pad->IsDigitBufferWiped());
    // Once it has been closed, the keypad accepts the new mode and starts with no digits.
    Open(9, 1);
    EXPECT_EQ(pad->GetMode(), 1);
    EXPECT_EQ(pad->DigitCount(), 0);
    ops->ShowNumKeyPad(0, 0, 0);
    EXPECT_FALSE(pad->IsActive());
}

// The keypad the take dialog asks for opens beside the safe box, in the view: the box's figure
// and buttons stay in sight; where neither side has room the box moves aside. Without the box it
// is centred.
TEST_F(KeyPadTest, OpensBesideTheOpenSafeBox) {
    // The comparisons are strict, so two windows that only touch along an edge do not overlap.
    auto overlaps = [](SceneEntity* a, SceneEntity* b) {
        return a->GetLeft() < b->GetRight() && b->GetLeft() < a->GetRight() && a->GetTop() < b->GetBottom() &&
               b->GetTop() < a->GetBottom();
    };
    ops->OpenSafeBox();
    CSafeBoxDlg* box = ops->GetSafeBox();
    ASSERT_NE(box, nullptr);
    // Without a real size the placement checks below would pass and prove nothing.
    ASSERT_GT(box->GetWidth(), 1);
    const double W = bar->GetViewWidth(), H = bar->GetViewHeight();
    struct Case {
        double boxX;  // the safe box's centre as the user left it
        const char* where;
    };
    for (const Case& c : {Case{W / 2, "centred"}, Case{W - box->GetWidth() / 2, "at the right edge"},
                          Case{box->GetWidth() / 2, "at the left edge"}}) {
        SCOPED_TRACE(c.where);
        // Hidden first, because a keypad still shown would keep its old place and the new position
        // would not be tested.
        ops->ShowNumKeyPad(0, 0, 0);
        // MoveTo sets the centre, so W minus half the box's width puts the box flush with the
        // right edge.
        box->MoveTo(c.boxX, H / 2);
        CNumKeyPadDlg* pad = Open(0, 0);
        ASSERT_NE(pad, nullptr);
        EXPECT_FALSE(overlaps(pad, box));
        EXPECT_GE(pad->GetLeft(), 0);
        EXPECT_LE(pad->GetRight(), W);
        EXPECT_GE(pad->GetTop(), 0);
        EXPECT_LE(pad->GetBottom(), H);
        EXPECT_NEAR(pad->GetY(), box->GetY(), 1);
    }
    // A view too narrow for the keypad on either side of the box: the box moves aside.
    const double boxW = box->GetWidth(), padW = ops->GetKeyPad()->GetWidth();
    // Box and keypad fit next to each other with 20 pixels to spare, but not while the box stays
    // centred.
    paint->SetViewSize(int32_t(boxW + padW + 20), int32_t(H));
    const double narrow = bar->GetViewWidth();
    // Confirms the premise: a centred box with a keypad's width free on each side would need 2 *
    // padW + boxW.
    ASSERT_LT(narrow, 2 * padW + boxW);
    ops->ShowNumKeyPad(0, 0, 0);
    box->MoveTo(narrow / 2, H / 2);
    CNumKeyPadDlg* pad = Open(0, 0);
    EXPECT_FALSE(overlaps(pad, box));
    // Either window may end up on the left, so the outer edges of the pair are compared.
    EXPECT_GE(std::min(pad->GetLeft(), box->GetLeft()), 0);
    EXPECT_LE(std::max(pad->GetRight(), box->GetRight()), narrow);
    // The normal view comes back before the last check, which expects the centre at W / 2.
    paint->SetViewSize(int32_t(W), int32_t(H));
    ops->ShowNumKeyPad(0, 0, 0);
    box->Close();
    Open(0, 1);
    EXPECT_NEAR(ops->GetKeyPad()->GetX(), W / 2, 1);
}

TEST_F(KeyPadTest, EveryShowingShufflesWithTheSystemsRandomSource) {
    // Fisher-Yates: one draw per position from the last, each below its position + 1.
    std::vector<uint32_t> bounds;
    // Always drawing 0 makes the shuffle predictable, and the bounds record how it draws. Ten keys
    // need nine draws, from 10 down to 2, as the last remaining position has no choice.
    CNumKeyPadDlg::SetRandomSource([&](uint32_t bound) {
        bounds.push_back(bound);
        return 0u;
    });
    CNumKeyPadDlg* pad = Open(0, 0);
    EXPECT_EQ(bounds, (std::vector<uint32_t>{10, 9, 8, 7, 6, 5, 4, 3, 2}));
    // Null brings the system's source back. The function above refers to a local vector and must
    // not stay installed.
    CNumKeyPadDlg::SetRandomSource(nullptr);

    // The set keeps distinct orders only. Ten digits have 3628800 orders, so twenty showings
    // hardly ever repeat one, and asking for more than ten leaves ample room.
    std::set<std::vector<int32_t>> orders;
    for (int showing = 0; showing < 20; ++showing) {
        // Only a new showing shuffles, so the keypad is hidden before each round.
        ops->ShowNumKeyPad(0, 0, 0);
        Open(0, 0);
        std::vector<int32_t> order;
        for (int key = 0; key < 10; ++key) order.push_back(pad->GetDigitOnKey(key));
        // Sorting a copy shows that each digit sits on exactly one key; a lost digit would make
        // some passwords impossible to enter.
        std::vector<int32_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        orders.insert(order);
    }
    // Showings within one second are not alike (a time seed would repeat one swap sequence).
    EXPECT_GT(orders.size(), 10u);
}

// ---- safe box and transfers --------------------------------------------------------------------

class TransferTest : public SafeBoxTest {
protected:
    // Goes through the bar's event, as a click would. The box is created on the first opening and
    // the same object returned afterwards.
    CSafeBoxDlg* OpenBox() {
        Send(bar, Wire(UiEvent::InputOpenSafebox));
        return ops->GetSafeBox();
    }
    // Opens or reloads the safe box first, which logs an "open" each time.
    CSaveDepositDlg* OpenDeposit() {
        CSafeBoxDlg* box = OpenBox();
        Send(box, Wire(SafeBoxEvent::OpenDeposit));
        return box->GetDepositDialog();
    }
    CTakeDepositDlg* OpenTake() {
        CSafeBoxDlg* box = OpenBox();
        Send(box, Wire(SafeBoxEvent::OpenTake));
        return box->GetTakeDialog();
    }
    // AppendText adds behind what the field holds, so the field is emptied first.
    void Type(CDepositDialogBase* d, const char* text) {
        d->GetAmountField()->Clear();
        d->GetAmountField()->AppendText(EscapeRichText(text));  // typed text is plain
    }
    // Reads the file rather than the dialog, so it proves what was stored; a missing entry reads
    // as empty.
    std::string History(const char* key) {
        return plat::ReadProfileString("DEPOSIT", key, "", services->GetDepositHistoryFile());
    }
};

// The hall's game title goes into the boxes' texts as it is: its tags, links and '#' codes print.
TEST_F(TransferTest, TheHallsTitleShowsAsItIsInTheBoxes) {
    // Set before the dialog opens, so that every text built from then on uses it.
    services->title = outside::kName;
    CSaveDepositDlg* d = OpenDeposit();
    ASSERT_NE(d, nullptr);
    Type(d, "500");
    Send(d, Wire(SafeBoxEvent::SaveConfirm));
    const outside::RichRead shown(LastBox());
    EXPECT_EQ(shown.printed, "确定要从【" + outside::kName + "】划出【500两】银子到保险箱?");
    // Nothing in the title may take effect as markup, besides printing correctly.
    EXPECT_TRUE(shown.live.empty());
}

// Both transfer dialogs draw the hall's title in large type: its characters print as they are, on
// one line, in the canvas's colour, with no tag read and no '#' form taken out.
TEST_F(TransferTest, BothTransferDialogsDrawTheHallsTitleAsWritten) {
    services->title = outside::kName;
    for (const bool take : {false, true}) {
        SCOPED_TRACE(take ? "take" : "deposit");
        // The recording starts before the dialog opens, because the title is drawn while it opens.
        drawn::InkRecord ink;
        CDepositDialogBase* d = take ? static_cast<CDepositDialogBase*>(OpenTake()) : OpenDeposit();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->GetCanvas(), nullptr);
        const std::vector<std::string> lines = ink.Lines(d->GetCanvas()->GetPixels());
        EXPECT_EQ(std::count(lines.begin(), lines.end(), outside::kName), 1);
        for (const TextInkCell& cell : ink.All()) {
            // The record holds text drawn on every surface; only the dialog's own canvas counts
            // here.
            if (cell.pixels != d->GetCanvas()->GetPixels()) continue;
            EXPECT_EQ(cell.colour, 0u) << "no colour tag is read";
        }
        // Closes this dialog before the next round opens the other one.
        Send(d, Wire(take ? SafeBoxEvent::TakeClose : SafeBoxEvent::SaveClose));
    }
}

TEST_F(TransferTest, SafeBoxOpensOnceAndReloadsItsFigure) {
    CSafeBoxDlg* box = OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsActive());
    EXPECT_EQ(box->GetSilver(), 50000);
    EXPECT_EQ(services->waits,
              (std::vector<std::string>{"1正在打开保险箱，请稍等......", "0正在打开保险箱，请稍等......"}));
    Send(box, Wire(SafeBoxEvent::Close));
    EXPECT_FALSE(box->IsActive());
    services->safeBox = 0;
    // Reopening reuses the window and asks the service again, which is how the figure becomes 0.
    EXPECT_EQ(OpenBox(), box);
    EXPECT_EQ(box->GetSilver(), 0);
    // A failing reload keeps the old figure, shows its own text and does not show the window.
    Send(box, Wire(SafeBoxEvent::Close));
    // The service would now report 700, but a refused opening must not let that figure through.
    services->openOk = false;
    services->safeBox = 700;
    OpenBox();
    EXPECT_EQ(LastBox(), "保险箱打开失败。");
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(box->GetSilver(), 0);
    box->SetSilver(-5);
    EXPECT_EQ(box->GetSilver(), 0);
}

TEST_F(TransferTest, WithoutTransfersTheDoorsStayShutAndThePayPageNeedsAnAddress) {
    services->canTransfer = false;
    CSafeBoxDlg* box = OpenBox();
    EXPECT_FALSE(box->GetTakeButton()->IsInputEnabled());
    EXPECT_FALSE(box->GetDepositButton()->IsInputEnabled());
    // Sent straight to the box, past the disabled buttons: the handler has to refuse by itself,
    // and no dialog is even created.
    Send(box, Wire(SafeBoxEvent::OpenTake));
    Send(box, Wire(SafeBoxEvent::OpenDeposit));
    EXPECT_EQ(box->GetTakeDialog(), nullptr);
    EXPECT_EQ(box->GetDepositDialog(), nullptr);
    // The pay address is still empty, so this click logs nothing; only the second one, after the
    // address is set, reaches the hall.
    Send(box, EVT_CLICK);
    services->payUrl = "http://pay.example/";
    Send(box, EVT_CLICK);
    EXPECT_EQ(services->calls, (std::vector<std::string>{"open", "hall http://pay.example/"}));
    Send(box, Wire(SafeBoxEvent::Close));
    EXPECT_FALSE(box->IsActive());
}

TEST_F(TransferTest, DepositConfirmsSendsReloadsAndRemembersTheAmount) {
    CSaveDepositDlg* d = OpenDeposit();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsActive());
    // Nothing, zero and letters are turned down before the confirmation, and the dialog stays open
    // for another try.
    for (const char* bad : {"", "0", "abc"}) {
        Type(d, bad);
        Send(d, Wire(SafeBoxEvent::SaveConfirm));
        EXPECT_EQ(LastBox(), "请输入银子数额。");
        EXPECT_TRUE(d->IsActive());
    }
    Type(d, "500");
    Send(d, Wire(SafeBoxEvent::SaveConfirm));
    EXPECT_EQ(LastBox(), "确定要从【开心麻将】划出【500两】银子到保险箱?");
    EXPECT_EQ(services->boxes.back().style, 0x35);
    // The dialog closes as soon as the question appears, not when it is answered.
    EXPECT_FALSE(d->IsActive());
    EXPECT_EQ(services->calls, (std::vector<std::string>{"open"}));  // nothing before the answer
    services->calls.clear();
    AnswerLastBox();
    // The deposit is followed by a reload, and the figure comes from that second answer: 50000 +
    // 500 = 50500.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"save 500", "open"}));
    EXPECT_EQ(ops->GetSafeBox()->GetSilver(), 50500);
    EXPECT_EQ(History("Save"), "500|");
    EXPECT_EQ(d->GetAmountField()->GetHistory(), (std::deque<std::string>{"500"}));
    EXPECT_EQ(LastBox(), "银子已经存入保险箱！");
    // The OK of the success box closes the safe box as well.
    AnswerLastBox();
    EXPECT_FALSE(ops->GetSafeBox()->IsActive());
    struct stat st {};
    ASSERT_EQ(::stat(services->GetDepositHistoryFile().c_str(), &st), 0);
    // No permission bits for the group or for others: the history is readable by its owner only.
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(TransferTest, DepositLoweredByTheServerShowsTheAllowedAmount) {
    CSaveDepositDlg* d = OpenDeposit();
    Type(d, "900");
    Send(d, Wire(SafeBoxEvent::SaveConfirm));
    // Set after the confirmation appeared, since the service is asked only once that is answered.
    services->saveResult = RC_DEPOSIT_LOWERED;
    services->lowered = 350;
    AnswerLastBox();
    EXPECT_EQ(LastBox(), "不能存");
    EXPECT_EQ(d->GetAmountField()->GetTextString(), "350");
    // The refused 900 is not remembered, and neither is the 350 offered in its place.
    EXPECT_EQ(History("Save"), "");
}

// Typing goes after what the field holds: every opening starts from an empty field, so a second
// deposit of 1000 is 1000, not 10001000. An amount the server offered is shown for one opening.
TEST_F(TransferTest, EachOpeningOfTheDepositStartsFromAnEmptyField) {
    struct Step {
        const char* name;
        std::function<void()> before;  // between two openings
        std::string shown;             // the field on the next opening
    };
    // The steps share one dialog and depend on their order. The last one begins with the offered
    // 350 still in the field, so typing makes it 3501000, and cancelling has to drop all of it.
    const std::vector<Step> steps = {
        {"after a deposit",
         [&] {
             Send(ops->GetSafeBox()->GetDepositDialog(), Wire(SafeBoxEvent::SaveConfirm));
             AnswerLastBox();  // the confirmation
             AnswerLastBox();  // the success: the safe box closes
         },
         ""},
        {"after the cancel button", [&] { Send(ops->GetSafeBox()->GetDepositDialog(), Wire(SafeBoxEvent::SaveClose)); },
         ""},
        {"after a confirmation left unanswered",
         [&] { Send(ops->GetSafeBox()->GetDepositDialog(), Wire(SafeBoxEvent::SaveConfirm)); }, ""},
        {"after the server lowered the amount",
         [&] {
             services->saveResult = RC_DEPOSIT_LOWERED;
             services->lowered = 350;
             Send(ops->GetSafeBox()->GetDepositDialog(), Wire(SafeBoxEvent::SaveConfirm));
             AnswerLastBox();
             // Back to success, so the lowering belongs to this step alone.
             services->saveResult = 10;
         },
         "350"},
        {"the opening after that", [&] { Send(ops->GetSafeBox()->GetDepositDialog(), Wire(SafeBoxEvent::SaveClose)); },
         ""},
    };
    CSaveDepositDlg* d = OpenDeposit();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        d->GetAmountField()->AppendText("1000");  // typed as a user types: after what is there
        s.before();
        // The same dialog object is shown again, so an empty field is the result of clearing and
        // not of a new window.
        EXPECT_EQ(OpenDeposit(), d);
        EXPECT_EQ(d->GetAmountField()->GetTextString(), s.shown);
        if (s.shown.empty()) {
            d->GetAmountField()->AppendText("1000");
            EXPECT_EQ(d->GetAmountField()->GetTextString(), "1000");
            // Takes the trial amount out again; the next step types its own 1000 and would
            // otherwise hold 10001000.
            d->GetAmountField()->Clear();
        }
    }
}

// The confirmation is the user's decision: it waits for an answer instead of cancelling by itself.
TEST_F(TransferTest, TheDepositConfirmationHasNoCountdown) {
    CSaveDepositDlg* d = OpenDeposit();
    Type(d, "500");
    Send(d, Wire(SafeBoxEvent::SaveConfirm));
    ASSERT_EQ(LastBox(), "确定要从【开心麻将】划出【500两】银子到保险箱?");
    EXPECT_EQ(services->boxes.back().seconds, 0);
    AnswerLastBox();
    EXPECT_EQ(LastBox(), "银子已经存入保险箱！");
    // The success box only informs, so it may run out after ten seconds.
    EXPECT_EQ(services->boxes.back().seconds, 10);
}

TEST_F(TransferTest, HistoryIsReadOnceAndTheSeventhAmountDropsTheOldest) {
    // The history is read when the dialog opens, so the file has to be complete before that.
    ASSERT_TRUE(
        plat::WriteProfileString("DEPOSIT", "Save", "100|200|300|400|500|600|", services->GetDepositHistoryFile()));
    CSaveDepositDlg* d = OpenDeposit();
    EXPECT_EQ(d->GetAmountField()->GetHistory(), (std::deque<std::string>{"100", "200", "300", "400", "500", "600"}));
    // 300 is held already and changes nothing; 700 is the seventh amount and pushes out 100.
    for (const char* amount : {"300", "700"}) {
        Type(d, amount);
        Send(d, Wire(SafeBoxEvent::SaveConfirm));
        AnswerLastBox();  // the confirmation
    }
    EXPECT_EQ(History("Save"), "200|300|400|500|600|700|");
    EXPECT_EQ(d->GetAmountField()->GetHistory(), (std::deque<std::string>{"200", "300", "400", "500", "600", "700"}));
}

TEST_F(TransferTest, TakeWithoutPasswordSendsProofZeroNeverAStaleOne) {
    // An earlier keypad left a proof behind.
    ops->ShowNumKeyPad(1, 0, 0);
    // Eight different keys carry eight different digits, so at most one of them is zero and the
    // proof cannot come out as 0.
    for (int key = 0; key < 8; ++key) Send(ops->GetKeyPad(), Wire(SafeBoxEvent::KeypadDigit), key);
    Send(ops->GetKeyPad(), Wire(SafeBoxEvent::KeypadOk));
    ASSERT_NE(ops->GetKeyPadProof(), 0);

    CTakeDepositDlg* d = OpenTake();
    services->calls.clear();
    Type(d, "300");
    Send(d, Wire(SafeBoxEvent::TakeConfirm));
    // The query's answer 60000 means no password, so the take follows at once with proof 0, and
    // then the reload.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"query", "take 300 0", "open"}));
    EXPECT_FALSE(d->IsActive());
    EXPECT_EQ(History("Take"), "300|");
    EXPECT_EQ(LastBox(), "银子已经成功划入 开心麻将");
    EXPECT_FALSE(ops->GetKeyPad()->IsActive());
}

TEST_F(TransferTest, TakeWithPasswordGoesThroughTheKeypad) {
    services->queryResult = 10;
    // A negative challenge reaches the proof with its sign: -20001 splits into -2 and -1 and
    // lowers the sum by 3.
    services->challenge = -20001;
    CTakeDepositDlg* d = OpenTake();
    services->calls.clear();
    Type(d, "1200");
    Send(d, Wire(SafeBoxEvent::TakeConfirm));
    // The query is all that has been sent; the take waits for the keypad.
    EXPECT_EQ(services->calls, (std::vector<std::string>{"query"}));
    EXPECT_FALSE(d->IsActive());
    CNumKeyPadDlg* pad = ops->GetKeyPad();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->IsActive());
    EXPECT_EQ(pad->GetMode(), 0);
    for (int key = 0; key < 9; ++key) Send(pad, Wire(SafeBoxEvent::KeypadDigit), key);
    std::string digits;
    // The digits depend on this showing's shuffle, so they are read off the keys in the order
    // pressed. Nine of them form groups of 4, 4 and 1.
    for (int key = 0; key < 9; ++key) digits += char('0' + pad->GetDigitOnKey(key));
    int32_t proof = 0;
    // The expected value comes from the function that the proof cases check with fixed numbers.
    ASSERT_TRUE(ComputeKeyPadProof(digits.c_str(), -20001, &proof));
    Send(pad, Wire(SafeBoxEvent::KeypadOk));
    EXPECT_EQ(services->calls, (std::vector<std::string>{"query", "take 1200 " + std::to_string(proof), "open"}));
}

// One refusal: the two answers given by the services, then the calls expected after the dialog was
// opened, the text of the last box, whether it is the game's own box, and whether the take dialog
// is still shown. A failed query leaves the dialog open; once the take was sent, it is closed.
struct TakeFailureCase {
    uint32_t queryResult;
    uint32_t takeResult;
    const char* takeText;
    std::vector<std::string> calls;
    const char* box;
    bool gameBox;
    bool dialogShown;
};

TEST_F(TransferTest, TakeFailuresShowTheirTexts) {
    const TakeFailureCase cases[] = {
        {1030, 10, "", {"query"}, "请求超时。", false, true},
        // Short of silver: the box offers recharging; a password refusal does not.
        {60000, 60005, "您的保险箱里的银子不够。", {"query", "take 50 0"}, "您的保险箱里的银子不够。", true, false},
        {60000, 1011, "保护密码计算结果错误。", {"query", "take 50 0"}, "保护密码计算结果错误。", false, false},
        {60000,
         60029,
         "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。",
         {"query", "take 50 0"},
         "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。",
         false,
         false},
    };
    for (const TakeFailureCase& c : cases) {
        SCOPED_TRACE(c.box);
        services->queryResult = c.queryResult;
        services->takeText = c.takeText;
        services->takeResult = c.takeResult;
        CTakeDepositDlg* d = OpenTake();
        services->calls.clear();
        Type(d, "50");
        Send(d, Wire(SafeBoxEvent::TakeConfirm));
        EXPECT_EQ(services->calls, c.calls);
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_EQ(services->boxes.back().gameBox, c.gameBox);
        // The two styles differ in the lowest bit, which is set together with the recharge button.
        EXPECT_EQ(services->boxes.back().style, c.gameBox ? 0x31 : 0x30);
        EXPECT_EQ(d->IsActive() != 0, c.dialogShown);
        // The file is shared by all rounds, so not one of the refused amounts may have been
        // remembered.
        EXPECT_EQ(History("Take"), "");
    }
}

// ---- presets and quick-set ---------------------------------------------------------------------

TEST_F(SafeBoxTest, PresetsFallBackToTheDefaults) {
    const std::string file = services->GetUserDataFile();
    int32_t amounts[6];
    LoadQuickAmounts(file, amounts);  // no file
    EXPECT_EQ(std::vector<int32_t>(amounts, amounts + 6), (std::vector<int32_t>{100, 200, 500, 1000, 10000, 30000}));
    // Writes 7 to 11 as the first five presets. The sixth is absent, and one missing entry is
    // enough to discard the whole set.
    for (int i = 0; i < 5; ++i) SaveQuickAmount(file, i, 7 + i);
    LoadQuickAmounts(file, amounts);  // Fix5 missing: all six defaults
    EXPECT_EQ(amounts[0], 100);
    // With the sixth entry present, each preset is judged by itself. 0 is a valid amount, while
    // -40 and 3000000000, which does not fit an int32_t, bring back 200 and 500.
    ASSERT_TRUE(plat::WriteProfileString("FIXDEPOSIT", "Fix5", "0", file));
    ASSERT_TRUE(plat::WriteProfileString("FIXDEPOSIT", "Fix1", "-40", file));
    ASSERT_TRUE(plat::WriteProfileString("FIXDEPOSIT", "Fix2", "3000000000", file));
    LoadQuickAmounts(file, amounts);  // out-of-range values give that preset's default
    EXPECT_EQ(std::vector<int32_t>(amounts, amounts + 6), (std::vector<int32_t>{7, 200, 500, 10, 11, 0}));
}

TEST_F(SafeBoxTest, QuickSetDialogSavesOwnerOnlyAndCancelLeavesTheFile) {
    ops->OpenQuickSetDialog();
    CSetDepositDlg* d = ops->GetQuickSetDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetField(0)->GetTextString(), "100");
    EXPECT_EQ(d->GetField(5)->GetTextString(), "30000");
    d->GetField(0)->Clear();
    // The field keeps the first eight of these ten digits, so 12345678 is saved.
    d->GetField(0)->AppendText("1234567890");  // eight digits fit
    d->GetField(5)->Clear();                   // an empty field saves 0
    Send(d, Wire(SafeBoxEvent::SetDepositSave));
    EXPECT_FALSE(d->IsActive());
    const std::string file = services->GetUserDataFile();
    EXPECT_EQ(plat::ReadProfileString("FIXDEPOSIT", "Fix0", "", file), "12345678");
    EXPECT_EQ(plat::ReadProfileString("FIXDEPOSIT", "Fix5", "", file), "0");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // As with the history, only the file's owner may read or write the presets.
    EXPECT_EQ(st.st_mode & 077, 0u);
    ops->LoadQuickAmounts();
    EXPECT_EQ(ops->GetQuickAmount(0), 12345678);
    EXPECT_EQ(ops->GetQuickAmount(5), 0);

    // The whole file is compared later, so a cancelled dialog may not change even an entry it did
    // not show.
    const std::string before = Get("users/31001.dat");
    ops->OpenQuickSetDialog();
    EXPECT_EQ(d->GetField(0)->GetTextString(), "12345678");
    d->GetField(1)->Clear();
    d->GetField(1)->AppendText("999");
    Send(d, Wire(SafeBoxEvent::SetDepositClose));
    EXPECT_EQ(Get("users/31001.dat"), before);
    ops->OpenQuickSetDialog();
    // The discarded 999 is gone too: reopening fills the fields afresh.
    EXPECT_EQ(d->GetField(1)->GetTextString(), "200");
}

// One quick-set event: the silver held and the amount wanted, the answer to the password query,
// and then the calls, the box and the keypad state that must follow. The query's answer matters
// only when silver has to be taken.
struct QuickSetCase {
    const char* name;
    int silver;
    int32_t target;
    uint32_t queryResult;
    std::vector<std::string> calls;
    const char* box;  // the last box; null: none
    bool keypad;
};

// The amount sent is the balance wanted, not the sum to move: from 1000 to 500 saves 500, from 100
// to 500 takes 400, and equal amounts call no service.
TEST_F(SafeBoxTest, QuickSetBranches) {
    const QuickSetCase cases[] = {
        {"equal", 300, 300, 60000, {}, "当前银子等于设定值。", false},
        {"deposit",
         1000,
         500,
         60000,
         {"save 500"},
         "设定成功。\r\n\r\n(已经存入保险箱 500 两，开心麻将当前有银子 500 两)",
         false},
        {"take without password",
         100,
         500,
         60000,
         {"query", "take 400 0"},
         "设定成功。\r\n\r\n(已经从保险箱中取出 400 两，开心麻将当前有银子 500 两)",
         false},
        {"keypad", 100, 500, 10, {"query"}, nullptr, true},
        {"query failure", 100, 500, 1030, {"query"}, "请求超时。", false},
    };
    for (const QuickSetCase& c : cases) {
        SCOPED_TRACE(c.name);
        services->silver = c.silver;
        services->queryResult = c.queryResult;
        services->calls.clear();
        // Without this the keypad case, which shows no box, would find the box of the round before
        // it.
        services->boxes.clear();
        // The keypad case leaves its keypad open, and the case after it expects none.
        ops->ShowNumKeyPad(0, 0, 0);
        Send(bar, Wire(UiEvent::InputQuicksetAmount), c.target);
        EXPECT_EQ(services->calls, c.calls);
        EXPECT_EQ(LastBox(), c.box ? c.box : "");
        // The target is kept whatever the outcome, because a keypad's answer can come later and
        // needs it.
        EXPECT_EQ(ops->GetPendingTarget(), c.target);
        EXPECT_EQ(ops->GetKeyPad() && ops->GetKeyPad()->IsActive(), c.keypad);
        if (c.keypad) {
            EXPECT_EQ(ops->GetKeyPad()->GetMode(), 1);
        }
    }
    // A keypad report when the silver already reached the target takes nothing.
    services->calls.clear();
    // The target pending from the last case is 500, so with 600 held there is nothing left to
    // take.
    services->silver = 600;
    Send(bar, Wire(SafeBoxEvent::InputKeypadDone));
    EXPECT_TRUE(services->calls.empty());
    // A take refused by the server shows its text in the game's box with the recharge button.
    services->silver = 100;
    services->takeText = "您的保险箱里的银子不够。";
    services->takeResult = 60005;
    ops->TakeSilver(0, 0);
    EXPECT_EQ(LastBox(), "您的保险箱里的银子不够。");
    EXPECT_TRUE(services->boxes.back().gameBox);
    EXPECT_EQ(services->boxes.back().style, 0x31);
    // A wrong protection password: a plain box, no recharge button.
    services->takeText = "保护密码计算结果错误。";
    services->takeResult = 1011;
    ops->TakeSilver(0, 1234);
    EXPECT_EQ(LastBox(), "保护密码计算结果错误。");
    EXPECT_FALSE(services->boxes.back().gameBox);
    EXPECT_EQ(services->boxes.back().style, 0x30);
}

// The quick-set answer as its box draws it, in the smallest and the largest window: its lines
// in the text's order, the empty line between them, each figure whole on one line, all of it in
// the box.
TEST_F(SafeBoxTest, QuickSetAnswerReadsInOrderInItsBox) {
    // The fake then shows the real box besides recording it, so its text gets laid out and drawn.
    services->drawBoxes = true;
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(w);
        // The scene and the paint target each hold a view size; both change, so that placement and
        // drawing agree.
        scene->SetViewCentre(w / 2, h / 2);
        scene->SetViewSize(w, h);
        paint->SetViewSize(w, h);
        // Refilled each round, because the round before left exactly the target of 1000 and would
        // give the "equal" answer. 20000 - 1000 = 19000 is the sum in the text.
        services->silver = 20000;
        // Starts before the event, since the box draws its text while it is being shown.
        ink::Recording recording;
        Send(bar, Wire(UiEvent::InputQuicksetAmount), 1000);
        const std::string text = "设定成功。\r\n\r\n(已经存入保险箱 19000 两，开心麻将当前有银子 1000 两)";
        ASSERT_EQ(LastBox(), text);
        CSystemMessageBox* box = nullptr;
        scene->ForEachObject([&](SceneEntity* e) {
            // A box already finished is passed over, so the one found belongs to this round.
            if (auto* b = dynamic_cast<CSystemMessageBox*>(e); b && !b->IsFinished()) box = b;
        });
        ASSERT_NE(box, nullptr);
        SurfaceEntity* surface = box->GetTextSurface();
        const std::vector<ink::DrawnLine> lines = ink::LinesIn(surface->GetPixels());
        EXPECT_EQ(ink::LineFaults(text, lines), "");
        // The long second sentence has to wrap; the spacing check below needs two neighbouring
        // lines from it.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].text, "设定成功。");
        EXPECT_EQ(lines[1].top - lines[0].top, 2 * (lines[2].top - lines[1].top)) << "an empty line between";
        EXPECT_LE(lines.back().top + lines.back().height, surface->GetSurfaceHeight());
        EXPECT_GE(box->GetLeft(), 0);
        EXPECT_GE(box->GetTop(), 0);
        EXPECT_LE(box->GetRight(), w);
        EXPECT_LE(box->GetBottom(), h);
        // The box is dismissed and the engine settled before the view changes size for the next
        // round.
        box->Dismiss();
        Settle();
    }
}

TEST_F(SafeBoxTest, PresetEventsUseTheLoadedPresetsAndReloadAnOpenSafeBox) {
    // Because the safe box is open, the take below ends in a reload of its figure.
    ops->OpenSafeBox();
    services->silver = 50;
    services->calls.clear();
    // Preset 1 is 200 by default; with 50 held, 150 has to be taken.
    Send(bar, Wire(UiEvent::InputQuicksetPreset), 1);  // 200
    EXPECT_EQ(services->calls, (std::vector<std::string>{"query", "take 150 0", "open"}));
    Send(bar, Wire(UiEvent::InputQuicksetPreset), 6);  // not a preset
    Send(bar, Wire(UiEvent::InputQuicksetPreset), -1);
    // Valid presets run from 0 to 5. The two events outside that range add no call to the three
    // above.
    EXPECT_EQ(services->calls.size(), 3u);
}

TEST_F(SafeBoxTest, DepositMenuFollowsTheButtonAndTheTransferRight) {
    // The icons are registered before the menu is built, which looks them up while creating its
    // items.
    AddPicture("快速设银图标", 16, 16, 1);
    AddPicture("保险箱图标", 16, 16, 1);
    ops->CreateDepositMenu(100, 20);
    CPopupMenu* menu = ops->GetDepositMenu();
    ASSERT_NE(menu, nullptr);
    // Six presets followed by two more entries; the last one opens the safe box.
    ASSERT_EQ(menu->GetItems().size(), 8u);
    EXPECT_EQ(TestText(menu->GetItem(2)->GetCaption()), "500 两");
    EXPECT_EQ(TestText(menu->GetItem(7)->GetCaption()), "保 险 箱");
    // Separators under every item but the last, the mahjong layer's colours, icons on the last two.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        CPopupMenuList* item = menu->GetItem(i);
        EXPECT_EQ(item->HasSeparator(), i < 7 ? 1 : 0);
        EXPECT_EQ(item->GetBack(), 0xE6EDD4u);
        EXPECT_EQ(item->GetHover(), 0xCBD6C0u);
        EXPECT_EQ(item->GetPressed(), 0xCBD6C0u);
        EXPECT_EQ(item->IsBold(), 0);
        EXPECT_EQ(item->GetIcon().image != nullptr, i >= 6);
    }
    // Captions are centred: the two eight-byte captions start where the six-byte ones do not.
    EXPECT_GT(menu->GetItem(0)->GetIconColumn(), menu->GetItem(6)->GetIconColumn());
    // The right is withdrawn after the menu was built, so the items' state has to be worked out
    // again at each showing.
    services->canTransfer = false;
    ops->ShowDepositMenu(1);
    EXPECT_TRUE(menu->IsActive());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Only the six amounts move silver and are locked; the last two entries stay usable.
        EXPECT_EQ(menu->GetItem(i)->IsInputEnabled(), i >= 6);
        EXPECT_EQ(menu->GetItem(i)->IsBold(), i < 6 ? 1 : 0);
    }
    ops->ShowDepositMenu(0);
    EXPECT_FALSE(menu->IsActive());
}

TEST_F(SafeBoxTest, DepositButtonIsCheckedWhileTheMenuIsOpen) {
    const PictureInfo picture = AddPicture("划银", 40, 20, 4);
    auto* button = new Button;
    bar->AddChild(button);
    // The operations reach the button by this name, so it is set before the menu is shown.
    button->SetName(kDepositButtonName);
    const ObjectEvent none{};
    button->Create(picture, &none, 0, 0);
    button->MoveTo(700, 580);
    button->Activate();
    ops->CreateDepositMenu(100, 20);
    CPopupMenu* menu = ops->GetDepositMenu();

    // Showing works as a toggle with the button's checked state: a second request while the menu
    // is open closes it.
    ops->ShowDepositMenu(1);
    EXPECT_TRUE(button->IsChecked());
    EXPECT_TRUE(menu->IsActive());
    ops->ShowDepositMenu(1);  // the button's second click closes it
    EXPECT_FALSE(button->IsChecked());
    EXPECT_FALSE(menu->IsActive());

    // A click elsewhere releases the button; a click on the button leaves it to the button's own click.
    for (const auto& [x, y, checked] : {std::tuple{100, 100, false}, std::tuple{700, 580, true}}) {
        ops->ShowDepositMenu(1);
        InputState state;
        state.x = x;
        state.y = y;
        // The click's position travels as a pointer to the local state, which is valid because the
        // handler runs before this round ends.
        const ObjectEvent outside =
            MakeObjectEvent(bar->GetId(), Wire(UiEvent::InputClickOutside), 0, reinterpret_cast<intptr_t>(&state));
        bar->HandleEvent(&outside);
        EXPECT_EQ(button->IsChecked(), checked) << x;
        // The click on the button leaves it checked, so it is released by hand at the end of each
        // round.
        button->SetChecked(false);
    }
}

}  // namespace
