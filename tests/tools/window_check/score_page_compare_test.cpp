// The window check's judgement of a score page against the server: the user (chair 0) played round 1,
// a computer player round 2 in its chair, the user rounds 3 and 4 after coming back. A table of
// pages that agree and pages that give a round to the wrong player.
#include <gtest/gtest.h>

#include "tools/window_check/score_page_compare.h"

using namespace wcheck;

namespace {

// Builds the per-chair tail of one settlement line in the log. Only chair 0's user id is a
// parameter, because that is the one chair whose player changes between rounds; the other ids are
// fixed. The closing newline ends the line, so calls can be chained, one per round. The four
// silver figures passed for each round add to zero, as in 9216 - 4352 - 1536 - 3328.
std::string PageChairs(long long a, uint32_t user0, long long b, long long c, long long d) {
    return " | chair 0 user " + std::to_string(user0) + " silver " + std::to_string(a) + " score 0 fee 0 won 0" +
           " | chair 1 user 10002 silver " + std::to_string(b) + " score 0 fee 0 won 0" +
           " | chair 2 user 80000006 silver " + std::to_string(c) + " score 0 fee 0 won 0" +
           " | chair 3 user 80000007 silver " + std::to_string(d) + " score 0 fee 0 won 0\n";
}

// Round 2 alone has 80000004 in chair 0; rounds 1, 3 and 4 have 10001. The set of players now at
// the table therefore starts at round 3, and a page for them may show only rounds 3 and 4,
// although 10001 also played round 1.
const std::string kPageLog =
    "kwzp_server: table 1: round 1 settled: pergang 256" + PageChairs(9216, 10001, -4352, -1536, -3328) +
    "kwzp_server: table 1: round 2 settled: pergang 256" + PageChairs(-3328, 80000004, 9216, -1536, -4352) +
    "kwzp_server: table 1: round 3 settled: pergang 256" + PageChairs(-3584, 10001, -3584, 9216, -2048) +
    "kwzp_server: table 1: round 4 settled: pergang 256" + PageChairs(-2048, 10001, -4096, -2048, 8192);

// Table 1 and a score change of 0 match what the log lines say, so silver is the only figure that
// differs between rows.
SettledRow PageRow(int round, long long silver) { return SettledRow{1, round, 0, silver}; }

// Rows run newest first, the same way a page lists its rounds. User 10001 has no row for round 2,
// which the computer player settled in its chair, while 10002 has all four. The map is returned by
// value, so a test can alter its own copy.
std::map<uint32_t, AccountRounds> PageAccounts() {
    return {{10001, {"playerA", {PageRow(4, -2048), PageRow(3, -3584), PageRow(1, 9216)}}},
            {10002, {"playerB", {PageRow(4, -4096), PageRow(3, -3584), PageRow(2, 9216), PageRow(1, -4352)}}}};
}

// Hex names: playerA, playerB and two computer players'.
const char kNameA[] = "706c6179657241", kNameB[] = "706c6179657242", kNameR3[] = "b5e7c4d433", kNameR4[] = "b5e7c4d434";

// Chairs 2 and 3 are fixed at the right values for rounds 4 and 3, so a fault can come only from
// the rows passed in for chairs 0 and 1. A row reads chair, hex name, total, then one value per
// round: 7168 is -2048 + 9216. With rounds "2 1", the page's round 2 is the server's round 4 and
// its round 1 is the server's round 3.
std::string PageOf(const std::string& rounds, const std::string& a, const std::string& b) {
    return "seq 1\nscorepage 1 1 " + rounds + "\nscorerow 0 " + a + "\nscorerow 1 " + b + "\nscorerow 2 " + kNameR3 +
           " 7168 -2048 9216\nscorerow 3 " + kNameR4 + " 6144 8192 -2048\n";
}

}  // namespace

// Each wrong page breaks one rule and otherwise stays consistent, so that the intended check has
// to catch it. The row with -3328, for example, totals -5376, which is -2048 - 3328, so its sum is
// right and only the comparison with the settled -3584 can fail. The three-round pages also have
// totals that add up.
TEST(ScorePageCompare, APageHoldsOnlyTheRoundsOfThePlayersItNames) {
    const std::string a = std::string(kNameA) + " -5632 -2048 -3584", b = std::string(kNameB) + " -7680 -4096 -3584";
    struct Case {
        const char* name;
        std::string page;
        const char* problem;  // a part of the problem told; "" none
    } cases[] = {
        {"the rounds since the user came back", PageOf("2 1", a, b), ""},
        {"the computer player's round kept under the user's name",
         "seq 1\nscorepage 1 1 3 2 1\nscorerow 0 " + std::string(kNameA) + " -8960 -2048 -3584 -3328\nscorerow 1 " +
             kNameB + " 1536 -4096 -3584 9216\nscorerow 2 " + kNameR3 + " 5632 -2048 9216 -1536\nscorerow 3 " +
             kNameR4 + " 1792 8192 -2048 -4352\n",
         "holds 3 rounds where the table's players played 2"},
        {"the user's own round before it left",
         "seq 1\nscorepage 1 1 3 2 1\nscorerow 0 " + std::string(kNameA) + " 3584 -2048 -3584 9216\nscorerow 1 " +
             kNameB + " -12032 -4096 -3584 -4352\nscorerow 2 " + kNameR3 + " 5632 -2048 9216 -1536\nscorerow 3 " +
             kNameR4 + " 2816 8192 -2048 -3328\n",
         "holds 3 rounds"},
        {"a round of the computer player in the user's row",
         PageOf("2 1", std::string(kNameA) + " -5376 -2048 -3328", b),
         "shows -3328 in column 2 (round 1), the server settled -3584"},
        {"a total not of the rounds shown", PageOf("2 1", std::string(kNameA) + " 3584 -2048 -3584", b),
         "totals 3584, its rounds add to -5632"},
        {"the rows' names swapped",
         PageOf("2 1", std::string(kNameB) + " -5632 -2048 -3584", std::string(kNameA) + " -7680 -4096 -3584"),
         "is named"},
        {"a computer player under the user's name",
         "seq 1\nscorepage 1 1 2 1\nscorerow 0 " + a + "\nscorerow 1 " + b + "\nscorerow 2 " + kNameA +
             " 7168 -2048 9216\nscorerow 3 " + kNameR4 + " 6144 8192 -2048\n",
         "carries the name of user 10001"},
        {"a chair left out", "seq 1\nscorepage 1 1 2 1\nscorerow 0 " + a + "\nscorerow 1 " + b + "\n", "has 2 rows"},
        {"no page", "seq 1\n", "no score page"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScorePage page;
        std::string error;
        // Parsing has to succeed for the wrong pages too, even for text with no page in it: an
        // absent page or a missing row is reported by ScorePageProblem, not by the parser.
        ASSERT_TRUE(ParseScorePage(k.page, &page, &error)) << error;
        const std::string problem = ScorePageProblem(page, ReadSettlements(kPageLog), 1, PageAccounts());
        // The good page needs its own branch. An empty string is found in any text, so the
        // substring check would pass whatever problem was reported.
        if (*k.problem == 0)
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(k.problem), std::string::npos) << problem;
    }
}

// The database is the other witness: a page that agrees with the log but not with the player's
// rounds rows (a row the database never stored) fails.
TEST(ScorePageCompare, EveryValueOfAPlayerIsItsRoundsRow) {
    ScorePage page;
    std::string error;
    ASSERT_TRUE(ParseScorePage(
        PageOf("2 1", std::string(kNameA) + " -5632 -2048 -3584", std::string(kNameB) + " -7680 -4096 -3584"), &page,
        &error))
        << error;
    std::map<uint32_t, AccountRounds> accounts = PageAccounts();
    // The log still agrees with the page here. With round 3 gone, the second newest row is round
    // 1, so the page's -3584 is held against 9216.
    accounts[10001].newestFirst = {PageRow(4, -2048), PageRow(1, 9216)};  // round 3's row missing
    EXPECT_NE(ScorePageProblem(page, ReadSettlements(kPageLog), 1, accounts).find("rounds row there is 9216"),
              std::string::npos);
    // One row is left for a page of two rounds, so the shortage itself is reported rather than a
    // differing value.
    accounts[10001].newestFirst = {PageRow(4, -2048)};
    EXPECT_NE(ScorePageProblem(page, ReadSettlements(kPageLog), 1, accounts).find("the database holds 1"),
              std::string::npos);
}

TEST(ScorePageCompare, ReadsThePageLinesAndRefusesBrokenOnes) {
    ScorePage page;
    std::string error;
    // The two flags after scorepage are read as shown and silver, and the numbers after them as
    // the rounds. A hidden page with a single row still parses, and "-" stands for an empty name.
    ASSERT_TRUE(ParseScorePage("seq 1\nscorepage 0 1 2 1\nscorerow 3 - 5 2 3\n", &page, &error)) << error;
    EXPECT_TRUE(page.present);
    EXPECT_FALSE(page.shown);
    EXPECT_TRUE(page.silver);
    EXPECT_EQ(page.rounds, (std::vector<int>{2, 1}));
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].chair, 3);
    EXPECT_EQ(page.rows[0].name, "");
    EXPECT_EQ(page.rows[0].values, (std::vector<long long>{2, 3}));
    // The text form leaves out the seq line and the shown flag, and writes the empty name as "-"
    // again.
    EXPECT_EQ(ScorePageText(page), "rounds silver 2 1\nrow 3 - 5 2 3\n");
    // In order: a row before any page line, a row with a total but no value for its round, a name
    // with an odd number of hex digits, a page line starting with 2 and listing no rounds, a
    // second page line, and a round that is not a number.
    for (const char* bad :
         {"scorerow 0 41 1 1\n", "scorepage 1 1 1\nscorerow 0 41 1\n", "scorepage 1 1 1\nscorerow 0 4 1 1\n",
          "scorepage 2 1\n", "scorepage 1 1 1\nscorepage 1 1 1\n", "scorepage 1 1 x\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseScorePage(bad, &page, &error));
    }
}
