// A stand-in for the game hall: starts the client with a launch line, hands it the visit's data when
// it announces its window, answers status records, sign requests and player queries, forwards
// onlookers and departing players when told, and logs every record it receives.
// All calls on the thread that called Start (the hall's window lives there).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ipc.h"
#include "tools/hall/client_settings_guard.h"
#include "tools/hall/hall_accounts.h"
#include "tools/hall/hall_records.h"
#include "tools/hall/hall_table_watch.h"

namespace halltool {

struct HallConfig {
    std::string clientPath;  // the client program
    int32_t gameId = 7;
    std::string server = "127.0.0.1";
    int32_t port = 0;  // 0: the client's default (kDefaultServerPort)
    int32_t value2 = 0, value4 = 0;
    int32_t userId = 10001;
    std::string userName;  // used while the server has no account of the user; empty: "玩家<id>"
    // The local server's database (kwzp_server.db), read for the players' names and figures;
    // empty: none (every player gets a new account's figures).
    std::string accountsPath;
    int32_t table = 1;
    int32_t chair = 0;
    bool lookOn = false;
    std::string title = "麻将";
    std::array<uint8_t, 16> key{};  // the hall key shared with the client
    HallRoom room;
    std::vector<HallUser> others;  // further users at the table (seats or onlookers)
    std::string signText = "stand-in-sign";
    // Match mode when match.matchId is not 0: the client is switched to it in its program
    // folder's settings ([Test] IsMatch of <program>.ini) for its start, and gets the match's
    // initial data.
    HallMatch match;
    // The shop's host ("127.0.0.1:<port>", the hall's page server) written as [Web] ShopHost of
    // the client's settings for its run, when not empty; the user's value comes back at the end.
    std::string shopHost;
    // Where the hall notes the user's settings while it holds them changed (see
    // ClientSettingsGuard); empty: the "hall/" folder of the data folder.
    std::string stateDir;
    // The hall's page server ("127.0.0.1:<port>"): pages the client asks the hall to open there
    // open in the browser; for any other, or when the browser cannot be started, the client is
    // told why. Empty: none opens. Also the client's complaint site for its run.
    std::string pageHost;
    // Follow the table on the local server (server, port), as the platform tells the real hall:
    // who sits and who looks on, as they come and go, with their accounts; the user's name goes
    // to the account. serverKey: the server's connection key ([Connection] Key).
    bool watchTable = false;
    std::array<uint8_t, 16> serverKey{};
};

constexpr int32_t kDefaultServerPort = 21519;

// The client's own settings file: "<program>.ini" in the data folder (GBK path).
std::string ClientIniPath(const std::string& clientPath);

class StandInHall {
public:
    explicit StandInHall(HallConfig config);
    ~StandInHall();  // ends the client when it still runs
    StandInHall(const StandInHall&) = delete;
    StandInHall& operator=(const StandInHall&) = delete;

    // Creates and publishes the "GameHallFrame" window; with startClient, starts the client.
    bool Start(bool startClient = true);
    // The launch line the hall starts the client with.
    std::string LaunchLine() const;
    plat::RemoteWindow HallWindow() const { return m_remote; }
    plat::RemoteWindow ClientWindow() const { return m_clientWindow; }
    int ClientPid() const { return m_clientPid; }
    bool ClientRunning() const;

    // Handles messages for ms milliseconds, or until cond holds; answers cond's last value.
    bool PumpUntil(const std::function<bool()>& cond, uint32_t ms);

    bool SendLookerEnter(const HallUser& user);
    bool SendPlayerLeft(int32_t userId, int32_t chair);
    bool SendPlayerDetail(const HallUser& user);

    const std::vector<std::string>& Log() const { return m_log; }
    const std::vector<HallStatus>& Statuses() const { return m_statuses; }
    const std::vector<HallUrlRequest>& UrlRequests() const { return m_urls; }
    // The table's players and onlookers as the server told them (empty without a watch).
    const std::vector<HallUser>& Members() const { return m_members; }
    int InitSent() const { return m_initSent; }

private:
    plat::LResult OnMessage(uint32_t msg, plat::WParam w, plat::LParam l);
    void Note(const std::string& line);
    HallUser OwnUser() const;
    // A user of the table as the server holds him; a name given to the hall stands while the
    // server has no account of him.
    HallUser AsServerHolds(const HallUser& given) const;
    bool SendEnciphered(plat::RemoteWindow to, uint32_t code, const std::vector<uint8_t>& plain);
    // The client's match switch: set for its start, put back once it has read it.
    bool SetMatchSwitch();
    void RestoreMatchSwitch();
    bool SetShopHost();
    // The client's complaint site ([ADVERT] Complaint) is the hall's page server for its run.
    bool SetComplaintSite();
    // Opens a page the client asked for; answers why it was not opened, empty when it was.
    std::string OpenPage(const std::string& url);
    // Sends the client the pages not opened (kCopyUrlNotOpened), each with its reason.
    void TellUrlsNotOpened();
    bool WatchTable();
    // Takes the server's news of the table; with tellClient, the client hears what the hall
    // tells it: an onlooker's arrival, and for an onlooker, the departure of the player he watches.
    void ApplyMembers(const std::vector<TableMemberChange>& changes, bool tellClient);
    // The user as the server's watch told him, or null.
    const HallUser* Known(int32_t userId) const;

    HallConfig m_config;
    ServerAccounts m_accounts;
    plat::WindowId m_window = 0;
    plat::RemoteWindow m_remote = 0;
    plat::RemoteWindow m_clientWindow = 0;
    int m_clientPid = 0;
    int m_initSent = 0;
    ClientSettingsGuard m_settings;
    std::vector<std::string> m_log;
    std::vector<HallStatus> m_statuses;
    std::vector<HallUrlRequest> m_urls;
    struct UrlNotOpened {
        plat::RemoteWindow to;
        std::string url, reason;
    };
    std::vector<UrlNotOpened> m_urlsNotOpened;  // told after the open-url record was answered
    std::unique_ptr<HallTableWatch> m_watch;
    std::vector<HallUser> m_members;
    std::vector<HallUser> m_own;  // the user's own account from the watch (none or one)
};

// Records the hall program in the hall pointer file (<home>system/rvtq.ini, [SYSTEM] ExePath), as an
// installed hall does: the client finds the hall's files (the character pictures) beside it.
// home: the home folder ending in '/'. exePath: the program, as GBK. False when nothing was written.
bool PublishHallProgram(const std::string& home, const std::string& exePath);

}  // namespace halltool
