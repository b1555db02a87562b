// A headless engine with the main view as its root and a host that records what the view asks of
// the window, the application and the connection.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/widgets/widget_fixture.h"
#include "mainview/kwzp_main_view.h"
#include "mainview/main_view_host.h"
#include "support/current_app_match_host.h"
#include "support/test_markup.h"

class FakeHost : public MainViewHost {
public:
    plat::Rect GetWorkArea() override { return work; }
    plat::Rect GetWindowRect() override { return window; }
    plat::Point GetCursorPos() override { return cursor; }
    void SetWindowPos(int x, int y, int w, int h) override {
        window = plat::Rect{x, y, x + w, y + h};
        log.push_back("pos " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                      std::to_string(h));
    }
    void Minimize() override { log.push_back("minimize"); }
    void PostClose() override { log.push_back("close"); }
    bool IsConnected() override { return connected; }
    bool IsLookOn() override { return lookOn; }
    bool IsGameStarted() override { return gameStarted; }
    bool IsMatchMode() override { return matchMode; }
    MatchHost* GetMatchHost() override { return appMatch.Get(); }
    bool IsMatchStarted() override { return matchStarted; }
    bool IsMatchFinished() override { return matchFinished; }
    bool IsSilverRoom() override { return silverRoom; }
    bool CanRequestForceQuit() override { return canForceQuit && exitCount < 2; }
    bool HasRoomOption4000() override { return option4000; }
    int GetExitRequestCount() override { return exitCount; }
    uint32_t GetExitRequestTick() override { return exitTick; }
    void CountExitRequest(uint32_t tick) override {
        ++exitCount;
        exitTick = tick;
    }
    uint32_t TickCount() override { return now; }
    std::string GetGameTitle() override { return title; }
    bool FindUser(int id, ExitRequestUser* out) override {
        if (id != knownUser) return false;
        out->name = userName;
        out->character = 3;
        return true;
    }
    RequestOutcome QueryGameRunning() override {
        log.push_back("query");
        return running;
    }
    RequestOutcome LeaveGame(std::string* reason) override {
        log.push_back("leave");
        if (leave == RequestOutcome::No) *reason = leaveReason;
        return leave;
    }
    void AskExit(const std::string& reason) override { log.push_back("ask " + reason); }
    void AnswerExit(int id, int agree) override {
        log.push_back("answer " + std::to_string(id) + " " + std::to_string(agree));
    }
    void MatchGiveUp() override {
        log.push_back("giveup");
        matchFinished = true;
        if (onGiveUp) onGiveUp();
    }
    void MatchBeginDone() override { log.push_back("begindone"); }
    void MatchSignUp() override { log.push_back("signup"); }
    void SendHallStatus() override { log.push_back("hall"); }
    void StopCommThread() override { log.push_back("stopcomm"); }
    void EnterGame() override { log.push_back("enter"); }
    void AppendChatLine(const Markup& markup) override { log.push_back("chat " + TestText(markup)); }
    void OpenUrlInBrowser(const std::string& url) override { log.push_back("browser " + url); }
    void OpenUrlInHall(const std::string& url) override { log.push_back("hall " + url); }
    void OpenPayPage() override { log.push_back("pay"); }
    void OpenShopPage() override { log.push_back("shop"); }
    std::string GetShopUrl() override { return "http://shop.example"; }
    void SendRechargeNotice(int kind) override { log.push_back("recharge " + std::to_string(kind)); }
    int GetUserId() override { return ownId; }
    std::vector<int> GetOtherSeatedUsers() override { return others; }

    plat::Rect work{0, 0, 1920, 1040};
    plat::Rect window{0, 0, 1920, 1040};
    plat::Point cursor{0, 0};
    bool connected = true, lookOn = false, gameStarted = true;
    shot::CurrentAppMatchHost appMatch;
    bool matchMode = false, matchStarted = false, matchFinished = false, silverRoom = false;
    bool canForceQuit = true, option4000 = false;
    int exitCount = 0;
    uint32_t exitTick = 0, now = 100000;
    int knownUser = 77;
    std::string userName = "张三", title = "开心麻将", leaveReason = "离开游戏失败，请等待本局结果提交。";
    int ownId = 5;
    std::vector<int> others{80000001, 80000002, 80000003};
    RequestOutcome running = RequestOutcome::Yes;
    RequestOutcome leave = RequestOutcome::Yes;
    std::vector<std::string> log;
    std::function<void()> onGiveUp;  // what comes while the give-up request waits
};

class MainViewTest : public WidgetTest {
protected:
    // The view as a child of the fixture's root, at the given view size.
    CKwzpMainView* MakeView(int w = 1024, int h = 768) {
        SetView(w, h);
        view = new CKwzpMainView(&host);
        root->AddChild(view);
        view->Activate();
        view->OnLayout();
        return view;
    }
    void SetView(int w, int h) {
        scene->SetViewCentre(w / 2, h / 2);
        scene->SetViewSize(w, h);
        paint->SetViewSize(w, h);
    }
    uint32_t Send(uint32_t code, intptr_t p1 = 0, intptr_t p2 = 0) {
        const ObjectEvent ev = MakeObjectEvent(view->GetId(), code, p1, p2);
        return view->HandleEvent(&ev);
    }
    // Boxes the view opened, newest last.
    template <class T>
    std::vector<T*> Boxes() {
        std::vector<T*> out;
        for (uint32_t id = 1; id < 50000; ++id)
            if (auto* b = dynamic_cast<T*>(scene->FindObject(id)); b && b->IsActive()) out.push_back(b);
        return out;
    }
    bool Logged(const std::string& entry) const {
        for (const std::string& e : host.log)
            if (e == entry) return true;
        return false;
    }

    FakeHost host;
    CKwzpMainView* view = nullptr;
};
