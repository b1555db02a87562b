/*
 * Drives WebView against a local web server and checks what it shows, asks and refuses. The
 * builders at the top make pictures and nested markup as strings; the fixture serves them, and a
 * test navigates, waits with WaitLoaded, then reads the address, links, pixels or last error.
 * WaitLoaded also answers true for a refused or timed-out page, so success is judged by Url and
 * LastError. A worker can outlive its view, so the test with slow layouts waits for the workers
 * before it ends.
 */
#include "platform/webview.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "tools/web/web_server.h"
#include "support/utf8_text.h"

namespace {

// A 24-bit BMP of one colour, written here so the test owns its fixture.
std::string SolidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored as 12.
    int row = (w * 3 + 3) / 4 * 4;
    // The pixels start at 54, after a 14-byte file header and a 40-byte info header.
    uint32_t size = 54 + uint32_t(row * h);
    std::string s(size, '\0');
    // Writes the low n bytes of v, lowest first, as BMP wants them: 54 in 4 bytes becomes 36 00 00
    // 00 in hex.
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
            // BMP stores rows from the bottom up, which makes no difference with a single colour.
            size_t at = 54 + size_t(y) * row + size_t(x) * 3;
            s[at] = char(b);
            s[at + 1] = char(g);
            s[at + 2] = char(r);
        }
    return s;
}

// A PNG of one colour (8-bit RGB); large pictures of one colour cost little on the wire.
std::string SolidPng(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    // PNG numbers are stored highest byte first, the opposite of the BMP above.
    auto be32 = [](std::string& s, uint32_t v) {
        for (int i = 3; i >= 0; --i) s += char(v >> (8 * i));
    };
    // The length counts the data alone, but the checksum covers the type as well, so both are
    // joined in body first.
    auto chunk = [&](std::string& out, const char* type, const std::string& data) {
        be32(out, uint32_t(data.size()));
        std::string body = std::string(type, 4) + data;
        out += body;
        be32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    std::string raw;
    raw.reserve(size_t(h) * (1 + 3 * w));
    for (uint32_t y = 0; y < h; ++y) {
        // Each PNG row begins with a filter byte; 0 means the row is stored unfiltered.
        raw += '\0';
        for (uint32_t x = 0; x < w; ++x) raw += {char(r), char(g), char(b)};
    }
    // compressBound gives the worst case for the buffer; compress2 then puts the real length into
    // size, and the resize below cuts off the unused tail.
    uLongf size = compressBound(uLong(raw.size()));
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()),
              9);
    z.resize(size);
    std::string ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // 8 bits per channel and colour type 2 (RGB), then the default compression and filter methods
    // and no interlacing. With width and height this makes the 13 bytes IHDR must have.
    ihdr += {8, 2, 0, 0, 0};
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

std::string Repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each table sits in the cell of the one before, so n is the depth; the closing tags are repeated
// as often, which keeps the markup balanced.
std::string NestedTables(int n) {
    return "<html><body>" + Repeated("<table><tr><td>cell", n) + "x" + Repeated("</td></tr></table>", n) +
           "</body></html>";
}

// Stopped workers run on alone; a test waits for them so none outlives the program.
void WaitForWorkers() {
    // The unsigned difference of two tick counts stays right when the counter wraps round. After
    // 120 seconds the wait ends and the check below fails.
    uint32_t start = plat::TickCount();
    while (plat::WebView::RunningWorkers() > 0 && plat::TickCount() - start < 120000) plat::SleepMs(20);
    ASSERT_EQ(plat::WebView::RunningWorkers(), 0);
}

int CountColour(const plat::WebView& v, uint32_t bgr) {
    int n = 0;
    // The top byte of a pixel is masked off, so only the colour has to match.
    for (uint32_t p : v.Pixels()) n += (p & 0xFFFFFF) == bgr;
    return n;
}

// Enough nested tables that their layout takes a few seconds.
constexpr int kSlowTables = 15;

// The fixture is built anew for each test, so the server's request log starts empty and tests may
// count requests exactly.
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
        // The redirect leads to a foreign host, for the test whose hook refuses it.
        m_server.SetPage("/away", {302, "text/plain", "", "http://other.example/y", 0});
    }
    size_t Served(const std::string& target) const {
        size_t seen = 0;
        // Only the exact target counts, so requests for a page's pictures do not add to the page's
        // own count.
        for (const auto& r : m_server.Requests()) seen += r.target == target;
        return seen;
    }
    // Navigates and waits until the server has answered, and a little more: the worker is laying the
    // page out then.
    void NavigateAndWaitServed(plat::WebView& view, const std::string& target) {
        // Taken before navigating, so an earlier request for the same page does not end the wait;
        // one test loads the slow page several times.
        size_t before = Served(target);
        ASSERT_TRUE(view.Navigate(m_server.Url(target)));
        uint32_t start = plat::TickCount();
        while (Served(target) == before && plat::TickCount() - start < 10000) plat::SleepMs(10);
        plat::SleepMs(100);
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
    EXPECT_EQ(CountColour(view, 0xFF0000), 40 * 20);  // the red block (blue-green-red order: red is 0xFF0000)
    EXPECT_EQ(CountColour(view, 0x0000FF), 10 * 10);  // the blue picture, scaled to 10x10
    // Counts pixels that are neither the white ground nor one of the two solid colours; with those
    // excluded, what remains is text.
    int ink = 0;
    for (uint32_t p : view.Pixels()) {
        uint32_t c = p & 0xFFFFFF;
        ink += c != 0xFFFFFF && c != 0xFF0000 && c != 0x0000FF;
    }
    EXPECT_GT(ink, 20);  // the links' text was drawn
}

TEST_F(WebViewTest, LinksAreClickedByTextAndByPoint) {
    plat::WebView view(300, 200);
    std::vector<std::string> asked;
    view.SetBeforeNavigate([&](const std::string& url) {
        asked.push_back(url);
        // Lets through only addresses on the local server, so the second link of the page is
        // refused.
        return url.rfind("http://127.0.0.1", 0) == 0;
    });
    ASSERT_TRUE(view.Navigate(m_server.Url("/")));
    ASSERT_TRUE(view.WaitLoaded(10000));

    EXPECT_EQ(view.ClickLinkByText("下一页"), 1);  // GBK in, compared as the page's text
    ASSERT_TRUE(view.WaitLoaded(10000));
    EXPECT_EQ(view.Url(), m_server.Url("/next"));

    ASSERT_TRUE(view.Navigate(m_server.Url("/")));
    ASSERT_TRUE(view.WaitLoaded(10000));
    // The rectangles are read after the page has been loaded again, since the clicks below aim at
    // their centres.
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
    // The address first asked for is on the local server and passes; only the redirect's target
    // contains the refused name.
    view.SetBeforeNavigate([&](const std::string& url) { return url.find("other.example") == std::string::npos; });
    // The second argument becomes the page's address, which is what Url() must still give after
    // the refused redirect.
    view.ShowHtml("<p>start</p>", m_server.Url("/"));
    ASSERT_TRUE(view.Navigate(m_server.Url("/away")));
    view.WaitLoaded(10000);
    EXPECT_NE(view.Url().find("127.0.0.1"), std::string::npos);  // still the page shown before
    // The hook would let these two through, so it is Navigate itself that refuses the scheme.
    EXPECT_FALSE(view.Navigate("file:///etc/passwd"));
    EXPECT_FALSE(view.Navigate("javascript:alert(1)"));
}

TEST_F(WebViewTest, EachRedirectHopIsPutToTheHookBeforeItIsFetched) {
    // The redirect target is relative; the hook is expected to see it as a full address.
    m_server.SetPage("/hop", {302, "text/plain", "", "/next", 0});
    plat::WebView view(200, 100);
    std::vector<std::string> asked;
    view.SetBeforeNavigate([&](const std::string& url) {
        asked.push_back(url);
        return true;
    });
    // The header and the data are there to be lost: given data, the first request goes out as a
    // POST, and the checks below look for both in the second.
    ASSERT_TRUE(view.Navigate(m_server.Url("/hop"), {{"X-Secret", "1"}}, "a=1"));
    ASSERT_TRUE(view.WaitLoaded(10000));
    EXPECT_EQ(view.Url(), m_server.Url("/next"));
    EXPECT_EQ(asked, (std::vector<std::string>{m_server.Url("/hop"), m_server.Url("/next")}));
    auto seen = m_server.Requests();
    // Exactly one request per hop: the target page has no pictures that would add more.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    // The next hop is a plain GET: the first request's headers and data do not travel on.
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].headers.count("x-secret"), 0u);
    EXPECT_TRUE(seen[1].body.empty());
}

TEST_F(WebViewTest, PostNavigationCarriesDataAndHeaders) {
    plat::WebView view(200, 100);
    ASSERT_TRUE(
        view.Navigate(m_server.Url("/next"), {{"Content-Type", "application/x-www-form-urlencoded"}}, "uid=5&sign=ab"));
    ASSERT_TRUE(view.WaitLoaded(10000));
    auto seen = m_server.Requests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().method, "POST");
    EXPECT_EQ(seen.back().body, "uid=5&sign=ab");
    // The server's log is looked up by lower-case header names, though the header was sent as
    // "Content-Type".
    EXPECT_EQ(seen.back().headers["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(WebViewTest, HostilePagesAreRefusedBeforeLayoutAndThePageShownStays) {
    struct Case {
        const char* name;
        std::string html;
    };
    // The rows reach their depth in different ways: 25,000 times four inline tags, or 50,000 times
    // two tags, also make 100,000 levels. The tables, floats and inline blocks are only 22 to 40
    // deep and must be refused all the same, so depth alone cannot be the measure.
    const Case cases[] = {
        {"divs 100,000 deep", Repeated("<div>", 100000) + "x"},
        {"inline tags 100,000 deep", Repeated("<b><i><span><u>", 25000) + "x"},
        {"links with attributes", Repeated("<span class=a><font color=red>", 50000) + "x"},
        {"self-closed divs still nest", Repeated("<div/>", 100000) + "x"},
        {"22 nested tables", NestedTables(22)},
        {"floats inside floats", "<style>div{float:left}</style>" + Repeated("<div>a ", 40) + "x"},
        {"inline blocks inside inline blocks", Repeated("<span style='display:inline-block'>a ", 40)},
        {"too many elements", Repeated("<br>", 60000)},
    };
    for (const Case& c : cases) {
        m_server.SetPage("/hostile", {200, "text/html", c.html, "", 0});
        // A new view for each row, so an error left by one row cannot satisfy the check of the
        // next.
        plat::WebView view(300, 200);
        view.ShowHtml("<p>before</p>", m_server.Url("/"));
        ASSERT_TRUE(view.Navigate(m_server.Url("/hostile"))) << c.name;
        ASSERT_TRUE(view.WaitLoaded(20000)) << c.name;
        // The old address together with an error text shows a refusal; WaitLoaded only says that
        // loading has ended.
        EXPECT_EQ(view.Url(), m_server.Url("/")) << c.name;
        EXPECT_FALSE(view.LastError().empty()) << c.name;
    }
    // Ordinary pages with many unclosed items and cells are not mistaken for deep ones.
    m_server.SetPage("/long", {200, "text/html",
                               "<ul>" + Repeated("<li>item", 600) + "</ul><table>" + Repeated("<tr><td>a<td>b", 600) +
                                   "</table>" + Repeated("<p>para", 600),
                               "", 0});
    // In HTML the next item, row, cell or paragraph closes the one before, so these 600 repeats
    // lie side by side instead of nesting.
    plat::WebView view(300, 200);
    ASSERT_TRUE(view.Navigate(m_server.Url("/long")));
    ASSERT_TRUE(view.WaitLoaded(20000));
    EXPECT_EQ(view.Url(), m_server.Url("/long"));
    EXPECT_EQ(view.LastError(), "");
}

TEST_F(WebViewTest, AStuckLayoutNeverHoldsTheOwner) {
    // Limits opened wide so that the page is laid out and takes its time.
    plat::WebLimits open;
    // The largest 64-bit value, so the nested tables are not refused for the work they cause.
    open.maxLayoutWork = ~0ull;
    m_server.SetPage("/slow", {200, "text/html", NestedTables(kSlowTables), "", 0});
    {
        // The inner block closes the view while its last layout should still be running; the
        // worker count is checked after that.
        plat::WebView view(300, 200);
        view.SetLimits(open);
        NavigateAndWaitServed(view, "/slow");
        // The next navigation does not wait for the layout: it is shown while that still runs.
        ASSERT_TRUE(view.Navigate(m_server.Url("/next")));
        ASSERT_TRUE(view.WaitLoaded(10000));
        EXPECT_EQ(view.Url(), m_server.Url("/next"));
        // (Whether the slow layout still runs now depends on the machine's load: not asked.)

        // A load past its deadline is given up; the page shown stays.
        open.loadMs = 300;
        // The deadline of 300 ms is far shorter than the layout, which takes seconds, so this load
        // is bound to miss it.
        view.SetLimits(open);
        ASSERT_TRUE(view.Navigate(m_server.Url("/slow")));
        ASSERT_TRUE(view.WaitLoaded(10000));
        EXPECT_EQ(view.LastError(), "the page took too long to load");
        EXPECT_EQ(view.Url(), m_server.Url("/next"));

        // Closing the view does not wait either.
        open.loadMs = plat::WebLimits{}.loadMs;
        // With the usual deadline back in place, it is closing the view that ends the third load
        // and not the 300 ms limit.
        view.SetLimits(open);
        NavigateAndWaitServed(view, "/slow");
    }
    // At least one and not an exact number: how many of the abandoned layouts are still running
    // depends on the machine.
    EXPECT_GE(plat::WebView::RunningWorkers(), 1);
    WaitForWorkers();
}

TEST_F(WebViewTest, PicturesAreKeptAtMostViewSizedWithinTheBudget) {
    // Decoded at full size this takes 1000 x 1000 x 4 bytes, about 4 MB, while the page shows it
    // at only 10 x 10.
    const std::string png = SolidPng(1000, 1000, 0, 0, 255);
    std::string html = "<html><body>";
    for (int i = 0; i < 16; ++i) {
        std::string path = "/big" + std::to_string(i) + ".png";
        m_server.SetPage(path, {200, "image/png", png, "", 0});
        html += "<img src=\"" + path + "\" width=\"10\" height=\"10\">";
    }
    m_server.SetPage("/pictures", {200, "text/html", html + "</body></html>", "", 0});

    plat::WebView view(300, 200);
    ASSERT_TRUE(view.Navigate(m_server.Url("/pictures")));
    ASSERT_TRUE(view.WaitLoaded(60000));
    // A picture cut down to the view takes at most 300 x 200 x 4 = 240,000 bytes, so all 16 stay
    // within 3,840,000.
    EXPECT_LE(view.PictureBytes(), size_t(16) * 300 * 200 * 4);  // not 16 x 4 MB
    EXPECT_EQ(CountColour(view, 0x0000FF), 16 * 10 * 10);

    // What does not fit the budget is laid out but not drawn.
    plat::WebLimits small;
    small.pictureBytes = 500000;  // two view-sized pictures
    // Two pictures of 240,000 bytes make 480,000 and fit; a third would bring the sum to 720,000.
    // So two of the 16 are drawn, which gives 200 blue pixels.
    view.SetLimits(small);
    ASSERT_TRUE(view.Navigate(m_server.Url("/pictures")));
    ASSERT_TRUE(view.WaitLoaded(60000));
    EXPECT_LE(view.PictureBytes(), small.pictureBytes);
    EXPECT_EQ(CountColour(view, 0x0000FF), 2 * 10 * 10);
}

TEST_F(WebViewTest, APagesPicturesShareOneDeadline) {
    std::string html;
    for (int i = 0; i < 8; ++i) {
        std::string path = "/late" + std::to_string(i) + ".bmp";
        // Each picture is answered only after 1000 ms, so eight waits in a row would take 8
        // seconds.
        m_server.SetPage(path, {200, "image/bmp", SolidBmp(4, 4, 0, 0, 255), "", 1000});
        html += "<img src=\"" + path + "\">";
    }
    m_server.SetPage("/late", {200, "text/html", html, "", 0});
    plat::WebLimits limits;
    // This limit covers the page's pictures together; if it applied to each one, the total could
    // pass the 4 seconds allowed below.
    limits.picturesMs = 1000;
    plat::WebView view(300, 200);
    view.SetLimits(limits);
    uint32_t start = plat::TickCount();
    ASSERT_TRUE(view.Navigate(m_server.Url("/late")));
    ASSERT_TRUE(view.WaitLoaded(20000));
    EXPECT_LT(plat::TickCount() - start, 4000u);  // one picture's wait, not eight
    // The page is shown even if its pictures did not arrive in time.
    EXPECT_EQ(view.Url(), m_server.Url("/late"));
}

}  // namespace
