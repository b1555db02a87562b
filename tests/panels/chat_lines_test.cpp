// The chat pane as players see it: other players' lines, table chat, the program's own lines, the
// line limit, and a seeded run of hostile player texts that must never give a link or a style.
#include "side_panel_fixture.h"
#include "panels/advert/advert_bar.h"
#include "panels/lists/user_list_bar.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

namespace {

// One row of the table below: the text a player sends, the whole pane that must result and the
// number of links in it. A face or picture appears in the expected text as braces around its
// description.
struct ChatCase {
    const char* name;
    std::string text;
    std::string shown;  // the pane after the line
    int links;
};

// Each row is sent through ChatFrom as user 2002, so the name and 说: come before the text. A
// carriage return and a line feed inside a text become one space each: "a\r\n <z" shows as "a",
// three spaces, "<z". A lone lead byte at the end is dropped. The quick phrase row is the
// exception: it loses its tag and keeps its own line break, so two breaks end the line.
TEST_F(SidePanelTest, OtherPlayersLinesShowMarkupAsText) {
    MakeBar();
    const ChatCase cases[] = {
        {"plain", "你好", " 张三说: 你好\n", 0},
        {"colour tag", "<c=255>红字<>", " 张三说: <c=255>红字<>\n", 0},
        {"link tag", "<url=http://evil.example>点我", " 张三说: <url=http://evil.example>点我\n", 0},
        {"link text rule", "<e=l>http://a.example<>", " 张三说: <e=l>http://a.example<>\n", 0},
        {"folder link", "<url_text=/etc,看>", " 张三说: <url_text=/etc,看>\n", 0},
        {"colour escape", "#r红", " 张三说: #r红\n", 0},
        {"escaped escape", "##", " 张三说: ##\n", 0},
        {"face", "#加油好", " 张三说: {#加油}好\n", 0},
        {"unknown face", "#没有", " 张三说: #没有\n", 0},
        {"fake system line", "a\r\n <z=lm系统通知> 你被踢了", " 张三说: a   <z=lm系统通知> 你被踢了\n", 0},
        {"cut character", std::string("ab\xC4"), " 张三说: ab\n", 0},
        {"quick phrase", "<c=8421440>顶着顶着!\r\n", " 张三说: 顶着顶着!\n\n", 0},
    };
    for (const ChatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown() and LinkCount() cover the whole pane, so it has to be empty before each row for
        // them to speak of this line alone.
        View()->Clear();
        ChatFrom(2002, c.text);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(LinkCount(), c.links);
        // The right characters could still be drawn styled or coloured, so each run is checked as
        // well as the text. The colour check accepts any of the four for any run; which part gets
        // which is pinned in the next test.
        for (const PaneRun& r : Runs()) {
            EXPECT_EQ(r.style, 0u) << r.text;
            EXPECT_TRUE(r.colour == kNameColour || r.colour == kTextColour || r.colour == 0 ||
                        r.colour == kQuickPhraseColour)
                << r.text;
        }
    }
}

// A sender's name gets the same treatment as the text: markup in it is shown, not obeyed. A
// member's line starts with a badge picture, and a highlighted sender's words get a style and
// colour that ordinary ones never have.
TEST_F(SidePanelTest, NamesAndColoursOfChatLines) {
    host.users[2002].name = "<c=255>坏#r人";
    host.users[3003].member = true;
    host.users[3003].highlighted = true;
    MakeBar();
    ChatFrom(2002, "嗨");
    std::vector<PaneRun> runs = Runs();
    EXPECT_EQ(Shown(), " <c=255>坏#r人说: 嗨\n");
    // Finds the first run that contains the part. It captures runs by reference, so it reads
    // whatever that variable holds at the time of the call, and gives a default PaneRun when
    // nothing matches.
    auto runOf = [&](const std::string& part) {
        for (const PaneRun& r : runs)
            if (r.text.find(part) != std::string::npos) return r;
        return PaneRun{};
    };
    // This character stands right after the <c=255> in the name, so its colour tells whether the
    // tag was obeyed.
    EXPECT_EQ(runOf("坏").colour, kNameColour);
    EXPECT_EQ(runOf("嗨").colour, kTextColour);

    View()->Clear();
    ChatFrom(3003, "注意");  // a member, highlighted: badge, red bold text
    EXPECT_EQ(Shown(), " {[图片]}李四说: 注意\n");
    runs = Runs();
    // The words come last on the line, so back() is their run and not the badge or the name. 255
    // is red, held in the low byte, and 0x80 is the bold bit.
    EXPECT_EQ(runs.back().colour, 255u);
    EXPECT_EQ(runs.back().style, 0x80u);

    View()->Clear();
    ChatFrom(9999, "谁");  // unknown sender: no name
    EXPECT_EQ(Shown(), " 说: 谁\n");
}

// The kind decides the form of the line: 8 puts the sender's name in front, 2 shows the text bare,
// 5 shows nothing. Unlike ChatFrom, an unknown sender's kind 8 line is dropped whole, and no line
// break is added at the end. The last two rows differ only in the colour number: 8421440 makes a
// quick phrase with a real break, while 255 leaves the tag visible and turns the break into two
// spaces.
TEST_F(SidePanelTest, TableChatKindsAndQuickPhrases) {
    MakeBar();
    struct Case {
        int sender, kind;
        std::string text, shown;
    } cases[] = {
        {2002, 8, "大家好", " 张三说: 大家好"},
        {1001, 8, "我来了", " 我说: 我来了"},
        {2002, 2, "<c=255>系统<>", "<c=255>系统<>"},
        {2002, 5, "别的", ""},
        {9999, 8, "无名", ""},
        {3003, 8, "<c=8421440>再来一盘!\r\n", " 李四说: 再来一盘!\n"},
        {3003, 8, "<c=255>再来一盘!\r\n", " 李四说: <c=255>再来一盘!  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Rows that expect an empty pane depend on this; text left from the row before would fail
        // them.
        View()->Clear();
        TableChat(c.sender, c.kind, c.text);
        EXPECT_EQ(Shown(), c.shown);
    }
    // The quick phrase shows in its own colour.
    View()->Clear();
    TableChat(3003, 8, CKwzpSystemBar::WrappedQuickPhrase(13));
    EXPECT_EQ(Runs().back().colour, kQuickPhraseColour);
    // A phrase is found only by its full wrapped form, tag and line break included. The same words
    // without "\r\n" give -1, so a caller must pass the text as it arrived, before any trimming.
    EXPECT_EQ(bar->FindQuickPhrase("<c=8421440>打牌啦快点开始!\r\n"), 0);
    EXPECT_EQ(bar->FindQuickPhrase("<c=8421440>打牌啦快点开始!"), -1);
    EXPECT_EQ(bar->FindQuickPhrase(""), -1);
}

// One event and the pane it must leave. The action gets the host as well as the bar, so a row can
// change the table or a flag before it calls the bar.
struct LineCase {
    const char* name;
    std::function<void(CKwzpSystemBar*, FakeBarHost&)> act;
    std::string shown;
};

// The rows share one bar and one host and run in the order listed, so a row may depend on the
// state left by those before it. The user's name holds angle brackets to show that program lines
// print names as plain text too.
TEST_F(SidePanelTest, ProgramLinesForTableEvents) {
    host.users[2002].name = "张<三>";
    MakeBar();
    // Builds a 320-byte player record with the user id at offset 0 and the table, counted from 0,
    // at offset 140. Table 4 is therefore shown as 第5桌.
    auto user = [](int id, int table) { return SidePanelTest::Record(320, {{0, id}, {140, table}}); };
    // Builds the 28-byte silver record: seven 32-bit words, with the user fixed at 2002. The rows
    // below vary the chair, the kind, the amounts and the destination.
    auto silver = [](int chair, int kind, int amount, int now, int base, int dest) {
        return SidePanelTest::Record(
            28, {{0, 2002}, {4, chair}, {8, kind}, {12, amount}, {16, now}, {20, base}, {24, dest}});
    };
    const LineCase cases[] = {
        {"entered",
         [&](auto* b, auto&) {
             auto r = user(2002, 4);
             b->OnPlayerEntered(r.data(), r.size());
         },
         " 张<三>进入第5桌 \n"},
        {"entered random",
         [&](auto* b, auto& h) {
             // With this flag set the line leaves out the table number. It is switched off again
             // after the call because later rows use the same host.
             h.randomTable = true;
             auto r = user(2002, 4);
             b->OnPlayerEntered(r.data(), r.size());
             h.randomTable = false;
         },
         " 张<三>进入 \n"},
        {"left",
         [&](auto* b, auto&) {
             auto r = user(2002, 0);
             b->OnPlayerLeft(r.data(), r.size());
         },
         " 张<三>离开第1桌 \n"},
        {"looker",
         [&](auto* b, auto&) {
             auto r = user(2002, 0);
             b->OnLookerEntered(r.data(), r.size());
         },
         " 张<三>进入旁观 \n"},
        // Every table-players record of the user's table arrives here: the first (entry) and
        // those of the same table say nothing; a new number says the move once.
        {"first table players", [&](auto* b, auto&) { b->OnTableChanged(); }, ""},
        {"same table's players", [&](auto* b, auto&) { b->OnTableChanged(); }, ""},
        {"moved",
         [&](auto* b, auto& h) {
             // The bar compares the host's table with the one it last saw; 6 is new and is shown
             // as 第7桌.
             h.table = 6;
             b->OnTableChanged();
         },
         " 您已经被换到第7桌\n"},
        {"new table's players again",
         [&](auto* b, auto& h) {
             // Still table 6, so nothing is said. The host goes back to 4 only after the call,
             // without telling the bar, which is why the random table row below reads 第5桌.
             b->OnTableChanged();
             h.table = 4;
         },
         ""},
        {"random table", [&](auto* b, auto&) { b->OnRandomTableAssigned(); }, " 您已经被随机分配到第5桌\n"},
        {"silver taken",
         [&](auto* b, auto&) {
             auto r = silver(0, 1, 500, 1500, 0, 0);
             b->OnSilverChanged(r.data(), r.size());
         },
         " {[图片]} 张<三>从保险箱中取出500两银子, 现有1500两银子 \n"},
        {"subsidy",
         [&](auto* b, auto&) {
             auto r = silver(0, 3, 300, 0, 0, 1);
             b->OnSilverChanged(r.data(), r.size());
         },
         " {[图片]} 张<三>领取了低保到后备箱，共300两银子 \n"},
        {"other chair",
         [&](auto* b, auto&) {
             // The same amounts as in the row for silver taken, but for chair 2: no line appears.
             auto r = silver(2, 1, 500, 1500, 0, 0);
             b->OnSilverChanged(r.data(), r.size());
         },
         ""},
        {"base silver",
         [&](auto* b, auto&) {
             // Chair 2 again, yet a line appears: a base amount other than 0 is announced whatever
             // the chair, and the other amounts are left out.
             auto r = silver(2, 1, 5, 5, 100, 0);
             b->OnSilverChanged(r.data(), r.size());
         },
         " {[图片]} 当前基础银为100两 \n"},
        {"server text",
         [&](auto* b, auto&) {
             auto r = SidePanelTest::Record(64, {}, {{16, "<url=http://x.example>维护"}});
             b->OnServerText(r.data(), r.size());
         },
         " {[图片]} <url=http://x.example>维护\n"},
        {"short server text",
         [&](auto* b, auto&) {
             // The text starts at offset 16, so a record of 8 bytes ends before it and must show
             // nothing.
             uint8_t r[8] = {};
             b->OnServerText(r, sizeof r);
         },
         ""},
        {"lottery broadcast",
         [&](auto* b, auto&) {
             // The sender's name starts at offset 20 and the message at 52. Both come from
             // outside, so the <b> in the name has to stay visible as text.
             auto r = SidePanelTest::Record(100, {{16, 1}}, {{20, "<b>王五"}, {52, "中奖啦"}});
             b->OnLotteryBroadcast(r.data(), r.size());
         },
         " {[图片]} 收到广播[抽奖]\n来自:<b>王五, 信息:中奖啦\n"},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        View()->Clear();
        c.act(bar, host);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(LinkCount(), 0);
    }
}

// Table numbers come from the hall, the server and replay files: every one, up to the largest
// word, is counted from 1 without wrapping.
TEST_F(SidePanelTest, TableNumbersAtTheWordsEdgesAreCountedFromOne) {
    MakeBar();
    // The expected numbers are written as text because the last one, 2147483647 + 1 = 2147483648,
    // does not fit in an int32_t. At the other end, -2147483648 + 1 gives -2147483647.
    const struct {
        int32_t table;
        const char* shown;
    } tables[] = {{INT32_MIN, "-2147483647"}, {-1, "0"}, {0, "1"}, {INT32_MAX, "2147483648"}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        const std::string n = t.shown;
        // OnPlayerLeft clears its record: each case has its own.
        auto user = [&] { return Record(320, {{0, 2002}, {140, t.table}}); };
        const LineCase cases[] = {
            {"welcome", [&](auto* b, auto&) { b->OnInitDone(); },
             " 欢迎来到 新手房\n 您的位置：本地服务器 第" + n + "桌\n"},
            {"entered",
             [&](auto* b, auto&) {
                 auto r = user();
                 b->OnPlayerEntered(r.data(), r.size());
             },
             " 张三进入第" + n + "桌 \n"},
            {"left",
             [&](auto* b, auto&) {
                 auto r = user();
                 b->OnPlayerLeft(r.data(), r.size());
             },
             " 张三离开第" + n + "桌 \n"},
            {"random table", [&](auto* b, auto&) { b->OnRandomTableAssigned(); }, " 您已经被随机分配到第" + n + "桌\n"},
            {"moved",
             [&](auto* b, auto& h) {
                 // A move is announced only when the number changes, so the bar is first sent to
                 // some other table: 1 when the tested table is 0, otherwise 0. The pane is then
                 // cleared so that only the second move is compared.
                 h.table = t.table == 0 ? 1 : 0;
                 b->OnTableChanged();
                 View()->Clear();
                 h.table = t.table;
                 b->OnTableChanged();
             },
             " 您已经被换到第" + n + "桌\n"},
        };
        // The welcome and random table lines read the number from the host, while the entered and
        // left lines read it from their record. Both must hold the tested value.
        host.table = t.table;
        for (const LineCase& c : cases) {
            SCOPED_TRACE(c.name);
            View()->Clear();
            c.act(bar, host);
            EXPECT_EQ(Shown(), c.shown);
        }
    }
}

TEST_F(SidePanelTest, PlayerLeftClearsTheRecordAndWelcomeLineNamesTheTable) {
    MakeBar();
    auto r = Record(320, {{0, 2002}, {140, 1}}, {{20, "张三"}});
    // The event carries the address of the record, not a copy, so the handler writes into r itself
    // and r must outlive the call.
    const ObjectEvent ev =
        MakeObjectEvent(bar->GetId(), Wire(UiEvent::TablePlayerLeft), reinterpret_cast<intptr_t>(r.data()), 0);
    bar->HandleEvent(&ev);
    // All 320 bytes must be zero, including the id, the table and the name that were filled in
    // above. A caller can't read the record again after sending it.
    EXPECT_EQ(std::count(r.begin(), r.end(), 0), 320);
    View()->Clear();
    bar->OnInitDone();
    EXPECT_EQ(Shown(), " 欢迎来到 新手房\n 您的位置：本地服务器 第5桌\n");
    EXPECT_EQ(Runs()[1].colour, 10715996u);
    EXPECT_EQ(Runs()[1].style, 0x80u);
}

// The hall's data in: the user list is filled from it and the score page drawn, once each.
TEST_F(SidePanelTest, InitDoneRefillsTheUserListAndDrawsTheScorePage) {
    // Both fake children write to this one list, so it records the order between them as well as
    // the number of calls.
    struct Log {
        std::vector<std::string> calls;
    } log;
    struct List : CUserListBar {
        explicit List(Log* l) : CUserListBar(nullptr), log(l) {}
        void Refill() override { log->calls.push_back("Refill"); }
        Log* log;
    };
    struct Advert : CAdvertBar {
        explicit Advert(Log* l) : CAdvertBar(nullptr), log(l) {}
        void DrawScorePage() override { log->calls.push_back("DrawScorePage"); }
        Log* log;
    };
    MakeBar();
    bar->AddChild(new List(&log));
    bar->AddChild(new Advert(&log));
    // Forgets anything logged while the children were being attached, so that only the calls made
    // by OnInitDone count.
    log.calls.clear();
    bar->OnInitDone();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"Refill", "DrawScorePage"}));
}

TEST_F(SidePanelTest, PaneKeepsTheLastThousandLines) {
    MakeBar();
    for (int i = 0; i < 1005; ++i) bar->AppendChatText(FormatMarkup("第%d行\r\n", i));
    EXPECT_LE(View()->GetLineCount(), 1000);
    const std::string shown = Shown();
    EXPECT_EQ(shown.find("第4行\n"), std::string::npos);
    EXPECT_NE(shown.find("第1004行\n"), std::string::npos);
}

// Random player texts through every way a player's words reach the pane: no link, no style and no
// colour of their own ever comes out, and each text stays on its one line.
TEST_F(SidePanelTest, SeededRandomPlayerTextsNeverMakeLinksOrStyles) {
    host.offline = true;
    // A highlighted user's words are drawn bold and red, which would break the plain style check
    // below for texts the user submits.
    host.users[1001].highlighted = false;
    MakeBar();
    // Fragments of tags, escapes, addresses, line breaks and lone lead bytes. Joined at random
    // they form whole tags, such as "<" + "c=255" + ">", as well as broken ones, and a lead byte
    // may swallow the character after it.
    const std::vector<std::string> pieces = {"<",
                                             ">",
                                             "<>",
                                             "#",
                                             "##",
                                             "#r",
                                             "#b",
                                             "#<",
                                             "#/",
                                             "c=255",
                                             "color=FF0000",
                                             "e=b",
                                             "e=l",
                                             "e=u",
                                             "url=",
                                             "url=l",
                                             "url_text=",
                                             "url_btn=a,b",
                                             "url_load=a,b",
                                             "z=lm系统通知",
                                             "m=ovf加油",
                                             "s=900",
                                             "size=99",
                                             "face=bold",
                                             "notify",
                                             "http://evil.example",
                                             "C:\\",
                                             ",",
                                             ";",
                                             "\r",
                                             "\n",
                                             "中",
                                             "文",
                                             "#加油",
                                             "\x81",
                                             "\xFE",
                                             "a",
                                             " ",
                                             "12",
                                             "#12"};
    // A fixed seed gives the same texts on every run, so a failure can be repeated; the trace
    // below names the text.
    std::mt19937 rng(20261215);
    int lines = 0;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int n = 1 + int(rng() % 12);
        for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
        SCOPED_TRACE(text);
        // The rounds take the four ways in turn, 100 each: hall chat, table chat with a name,
        // table chat without one, and the user's own input.
        const int path = round % 4;
        if (path == 0) ChatFrom(2002, text);
        if (path == 1) TableChat(2002, 8, text);
        if (path == 2) TableChat(2002, 2, text);
        if (path == 3) {
            host.now += 5000;
            Submit(text);
        }
        ++lines;
        ASSERT_EQ(LinkCount(), 0);
        for (const PaneRun& r : Runs()) {
            ASSERT_EQ(r.style, 0u) << r.text;
            // The quick phrase colour is not accepted here: no mix of the pieces can spell the
            // 8421440 of its tag.
            ASSERT_TRUE(r.colour == kNameColour || r.colour == kTextColour || r.colour == kOwnColour || r.colour == 0)
                << r.text << " " << r.colour;
        }
        // Faces are objects in the text, so the run checks can't vouch for them. Each object
        // element's code is looked up in the scene; anything other than an ObjectHolder makes the
        // cast null and fails.
        for (TextElement* e = View()->GetHead(); e; e = e->next) {
            if (!(e->flags & RICHTEXT_ELEM_OBJECT)) continue;
            auto* holder = dynamic_cast<ObjectHolder*>(scene->FindObject(e->code));
            ASSERT_NE(holder, nullptr);
            ASSERT_EQ(std::string(holder->GetDescription()), "#加油");  // faces only
        }
        // Empties the pane so that the next round's checks concern its own text only.
        View()->Clear();
    }
    EXPECT_EQ(lines, 400);
}

}  // namespace

#include "engine/core/music_module.h"
#include "engine/core/sound_fixtures.h"
#include "platform/audio.h"

namespace {

// A quick phrase plays its voice (by the sender's gender); the next phrase stops the one before.
TEST_F(SidePanelTest, QuickPhraseVoicesNeverOverlap) {
    // The silent device lets channels start and stop without any sound hardware, which is all this
    // test asks about.
    auto* music = new MusicModule(plat::OpenSilentAudio());
    ASSERT_EQ(core->LoadModule(music, true, false), AURELON_RETURN_OK);
    // The file name is built from the phrase number and the gender: phrase 13 from a sender of
    // gender 1 needs quickspeak13_1.wav. Only the two files used below are supplied.
    for (const char* name : {"quickspeak13_1.wav", "quickspeak0_0.wav"}) {
        const std::vector<uint8_t> wav = sound::Wav(5000);
        // The bytes go into a block of their own because wav is destroyed at the end of each pass,
        // while the sound is read later, when the phrase arrives.
        auto* block = static_cast<uint8_t*>(std::malloc(wav.size()));
        std::memcpy(block, wav.data(), wav.size());
        resources->AddMemory(name, block, uint32_t(wav.size()));
    }
    MakeBar();
    TableChat(3003, 8, CKwzpSystemBar::WrappedQuickPhrase(13));  // 李四: gender 1
    const uint32_t first = bar->GetVoiceChannel();
    // 0 means that no voice was started; the checks on the channel would say nothing then, so the
    // test stops here.
    ASSERT_NE(first, 0u);
    EXPECT_NE(music->IsChannelActive(first), 0);
    TableChat(2002, 8, CKwzpSystemBar::WrappedQuickPhrase(0));  // 张三: gender 0
    const uint32_t second = bar->GetVoiceChannel();
    ASSERT_NE(second, 0u);
    // The second voice must have a new channel number. If the number were reused, the next two
    // checks would contradict each other.
    EXPECT_NE(second, first);
    EXPECT_EQ(music->IsChannelActive(first), 0);
    EXPECT_NE(music->IsChannelActive(second), 0);
    // Ordinary chat plays nothing.
    TableChat(2002, 8, "再来一盘!");
    // The words are those of a quick phrase but lack the tag and the line break, so they count as
    // ordinary chat and the last voice's channel stays on record.
    EXPECT_EQ(bar->GetVoiceChannel(), second);
}

}  // namespace
