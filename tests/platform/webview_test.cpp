#include "platform/webview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/web/web_server.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A 24-bit BMP of one colour, written here so the test owns its fixture.
std::string SolidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    int row = (w * 3 + 3) / 4 * 4;
    uint32_t size = 54 + uint32_t(row * h);
    std::string s(size, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) s[at + i] = char(v >> (8 * i));
    };
    s[0] = 'B';
    s[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(w), 4);
    put(22, uint32_t(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + size_t(y) * row + size_t(x) * 3;
            s[at] = char(b);
            s[at + 1] = char(g);
            s[at + 2] = char(r);
        }
    return s;
}

int CountColour(const plat::WebView& v, uint32_t bgr) {
    int n = 0;
    for (uint32_t p : v.Pixels()) n += (p & 0xFFFFFF) == bgr;
    return n;
}

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        m_server.SetPage("/", {200, "text/html; charset=utf-8",
                               U8(u8"<html><head><title>广告</title></head><body>"
                                  u8"<p><a href=\"/next\">下一页</a> <a href=\"http://other.example/x\">外面</a></p>"
                                  u8"<div style=\"background:#ff0000;width:40px;height:20px\"></div>"
                                  u8"<img src=\"/p.bmp\" width=\"10\" height=\"10\"></body></html>"),
                               "", 0});
        m_server.SetPage("/next", {200, "text/html", "<p>second</p>", "", 0});
        m_server.SetPage("/p.bmp", {200, "image/bmp", SolidBmp(4, 4, 0, 0, 255), "", 0});
        m_server.SetPage("/away", {302, "text/plain", "", "http://other.example/y", 0});
    }
    webtool::WebServer m_server;
};

TEST_F(WebViewTest, RendersAPageWithItsLinksBackgroundsAndPictures) {
    plat::WebView view(300, 200);
    ASSERT_TRUE(view.Navigate(m_server.Url("/")));
    ASSERT_TRUE(view.WaitLoaded(10000));
    EXPECT_EQ(view.Url(), m_server.Url("/"));
    EXPECT_EQ(view.Title(), U8(u8"广告"));
    auto links = view.Links();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].text, U8(u8"下一页"));
    EXPECT_EQ(links[0].url, m_server.Url("/next"));
    EXPECT_EQ(links[1].url, "http://other.example/x");
    EXPECT_EQ(CountColour(view, 0xFF0000), 40 * 20);   // the red block (blue-green-red order: red is 0xFF0000)
    EXPECT_EQ(CountColour(view, 0x0000FF), 10 * 10);   // the blue picture, scaled to 10x10
    int ink = 0;
    for (uint32_t p : view.Pixels()) {
        uint32_t c = p & 0xFFFFFF;
        ink += c != 0xFFFFFF && c != 0xFF0000 && c != 0x0000FF;
    }
    EXPECT_GT(ink, 20);   // the links' text was drawn
}

TEST_F(WebViewTest, LinksAreClickedByTextAndByPoint) {
    plat::WebView view(300, 200);
    std::vector<std::string> asked;
    view.SetBeforeNavigate([&](const std::string& url) {
        asked.push_back(url);
        return url.rfind("http://127.0.0.1", 0) == 0;
    });
    ASSERT_TRUE(view.Navigate(m_server.Url("/")));
    ASSERT_TRUE(view.WaitLoaded(10000));

    EXPECT_EQ(view.ClickLinkByText("下一页"), 1);   // GBK in, compared as the page's text
    ASSERT_TRUE(view.WaitLoaded(10000));
    EXPECT_EQ(view.Url(), m_server.Url("/next"));

    ASSERT_TRUE(view.Navigate(m_server.Url("/")));
    ASSERT_TRUE(view.WaitLoaded(10000));
    auto links = view.Links();
    ASSERT_EQ(links.size(), 2u);
    // The off-list link is put to the hook and refused: the page stays.
    EXPECT_FALSE(view.ClickAt((links[1].left + links[1].right) / 2, (links[1].top + links[1].bottom) / 2));
    EXPECT_EQ(view.Url(), m_server.Url("/"));
    EXPECT_EQ(asked.back(), "http://other.example/x");
    EXPECT_TRUE(view.ClickAt((links[0].left + links[0].right) / 2, (links[0].top + links[0].bottom) / 2));
    ASSERT_TRUE(view.WaitLoaded(10000));
    EXPECT_EQ(view.Url(), m_server.Url("/next"));
}

TEST_F(WebViewTest, TheHookAlsoJudgesWhereARedirectEnds) {
    plat::WebView view(200, 100);
    view.SetBeforeNavigate([&](const std::string& url) { return url.find("other.example") == std::string::npos; });
    view.ShowHtml("<p>start</p>", m_server.Url("/"));
    ASSERT_TRUE(view.Navigate(m_server.Url("/away")));
    view.WaitLoaded(10000);
    EXPECT_NE(view.Url().find("127.0.0.1"), std::string::npos);   // still the page shown before
    EXPECT_FALSE(view.Navigate("file:///etc/passwd"));
    EXPECT_FALSE(view.Navigate("javascript:alert(1)"));
}

TEST_F(WebViewTest, EachRedirectHopIsPutToTheHookBeforeItIsFetched) {
    m_server.SetPage("/hop", {302, "text/plain", "", "/next", 0});
    plat::WebView view(200, 100);
    std::vector<std::string> asked;
    view.SetBeforeNavigate([&](const std::string& url) {
        asked.push_back(url);
        return true;
    });
    ASSERT_TRUE(view.Navigate(m_server.Url("/hop"), {{"X-Secret", "1"}}, "a=1"));
    ASSERT_TRUE(view.WaitLoaded(10000));
    EXPECT_EQ(view.Url(), m_server.Url("/next"));
    EXPECT_EQ(asked, (std::vector<std::string>{m_server.Url("/hop"), m_server.Url("/next")}));
    auto seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    // The next hop is a plain GET: the first request's headers and data do not travel on.
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].headers.count("x-secret"), 0u);
    EXPECT_TRUE(seen[1].body.empty());
}

TEST_F(WebViewTest, PostNavigationCarriesDataAndHeaders) {
    plat::WebView view(200, 100);
    ASSERT_TRUE(view.Navigate(m_server.Url("/next"), {{"Content-Type", "application/x-www-form-urlencoded"}}, "uid=5&sign=ab"));
    ASSERT_TRUE(view.WaitLoaded(10000));
    auto seen = m_server.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, "POST");
    EXPECT_EQ(seen.back().body, "uid=5&sign=ab");
    EXPECT_EQ(seen.back().headers["content-type"], "application/x-www-form-urlencoded");
}

} // namespace
