// Deposits and takes through the safe box's dialogs, with the real application, its connection
// and request builders, against the local server started in-process; the silver is checked in
// the server's account database. Only the game window's screens are stand-ins.
#include "engine/widgets/widget_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "app/core/kwzp_app.h"
#include "engine/widgets/skin/input_edit.h"
#include "panels/safebox/app_safe_box_services.h"
#include "panels/safebox/deposit_dialogs.h"
#include "panels/safebox/input_bar_silver_ops.h"
#include "panels/safebox/num_keypad_dlg.h"
#include "panels/safebox/safe_box_dlg.h"
#include "platform/msgloop.h"
#include "platform/profile.h"
#include "support/net_events.h"
#include "support/quiet_screens.h"
#include "tools/server/game_server.h"
#include "support/test_markup.h"

namespace {

constexpr uint32_t kUser = 32001;
// The two amounts differ, so a mix-up of silver and safe box shows. A deposit or take only shifts
// silver between them, so their sum stays 70000.
constexpr int64_t kStartSilver = 20000, kStartSafeBox = 50000;

class ServerApp : public CKwzpApp {
public:
    GameFrameServices* GetMainFrame() override { return &frame; }
    quiet::Frame<> frame;
};

// The running client's services, with the message boxes written down instead of drawn.
class RecordingServices : public AppSafeBoxServices {
public:
    using AppSafeBoxServices::AppSafeBoxServices;
    // Returns at once without waiting for an answer, so a test plays the click itself through
    // AnswerLastBox. A box without an ok event leaves a zeroed lastOk, whose code 0 that helper
    // rejects.
    void ShowMessageBox(SceneObject*, const Markup& text, const ObjectEvent* ok, const ObjectEvent*, int, int,
                        const char*, bool) override {
        texts.push_back(TestText(text));
        lastOk = ok ? *ok : ObjectEvent{};
    }
    std::vector<std::string> texts;
    ObjectEvent lastOk{};
};

// Stands in the scene for the input bar and offers each event to ops first. What ops does not
// handle, or anything arriving while ops is null, goes to the base class.
class BarObject : public VisualObject {
public:
    CInputBarSilver* ops = nullptr;
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        if (ops && ops->HandleEvent(ev)) return 1;
        return VisualObject::HandleEvent(ev);
    }
};

class SafeBoxServerTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        plat::EnsureMessageQueue();
        QfxRegisterSocketWindowClass();
        srv::ServerOptions o;
        // Port 0 lets the system pick a free port. The real one is known only after Start, which
        // is why launch.serverPort is read from the server further down.
        o.port = 0;
        o.home = Home().string() + "/";
        o.tables = 2;
        o.fillWaitMs = -1;
        o.startSilver = kStartSilver;
        o.startSafeBox = kStartSafeBox;
        o.roomOptions |= 0x4;
        m_server = std::make_unique<srv::GameServer>(o);
        // A failed assertion leaves SetUp at this point with the app, services and bar still null,
        // so TearDown has to check the pointers it uses.
        ASSERT_TRUE(m_server->Start()) << m_server->Error();

        m_app = std::make_unique<ServerApp>();
        m_app->SetFailurePauses(0, 0);
        m_app->Connection().SetEventThread(plat::CurrentThreadId());
        GameLaunchParams& launch = m_app->Launch();
        std::strcpy(launch.serverAddress, "127.0.0.1");
        std::strcpy(launch.title, "开心麻将");
        launch.userId = int32_t(kUser);
        launch.serverPort = m_server->Port();
        launch.table = 0;
        launch.chair = 0;
        m_app->Table().tableNo = 0;
        // The seat record repeats the user id and chair of the launch parameters, so seat 0 is the
        // player whose account the tests read.
        GameUserRecord& own = *m_app->SeatRecord(0);
        own.userId = int32_t(kUser);
        own.chair = 0;
        std::strcpy(own.name, "safebox");
        // A silver room whose type lets the input bar move silver.
        m_app->Room().options |= kRoomOptionSilver;
        m_app->Room().type |= kRoomTypeSilverByInputBar;
        ASSERT_EQ(m_app->ConnectGameServer(), 1);
        ASSERT_EQ(m_app->EnterGame(), 1);
        ASSERT_TRUE(m_app->CanMoveSilverInGame());

        services = std::make_unique<RecordingServices>(m_app.get());
        bar = new BarObject;
        root->AddChild(bar);
        bar->SetName("InputBar");
        bar->Activate();
        ops = std::make_unique<CInputBarSilver>(bar, services.get());
        bar->ops = ops.get();
    }
    void TearDown() override {
        // The bar stays in the scene until the base TearDown, so its raw pointer is cleared before
        // ops is destroyed. Otherwise a late event would reach a freed object.
        if (bar) bar->ops = nullptr;
        ops.reset();
        if (m_app) m_app->Connection().Disconnect();
        if (m_server) m_server->Stop();
        netevent::TakeNetEvents(100000, 0);
        WidgetTest::TearDown();
        // The services hold a raw pointer to the app and therefore go before it.
        services.reset();
        m_app.reset();
        QfxUnregisterSocketWindowClass();
    }

    // Calls the handler directly instead of queueing the event, so a test can check the handler's
    // effects on the next line.
    void Send(SceneEntity* target, uint32_t code, intptr_t p1 = 0) {
        const ObjectEvent ev = MakeObjectEvent(target->GetId(), code, p1, 0);
        target->HandleEvent(&ev);
    }
    void AnswerLastBox() {
        // Copied first, because handling the answer can show another box, which overwrites lastOk.
        // The deposit does this with its success message.
        const ObjectEvent ok = services->lastOk;
        ASSERT_NE(ok.code, 0u);
        SceneEntity* target = scene->FindObject(ok.target);
        ASSERT_NE(target, nullptr);
        target->HandleEvent(&ok);
    }
    // Fetches the account anew at each call, so a value taken before a transfer does not follow
    // it. A failed lookup is recorded as a test failure and yields a default account.
    srv::Account Account() {
        srv::Account a;
        EXPECT_TRUE(m_server->Accounts().Get(kUser, &a));
        return a;
    }
    void SetProtectPassword(const std::string& digits) {
        const std::string file = Home().string() + "/safebox.ini";
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before its mode changes. The digits stay a string, which keeps the leading zeros.
        std::ofstream(file) << "[ProtectPassword]\r\n" << kUser << "=" << digits << "\r\n";
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    }
    // The event carries the key's index, not its digit, so each character is looked up on the
    // keypad: if key 2 shows 7, typing 7 sends 2. The break keeps it to one press per character.
    void EnterOnKeypad(CNumKeyPadDlg* pad, const std::string& digits) {
        for (char ch : digits)
            for (int key = 0; key < 10; ++key)
                if (pad->GetDigitOnKey(key) == ch - '0') {
                    Send(pad, Wire(SafeBoxEvent::KeypadDigit), key);
                    break;
                }
    }

    std::unique_ptr<srv::GameServer> m_server;
    std::unique_ptr<ServerApp> m_app;
    std::unique_ptr<RecordingServices> services;
    BarObject* bar = nullptr;
    std::unique_ptr<CInputBarSilver> ops;
};

TEST_F(SafeBoxServerTest, DepositAndTakeThroughTheDialogsMoveTheStoredSilver) {
    ops->OpenSafeBox();
    CSafeBoxDlg* box = ops->GetSafeBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetSilver(), kStartSafeBox);

    // Deposit 3000: confirmation, request, the window's figure reloaded, the amount remembered.
    Send(box, Wire(SafeBoxEvent::OpenDeposit));
    CSaveDepositDlg* deposit = box->GetDepositDialog();
    ASSERT_NE(deposit, nullptr);
    deposit->GetAmountField()->AppendText("3000");
    Send(deposit, Wire(SafeBoxEvent::SaveConfirm));
    // SaveConfirm only brings up the question. Sending its ok event is what makes the deposit.
    AnswerLastBox();
    EXPECT_EQ(services->texts.back(), "银子已经存入保险箱！");
    EXPECT_EQ(Account().silver, kStartSilver - 3000);
    EXPECT_EQ(Account().safeBox, kStartSafeBox + 3000);
    EXPECT_EQ(box->GetSilver(), kStartSafeBox + 3000);
    EXPECT_EQ(plat::ReadProfileString("DEPOSIT", "Save", "", services->GetDepositHistoryFile()), "3000|");

    // Take 500 without a protection password: no keypad, proof 0.
    Send(box, Wire(SafeBoxEvent::OpenTake));
    CTakeDepositDlg* take = box->GetTakeDialog();
    ASSERT_NE(take, nullptr);
    take->GetAmountField()->AppendText("500");
    Send(take, Wire(SafeBoxEvent::TakeConfirm));
    EXPECT_EQ(services->texts.back(), "银子已经成功划入 开心麻将");
    EXPECT_EQ(ops->GetKeyPad(), nullptr);
    // The deposit left 17000 and the take adds 500, giving 17500, which is 2500 below the start.
    // The safe box goes from 53000 to 52500.
    EXPECT_EQ(Account().silver, kStartSilver - 2500);
    EXPECT_EQ(Account().safeBox, kStartSafeBox + 2500);
    EXPECT_EQ(box->GetSilver(), kStartSafeBox + 2500);
}

TEST_F(SafeBoxServerTest, TakeBehindTheProtectionPasswordUsesTheKeypadsProof) {
    SetProtectPassword("0012345678901");
    ops->OpenSafeBox();
    CSafeBoxDlg* box = ops->GetSafeBox();
    ASSERT_NE(box, nullptr);
    Send(box, Wire(SafeBoxEvent::OpenTake));
    CTakeDepositDlg* take = box->GetTakeDialog();
    take->GetAmountField()->AppendText("700");

    // A wrong password takes nothing and says so in the game's box.
    Send(take, Wire(SafeBoxEvent::TakeConfirm));
    CNumKeyPadDlg* pad = ops->GetKeyPad();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->IsActive());
    // Only the last digit differs from the stored password, so a check that ignored the end of the
    // input would fail here.
    EnterOnKeypad(pad, "0012345678902");
    Send(pad, Wire(SafeBoxEvent::KeypadOk));
    EXPECT_EQ(services->texts.back(), "保护密码计算结果错误。");
    EXPECT_EQ(Account().silver, kStartSilver);

    // Each opening starts from an empty field: the amount is typed again.
    Send(box, Wire(SafeBoxEvent::OpenTake));
    take->GetAmountField()->AppendText("700");
    Send(take, Wire(SafeBoxEvent::TakeConfirm));
    // The same keypad object is expected to come up again for the second try, so the pointer from
    // the first is reused.
    ASSERT_TRUE(pad->IsActive());
    EnterOnKeypad(pad, "0012345678901");
    Send(pad, Wire(SafeBoxEvent::KeypadOk));
    EXPECT_TRUE(pad->IsDigitBufferWiped());
    EXPECT_EQ(services->texts.back(), "银子已经成功划入 开心麻将");
    // Only the second try counts: 20700 silver and 49300 in the safe box. Had the rejected one
    // also moved 700, the figures would be 21400 and 48600.
    EXPECT_EQ(Account().silver, kStartSilver + 700);
    EXPECT_EQ(Account().safeBox, kStartSafeBox - 700);
}

}  // namespace
