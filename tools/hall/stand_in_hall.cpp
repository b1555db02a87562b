/*
 * Plays the hall's side of the exchange with one game client. Start publishes a window, may read
 * the table from the server, changes the client's settings and launches it with that window's
 * number in the launch line. After that, news arrives as messages in OnMessage, which offers each
 * one to the table watch first and then sorts it by number. The client's own window is known only
 * once it has announced itself, so table news waits for that. Where the watch has told of a user,
 * his account comes from there, otherwise from the accounts database. Changed settings go through
 * m_settings, which the destructor has restore whatever is left.
 */
#include "tools/hall/stand_in_hall.h"

#include "tools/hall/hall_player_query.h"

#include "platform/files.h"
#include "platform/profile.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "platform/msgloop.h"
#include "platform/shell.h"
#include "platform/startup_trace.h"
#include "platform/textcodec.h"

namespace halltool {

namespace {
// These pairs name entries of the client's settings file. SetMatchSwitch and RestoreMatchSwitch
// must use the same pair, or the switch would not be put back.
constexpr const char* kMatchSection = "Test";
constexpr const char* kMatchKey = "IsMatch";
constexpr const char* kShopSection = "Web";
constexpr const char* kShopKey = "ShopHost";
constexpr const char* kComplaintSection = "ADVERT";
constexpr const char* kComplaintKey = "Complaint";
// Posted to the hall's own window: the pages it could not open are told to the client once the
// client's open-url record has been answered (the client waits for that answer).
constexpr uint32_t kMsgTellUrlsNotOpened = 0x9201;
}  // namespace

// The parameter has been moved from by the time the later members are built, so they read
// m_config. That works because m_config is declared before m_accounts and m_settings; keep that
// order in the class.
StandInHall::StandInHall(HallConfig config)
    : m_config(std::move(config)), m_accounts(m_config.accountsPath),
      m_settings(m_config.stateDir.empty() ? plat::DataFolderText() + "hall/" : m_config.stateDir) {}

StandInHall::~StandInHall() {
    if (ClientRunning()) kill(m_clientPid, SIGTERM);
    m_settings.RestoreAll();
    // Zero when Start was not called or got no window, so there is nothing to withdraw.
    if (m_window) {
        plat::UnpublishWindow(m_window);
        plat::DestroyWindow(m_window);
    }
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. The test for a
// positive pid matters: kill with pid 0 addresses the caller's whole process group, so the
// destructor's SIGTERM would reach the hall itself.
bool StandInHall::ClientRunning() const { return m_clientPid > 0 && kill(m_clientPid, 0) == 0; }

std::string StandInHall::LaunchLine() const {
    const auto& c = m_config;
    std::string line = std::to_string(c.gameId) + "|" + c.server + "|" + std::to_string(c.value2) + "|" +
                       std::to_string(m_remote) + "|" + std::to_string(c.value4) + "|" + std::to_string(c.userId) +
                       "|" + std::to_string(c.table) + "|" + std::to_string(c.chair) + "|" + (c.lookOn ? "1" : "0") +
                       "|0|" + c.title + "|" + std::to_string(c.port) + "|" + std::to_string(c.room.options) + "|" +
                       std::to_string(c.room.type) + "|" + std::to_string(c.room.features);
    return "\"" + line + "\"";
}

// The window comes first because both the watch and the launch line need it. A watch that fails is
// only noted and does not fail Start. Without startClient the work ends after the watch, and no
// settings are touched.
bool StandInHall::Start(bool startClient) {
    m_window = plat::CreateMessageWindow(
        [this](plat::WindowId, uint32_t msg, plat::WParam w, plat::LParam l) { return OnMessage(msg, w, l); });
    if (!m_window) return false;
    m_remote = plat::PublishWindow(m_window, "GameHallFrame");
    if (!m_remote) return false;
    Note("hall window " + std::to_string(m_remote));
    // The table as the server has it, before the client asks for it.
    if (m_config.watchTable) WatchTable();
    if (!startClient) return true;
    // Settings a killed hall left changed go back to the user's before anything is noted.
    m_settings.RecoverAbandoned();
    // Only the match switch can stop the start: without it the client would not come up in match
    // mode. The shop host and complaint site are noted when they fail, and the client starts all
    // the same.
    if (m_config.match.matchId != 0 && !SetMatchSwitch()) {
        Note("the client's match switch could not be set");
        return false;
    }
    if (!m_config.shopHost.empty() && !SetShopHost()) Note("the client's shop host could not be set");
    if (!m_config.pageHost.empty() && !SetComplaintSite()) Note("the client's complaint site could not be set");
    plat::StartupTrace("hall starts the client");
    if (!plat::StartProgram(m_config.clientPath, {LaunchLine()}, &m_clientPid)) {
        Note("client could not be started");
        // No client will read the changed settings now, so they go back at once rather than at
        // destruction.
        m_settings.RestoreAll();
        return false;
    }
    // Only the client this hall started may send it records.
    plat::SetAcceptedSender(m_window, m_clientPid);
    Note("client started, pid " + std::to_string(m_clientPid));
    return true;
}

// A client at /opt/game/client gives client.ini in the data folder; a path without a slash is used
// whole. Searching the GBK bytes for '/' cannot hit half a character, since the second byte of a
// GBK pair is 0x40 or above and '/' is 0x2F.
std::string ClientIniPath(const std::string& clientPath) {
    const std::string path = plat::Utf8ToGbk(clientPath);
    const size_t slash = path.find_last_of('/');
    return plat::DataFolderText() + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".ini";
}

bool StandInHall::SetMatchSwitch() {
    // The client reads its switch from its settings file in the data folder, named after the program.
    const std::string ini = ClientIniPath(m_config.clientPath);
    // The settings file lies in this folder, which need not exist yet when the client has never
    // run.
    if (!plat::MakeDirectories(plat::DataFolderText())) return false;
    if (!m_settings.Set(ini, kMatchSection, kMatchKey, "1", "0")) return false;
    Note("match switch set in " + ini);
    return true;
}

// Puts back this one entry only; the shop host and complaint site stay changed for the rest of the
// client's run.
void StandInHall::RestoreMatchSwitch() { m_settings.Restore(kMatchSection, kMatchKey); }

// The host is written bare, without a scheme, while SetComplaintSite writes a full http address.
bool StandInHall::SetShopHost() {
    const std::string ini = ClientIniPath(m_config.clientPath);
    if (!plat::MakeDirectories(plat::DataFolderText())) return false;
    if (!m_settings.Set(ini, kShopSection, kShopKey, m_config.shopHost)) return false;
    Note("shop host " + m_config.shopHost + " set in " + ini);
    return true;
}

bool StandInHall::SetComplaintSite() {
    const std::string ini = ClientIniPath(m_config.clientPath);
    if (!plat::MakeDirectories(plat::DataFolderText())) return false;
    // The complaint page is the hall's page server's, like the shop's.
    const std::string site = "http://" + m_config.pageHost;
    if (!m_settings.Set(ini, kComplaintSection, kComplaintKey, site)) return false;
    Note("complaint site " + site + " set in " + ini);
    return true;
}

std::string StandInHall::OpenPage(const std::string& url) {
    if (m_config.pageHost.empty()) return "大厅没有网站，打不开这个网页。";
    // The hall shows only its own pages (its page server's), in the browser; the shop button asks
    // for the server's bare address.
    const std::string own = "http://" + m_config.pageHost;
    // The slash is part of the prefix so that a longer port does not match: with page host
    // "host:80", an address on "host:8080" is refused because '8' follows where '/' must. rfind
    // from position 0 tests only the start of the text, and the comparison is exact, including
    // case.
    if (url != own && url.rfind(own + "/", 0) != 0) return "大厅只打开自己网站的网页，不打开这个地址。";
    if (!plat::OpenUrl(url)) return "这台电脑上没有能打开网页的程序，网页打不开。";
    return {};
}

void StandInHall::TellUrlsNotOpened() {
    std::vector<UrlNotOpened> pending;
    // Taking the list over first keeps the loop on a vector of its own, so a page added to
    // m_urlsNotOpened meanwhile waits for the next message. Each entry is tried once; a failed one
    // is noted and not queued again.
    pending.swap(m_urlsNotOpened);
    for (const UrlNotOpened& p : pending)
        if (!SendEnciphered(p.to, kCopyUrlNotOpened, BuildUrlNotOpened(p.url, p.reason)))
            Note("the client was not told that the page was not opened");
}

bool StandInHall::WatchTable() {
    // A match player sits at no table of the hall's: the server only takes the name for the
    // account and tells the account, and the watch ends there.
    const bool match = m_config.match.matchId != 0;
    m_watch = std::make_unique<HallTableWatch>(m_config.serverKey);
    std::vector<TableMemberChange> now;
    std::string error;
    // A configured port of 0 means the default here. On failure the watch is dropped, so OnMessage
    // no longer offers it messages, and users are looked up in the accounts database alone.
    if (!m_watch->Start(m_config.server, m_config.port ? m_config.port : kDefaultServerPort, m_window, m_config.userId,
                        match ? kWatchNoTable : m_config.table, m_config.userName, &now, &error)) {
        Note("table watch: " + error);
        m_watch.reset();
        return false;
    }
    // The client is not told of these: they are where the table stood at the start, and the client
    // gets them with its initial record.
    ApplyMembers(now, false);
    if (match) {
        // Dropping the watch loses nothing already told: ApplyMembers has stored the account in
        // m_own, where Known finds it.
        m_watch.reset();
        Note("account named on the server");
        return true;
    }
    Note("table watch: table " + std::to_string(m_config.table) + ", " + std::to_string(m_members.size()) + " there");
    return true;
}

// The pointer leads into m_members or m_own, so it holds only until the next ApplyMembers; callers
// copy the user at once.
const HallUser* StandInHall::Known(int32_t userId) const {
    // A member's figures follow the table; the own account is as the watch began.
    for (const auto* list : {&m_members, &m_own})
        for (const HallUser& u : *list)
            if (u.userId == userId) return &u;
    return nullptr;
}

void StandInHall::ApplyMembers(const std::vector<TableMemberChange>& changes, bool tellClient) {
    // Indexed by the value of Kind, with a blank for the unused 0. A new Kind needs its name here,
    // or the lookup below runs past the end.
    static const char* const kinds[] = {"", "joined", "left", "figures", "own"};
    for (const TableMemberChange& c : changes) {
        const HallUser& u = c.user;
        Note("member " + std::string(kinds[c.kind]) + " " + std::to_string(u.userId) + " chair " +
             std::to_string(u.chair) + (u.lookOn ? " looking on" : ""));
        // The own account is no seat at the table: it replaces the one held before and never
        // reaches the client.
        if (c.kind == TableMemberChange::Own) {
            m_own = {u};
            continue;
        }
        // A user is at one place of the table at a time.
        std::erase_if(m_members, [&](const HallUser& m) { return m.userId == u.userId; });
        // Joined and Figures both store the fresh record in place of the one just erased, so a
        // repeated Joined makes no duplicate and Figures for a user not yet listed adds him.
        if (c.kind != TableMemberChange::Left) m_members.push_back(u);
        // Until an initial record has been delivered the client needs no news, as that record is
        // built from m_members with this change already in it. The hall's own user is skipped as
        // well.
        if (!tellClient || !m_clientWindow || m_initSent == 0 || u.userId == m_config.userId) continue;
        // Other changes stay in m_members without a record to the client. A departure is sent only
        // for the watched chair: looking on at chair 2, the client hears that its player left, but
        // not that the one at chair 3 did, nor when the id is at or above kServerRobotIdBase.
        if (c.kind == TableMemberChange::Joined && u.lookOn)
            SendLookerEnter(u);
        else if (c.kind == TableMemberChange::Left && !u.lookOn && m_config.lookOn && u.chair == m_config.chair &&
                 u.userId < kServerRobotIdBase)
            SendPlayerLeft(u.userId, u.chair);  // the player he watches has gone
    }
}

// Without a condition it handles messages for the full time and answers true. With ms 0 it still
// empties the queue and asks the condition.
bool StandInHall::PumpUntil(const std::function<bool()>& cond, uint32_t ms) {
    uint32_t start = plat::TickCount();
    for (;;) {
        plat::Message m;
        while (plat::PeekNextMessage(&m)) plat::DispatchMessage(m);
        if (cond && cond()) return true;
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, 32 ms.
        const uint32_t spent = plat::TickCount() - start;
        if (spent >= ms) return cond ? cond() : true;
        // Woken by the client's next record rather than after a fixed sleep; cond is asked at
        // least every 5 ms.
        plat::WaitEventsOrMessage(nullptr, 0, std::min<uint32_t>(5, ms - spent));
    }
}

void StandInHall::Note(const std::string& line) { m_log.push_back(line); }

// Table, chair and onlooker mark come from the config, even when the server has told of him
// elsewhere. The configured name is only a fallback, which AsServerHolds replaces once an account
// is known.
HallUser StandInHall::OwnUser() const {
    HallUser given = StandInPlayer(m_config.userId);
    if (!m_config.userName.empty()) given.name = m_config.userName;
    given.table = m_config.table;
    given.chair = m_config.chair;
    given.lookOn = m_config.lookOn ? 1 : 0;
    return AsServerHolds(given);
}

// Merges two sources: name and figures from the server, place, flags and state from the caller.
// Given "A" at chair 2 where the account says "B", the result is "B" at chair 2. The accounts
// database is asked only when the watch has not told of the user.
HallUser StandInHall::AsServerHolds(const HallUser& given) const {
    bool known = false;
    const HallUser* told = Known(given.userId);
    HallUser u = told ? *told : ServerPlayer(given.userId, m_accounts, &known);
    known = known || told;
    if (!known) u.name = given.name;
    u.flags = given.flags;
    u.state = given.state;
    u.table = given.table;
    u.chair = given.chair;
    u.lookOn = given.lookOn;
    return u;
}

bool StandInHall::SendEnciphered(plat::RemoteWindow to, uint32_t code, const std::vector<uint8_t>& plain) {
    std::vector<uint8_t> data = Encipher(m_config.key, plain);
    // An empty result from Encipher counts as a failure and nothing is sent. The attempt is logged
    // either way.
    bool ok = !data.empty() && plat::SendCopyData(to, m_remote, code, data.data(), data.size(), 5000);
    plat::StartupTrace("hall: record sent");
    Note("sent record " + std::to_string(code) + (ok ? "" : " (not delivered)"));
    return ok;
}

bool StandInHall::SendLookerEnter(const HallUser& user) {
    return m_clientWindow && SendEnciphered(m_clientWindow, kCopyLookerEnter, BuildUser(AsServerHolds(user)));
}

bool StandInHall::SendPlayerLeft(int32_t userId, int32_t chair) {
    return m_clientWindow &&
           SendEnciphered(m_clientWindow, kCopyPlayerLeft, BuildPlayerLeft(m_remote, userId, m_config.table, chair));
}

// Sends the user just as given; unlike SendLookerEnter it merges in no account data, so callers do
// that beforehand.
bool StandInHall::SendPlayerDetail(const HallUser& user) {
    return m_clientWindow && SendEnciphered(m_clientWindow, kCopyPlayerDetail, BuildUser(user));
}

plat::LResult StandInHall::OnMessage(uint32_t msg, plat::WParam w, plat::LParam l) {
    std::vector<TableMemberChange> changes;
    bool ended = false;
    // The watch sees each message first, and one it takes goes no further. When the connection
    // ends, m_members keeps what was last told.
    if (m_watch && m_watch->Take(msg, w, l, &changes, &ended)) {
        if (ended) Note("table watch: the server's connection ended");
        ApplyMembers(changes, true);
        return 0;
    }
    switch (msg) {
    case kMsgGameWindow:
    case kMsgMatchGameWindow: {
        // Stored before any reply, since the Send methods for table news address this window.
        m_clientWindow = plat::RemoteWindow(w);
        plat::StartupTrace("hall: game window announced");
        Note("game window " + std::to_string(m_clientWindow) + " table " + std::to_string(l));
        if (msg == kMsgMatchGameWindow) {
            RestoreMatchSwitch();  // read by the client when it started
            // Counted only when delivered, because ApplyMembers takes a count above 0 to mean that
            // the client has its table.
            if (SendEnciphered(m_clientWindow, kCopyInit, BuildMatchInit(m_config.room, OwnUser(), m_config.match)))
                ++m_initSent;
            return 0;
        }
        // The own user stands first in exactly one of the two lists, depending on lookOn.
        std::vector<HallUser> seats{OwnUser()}, lookers;
        if (m_config.lookOn) {
            seats.clear();
            lookers.push_back(OwnUser());
        }
        for (const auto& u : m_config.others) (u.lookOn ? lookers : seats).push_back(AsServerHolds(u));
        // Whoever the server has at the table that the hall holds no other record of: a user
        // is listed once, a chair holds one player (the own user's chair is his).
        for (const HallUser& m : m_members) {
            // The user and the configured others come before what the server told: if user 10001
            // holds chair 0, a server player 10002 at chair 0 is left out. An onlooker is compared
            // by id alone, since his chair is the one he watches and is normally taken.
            auto same = [&](const HallUser& u) { return u.userId == m.userId || (!m.lookOn && u.chair == m.chair); };
            if (std::none_of(lookers.begin(), lookers.end(), [&](const HallUser& u) { return u.userId == m.userId; }) &&
                std::none_of(seats.begin(), seats.end(), same))
                (m.lookOn ? lookers : seats).push_back(m);
        }
        if (SendEnciphered(m_clientWindow, kCopyInit, BuildTableInit(m_config.room, m_config.table, seats, lookers)))
            ++m_initSent;
        return 0;
    }
    case kMsgSignRequest: {
        Note("sign request " + std::to_string(uint32_t(l)));
        // The reply goes to the window named in the request, which need not be the announced one,
        // and carries the request's number back.
        SendEnciphered(plat::RemoteWindow(w), kCopySignReply,
                       BuildSignReply(m_config.userId, m_config.signText, uint32_t(l)));
        return 0;
    }
    case kMsgQueryPlayer: {
        Note("player query " + std::to_string(l));
        // The check gets the whole 64-bit value, before the casts below cut it down: 4294977297
        // would turn into 10001.
        if (!IsQueryableUserId(int64_t(l))) return 0;
        // Answered with what the server holds now: the figures change from round to round.
        bool given = int32_t(l) == m_config.userId;
        for (const auto& u : m_config.others)
            if (u.userId == int32_t(l)) {
                SendPlayerDetail(AsServerHolds(u));
                given = true;
            }
        if (int32_t(l) == m_config.userId) SendPlayerDetail(OwnUser());
        if (!given) {
            // Someone the hall has no place for: the watch's record is sent if there is one,
            // otherwise what the accounts database gives.
            const HallUser* told = Known(int32_t(l));
            SendPlayerDetail(told ? *told : ServerPlayer(int32_t(l), m_accounts));
        }
        return 0;
    }
    case kMsgForward:
        Note("forward " + std::to_string(l));
        return 0;
    case kMsgTellUrlsNotOpened:
        TellUrlsNotOpened();
        return 0;
    case kMsgChangeClothing:
        Note("change clothing " + std::to_string(w));
        return 0;
    case kMsgBecomeMember:
        Note("become member " + std::to_string(w));
        return 0;
    case plat::WM_COPYDATA: {
        const auto* cd = reinterpret_cast<const plat::CopyData*>(l);
        const auto* p = static_cast<const uint8_t*>(cd->data);
        HallStatus st;
        // Status records are parsed as they arrive, while an open-url record must first be
        // deciphered with the hall key. The result 1 tells the sender that the record was
        // understood. One that does not parse falls through to the note at the end and gets 0.
        if (ParseStatus(cd->code, p, cd->size, &st)) {
            m_statuses.push_back(st);
            Note("status " + std::to_string(st.code) + " window " + std::to_string(st.window) + " user " +
                 std::to_string(st.userId));
            return 1;
        }
        if (cd->code == kCopyOpenUrl) {
            auto plain = Decipher(m_config.key, p, cd->size);
            HallUrlRequest req;
            if (ParseUrlRequest(plain.data(), plain.size(), &req)) {
                m_urls.push_back(req);
                Note("open url " + req.url);
                const std::string reason = OpenPage(req.url);
                if (!reason.empty()) {
                    Note("the page could not be opened: " + reason);
                    m_urlsNotOpened.push_back({plat::RemoteWindow(w), req.url, reason});
                    // Posted rather than sent from here, so the client has its answer to this
                    // record before the refusal reaches it. The answer is 1 even when the page did
                    // not open.
                    plat::PostToWindow(m_window, kMsgTellUrlsNotOpened, 0, 0);
                }
                return 1;
            }
        }
        Note("record " + std::to_string(cd->code) + " of " + std::to_string(cd->size) + " bytes not understood");
        return 0;
    }
    default:
        Note("message " + std::to_string(msg));
        return 0;
    }
}

// The home folder is joined without a separator, so "/home/u/" gives /home/u/system/rvtq.ini. The
// file is created before the profile write so that its owner-only mode is already in place when
// the entry goes in.
bool PublishHallProgram(const std::string& home, const std::string& exePath) {
    if (home.empty() || exePath.empty()) return false;
    const std::string system = home + "system/";
    const std::string ini = system + "rvtq.ini";
    if (!plat::MakeDirectories(system)) return false;
    // The file also holds the client's machine id: owner-only, like the client makes it.
    if (plat::CreatePrivateFile(ini, {}) == plat::CreateStatus::Failed) return false;
    return plat::WriteProfileString("SYSTEM", "ExePath", exePath, ini);
}

}  // namespace halltool
