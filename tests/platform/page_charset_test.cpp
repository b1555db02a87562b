// A page's declared charset and its conversion to the UTF-8 that the page drawing reads.
#include "platform/page_charset.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/textcodec.h"
#include "platform/webview.h"
#include "tools/web/web_server.h"
#include "support/utf8_text.h"

namespace {

// Expected names come out in lower case and without quotes, whichever source they are from. An
// empty result means that nothing was declared, as for charset text outside a meta tag.
TEST(PageCharset, TheHeaderWinsOverTheMetaWhichIsReadNearTheTopOnly) {
    struct Case {
        const char* contentType;
        std::string html;
        const char* expected;
    };
    // Puts the meta tag at offset 1100, beyond the part of the page that is searched.
    const std::string far(1100, ' ');
    const Case cases[] = {
        {"text/html; charset=GBK", "<meta charset=\"utf-8\">", "gbk"},
        {"text/html;charset=\"gb2312\"", "", "gb2312"},
        {"text/html", "<html><head><META Charset='GB18030'>", "gb18030"},
        {"text/html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">", "gbk"},
        {"text/html", "<meta name=\"keywords\" content=\"x\"><meta charset=utf-8>", "utf-8"},
        {"text/html", "<p>charset=gbk is only text</p>", ""},
        {"text/html", far + "<meta charset=\"gbk\">", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters so that the padded case does not flood the trace.
        SCOPED_TRACE(std::string(c.contentType) + " | " + c.html.substr(0, 80));
        EXPECT_EQ(plat::DeclaredCharset(c.contentType, c.html), c.expected);
    }
}

TEST(PageCharset, GbkPagesAreConvertedAndOthersLeftAlone) {
    const std::string utf8 = U8(u8"<p>本地大厅公告</p>");
    const std::string gbk = plat::Utf8ToGbk(utf8);
    // Guards the checks below: if the encoder returned its input, they would pass without any
    // conversion.
    ASSERT_NE(gbk, utf8);
    EXPECT_EQ(plat::PageToUtf8("text/html; charset=gbk", gbk), utf8);
    // Only the bytes are converted. The tag itself stays and still names gb2312 in the UTF-8
    // result.
    EXPECT_EQ(plat::PageToUtf8("text/html", "<meta charset=\"gb2312\">" + gbk), "<meta charset=\"gb2312\">" + utf8);
    EXPECT_EQ(plat::PageToUtf8("text/html; charset=utf-8", utf8), utf8);
    EXPECT_EQ(plat::PageToUtf8("text/html", utf8), utf8) << "undeclared pages stay UTF-8";
}

TEST(PageCharset, TheWebViewShowsAGbkPageAsItsText) {
    webtool::WebServer server;
    ASSERT_TRUE(server.Start());
    const std::string page = plat::Utf8ToGbk(U8(u8"<html><head><meta charset=\"gbk\"><title>广告</title></head>"
                                                u8"<body><a href=\"/next\">刷新排名</a></body></html>"));
    // The content type names no charset, so the page's own meta tag has to decide.
    server.SetPage("/", {200, "text/html", page, "", 0});
    {
        // The inner scope destroys the view before the wait for its workers begins.
        plat::WebView view(300, 120);
        ASSERT_TRUE(view.Navigate(server.Url("/")));
        ASSERT_TRUE(view.WaitLoaded(10000));
        EXPECT_EQ(view.Title(), U8(u8"广告"));
        ASSERT_EQ(view.Links().size(), 1u);
        EXPECT_EQ(view.Links()[0].text, U8(u8"刷新排名"));
        // The link is asked for in GBK although Links() reports its text in UTF-8, so the lookup
        // has to bridge the two.
        EXPECT_EQ(view.ClickLinkByText(plat::Utf8ToGbk(U8(u8"刷新排名"))), 1);
    }
    // The click's load runs on alone once the view is gone: none may outlive the program (at
    // exit it would meet the font library already torn down).
    const uint32_t start = plat::TickCount();
    while (plat::WebView::RunningWorkers() > 0 && plat::TickCount() - start < 60000) plat::SleepMs(20);
    EXPECT_EQ(plat::WebView::RunningWorkers(), 0);
}

}  // namespace
