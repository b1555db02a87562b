// Every recharge button of the running client (the player card's 充值, the title bar's 帮助, the
// side bar's 充值 and the game message box's 充值) goes through the application's one pay-page
// handler: the address ([ADVERT] Pay) opens through the hall, or the browser when offline, and
// without an address the same box says why nothing opens. The shop button ([Web] ShopHost) takes the
// same handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/core/app_notices.h"
#include "app/core/kwzp_app.h"
#include "app/core/ui_events.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/system_message_box.h"
#include "engine/widgets/widget_fixture.h"
#include "mainview/app_main_view_host.h"
#include "mainview/kwzp_main_view.h"
#include "panels/sidebar/app_system_bar_host.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "platform/shell.h"
#include "support/test_markup.h"

namespace {

// The application with the view under test as its main view; pages are recorded, not opened.
class PayApp : public CKwzpApp {
public:
    PayApp() { m_appName = "recharge_entries_test"; }
    MainViewServices* GetMainView() override { return view; }
    int OpenUrlInHall(const std::string& url, int flag) override {
        opened.push_back("hall " + url + " " + std::to_string(flag));
        return realLinks ? CKwzpApp::OpenUrlInHall(url, flag) : 1;
    }
    void OpenUrlInBrowser(const std::string& url, int signFlag) override {
        opened.push_back("browser " + url + " " + std::to_string(signFlag));
        if (realLinks) CKwzpApp::OpenUrlInBrowser(url, signFlag);
    }
    void MessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                    const char* face) override {
        said.push_back(TestText(text));
        CKwzpApp::MessageBox(text, ok, cancel, seconds, style, face);
    }
    void SetOffline(bool offline) { m_offline = offline ? 1 : 0; }
    void SetPayAddress(const char* value) {
        std::ofstream out(GetAppIniPath(), std::ios::trunc);
        if (value) out << "[ADVERT]\nPay=" << value << "\n";
    }
    void SetComplaintSite(const char* value) {
        std::ofstream out(GetAppIniPath(), std::ios::trunc);
        if (value) out << "[ADVERT]\nComplaint=" << value << "\n";
    }
    void SetShopHost(const char* value) {
        std::ofstream out(GetAppIniPath(), std::ios::trunc);
        if (value) out << "[Web]\nShopHost=" << value << "\n";
    }

    MainViewServices* view = nullptr;
    std::vector<std::string> opened, said;
    bool realLinks = false;  // the pages also go to the application's own hall link and browser start
};

class RechargeEntriesTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        view = new CKwzpMainView(&viewHost);
        root->AddChild(view);
        view->Activate();
        view->OnLayout();
        app.view = view;
        viewHost.InstallBoxHooks();
    }
    void TearDown() override {
        plat::SetUrlOpener(nullptr);
        CKwzpMessageBox::SetRechargeHandler(nullptr);
        std::remove(app.GetAppIniPath().c_str());
        WidgetTest::TearDown();
    }
    void ToView(UiEvent code) {
        const ObjectEvent ev = MakeObjectEvent(view->GetId(), Wire(code), 0, 0);
        view->HandleEvent(&ev);
    }
    // The message boxes on screen (the game box included), newest last.
    std::vector<CSystemMessageBox*> Boxes() {
        std::vector<CSystemMessageBox*> out;
        for (uint32_t id = 1; id < 50000; ++id)
            if (auto* b = dynamic_cast<CSystemMessageBox*>(scene->FindObject(id)); b && b->IsActive()) out.push_back(b);
        return out;
    }

    PayApp app;
    AppMainViewHost viewHost{&app};
    AppSystemBarHost barHost{&app};
    CKwzpSystemBar bar{&barHost};
    CKwzpMainView* view = nullptr;
};

TEST_F(RechargeEntriesTest, EveryRechargeButtonOpensThePayAddressOrSaysWhyNot) {
    const struct Entry {
        const char* name;
        std::function<void()> press;
    } entries[] = {
        {"player card", [&] { ToView(UiEvent::ViewRecharge); }},
        {"title bar help", [&] { ToView(UiEvent::ViewHelp); }},
        {"side bar",
         [&] {
             const ObjectEvent ev = MakeObjectEvent(bar.GetId(), CMD_BAR_RECHARGE, 0, 0);
             bar.HandleEvent(&ev);
         }},
        {"game message box",
         [&] {
             auto* box = CKwzpMessageBox::Show(root, "银子不够", nullptr, nullptr, 0, 0, nullptr);
             const ObjectEvent ev = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Recharge), 0, 0);
             box->HandleEvent(&ev);
             EXPECT_TRUE(box->IsActive());  // the box stays for its answer
         }},
    };
    const struct Setting {
        const char* pay;  // nullptr: no key
        bool offline;
        std::vector<std::string> opened;
    } settings[] = {
        {"http://pay.example", false, {"hall http://pay.example 1"}},
        {"  http://pay.example ", true, {"browser http://pay.example 0"}},
        {nullptr, false, {}},
        {"", true, {}},
        {"   ", false, {}},
    };
    for (const Setting& s : settings) {
        app.SetPayAddress(s.pay);
        app.SetOffline(s.offline);
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(e.name) + " / " + (s.pay ? s.pay : "(none)"));
            app.opened.clear();
            app.said.clear();
            const size_t before = Boxes().size();
            e.press();
            EXPECT_EQ(app.opened, s.opened);
            // The game message box entry opens a box of its own first.
            const size_t own = std::string(e.name) == "game message box" ? 1 : 0;
            const auto boxes = Boxes();
            ASSERT_EQ(boxes.size(), before + own + (s.opened.empty() ? 1 : 0));
            if (!s.opened.empty()) {
                EXPECT_TRUE(app.said.empty());
                continue;
            }
            EXPECT_EQ(app.said, std::vector<std::string>{kNoPayAddressText});
            // The box only informs: its buttons neither leave nor close the game.
            EXPECT_EQ(dynamic_cast<CKwzpMessageBox*>(boxes.back()), nullptr);
            EXPECT_EQ(boxes.back()->GetOkAction().code, 0u);
            EXPECT_EQ(boxes.back()->GetCancelAction().code, 0u);
        }
    }
}

// The shop button takes the same handler: its address opens, and without one a box says why.
TEST_F(RechargeEntriesTest, TheShopButtonOpensTheShopOrSaysWhyNot) {
    const struct Setting {
        const char* host;  // nullptr: no key
        bool offline;
        std::vector<std::string> opened;
    } settings[] = {
        {"127.0.0.1:8123", false, {"hall http://127.0.0.1:8123 1"}},
        {"shop.example", true, {"browser http://shop.example 0"}},
        {nullptr, false, {}},
        {"", false, {}},
        {"http://shop.example", true, {}},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.host ? s.host : "(none)");
        app.SetShopHost(s.host);
        app.SetOffline(s.offline);
        app.opened.clear();
        app.said.clear();
        const size_t before = Boxes().size();
        ToView(UiEvent::ViewShop);
        EXPECT_EQ(app.opened, s.opened);
        EXPECT_EQ(Boxes().size(), before + (s.opened.empty() ? 1 : 0));
        EXPECT_EQ(app.said,
                  s.opened.empty() ? std::vector<std::string>{kNoShopAddressText} : std::vector<std::string>{});
    }
}

// The side bar's complaint button takes the same handler: its page opens through the hall, or the
// browser when offline, and without a site a box says why.
TEST_F(RechargeEntriesTest, TheComplaintButtonOpensItsPageOrSaysWhyNot) {
    const std::string page = "/advice.aspx?gameid=" + std::to_string(app.GetGameId());
    const struct Setting {
        const char* site;  // nullptr: no key
        bool offline;
        std::vector<std::string> opened;
    } settings[] = {
        {"http://127.0.0.1:8123", false, {"hall http://127.0.0.1:8123" + page + " 1"}},
        {" http://kefu.example ", true, {"browser http://kefu.example" + page + " 0"}},
        {nullptr, false, {"hall http://kefu.kwzp.example" + page + " 1"}},
        {"", false, {}},
        {"  ", true, {}},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.site ? s.site : "(none)");
        app.SetComplaintSite(s.site);
        app.SetOffline(s.offline);
        app.opened.clear();
        app.said.clear();
        const size_t before = Boxes().size();
        const ObjectEvent ev = MakeObjectEvent(bar.GetId(), CMD_BAR_COMPLAINT, 0, 0);
        bar.HandleEvent(&ev);
        EXPECT_EQ(app.opened, s.opened);
        EXPECT_EQ(Boxes().size(), before + (s.opened.empty() ? 1 : 0));
        EXPECT_EQ(app.said,
                  s.opened.empty() ? std::vector<std::string>{kNoComplaintAddressText} : std::vector<std::string>{});
    }
}

// A page that does not open says why, whichever button asked for it: online without a hall to ask
// (a client whose hall has gone), and offline (a replay started on its own) when no program on the
// computer opens web pages.
TEST_F(RechargeEntriesTest, APageThatDoesNotOpenSaysWhy) {
    app.realLinks = true;  // no hall window exists here
    plat::SetUrlOpener([](const std::string&) { return false; });
    const struct Button {
        const char* name;
        std::function<void()> setAddress, press;
    } buttons[] = {
        {"complaint", [&] { app.SetComplaintSite("http://kefu.example"); },
         [&] {
             const ObjectEvent ev = MakeObjectEvent(bar.GetId(), CMD_BAR_COMPLAINT, 0, 0);
             bar.HandleEvent(&ev);
         }},
        {"shop", [&] { app.SetShopHost("shop.example"); }, [&] { ToView(UiEvent::ViewShop); }},
        {"recharge", [&] { app.SetPayAddress("http://pay.example"); }, [&] { ToView(UiEvent::ViewRecharge); }},
    };
    for (const Button& b : buttons)
        for (const bool offline : {false, true}) {
            SCOPED_TRACE(std::string(b.name) + (offline ? " offline" : " online"));
            b.setAddress();
            app.SetOffline(offline);
            app.opened.clear();
            app.said.clear();
            const size_t before = Boxes().size();
            b.press();
            // The browser starts from a thread of its own: its failure is told once its job is freed.
            for (int i = 0; i < 2500 && app.PendingBrowserJobs() != 0; ++i)
                ::usleep(2000);  // the engine's clock is a manual one here
            ASSERT_EQ(app.PendingBrowserJobs(), 0u);
            EXPECT_EQ(app.opened.size(), 1u);
            EXPECT_EQ(app.said, std::vector<std::string>{offline ? kNoBrowserText : kNoHallForPageText});
            EXPECT_EQ(Boxes().size(), before + 1);
        }
}

}  // namespace
