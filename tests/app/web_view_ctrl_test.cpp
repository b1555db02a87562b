// The web view control: the host whitelist, the platform's link schemes, and a page served on
// 127.0.0.1 drawn, listed, clicked by its link text and refused off the list.
#include "app/windows/web_view_ctrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/core/hall_link.h"
#include "app_test_support.h"
#include "platform/clock.h"
#include "platform/ipc.h"
#include "platform/textcodec.h"
#include "tools/web/web_server.h"

namespace {

ConnectionKey Key() {
    ConnectionKey key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(0xA0 ^ (i * 11));
    return key;
}

using apptest::PumpUntil;

class WhitelistTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = home.Text() + "domain.dat";
        ASSERT_TRUE(WriteWhitelistFile(file, Key(), {"allowed.com", "Exact.Example.ORG", "localhost", "127.0.0.1"}));
        view.SetWhitelistFile(file);
        view.SetWhitelistKey(Key());
        view.EnableUrlFilter(1);
    }
    testutil::TempHome home;
    std::string file;
    CFixHtmlView view{64, 64};
};

TEST_F(WhitelistTest, HostRules) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"http://allowed.com/page", true},             // exact
        {"HTTP://ALLOWED.COM", true},                  // case
        {"http://exact.example.org/x", true},          // listed in capitals
        {"http://www.allowed.com/", true},             // parent (without the first label)
        {"http://a.b.allowed.com/", true},             // last two labels
        {"https://www.allowed.com:8080/p?q#f", true},  // port, query, fragment
        {"http://localhost/", true},                   // no dot, listed exactly
        {"http://intranet/", false},                   // no dot, not listed
        {"http://notallowed.com/", false},             // labels compared whole
        {"http://allowed.com.evil.example/", false},
        {"http://evil.example?x.allowed.com/", false},  // the host ends at '?'
        {"http://evil.example#.allowed.com/", false},   // ... and at '#'
        {"http://allowed.com@evil.example/", false},    // user information
        {"http://evil.example\\.allowed.com/", false},
        {"javascript:alert(1)", false},
        {"JavaScript://allowed.com/%0aalert(1)", false},
        {"ftp://allowed.com/", false},  // not a web scheme
        {"file:///etc/passwd", false},
        {"allowed.com/page", false},  // no scheme
        {"http:///", false},
        {"about:blank", false},
    };
    for (const auto& c : cases) EXPECT_EQ(view.IsUrlAllowed(c.url), c.allowed) << c.url;
}

TEST_F(WhitelistTest, MissingFileOrKeyRefusesEverything) {
    CFixHtmlView other(64, 64);
    other.SetWhitelistKey(Key());
    other.SetWhitelistFile(home.Text() + "missing.dat");
    EXPECT_FALSE(other.IsUrlAllowed("http://allowed.com/"));
    CFixHtmlView noKey(64, 64);
    noKey.SetWhitelistFile(file);
    EXPECT_FALSE(noKey.IsUrlAllowed("http://allowed.com/"));
    std::vector<std::string> list;
    EXPECT_EQ(view.LoadWhitelist(list), 4);
    EXPECT_EQ(list[1], "exact.example.org");
    // The file is read again for every test: a new list takes effect at once.
    ASSERT_TRUE(WriteWhitelistFile(file, Key(), {"other.net"}));
    EXPECT_FALSE(view.IsUrlAllowed("http://allowed.com/"));
    EXPECT_TRUE(view.IsUrlAllowed("http://www.other.net/"));
}

TEST(UrlText, QueryAndHttpForm) {
    EXPECT_EQ(AppendUrlQuery("http://a/b", "uid=1"), "http://a/b?uid=1");
    EXPECT_EQ(AppendUrlQuery("http://a/b?x=1", "uid=1"), "http://a/b?x=1&uid=1");
    EXPECT_EQ(AppendUrlQuery("http://a/b", ""), "http://a/b");
    EXPECT_EQ(CGameUrlAction(nullptr, "lmrold://host.example/path").ToHttpUrl(), "http://host.example/path");
    EXPECT_EQ(CGameUrlAction(nullptr, "LMRNEW://h/p").ToHttpUrl(), "http://h/p");
    EXPECT_EQ(CGameUrlAction(nullptr, "nocolon").ToHttpUrl(), "http");
    EXPECT_EQ(UrlHost("https://Www.Allowed.Com:81/x"), "www.allowed.com");
}

TEST(UrlSchemes, TakenOverOrPassedOn) {
    const struct {
        const char* url;
        bool inPlace, browser, app, taken;
    } cases[] = {
        {"lmrold://a.example/p", true, false, false, true},    {"LMROLD://a.example/p", true, false, false, true},
        {"lmrnew://a.example/p", false, true, false, true},    {"lmrapp://memberclose/", false, false, true, true},
        {"lmrapp://memberclose/x", false, false, true, false},  // anything after the last '/': not a command
        {"lmrapp://unknown/", false, false, true, false},      {"http://a.example/", false, false, false, false},
    };
    for (const auto& c : cases) {
        CGameUrlAction action(nullptr, c.url);
        EXPECT_EQ(action.IsInPlaceScheme(), c.inPlace) << c.url;
        EXPECT_EQ(action.IsBrowserScheme(), c.browser) << c.url;
        EXPECT_EQ(action.IsAppScheme(), c.app) << c.url;
        EXPECT_EQ(action.Dispatch(), c.taken) << c.url;
    }
}

// Pages served on 127.0.0.1; the whitelist names 127.0.0.1 only.
class WebPageTest : public WhitelistTest {
protected:
    void SetUp() override {
        WhitelistTest::SetUp();
        ASSERT_FALSE(ipc.Path().empty());
        ASSERT_TRUE(server.Start());
        webtool::Page index;
        index.body = "<html><head><title>广告</title></head><body style='margin:0'>"
                     "<div style='background:#ff0000;width:40px;height:20px'></div>"
                     "<a href='/ranking'>刷新排名</a> <a href='/other'>其他</a> "
                     "<a href='http://off.example/x'>外链</a> <a href='lmrapp://memberclose/'>关闭</a>"
                     "<a href='lmrold://127.0.0.1:" +
                     std::to_string(Port()) + "/member'>会员</a></body></html>";
        index.body = plat::GbkToUtf8(index.body);  // the program's literals are GBK; the page is UTF-8
        index.contentType = "text/html; charset=utf-8";
        server.SetPage("/", index);
        webtool::Page ranking;
        ranking.body = "<html><body>ranking</body></html>";
        server.SetPage("/ranking", ranking);
        server.SetPage("/member", ranking);
    }
    void TearDown() override { server.Stop(); }
    int Port() { return std::stoi(server.Url("").substr(std::string("http://127.0.0.1:").size())); }
    size_t Served(const std::string& target) {
        size_t n = 0;
        for (const auto& r : server.Requests())
            if (r.target.rfind(target, 0) == 0) ++n;
        return n;
    }

    apptest::TempIpcDir ipc{"kwzp-web"};
    webtool::WebServer server;
};

TEST_F(WebPageTest, RendersListsAndClicksLinksByText) {
    CGameHtmlCtrl ctrl(320, 120);
    ctrl.SetWhitelistFile(file);
    ctrl.SetWhitelistKey(Key());
    ctrl.EnableUrlFilter(1);
    ASSERT_TRUE(ctrl.Navigate(server.Url("/")));
    ASSERT_TRUE(ctrl.Web().WaitLoaded(10000));
    EXPECT_EQ(ctrl.Web().LastError(), "");
    // The red block at the top left is drawn.
    const uint32_t pixel = ctrl.Web().Pixels()[5 * 320 + 5];
    EXPECT_EQ(pixel & 0x00FFFFFFu, 0x00FF0000u);

    const auto links = ctrl.Web().Links();
    ASSERT_GE(links.size(), 3u);
    EXPECT_EQ(links[0].url, server.Url("/ranking"));

    // The advert bar's click by text.
    EXPECT_EQ(ctrl.ClickLinkByText("刷新排名"), 1);
    ASSERT_TRUE(ctrl.Web().WaitLoaded(10000));
    EXPECT_EQ(ctrl.Web().Url(), server.Url("/ranking"));
    EXPECT_EQ(Served("/ranking"), 1u);
}

TEST_F(WebPageTest, TheHookRefusesHostsOffTheListAndTakesTheSchemesOver) {
    CGameHtmlCtrl ctrl(320, 120);
    ctrl.SetWhitelistFile(file);
    ctrl.SetWhitelistKey(Key());
    ctrl.EnableUrlFilter(1);
    EXPECT_FALSE(ctrl.Navigate("http://off.example/x"));
    ASSERT_TRUE(ctrl.Navigate(server.Url("/")));
    ASSERT_TRUE(ctrl.Web().WaitLoaded(10000));
    ctrl.ClickLinkByText("外链");  // clicked, refused by the hook: nothing navigated
    EXPECT_FALSE(ctrl.Web().IsLoading());
    EXPECT_EQ(ctrl.Web().Url(), server.Url("/"));

    // An app command is taken over: the view stays where it is.
    ctrl.ClickLinkByText("关闭");
    EXPECT_EQ(ctrl.Web().Url(), server.Url("/"));

    // An in-place link: taken over, then run from the control's window as a web URL of a listed host.
    ctrl.ClickLinkByText("会员");
    EXPECT_EQ(ctrl.PendingActions(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return ctrl.PendingActions() == 0; }, 2000));
    ASSERT_TRUE(ctrl.Web().WaitLoaded(10000));
    EXPECT_EQ(ctrl.Web().Url(), server.Url("/member"));

    // The same link to a host off the list is neither signed nor opened.
    ctrl.PostAction(std::make_unique<CGameUrlAction>(&ctrl, "lmrold://off.example/member"));
    ASSERT_TRUE(PumpUntil([&] { return ctrl.PendingActions() == 0; }, 2000));
    EXPECT_EQ(ctrl.Web().Url(), server.Url("/member"));
}

}  // namespace
