// The stand-in hall's advert page: a page server on 127.0.0.1 that serves the advert page the client's
// advert bar asks for ("/advert/window/<game>/ov.htm" under the room's web host), and the hall's
// whitelist file ("Share/advert/domain.dat" in the hall's data folder) naming 127.0.0.1, enciphered
// with the advert whitelist's key ([Connection] AdvertKey) as the client reads it. The same host serves the shop's pages ("/" and
// "/props"), for a client whose shop host setting names it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/web/web_server.h"

namespace halltool {

constexpr size_t kWhitelistHostBytes = 64;

// One 64-byte enciphered record per host (at most 63 bytes of it kept).
std::vector<uint8_t> BuildWhitelist(const std::array<uint8_t, 16>& key, const std::vector<std::string>& hosts);
// The advert page's path for a game.
std::string AdvertPagePath(int32_t gameId);

class AdvertPageServer {
public:
    // Serves the page and writes the whitelist under hallDir (GBK, ending in '/'; folders and file
    // owner-only); false when either failed.
    // With a match id, also the match's pages: its award pages ("/match?mid=<id>&act=lj&awardid=<n>"
    // for the places 1..16) and its exchange page ("/match?mid=<id>&act=dj").
    bool Start(const std::string& hallDir, const std::array<uint8_t, 16>& key, int32_t gameId, int32_t matchId = 0);
    // The match's page base, "http://<host>/match?mid=<id>".
    std::string MatchPage(int32_t matchId) const;
    void Stop() { m_web.Stop(); }
    // "127.0.0.1:<port>": the room's web host.
    std::string Host() const;
    std::vector<webtool::SeenRequest> Requests() const { return m_web.Requests(); }

private:
    webtool::WebServer m_web;
};

}  // namespace halltool
