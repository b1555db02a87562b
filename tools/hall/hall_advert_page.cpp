#include "tools/hall/hall_advert_page.h"

#include <cstring>

#include "platform/files.h"
#include "tools/hall/hall_records.h"

namespace halltool {

namespace {

// The platform's pages are GBK, as every narrow string of this program is: the answer's header and
// the page's head both say so.
constexpr const char* kContentType = "text/html; charset=gbk";
constexpr const char* kPage = "<html><head><meta charset=\"gbk\"><title>advert</title></head>"
                              "<body style=\"background:#e5f1e1;font-size:13px\">"
                              "<p><b>本地大厅公告</b></p>"
                              "<p>欢迎来到开心麻将练习房。</p>"
                              "<p><a href=\"/advert/rank.htm\">刷新排名</a></p>"
                              "</body></html>";

constexpr const char* kRankPage = "<html><head><meta charset=\"gbk\"></head><body style=\"background:#e5f1e1\">"
                                  "<p>排名已刷新</p><p><a href=\"/advert/rank.htm\">刷新排名</a></p></body></html>";

// The shop site's front page and its props page, at the root of the same host.
constexpr const char* kShopPage = "<html><head><meta charset=\"gbk\"><title>shop</title></head>"
                                  "<body style=\"background:#fff7e0\"><p><b>本地商城</b></p>"
                                  "<p><a href=\"/props\">道具</a></p></body></html>";
constexpr const char* kPropsPage = "<html><head><meta charset=\"gbk\"><title>props</title></head>"
                                   "<body style=\"background:#fff7e0\"><p><b>道具商店</b></p>"
                                   "<p>负分清零卡</p></body></html>";

// The complaint page the side panel's complaint button asks for.
constexpr const char* kComplaintPage = "<html><head><meta charset=\"gbk\"><title>advice</title></head>"
                                       "<body style=\"background:#fff7e0\"><p><b>投诉与建议</b></p>"
                                       "<p>本地大厅没有客服，投诉不会送出。</p></body></html>";

// The match's pages: its prize exchange and the award taken by a place.
constexpr const char* kExchangePage = "<html><head><meta charset=\"gbk\"><title>exchange</title></head>"
                                      "<body style=\"background:#fff7e0\"><p><b>比赛奖券兑换</b></p>"
                                      "<p>用比赛奖券兑换银两和道具</p></body></html>";
constexpr const char* kAwardPage = "<html><head><meta charset=\"gbk\"><title>award</title></head>"
                                   "<body style=\"background:#fff7e0\"><p><b>领取比赛奖励</b></p>"
                                   "<p>奖励已发放到您的账户</p></body></html>";

}  // namespace

std::vector<uint8_t> BuildWhitelist(const std::array<uint8_t, 16>& key, const std::vector<std::string>& hosts) {
    std::vector<uint8_t> out;
    for (const std::string& host : hosts) {
        std::vector<uint8_t> plain(kWhitelistHostBytes, 0);
        std::memcpy(plain.data(), host.data(), std::min(host.size(), kWhitelistHostBytes - 1));
        const std::vector<uint8_t> sealed = Encipher(key, plain);
        if (sealed.size() != kWhitelistHostBytes) return {};
        out.insert(out.end(), sealed.begin(), sealed.end());
    }
    return out;
}

std::string AdvertPagePath(int32_t gameId) { return "/advert/window/" + std::to_string(gameId) + "/ov.htm"; }

bool AdvertPageServer::Start(const std::string& hallDir, const std::array<uint8_t, 16>& key, int32_t gameId,
                             int32_t matchId) {
    webtool::Page page;
    page.contentType = kContentType;
    page.body = kPage;
    m_web.SetPage(AdvertPagePath(gameId), page);
    page.body = kRankPage;
    m_web.SetPage("/advert/rank.htm", page);
    page.body = kShopPage;
    m_web.SetPage("/", page);
    page.body = kPropsPage;
    m_web.SetPage("/props", page);
    page.body = kComplaintPage;
    m_web.SetPage("/advice.aspx?gameid=" + std::to_string(gameId), page);
    if (matchId != 0) {
        const std::string base = "/match?mid=" + std::to_string(matchId);
        page.body = kExchangePage;
        m_web.SetPage(base + "&act=dj", page);
        page.body = kAwardPage;
        for (int place = 1; place <= 16; ++place)
            m_web.SetPage(base + "&act=lj&awardid=" + std::to_string(place), page);
    }
    // The pages take no form: a short body at most, none kept, and only the latest requests.
    webtool::WebLimits limits;
    limits.maxBodyBytes = 4096;
    limits.keptRequests = 64;
    limits.keepBodies = false;
    m_web.SetLimits(limits);
    if (!m_web.Start()) return false;
    const std::vector<uint8_t> list = BuildWhitelist(key, {"127.0.0.1"});
    if (list.empty()) return false;
    // Owner-only, like every file of the hall's: the platform makes folders and files so.
    const std::string dir = hallDir + "Share/advert/";
    return plat::MakeDirectories(dir) &&
           plat::WriteWholeFile(dir + "domain.dat",
                                std::string_view(reinterpret_cast<const char*>(list.data()), list.size()));
}

std::string AdvertPageServer::MatchPage(int32_t matchId) const {
    return "http://" + Host() + "/match?mid=" + std::to_string(matchId);
}

std::string AdvertPageServer::Host() const { return "127.0.0.1:" + std::to_string(m_web.Port()); }

}  // namespace halltool
