// The window check compares the screen with the server: the result window's rows with the server's
// settlement line, and the database's row with the settlement. A table of agreeing and disagreeing
// screens.
#include <gtest/gtest.h>

#include "tools/window_check/table_compare.h"

using namespace wcheck;

namespace {

// A round of two winners: chair 0 (the user) by a self-drawn hu with a gang, chair 2 after it.
const char kLog[] =
    "kwzp_server: table 1: round 3 started, user 10001 at chair 0\n"
    "kwzp_server: table 1: round 3 settled: pergang 10 | chair 0 user 10001 silver 120 score 6 fee 0 won 1 gangs 1 "
    "fans 5 2:3 7:2 | chair 1 user 0 silver -90 score -3 fee 0 won 0 gangs 0 fans 0 | chair 2 user 0 silver 40 score 2 "
    "fee 0 won 1 gangs 0 fans 2 4:2 | chair 3 user 0 silver -70 score -5 fee 0 won 0 gangs 0 fans 0\n";

const char kAgreeing[] = "result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 40 0 2 4:2\nresult 3 -70 0 0\n"
                         "resultpanel 0 5 110\n";

WindowMap Map(const std::string& lines) {
    WindowMap map;
    std::string error;
    EXPECT_TRUE(ParseWindowMap("seq 1\nview 800 600\n" + lines, &map, &error)) << error;
    return map;
}

}  // namespace

TEST(TableCompare, ReadsTheSettlementLine) {
    const std::vector<ServerSettlement> rounds = ReadSettlements(kLog);
    ASSERT_EQ(rounds.size(), 1u);
    const ServerSettlement& r = rounds[0];
    EXPECT_EQ(r.table, 1);
    EXPECT_EQ(r.round, 3);
    EXPECT_EQ(r.perGang, 10);
    ASSERT_EQ(r.chairs.size(), 4u);
    ASSERT_NE(r.OfUser(10001), nullptr);
    EXPECT_EQ(r.OfUser(10001)->chair, 0);
    EXPECT_EQ(r.OfUser(0), nullptr);
    EXPECT_EQ(r.Chair(2)->fans, (std::map<int, int>{{4, 2}}));
    EXPECT_EQ(r.Chair(0)->gangs, 1);
    EXPECT_EQ(r.Winners(), 2);
    // One winner; a chair that did not win may still be settled with fans (a wait at the end).
    EXPECT_EQ(
        ReadSettlements("kwzp_server: table 1: round 4 settled: pergang 10 | chair 0 user 10001 silver 60 score 3 "
                        "fee 0 won 1 gangs 0 fans 3 2:3 | chair 1 user 0 silver -20 score -1 fee 0 won 0 | chair 2 "
                        "user 0 silver -20 score -1 fee 0 won 0 gangs 0 fans 2 19:1 28:1 | chair 3 user 0 silver "
                        "-20 score -1 fee 0 won 0\n")
            .at(0)
            .Winners(),
        1);
    EXPECT_TRUE(ReadSettlements("kwzp_server: table 1: round 4 settled: pergang 10 | chair 0 user 1 silver 0 score 0 "
                                "fee 0 won 2 | chair 1 user 0 silver 0 score 0 fee 0 | chair 2 user 0 silver 0 score 0 "
                                "fee 0 | chair 3 user 0 silver 0 score 0 fee 0\n")
                    .empty());
    // A torn line is no settlement.
    EXPECT_TRUE(
        ReadSettlements("kwzp_server: table 1: round 3 settled: pergang 10 | chair 0 user 1 silver x\n").empty());
}

TEST(TableCompare, ResultWindowAgainstTheSettlement) {
    const ServerSettlement round = ReadSettlements(kLog).at(0);
    const struct {
        const char* map;
        const char* problem;  // a word of the failure; "" agrees
    } cases[] = {
        {kAgreeing, ""},
        // The second winner's row shows the first winner's figures.
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 120 0 2 4:2\nresult 3 -70 0 0\n",
         "chair 2 shows a silver"},
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 40 0 0\nresult 3 -70 0 0\n", "chair 2 shows 0 fans"},
        // Rows mixed as by a window that takes the fan total from a single seat: every row shows
        // the first winner's total, the second winner's among them.
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 5\nresult 2 40 0 5 4:2\nresult 3 -70 0 5\n",
         "chair 1 shows 5 fans"},
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 40 0 5 4:2\nresult 3 -70 0 0\n",
         "chair 2 shows 5 fans"},
        // The two winners' fans exchanged, and a chair that did not win shown with a winner's fans.
        {"result 0 120 10 2 4:2\nresult 1 -90 0 0\nresult 2 40 0 5 2:3 7:2\nresult 3 -70 0 0\n",
         "chair 0 shows 2 fans"},
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0 2:3 7:2\nresult 2 40 0 2 4:2\nresult 3 -70 0 0\n",
         "chair 1 shows the fans 2:3 7:2"},
        {"result 0 120 10 5 2:3\nresult 1 -90 0 0\nresult 2 40 0 2 4:2\nresult 3 -70 0 0\n", "chair 0 shows the fans"},
        {"result 0 120 0 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 40 0 2 4:2\nresult 3 -70 0 0\n", "gang silver"},
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 40 0 2 4:2\n", "no row for chair 3"},
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 40 0 2 4:2\nresult 3 -70 0 0\nresultpanel 0 5 120\n",
         "score panel of chair 0 shows silver"},
        {"result 0 120 10 5 2:3 7:2\nresult 1 -90 0 0\nresult 2 40 0 2 4:2\nresult 3 -70 0 0\nresultpanel 2 5 40\n",
         "score panel of chair 2 shows 5 fans"},
    };
    for (const auto& c : cases) {
        const std::string problem = ResultWindowProblem(Map(c.map), round);
        if (!*c.problem)
            EXPECT_EQ(problem, "") << c.map;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.map << " -> " << problem;
    }
}

// The fan totals settled for the winners against the silver each chair paid or received.
TEST(TableCompare, FanTotalsAgainstTheSilverPaid) {
    auto line = [](const std::string& chairs) {
        return ReadSettlements("kwzp_server: table 1: round 2 settled: pergang 10 dealer 0" + chairs + "\n").at(0);
    };
    struct Case {
        const char* name;
        std::string chairs;
        bool agrees;
    };
    // The dealer (chair 0) draws his win first, 5 fans and the dealer fan; chair 2 draws his after,
    // 调王 and 自摸; the base is 10 silver a fan.
    const std::string dealer = " | chair 0 user 10001 silver 180 score 0 fee 0 won 1 gangs 0 order 1 from 0 fans 6 "
                               "22:4 28:1";
    const Case cases[] = {
        {"two self-drawn winners beside the dealer",
         dealer + " | chair 1 user 0 silver -80 score 0 fee 0 won 0 | chair 2 user 0 silver -20 score 0 fee 0 won 1 "
                  "gangs 0 order 2 from 0 fans 2 19:1 28:1 | chair 3 user 0 silver -80 score 0 fee 0 won 0",
         true},
        {"the non-dealer's total holds the dealer fan",
         dealer + " | chair 1 user 0 silver -80 score 0 fee 0 won 0 | chair 2 user 0 silver -20 score 0 fee 0 won 1 "
                  "gangs 0 order 2 from 0 fans 3 19:1 28:1 | chair 3 user 0 silver -80 score 0 fee 0 won 0",
         false},
        {"a hu on a discard is paid by its discarder alone, fees and gangs aside",
         " | chair 0 user 10001 silver -20 score 0 fee 20 won 0 | chair 1 user 0 silver 50 score 0 fee 0 won 1 "
         "gangs 1 order 1 from 3 fans 4 9:4 | chair 2 user 0 silver -10 score 0 fee 0 won 0 gangs -1 | chair 3 "
         "user 0 silver -40 score 0 fee 0 won 0",
         true},
        {"a discarder charged too little",
         " | chair 0 user 10001 silver 0 score 0 fee 0 won 0 | chair 1 user 0 silver 40 score 0 fee 0 won 1 gangs 0 "
         "order 1 from 3 fans 4 9:4 | chair 2 user 0 silver 0 score 0 fee 0 won 0 | chair 3 user 0 silver -30 "
         "score 0 fee 0 won 0",
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(FanSilverProblem(line(c.chairs)).empty(), c.agrees) << c.name;
    // A line without the dealer cannot be checked.
    EXPECT_NE(FanSilverProblem(ReadSettlements(kLog).at(0)), "");
}

TEST(TableCompare, DatabaseRowAgainstTheSettlement) {
    const ServerSettlement round = ReadSettlements(kLog).at(0);
    SettledRow row;
    row.scoreDelta = 6;
    row.silverDelta = 120;
    EXPECT_EQ(SettledRowProblem(row, round, 10001), "");
    row.silverDelta = 110;
    EXPECT_NE(SettledRowProblem(row, round, 10001).find("silver 110"), std::string::npos);
    row.silverDelta = 120;
    EXPECT_NE(SettledRowProblem(row, round, 10002).find("no chair"), std::string::npos);
}

TEST(TableCompare, UserListAgainstTheAccounts) {
    AccountFigures account;
    account.userId = 10001;
    account.silver = 5120;
    account.score = 36;
    const struct {
        const char* map;
        const char* problem;
    } cases[] = {
        {"rowvalues 0 10002 900 1\nrowvalues 1 10001 5120 36\n", ""},
        // The score of the round before, or the silver before a lottery prize.
        {"rowvalues 0 10001 5120 30\n", "shows silver 5120 and score 30"},
        {"rowvalues 0 10001 5000 36\n", "shows silver 5000"},
        {"rowvalues 0 10002 5120 36\n", "is missing"},
    };
    for (const auto& c : cases) {
        const std::string problem = UserListProblem(Map(c.map), account);
        if (!*c.problem)
            EXPECT_EQ(problem, "") << c.map;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.map << " -> " << problem;
    }
}

TEST(TableCompare, SettingsSavedAgainstThoseChosen) {
    EXPECT_EQ(IniVoice("[SYSTEM]\nVoice=7\n[GAMESET]\nQuickCatch=1\nVoice=1\r\n"), 1);
    EXPECT_EQ(IniVoice("[GAMESET]\nVoice = 0\n"), 0);
    EXPECT_EQ(IniVoice("[SYSTEM]\nVoice=1\n"), -1);
    EXPECT_EQ(IniVoice("[GAMESET]\nVoiceX=1\n"), -1);
    const struct {
        const char* map;
        int voice;
        const char* problem;
    } cases[] = {
        {"setting 5 0 300 200\nsetting 6 1 400 200\n", 1, ""},
        {"setting 5 1 300 200\nsetting 6 0 400 200\n", 0, ""},
        {"setting 5 1 300 200\nsetting 6 0 400 200\n", 1, "shows voice 0 checked"},
        {"setting 5 1 300 200\nsetting 6 1 400 200\n", 1, "both"},
        {"setting 5 0 300 200\nsetting 6 0 400 200\n", 0, "neither"},
        {"setting 0 1 300 200\n", 0, "no voice circles"},
    };
    for (const auto& c : cases) {
        const std::string problem = VoiceCirclesProblem(Map(c.map), c.voice);
        if (!*c.problem)
            EXPECT_EQ(problem, "") << c.map;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.map << " -> " << problem;
    }
}

namespace {

// The card's lines as the client draws them, in hex as the map carries them.
std::string CardMap(int user, const std::vector<std::string>& lines) {
    std::string text = "card " + std::to_string(user) + "\n";
    for (const std::string& line : lines) text += "cardline " + EncodeHex(line) + "\n";
    return text;
}

}  // namespace

TEST(TableCompare, PlayerCardAgainstTheAccount) {
    AccountFigures account;
    account.userId = 10002;
    account.silver = 4800;
    account.score = -12;
    account.won = 3;
    account.lost = 5;
    account.drawn = 1;
    const std::vector<std::string> shown = {"   银 子 ： 4800 两", "财富等级 ： 小康", "   积 分 ： -12",
                                            "   赢 局 ： 3",       "   输 局 ： 5",    "   和 局 ： 1"};
    EXPECT_EQ(PlayerCardProblem(Map(CardMap(10002, shown)), account), "");
    const struct {
        size_t line;
        const char* text;
        const char* problem;
    } cases[] = {
        {0, "   银 子 ： 0 两", "shows 0"},  // a card drawn before the hall's answer came
        {2, "   积 分 ： 12", "shows 12"},
        {5, "   和 局 ： 0", "shows 0"},
        {3, "   胜 率 ： 30.00%", "no line of"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = shown;
        lines[c.line] = c.text;
        const std::string problem = PlayerCardProblem(Map(CardMap(10002, lines)), account);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " -> " << problem;
    }
    EXPECT_NE(PlayerCardProblem(Map(CardMap(10001, shown)), account).find("shows user 10001"), std::string::npos);
    EXPECT_NE(PlayerCardProblem(Map(""), account).find("no player card"), std::string::npos);
}

TEST(TableCompare, ReplayEndAgainstTheLiveTable) {
    // The live client sits at seat 2 (bottom), the replay shows the same user at seat 0: seats are
    // compared by their place from the own one.
    const std::string live = "tile 2 0 5 400 700 1 0\ntile 2 1 9 440 700 1 0\ntile 3 0 -1 900 300 0 0\n"
                             "meld 2 31 1\nmeld 2 31 1\nmeld 2 31 1\nmeld 0 -1 3\n"
                             "discard 2 108\ndiscard 3 12\ndiscard 1 27\nlaid 2 7\nlaid 3 40\n";
    const std::string replay = "tile 0 1 9 440 700 1 0\ntile 0 0 5 400 700 1 0\ntile 1 0 40 900 300 1 0\n"
                               "meld 0 31 1\nmeld 0 31 1\nmeld 0 31 1\nmeld 2 -1 3\n"
                               "discard 1 12\ndiscard 3 27\ndiscard 0 108\nlaid 1 40\nlaid 0 7\nreplay 80 80\n";
    EXPECT_EQ(TableEndProblem(Map(live), 2, Map(replay), 0), "");
    const struct {
        const char* from;
        const char* to;
        const char* problem;
    } cases[] = {
        {"tile 0 0 5 ", "tile 0 0 6 ", "standing hand"},                    // another tile in the own hand
        {"meld 0 31 1\nmeld 0 31 1\nmeld 0 31 1\n", "", "melds"},           // the own peng missing
        {"discard 0 108\n", "discard 0 108\ndiscard 0 109\n", "discards"},  // an extra discard
        {"discard 3 27\n", "discard 1 27\n", "discards of the seat 1"},     // on the wrong seat
        {"laid 1 40\n", "laid 1 -1\n", "laid-down hand"},                   // a laid tile face down
        {"laid 0 7\n", "", "laid-down hand"},                               // the own laid tile missing
    };
    for (const auto& c : cases) {
        std::string changed = replay;
        changed.replace(changed.find(c.from), std::string(c.from).size(), c.to);
        const std::string problem = TableEndProblem(Map(live), 2, Map(changed), 0);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.to << " -> " << problem;
    }
    EXPECT_NE(TableEndProblem(Map(live), -1, Map(replay), 0).find("unknown"), std::string::npos);
}

// A replay's own hand is judged at its own seat. The own ting and hu early in a round lay the own
// hand down while two others still stand face down, the right one lowest on the screen: the map
// of such a replay (seat 3 the own one, its hand laid down face up) shows no problem; the own
// hand face down does.
TEST(TableCompare, AReplaysOwnHandIsJudgedAtItsOwnSeat) {
    std::string sides;
    for (int k = 1; k <= 13; ++k)
        sides += "tile 0 " + std::to_string(k) + " 200 72 " + std::to_string(263 + 12 * k) + " 0 0\n" + "tile 2 " +
                 std::to_string(k) + " 200 898 " + std::to_string(287 + 12 * k) + " 0 0\n";
    std::string laidUp, laidDown;
    for (int t : {42, 60, 66, 47, 64, 8, 7, 24, 32, 31, 3, 11, 10, 18}) {
        laidUp += "laid 3 " + std::to_string(t) + "\n";
        laidDown += "laid 3 -1\n";
    }
    const std::string standing = "tile 3 1 8 300 715 1 0\ntile 3 2 9 330 715 1 0\n";
    const struct {
        std::string map;
        const char* problem;  // "" none
    } cases[] = {
        {sides + laidUp, ""},
        {sides + "laid 1 -1\n" + laidUp, ""},  // another winner's hand is not the own
        {sides + laidDown, "14 of its 14 tiles face down (seat 3, laid down)"},
        {sides + standing, ""},
        {sides + "tile 3 1 200 300 715 0 0\ntile 3 2 9 330 715 1 0\n", "1 of its 2 tiles face down (seat 3)"},
        {sides, "no hand at the bottom"},
        {sides + "tile 3 1 8 300 715\n", "does not tell the tiles' faces"},
    };
    for (const auto& c : cases) {
        const WindowMap map = Map(c.map);
        ASSERT_EQ(map.OwnSeat() == 3, c.map.find("tile 3") != std::string::npos);
        const std::string problem = OwnHandFaceProblem(map, 3);
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "") << c.map;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

namespace {

// A match of one table, two rounds: 10002 (signed up first) and 10001 with two computer players.
const char kMatchLog[] =
    "kwzp_server: table 1: round 1 settled: pergang 10 | chair 0 user 10002 silver 60 score 3 fee 0 won 1 | chair 1 "
    "user 10001 silver -20 score -1 fee 0 won 0 | chair 2 user 81000003 silver -20 score -1 fee 0 won 0 | chair 3 "
    "user 81000004 silver -20 score -1 fee 0 won 0\n"
    "kwzp_server: table 1: round 2 settled: pergang 10 | chair 0 user 10002 silver -30 score -1 fee 0 won 0 | chair 1 "
    "user 10001 silver 90 score 3 fee 0 won 1 | chair 2 user 81000003 silver -30 score -1 fee 0 won 0 | chair 3 user "
    "81000004 silver -30 score -1 fee 0 won 0\n"
    // Another table's round, none of the match's players in it: not the match's.
    "kwzp_server: table 0: round 1 settled: pergang 10 | chair 0 user 10003 silver 500 score 3 fee 0 won 1 | chair 1 "
    "user 0 silver -500 score -1 fee 0 won 0\n";

// Points 30, 70, -50, -50: 10001 first, 10002 second, the computer players by sign-up order.
std::vector<MatchEntryFigures> Placed() {
    return {{10002, 1, "a", 30, 2000, 2, 0},
            {10001, 2, "b", 70, 3000, 1, 0},
            {81000003, 3, "c", -50, 1000, 3, 0},
            {81000004, 4, "d", -50, 0, 4, 0}};
}

}  // namespace

TEST(TableCompare, AMatchPlaceIsTheOneItsRoundsDecide) {
    const std::vector<ServerSettlement> rounds = ReadSettlements(kMatchLog);
    const std::vector<long long> awards = {3000, 2000, 1000};
    for (uint32_t user : {10001u, 10002u, 81000003u, 81000004u})
        EXPECT_EQ(MatchPlaceProblem(Placed(), rounds, awards, user), "") << user;
    const struct {
        const char* why;
        void (*change)(std::vector<MatchEntryFigures>&);
        const char* says;
    } cases[] = {
        {"a give-up after the last round taken: placed last, no award",
         [](std::vector<MatchEntryFigures>& e) { e[0] = {10002, 1, "a", 30, 0, 4, 2}; }, "given up"},
        {"placed last without the give-up mark", [](std::vector<MatchEntryFigures>& e) { e[0].rank = 4; },
         "place 4, award 2000; its rounds decide place 2, award 2000"},
        {"the award of another place", [](std::vector<MatchEntryFigures>& e) { e[0].award = 1000; }, "award 1000"},
        {"held as out at the last table", [](std::vector<MatchEntryFigures>& e) { e[0].state = 1; }, "out"},
        {"points the rounds do not add up to", [](std::vector<MatchEntryFigures>& e) { e[0].points = 40; },
         "40 points of user 10002, its settled rounds add up to 30"},
        {"a tie broken against the sign-up order",
         [](std::vector<MatchEntryFigures>& e) { std::swap(e[2].seq, e[3].seq); }, "place"},
    };
    for (const auto& c : cases) {
        std::vector<MatchEntryFigures> entries = Placed();
        c.change(entries);
        const std::string problem =
            MatchPlaceProblem(entries, rounds, awards, 10002) + MatchPlaceProblem(entries, rounds, awards, 81000003);
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.why << ": " << problem;
    }
    EXPECT_NE(MatchPlaceProblem(Placed(), rounds, awards, 10009).find("no match entry"), std::string::npos);
}

TEST(TableCompare, ANamePlateKeepsItsPlayersName) {
    // Chair 1's player is "玩家10001"; the plate that stands for chair 1 is judged, wherever it stands.
    const std::string name = "玩家10001";
    const std::string hex = EncodeHex(name);
    EXPECT_EQ(PlateNameProblem(Map("plate 3 1 500 780 1 " + hex + "\nplate 0 2 20 350 0 41\n"), 1, name), "");
    const struct {
        std::string plates;
        const char* says;
    } cases[] = {
        {"plate 3 2 500 780 0 " + hex + "\n", "no name plate stands for chair 1"},
        {"plate 0 1 20 350 0 -\n", "shows no name"},
        {"plate 0 1 20 350 1 " + EncodeHex("电脑2") + "\n", "a computer player's name"},
        {"plate 0 1 20 350 0 " + EncodeHex("玩家10002") + "\n", "another name"},
    };
    for (const auto& c : cases)
        EXPECT_NE(PlateNameProblem(Map(c.plates), 1, name).find(c.says), std::string::npos) << c.plates;
}
