// The hall link against the stand-in hall over the platform's ipc: the hall runs on a thread of its
// own, the client's game window and relay thread in this one; a third process tries its luck.
#include "app/core/hall_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "app/windows/frame_window.h"
#include "app_test_support.h"
#include "engine/widgets/rich_text_markup.h"
#include "frame_fakes.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/ipc.h"
#include "platform/shell.h"
#include "tools/hall/stand_in_hall.h"

namespace {

using frametest::Log;

ConnectionKey HallKey() {
    ConnectionKey key{};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(0x30 + i * 5);
    return key;
}

// The stand-in hall on its own thread; commands run there.
class HallThread {
public:
    explicit HallThread(halltool::HallConfig config) {
        m_thread = std::thread([this, config] {
            halltool::StandInHall hall(config);
            m_started = hall.Start(false);
            m_remote = hall.HallWindow();
            m_ready.store(true);
            while (!m_stop.load()) {
                hall.PumpUntil(nullptr, 5);
                std::vector<std::function<void(halltool::StandInHall&)>> commands;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    commands.swap(m_commands);
                    m_statuses = hall.Statuses();
                    m_urls = hall.UrlRequests();
                    m_log = hall.Log();
                    m_initSent = hall.InitSent();
                }
                for (auto& c : commands) c(hall);
            }
        });
        while (!m_ready.load()) plat::SleepMs(1);
    }
    ~HallThread() {
        m_stop.store(true);
        m_thread.join();
    }
    bool Started() const { return m_started; }
    plat::RemoteWindow Remote() const { return m_remote; }
    void Run(std::function<void(halltool::StandInHall&)> command) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.push_back(std::move(command));
    }
    std::vector<halltool::HallStatus> Statuses() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_statuses;
    }
    std::vector<halltool::HallUrlRequest> Urls() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_urls;
    }
    int InitSent() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_initSent;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_ready{false}, m_stop{false};
    bool m_started = false;
    plat::RemoteWindow m_remote = 0;
    std::mutex m_lock;
    std::vector<std::function<void(halltool::StandInHall&)>> m_commands;
    std::vector<halltool::HallStatus> m_statuses;
    std::vector<halltool::HallUrlRequest> m_urls;
    std::vector<std::string> m_log;
    int m_initSent = 0;
};

using apptest::PumpUntil;

class HallLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_ipc.Path().empty());
        ASSERT_TRUE(plat::SelectDisplay(plat::DisplayKind::Headless));

        config.key = HallKey();
        config.userId = 501;
        config.table = 3;
        config.chair = 2;
        config.room.levelNames = {"新手", "熟手"};
        config.room.name = "练习房";
        config.room.serverName = "一区";
        halltool::HallUser other;
        other.userId = 777;
        other.name = "对家";
        other.chair = 0;
        other.table = 3;
        config.others.push_back(other);
    }

    // The client: launch fields from the hall, the relay thread, the game window.
    void StartClient(plat::RemoteWindow hall) {
        app = std::make_unique<frametest::TestApp>(log);
        GameLaunchParams& l = app->Launch();
        l.gameId = 7;
        l.hallWindow = hall;
        l.hallValue2 = 42;
        l.userId = config.userId;
        l.table = config.table;
        l.chair = config.chair;
        app->SetHallKey(HallKey());
        app->SetWaitWindowHost(&waitHost);
        ASSERT_TRUE(app->StartCommThread());
        frame = std::make_unique<frametest::TestFrame>(app.get());
        ASSERT_TRUE(frame->CreateFrame("麻将"));
        frame->SetMainView(&view);
        frame->SetInitFailurePause(0);
        app->frame = frame.get();
        app->AnnounceGameWindow(frame->GetWindowId());
        ASSERT_NE(app->GetGameRemoteWindow(), 0u);
    }
    void StopClient() {
        if (app) app->StopCommThread();
        frame.reset();
        if (app) app->frame = nullptr;
        app.reset();
    }

    apptest::TempIpcDir m_ipc{"kwzp-link"};
    halltool::HallConfig config;
    Log log;
    frametest::FakeView view{log};
    MemoryWaitWindowHost waitHost;
    std::unique_ptr<frametest::TestApp> app;
    std::unique_ptr<frametest::TestFrame> frame;
};

TEST_F(HallLinkTest, InitDataStatusAndSignRequestThroughTheStandInHall) {
    HallThread hall(config);
    ASSERT_TRUE(hall.Started());
    StartClient(hall.Remote());

    // The announcement brings the init data; the window then finishes the start-up.
    ASSERT_TRUE(PumpUntil([&] { return log.Has("view.init") && hall.InitSent() == 1; }, 5000));
    EXPECT_EQ(app->GetUserIdAtChair(2), 501);
    EXPECT_EQ(app->GetUserIdAtChair(0), 777);
    EXPECT_EQ(app->GetUserNameAtChair(0), "对家");
    EXPECT_EQ(app->GetRoomName(), "练习房");
    EXPECT_EQ(app->GetServerName(), "一区");
    EXPECT_EQ(app->GetLevelName(1), "熟手");
    EXPECT_EQ(app->GetTableNo(), 3);
    EXPECT_TRUE(log.Has("bar.advert"));

    // Status records: 2, then 5 once the connection dropped in a game.
    app->SendHallStatus(static_cast<int>(frame->GetWindowId()));
    app->SetDroppedInGame(1);
    app->SendHallStatus(0);
    ASSERT_TRUE(PumpUntil([&] { return hall.Statuses().size() == 2; }, 5000));
    const auto statuses = hall.Statuses();
    EXPECT_EQ(statuses[0].code, HALL_COPYDATA_STATUS);
    EXPECT_EQ(statuses[0].window, app->GetGameRemoteWindow());
    EXPECT_EQ(statuses[0].userId, 501);
    EXPECT_EQ(statuses[0].table, 3);
    EXPECT_EQ(statuses[0].chair, 2);
    EXPECT_EQ(statuses[0].gameId, 7);
    EXPECT_EQ(statuses[0].dropped, 0);
    EXPECT_EQ(statuses[1].code, HALL_COPYDATA_STATUS_DROPPED);
    EXPECT_EQ(statuses[1].window, 0u);
    EXPECT_EQ(statuses[1].dropped, 1);

    // A sign request: the hall answers the relay thread's window, the UI thread gets the text.
    EXPECT_EQ(app->RequestSignText(), "stand-in-sign");
    EXPECT_EQ(app->GetSignedUrl("http://a.example/p?x=1", 1), "http://a.example/p?x=1&uid=501&sign=stand-in-sign");
    EXPECT_EQ(app->GetSignedUrl("http://a.example/p", 0), "http://a.example/p");

    // The URL request is cut at 255 characters.
    const std::string longUrl = "http://a.example/" + std::string(300, 'x');
    EXPECT_EQ(app->OpenUrlInHall(longUrl, 1), 1);
    ASSERT_TRUE(PumpUntil([&] { return hall.Urls().size() == 1; }, 5000));
    EXPECT_EQ(hall.Urls()[0].url, longUrl.substr(0, 255));
    EXPECT_EQ(hall.Urls()[0].flag, 1);
    EXPECT_EQ(hall.Urls()[0].value2, 42);
    EXPECT_EQ(hall.Urls()[0].window, app->GetGameRemoteWindow());

    // An onlooker and a player's details from the hall.
    halltool::HallUser looker;
    looker.userId = 900;
    looker.name = "看客";
    looker.lookOn = 1;
    hall.Run([looker](halltool::StandInHall& h) { h.SendLookerEnter(looker); });
    ASSERT_TRUE(PumpUntil([&] { return log.Has("looker 900"); }, 5000));
    EXPECT_TRUE(app->IsLookOnUser(900));
    EXPECT_EQ(app->Table().lookOnCount, 1);
    hall.Run([looker](halltool::StandInHall& h) { h.SendPlayerDetail(looker); });
    ASSERT_TRUE(PumpUntil([&] { return log.Has("smallboard 900"); }, 5000));
    EXPECT_TRUE(log.Has("card 900"));

    // The hall reports the player at chair 0 gone: the name is shown and the window closes later.
    hall.Run([](halltool::StandInHall& h) { h.SendPlayerLeft(777, 0); });
    ASSERT_TRUE(PumpUntil([&] { return frame->IsTimerRunning(TIMER_CLOSE_DELAY); }, 5000));
    StopClient();
}

TEST_F(HallLinkTest, ARecordFromAThirdProcessIsRefused) {
    HallThread hall(config);
    ASSERT_TRUE(hall.Started());
    StartClient(hall.Remote());
    ASSERT_TRUE(PumpUntil([&] { return log.Has("view.init"); }, 5000));
    const int lookersBefore = app->Table().lookOnCount;

    // Another process of the same user that knows the window: a looker record and a post of a copy-data message.
    const std::string out = m_ipc.Path() + "/peer.txt";
    std::atomic<bool> done{false};
    std::thread peer([&] {
        const std::string cmd = std::string(KWZP_IPC_PEER) + " " + out + " copy " +
                                std::to_string(app->GetGameRemoteWindow()) + " 4 " + std::string(320, 'A');
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        done.store(true);
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }, 10000));
    peer.join();
    std::ifstream in(out);
    std::string answer;
    std::getline(in, answer);
    EXPECT_EQ(answer, "fail.");
    EXPECT_EQ(app->Table().lookOnCount, lookersBefore);
    EXPECT_FALSE(log.Has("looker"));

    // Posting WM_COPYDATA is never passed on (it would carry a pointer of the sender).
    EXPECT_FALSE(plat::PostToRemote(app->GetGameRemoteWindow(), plat::WM_COPYDATA, 0, 1234));
    StopClient();
}

TEST_F(HallLinkTest, RefusedInitDataClosesTheWindow) {
    config.chair = 1;  // the hall seats the user at chair 1, the launch line says 2
    HallThread hall(config);
    ASSERT_TRUE(hall.Started());
    config.chair = 2;
    StartClient(hall.Remote());
    ASSERT_TRUE(PumpUntil([&] { return hall.InitSent() == 1; }, 5000));
    // WM_CLOSE reached the window: the user is a player without a running game, so it leaves.
    ASSERT_TRUE(PumpUntil([&] { return frame->destroyed; }, 5000));
    EXPECT_FALSE(log.Has("view.init"));
    StopClient();
}

// A page the hall does not open (no program opens web pages on the machine, or it is not one of the
// hall's) comes back to the client, which says why in a box as a button without an address does;
// a page the hall opened says nothing.
TEST_F(HallLinkTest, APageTheHallDidNotOpenIsToldWithItsReason) {
    config.pageHost = "127.0.0.1:4242";
    std::atomic<bool> openerWorks{false};
    std::vector<std::string> opened;
    std::mutex openedLock;
    plat::SetUrlOpener([&](const std::string& url) {
        std::lock_guard<std::mutex> guard(openedLock);
        opened.push_back(url);
        return openerWorks.load();
    });
    HallThread hall(config);
    ASSERT_TRUE(hall.Started());
    StartClient(hall.Remote());
    ASSERT_TRUE(PumpUntil([&] { return log.Has("view.init"); }, 5000));
    const struct Case {
        const char* url;
        bool opens;
        const char* box;  // the box's text, or null for none
    } cases[] = {
        {"http://127.0.0.1:4242/props", false, "box 0 5 0 - 这台电脑上没有能打开网页的程序，网页打不开。"},
        {"http://127.0.0.1:4242/advice.aspx?gameid=7", true, nullptr},
        {"http://kefu.example/advice.aspx?gameid=7", true, "box 0 5 0 - 大厅只打开自己网站的网页，不打开这个地址。"},
    };
    size_t asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        openerWorks.store(c.opens);
        log.lines.clear();
        EXPECT_EQ(app->OpenUrlInHall(c.url, 1), 1);
        ++asked;
        ASSERT_TRUE(PumpUntil([&] { return hall.Urls().size() == asked; }, 5000));
        if (c.box) {
            ASSERT_TRUE(PumpUntil([&] { return log.Has("box"); }, 5000));
            EXPECT_EQ(log.lines, std::vector<std::string>{c.box});
        } else {
            PumpUntil([&] { return log.Has("box"); }, 300);
            EXPECT_FALSE(log.Has("box"));
        }
    }
    plat::SetUrlOpener({});
    EXPECT_EQ(opened, (std::vector<std::string>{cases[0].url, cases[1].url}));
    StopClient();
}

// The record is read within its size: a short one is refused, a reason filling its field is cut
// at the field and escaped.
TEST_F(HallLinkTest, ANotOpenedRecordIsReadWithinItsFields) {
    HallThread hall(config);
    ASSERT_TRUE(hall.Started());
    StartClient(hall.Remote());
    ASSERT_TRUE(PumpUntil([&] { return log.Has("view.init"); }, 5000));
    log.lines.clear();
    auto send = [&](std::vector<uint8_t> plain) {
        const std::vector<uint8_t> sealed = halltool::Encipher(config.key, plain);
        hall.Run([this, sealed](halltool::StandInHall& h) {
            plat::SendCopyData(app->GetGameRemoteWindow(), h.HallWindow(), HALL_COPYDATA_URL_NOT_OPENED, sealed.data(),
                               sealed.size(), 5000);
        });
    };
    send(std::vector<uint8_t>(496, 'x'));  // shorter than the record
    std::vector<uint8_t> full(512, 0);
    std::fill(full.begin() + 256, full.end(), '<');  // no terminator in the reason's field
    send(full);
    ASSERT_TRUE(PumpUntil([&] { return log.Has("box"); }, 5000));
    PumpUntil([] { return false; }, 200);
    std::string escaped;
    for (int i = 0; i < 256; ++i) escaped += "#<";
    EXPECT_EQ(log.lines, std::vector<std::string>{"box 0 5 0 - " + escaped});
    StopClient();
}

TEST(HallCipher, LengthsAndRefusals) {
    const ConnectionKey key = HallKey();
    std::vector<uint8_t> plain(532, 7);
    const auto sealed = EncryptHallData(key, plain.data(), plain.size());
    EXPECT_EQ(sealed.size(), 544u);
    const auto back = DecryptHallData(key, sealed.data(), sealed.size());
    ASSERT_EQ(back.size(), 544u);
    EXPECT_EQ(0, std::memcmp(back.data(), plain.data(), plain.size()));
    EXPECT_EQ(back[540], 0);
    EXPECT_TRUE(DecryptHallData(key, sealed.data(), 100).empty());  // not a multiple of 16
    EXPECT_TRUE(DecryptHallData(key, sealed.data(), 0).empty());
}

TEST(HallSignList, LateAndForeignRepliesAreHarmless) {
    HallSignRequests list;
    const uint32_t ref = list.Add(501);
    std::vector<uint8_t> reply(kSignReplyBytes, 0);
    auto put = [&reply](size_t at, int32_t v) { std::memcpy(reply.data() + at, &v, 4); };
    put(0, 501);
    std::memcpy(reply.data() + 8, "abc", 3);
    put(kSignReferenceAt, static_cast<int32_t>(ref + 5));
    EXPECT_FALSE(list.Answer(reply.data(), reply.size()));  // names no request
    EXPECT_FALSE(list.Answer(reply.data(), reply.size() - 1));
    EXPECT_EQ(list.Wait(ref, 10), "");  // time-out: the event is dropped
    put(kSignReferenceAt, static_cast<int32_t>(ref));
    EXPECT_TRUE(list.Answer(reply.data(), reply.size()));  // late: written, nobody signalled
    const uint32_t second = list.Add(501);
    std::thread relay([&] {
        std::vector<uint8_t> r = reply;
        int32_t v = static_cast<int32_t>(second);
        std::memcpy(r.data() + kSignReferenceAt, &v, 4);
        list.Answer(r.data(), r.size());
    });
    EXPECT_EQ(list.Wait(second, 5000), "abc");
    relay.join();
    EXPECT_EQ(list.Count(), 2u);
}

TEST(HallSignList, AFullSignFieldIsCutOnACharacter) {
    // 254 ASCII bytes and the lead byte of a two-byte character fill the field without a NUL.
    HallSignRequests list;
    const uint32_t ref = list.Add(501);
    std::vector<uint8_t> reply(kSignReplyBytes, 0);
    const int32_t user = 501, reference = static_cast<int32_t>(ref);
    std::memcpy(reply.data(), &user, 4);
    std::memset(reply.data() + 8, 'a', kSignTextBytes);
    reply[8 + 254] = 0xB0;
    reply[8 + 255] = 0xA1;
    std::memcpy(reply.data() + kSignReferenceAt, &reference, 4);
    ASSERT_TRUE(list.Answer(reply.data(), reply.size()));
    EXPECT_EQ(list.Wait(ref, 1000), std::string(254, 'a'));
}

// Reads markup as a view with links on does and counts what would become a link.
class LinkCounter : public RichTextSink {
public:
    int WalkChar(const char* p) override { return std::max(RichCharBytes(p), 1); }
    int WalkTag(const std::string& inner) override {
        const RichTextTag t = ReadRichTextTag(inner, 72, true);
        if (t.hasUrl || t.hasUrlText || t.hasUrlLoad) ++links;
        return t.recognised || t.hasUrlLoad ? 1 : 0;
    }
    int WalkObjectTag(const std::string& inner) override {
        const RichObjectTag t = ReadRichObjectTag(inner);
        if (t.kind == RichObjectKind::LinkButton) ++links;
        return t.kind != RichObjectKind::None ? 1 : 0;
    }
    void WalkReset() override {}
    size_t& WalkPosition() override { return pos; }

    size_t pos = 0;
    int links = 0;
};

int LinksIn(const std::string& markup) {
    LinkCounter counter;
    WalkRichText(markup.c_str(), counter);
    return counter.links;
}

TEST(NoticeMarkup, LinkTagsAreStripped) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<notify><c=255>今日公告<url=http://x.example/>点此</url>", "<notify><c=255>今日公告点此"},
        {"a<url_text=http://x,看>b", "ab"},
        {"a<c=5 url_btn=x,pic>b", "ab"},
        {"#<url=x#>", "#<url=x#>"},  // escaped: plain text, kept
        {"<URL_LOAD=http://x>c", "c"},
        {"text<url=unterminated", "text"},
        // Not tags of this markup: the view prints them, so they stay as they are.
        {"<l=link>x</l><a href=y>z</a>", "<l=link>x</l><a href=y>z</a>"},
        // The view reads '#' then a GBK character, so the '<' after it opens a real tag.
        {"#\x81#<url=http://evil.example/>click", "#\x81#click"},
        {"#\xB0\xA1<url=http://evil.example/>click", "#\xB0\xA1"
                                                     "click"},
        {"##<url=x>y", "##y"},
        {"<c=1 <url=x>y", "y"},
        {"a<>b#rc<z=pic>", "a<>b#rc<z=pic>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripRichTextLinks(c.in), c.out) << c.in;
        EXPECT_EQ(LinksIn(StripRichTextLinks(c.in)), 0) << c.in;
    }
    // The counter does see the links those texts hide.
    EXPECT_EQ(LinksIn(cases[7].in), 1);
    EXPECT_EQ(LinksIn(cases[8].in), 1);
}

TEST(NoticeMarkup, NoStrippedTextOpensALink) {
    // Pieces that make tags, escapes, GBK pairs (lead bytes that swallow what follows) and link
    // keywords, in any order.
    const char* const pieces[] = {
        "<",   ">",    "#",        "##",   "#<", "url=", "url_text=a,b", "url_btn=a,b", "url_load=a,b", "URL=", "c=1",
        "z=p", "\x81", "\xB0\xA1", "\xB0", "a",  "\r",   "<>",           "u",           "rl=",          ";",    ",",
        "#r",  "e=b",  " "};
    std::mt19937 random(20240523);
    int changed = 0;
    for (int run = 0; run < 20000; ++run) {
        std::string text;
        const int count = 1 + static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        const std::string stripped = StripRichTextLinks(text);
        ASSERT_EQ(LinksIn(stripped), 0) << "from: " << text << " to: " << stripped;
        ASSERT_EQ(StripRichTextLinks(stripped), stripped) << text;
        std::string lower = text;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower.find("url") == std::string::npos) {
            ASSERT_EQ(stripped, text);
        }
        if (stripped != text) ++changed;
    }
    EXPECT_GT(changed, 1000);  // the run did reach links
}

TEST(HallKeySetting, MadeOnceAndReadBack) {
    testutil::TempHome home;
    ConnectionKey first{}, again{}, connection{};
    EXPECT_EQ(LoadHallKey(GetConnectionKeyPath(), &first), ConnectionKeyStatus::Created);
    EXPECT_EQ(LoadHallKey(GetConnectionKeyPath(), &again), ConnectionKeyStatus::Loaded);
    EXPECT_EQ(first, again);
    EXPECT_EQ(LoadConnectionKey(GetConnectionKeyPath(), &connection), ConnectionKeyStatus::Loaded);
    EXPECT_NE(connection, first);
}

// The local server makes the file with its key only: a missing name in an existing private file
// gets its own random key, and the server's key is kept.
TEST(HallKeySetting, AMissingNameIsAddedToTheServersFile) {
    testutil::TempHome home;
    const auto file = home.Path() / kConnectionKeyFile;
    std::ofstream(file) << "[Connection]\r\nKey=000102030405060708090a0b0c0d0e0f\r\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ConnectionKey hall{}, again{}, connection{};
    EXPECT_EQ(LoadHallKey(GetConnectionKeyPath(), &hall), ConnectionKeyStatus::Created);
    EXPECT_EQ(LoadHallKey(GetConnectionKeyPath(), &again), ConnectionKeyStatus::Loaded);
    EXPECT_EQ(hall, again);
    ASSERT_EQ(LoadConnectionKey(GetConnectionKeyPath(), &connection), ConnectionKeyStatus::Loaded);
    EXPECT_EQ(connection[15], 15);
}

}  // namespace

namespace {

TEST(HallSignedUrl, TheSignTextStaysOneQueryValue) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"stand-in-sign", "stand-in-sign"},
        {"", ""},
        {"a&uid=1#x", "a%26uid%3D1%23x"},
        {"a b+c/?", "a%20b%2Bc%2F%3F"},
        {"\xb0\xa1", "%B0%A1"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeQueryValue(c.in), c.out) << c.in;
}

}  // namespace
