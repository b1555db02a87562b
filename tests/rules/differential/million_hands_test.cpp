// The fast paths of the rules (meld tables, candidate filters, fan bounds, the shared memo of
// dead states) beside the searches alone, on seeded hands with 0-4 jokers under varied rule
// words. The hu test and the wait-pattern tests (answer and record word for word) on a run of a
// million hands; this game's three waiting-tile scans (wait list, value, best record,
// special-hand answers) on a run of as many hands as the sanitizers allow (a scan searches 34
// candidates twice over: the Release benchmark program runs the scans on a million). Each run
// is cut into shards that run as separate tests.
#include <gtest/gtest.h>

#include <random>

#include "tests/rules/differential_hands.h"

namespace {

constexpr int kShards = 10;
constexpr int kHuHands = 1000000;
constexpr int kScanHands = 10000;
constexpr unsigned kSeed = 36500;

// A shard's hands come from a generator seeded for the shard: the shards of a run together are
// its hands, and none has to step through the hands of the shards before it.
class MillionHands : public ::testing::TestWithParam<int> {
protected:
    template <class Check>
    void ForShard(int hands, Check check) {
        const int shard = GetParam();
        std::mt19937 rng(kSeed + unsigned(shard));
        for (int h = 0; h < hands / kShards; ++h) check(h, diff::MakeCase(rng));
    }
};

TEST_P(MillionHands, HuTestsAgree) {
    int wins = 0;
    ForShard(kHuHands, [&](int h, const diff::Case& c) {
        const std::string why = diff::CompareHu(c);
        ASSERT_TRUE(why.empty()) << "shard " << GetParam() << " hand " << h << ": " << why;
        HuRecord r;
        wins += CanHuWithTile(c.counts, c.tile, c.joker1, c.joker2, c.flags, c.enable, &r, c.kind) != 0;
    });
    EXPECT_GT(wins, kHuHands / kShards / 10);  // the generator must give enough winning hands
}

TEST_P(MillionHands, WaitScansAgree) {
    CKwzpTable table;
    diff::PrepareScanTable(table);
    int waiting = 0;
    ForShard(kScanHands, [&](int h, const diff::Case& c) {
        int value = 0;
        const std::string why = diff::CompareScan(table, c, &value);
        ASSERT_TRUE(why.empty()) << "shard " << GetParam() << " hand " << h << ": " << why;
        waiting += value > 0;
    });
    EXPECT_GT(waiting, kScanHands / kShards / 10);
}

INSTANTIATE_TEST_SUITE_P(Shard, MillionHands, ::testing::Range(0, kShards));

}  // namespace
