// A headless engine with the input bar's silver operations under a stand-in "InputBar", and
// services that record every request, wait text and message box instead of reaching a server.
#pragma once
#include <string>
#include <vector>

#include "engine/widgets/widget_fixture.h"
#include "panels/safebox/input_bar_silver_ops.h"
#include "panels/safebox/safe_box_services.h"
#include "support/test_markup.h"

// Runs the silver operations against fake services that answer from public fields and log what
// they were asked. An event sent to the bar is offered to the operations first; they call the
// services, and a test reads the effect from calls, waits and boxes. A message box is kept as a
// record with its OK event, and nothing follows from it until AnswerLastBox delivers that event to
// its target. The operations keep using the bar and the services, so SetUp builds them last and
// TearDown drops them first.
struct ShownBox {
    std::string text;
    ObjectEvent ok{};
    int style = 0;
    bool gameBox = false;
    int seconds = 0;  // the countdown; 0: none
};

class FakeSafeBoxServices : public SafeBoxServices {
public:
    // The folder must end in a slash, because the file names are appended to it directly.
    explicit FakeSafeBoxServices(std::string home) : m_home(std::move(home)) {}

    int OpenSafeBox(std::string& error, uint32_t out[8]) override {
        calls.push_back("open");
        if (!openOk) {
            error = "服务器忙";
            return 0;
        }
        // The figure travels in slot 1; on failure the array stays untouched and only the error
        // text is set.
        out[1] = uint32_t(safeBox);
        return 1;
    }
    int QueryProtectPassword(std::string& error, uint32_t out[6], uint32_t& result) override {
        calls.push_back("query");
        // 10 means a password is needed and comes with a challenge in slot 1. Other codes return 0
        // with a text, including the default 60000, on which the operations take without a
        // password.
        result = queryResult;
        if (queryResult == 10) {
            out[1] = uint32_t(challenge);
            return 1;
        }
        error = queryText;
        return 0;
    }
    int TakeSilver(std::string& error, int amount, uint32_t proof, uint32_t& result) override {
        // The proof is logged as a signed number, so a negative one reads as the tests compute it.
        calls.push_back("take " + std::to_string(amount) + " " + std::to_string(int32_t(proof)));
        result = takeResult;
        // The text alone decides between failure and success; takeResult is only passed on. A test
        // of a refusal has to set both.
        if (!takeText.empty()) {
            error = takeText;
            return 0;
        }
        silver += amount;
        safeBox -= amount;
        return 1;
    }
    int SaveSilver(std::string& error, int& amount, uint32_t& result) override {
        calls.push_back("save " + std::to_string(amount));
        result = saveResult;
        if (saveResult != 10) {
            error = "不能存";
            // The amount is both input and output: only this code replaces it, and no silver
            // moves.
            if (saveResult == RC_DEPOSIT_LOWERED) amount = lowered;
            return 0;
        }
        silver -= amount;
        safeBox += amount;
        return 1;
    }
    // The flag goes in front of the text, so a wait text shown and then removed reads as "1..."
    // followed by "0...".
    void ShowWaitText(const std::string& text, int show) override { waits.push_back(std::to_string(show) + text); }
    int GetOwnSilver() override { return silver; }
    bool CanTransferSilver() override { return canTransfer; }
    std::string GetGameTitle() override { return title; }
    std::string GetUserDataFile() override { return m_home + "users/31001.dat"; }
    std::string GetDepositHistoryFile() override { return m_home + "kwzp.ini"; }
    std::string GetPayUrl() override { return payUrl; }
    void OpenUrlInHall(const std::string& url) override { calls.push_back("hall " + url); }
    void ShowMessageBox(SceneObject* parent, const Markup& text, const ObjectEvent* ok, const ObjectEvent* cancel,
                        int seconds, int style, const char* face, bool gameBox) override {
        // A box without an OK event is recorded with an empty one, whose code 0 AnswerLastBox
        // refuses.
        boxes.push_back({TestText(text), ok ? *ok : ObjectEvent{}, style, gameBox, seconds});
        if (drawBoxes) SafeBoxServices::ShowMessageBox(parent, text, ok, cancel, seconds, style, face, gameBox);
    }

    int silver = 1000, safeBox = 50000;
    bool openOk = true, canTransfer = true;
    bool drawBoxes = false;  // the boxes are shown as well as recorded
    uint32_t queryResult = 60000;
    std::string queryText = "请求超时。";
    int32_t challenge = 0;
    std::string takeText;  // non-empty: the take fails with it
    uint32_t takeResult = 10;
    uint32_t saveResult = 10;
    int lowered = 0;
    std::string payUrl;
    std::string title = "开心麻将";  // the hall's text
    std::vector<std::string> calls, waits;
    std::vector<ShownBox> boxes;

private:
    std::string m_home;
};

// The input bar as the silver operations see it: a named object that hands its events on.
class StandInInputBar : public VisualObject {
public:
    CInputBarSilver* ops = nullptr;
    uint32_t HandleEvent(const ObjectEvent* ev) override {
        // What the operations do not handle falls through to the base class.
        if (ops && ops->HandleEvent(ev)) return 1;
        return VisualObject::HandleEvent(ev);
    }
};

class SafeBoxTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        services = std::make_unique<FakeSafeBoxServices>(Home().string() + "/");
        bar = new StandInInputBar;
        root->AddChild(bar);
        bar->SetName("InputBar");
        bar->Activate();
        ops = std::make_unique<CInputBarSilver>(bar, services.get());
        bar->ops = ops.get();
        ops->LoadQuickAmounts();
    }
    void TearDown() override {
        // Restores the system's source even if a test stopped early, so no function holding a
        // finished test's locals remains installed.
        CNumKeyPadDlg::SetRandomSource(nullptr);
        // Cut before the operations are destroyed, so an event during the teardown cannot reach
        // them.
        bar->ops = nullptr;
        ops.reset();
        WidgetTest::TearDown();
        services.reset();
    }
    // Calls the target's handler directly, so the effects are there when Send returns.
    void Send(SceneEntity* target, uint32_t code, intptr_t p1 = 0) {
        const ObjectEvent ev = MakeObjectEvent(target->GetId(), code, p1, 0);
        target->HandleEvent(&ev);
    }
    // The OK of the last box, as its button or its countdown sends it.
    void AnswerLastBox() {
        ASSERT_FALSE(services->boxes.empty());
        // A copy, because handling the OK can record another box and move the vector's elements.
        const ObjectEvent ok = services->boxes.back().ok;
        ASSERT_NE(ok.code, 0u);
        SceneEntity* target = scene->FindObject(ok.target);
        ASSERT_NE(target, nullptr);
        target->HandleEvent(&ok);
    }
    std::string LastBox() const { return services->boxes.empty() ? std::string() : services->boxes.back().text; }

    std::unique_ptr<FakeSafeBoxServices> services;
    StandInInputBar* bar = nullptr;
    std::unique_ptr<CInputBarSilver> ops;
};
