// The stand-in hall's advert page and its whitelist, read by the client's own web view.
#include "tools/hall/hall_advert_page.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/windows/web_view_ctrl.h"
#include "platform/http.h"
#include "support/temp_home.h"

namespace {

class HallAdvertPageTest : public testutil::TempHomeTest {};

TEST_F(HallAdvertPageTest, ServesThePageOnlyToWhitelistedHosts) {
    std::array<uint8_t, 16> key{};
    for (int i = 0; i < 16; ++i) key[size_t(i)] = uint8_t(3 * i + 5);
    const std::string hallDir = (Home() / "hall").string() + "/";
    halltool::AdvertPageServer server;
    const mode_t oldMask = umask(022);
    ASSERT_TRUE(server.Start(hallDir, key, 7));
    umask(oldMask);
    const std::string file = hallDir + "Share/advert/domain.dat";
    ASSERT_EQ(std::filesystem::file_size(file), halltool::kWhitelistHostBytes);
    // The file and the folders made for it are the user's alone.
    for (const std::string& made : {file, hallDir + "Share/advert", hallDir + "Share", hallDir}) {
        struct stat st {};
        ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 0777, made == file ? 0600u : 0700u) << made;
    }

    CFixHtmlView view(300, 200);
    view.EnableUrlFilter(1);
    view.SetWhitelistFile(file);
    ConnectionKey clientKey{};
    std::copy(key.begin(), key.end(), clientKey.begin());
    view.SetWhitelistKey(clientKey);
    const std::string url = "http://" + server.Host() + halltool::AdvertPagePath(7);
    EXPECT_TRUE(view.IsUrlAllowed(url));
    EXPECT_FALSE(view.IsUrlAllowed("http://example.com/advert/window/7/ov.htm"));
    ASSERT_TRUE(view.Navigate(url));
    ASSERT_TRUE(view.Web().WaitLoaded(10000));
    EXPECT_EQ(view.Web().Title(), "advert");
    ASSERT_EQ(view.Web().Links().size(), 1u);
    // The Chinese text arrives as the page declares it, not as replacement characters.
    EXPECT_EQ(view.Web().Links()[0].text, reinterpret_cast<const char*>(u8"刷新排名"));

    // Under another key the list names nothing the view can read.
    ConnectionKey otherKey{};
    view.SetWhitelistKey(otherKey);
    EXPECT_FALSE(view.IsUrlAllowed(url));
}

TEST_F(HallAdvertPageTest, ServesTheShopPagesAtTheRootOfItsHost) {
    std::array<uint8_t, 16> key{};
    halltool::AdvertPageServer server;
    ASSERT_TRUE(server.Start((Home() / "hall").string() + "/", key, 7));
    const struct {
        const char* path;
        const char* text;
    } pages[] = {{"/", "本地商城"}, {"/props", "道具商店"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.path);
        std::string body;
        ASSERT_TRUE(plat::HttpGet("http://" + server.Host() + p.path, 5000, 1 << 16, &body));
        EXPECT_NE(body.find(p.text), std::string::npos);
    }
    std::string body;
    EXPECT_FALSE(plat::HttpGet("http://" + server.Host() + "/nothing", 5000, 1 << 16, &body));
}

// The match result's buttons open the match's pages through the hall: "%s&act=dj" and
// "%s&act=lj&awardid=%d" after the match's page base, all served by the hall's own server.
TEST_F(HallAdvertPageTest, ServesTheMatchsExchangeAndAwardPages) {
    std::array<uint8_t, 16> key{};
    halltool::AdvertPageServer server;
    ASSERT_TRUE(server.Start((Home() / "hall").string() + "/", key, 7, 42));
    const std::string base = server.MatchPage(42);
    EXPECT_EQ(base, "http://" + server.Host() + "/match?mid=42");
    const struct {
        std::string url;
        const char* text;  // null: not served
    } pages[] = {{base + "&act=dj", "比赛奖券兑换"},
                 {base + "&act=lj&awardid=1", "领取比赛奖励"},
                 {base + "&act=lj&awardid=16", "领取比赛奖励"},
                 {base + "&act=lj&awardid=17", nullptr},
                 {server.MatchPage(43) + "&act=dj", nullptr}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.url);
        std::string body;
        EXPECT_EQ(plat::HttpGet(p.url, 5000, 1 << 16, &body), p.text != nullptr);
        if (p.text) {
            EXPECT_NE(body.find(p.text), std::string::npos);
        }
    }
}

}  // namespace
