/*
 * Runs plat's HTTP client against a local web server, so no outside network is needed. Each test
 * gets a fresh fixture with its own server, registers the pages it wants, then fetches them by the
 * server's URL. The server also records the requests it received, which lets a test check what was
 * really sent and not only what came back.
 */
#include "platform/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "tools/web/web_server.h"

namespace {

class HttpTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a server
    // that did not start.
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }
    webtool::WebServer m_server;
};

TEST_F(HttpTest, GetsAPageAndFailsOnMissingOnes) {
    m_server.SetPage("/notify/game/7.txt", {200, "text/plain", "<notify>hello", "", 0});
    std::string body;
    EXPECT_TRUE(plat::HttpGet(m_server.Url("/notify/game/7.txt"), 5000, 1024, &body));
    EXPECT_EQ(body, "<notify>hello");
    EXPECT_FALSE(plat::HttpGet(m_server.Url("/missing"), 5000, 1024, &body));
}

TEST_F(HttpTest, CapTimeoutAndAbortEndTheTransfer) {
    m_server.SetPage("/big", {200, "text/plain", std::string(5000, 'x'), "", 0});
    // Far later than any wait below, whatever the load: only the time-out or the abort ends them.
    m_server.SetPage("/slow", {200, "text/plain", "late", "", 30000});

    plat::HttpRequest req;
    req.url = m_server.Url("/big");
    // The cap is inclusive: the 5000-byte body is too large for 4096 but passes when maxBytes is
    // exactly 5000.
    req.maxBytes = 4096;
    EXPECT_EQ(plat::HttpFetch(req).status, plat::HttpStatus::kTooLarge);
    req.maxBytes = 5000;
    EXPECT_EQ(plat::HttpFetch(req).status, plat::HttpStatus::kOk);

    req.url = m_server.Url("/slow");
    req.timeoutMs = 200;
    EXPECT_EQ(plat::HttpFetch(req).status, plat::HttpStatus::kTimeout);

    std::atomic<bool> abort{false};
    // The same request is used again, so the 200 ms limit has to be raised; otherwise the time-out
    // could come before the abort at about 100 ms on a slow machine.
    req.timeoutMs = 10000;
    req.abort = &abort;
    std::thread t([&] {
        plat::SleepMs(100);
        abort = true;
    });
    EXPECT_EQ(plat::HttpFetch(req).status, plat::HttpStatus::kAborted);
    // The thread writes to the local flag by reference, so it must be joined before the flag goes
    // out of scope.
    t.join();
}

TEST_F(HttpTest, PostCarriesBodyAndHeadersButNoInjectedLines) {
    m_server.SetPage("/pay", {200, "text/html", "ok", "", 0});
    plat::HttpRequest req;
    req.url = m_server.Url("/pay");
    req.method = "POST";
    req.body = "a=1&b=2";
    // The second value holds a line break that would start a header of its own. The whole header
    // is dropped, so neither x-bad nor x-injected reaches the server.
    req.headers = {{"X-Game", "7"}, {"X-Bad", "1\r\nX-Injected: yes"}};
    auto r = plat::HttpFetch(req);
    ASSERT_EQ(r.status, plat::HttpStatus::kOk);
    auto seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, "a=1&b=2");
    EXPECT_EQ(seen[0].headers["x-game"], "7");
    EXPECT_EQ(seen[0].headers.count("x-injected"), 0u);
    EXPECT_EQ(seen[0].headers.count("x-bad"), 0u);
}

TEST_F(HttpTest, RefusesOtherSchemesAndRedirectsOffTheWeb) {
    m_server.SetPage("/to-file", {302, "text/plain", "", "file:///etc/passwd", 0});
    plat::HttpRequest req;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x/"}) {
        req.url = url;
        EXPECT_EQ(plat::HttpFetch(req).status, plat::HttpStatus::kBadUrl) << url;
    }
    req.url = m_server.Url("/to-file");
    auto r = plat::HttpFetch(req);
    // The first hop is plain HTTP and allowed; it is the redirect target that must be refused,
    // with no body left from either.
    EXPECT_NE(r.status, plat::HttpStatus::kOk);
    EXPECT_TRUE(r.body.empty());
}

}  // namespace
