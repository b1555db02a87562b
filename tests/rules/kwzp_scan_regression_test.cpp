// The hu test's complete results held fixed on a seeded set of hands: the scans' lists, wait
// values and best records word for word, every candidate's record, and the decomposition
// search's answers, best totals and call counter. The digests below were taken from the search
// before it was tuned for speed; any change of an answer, a kept record or a stop shows here
// with the case that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rules/tables/kwzp_table.h"
#include "tile_notation.h"

namespace {

// FNV-1a over 32-bit words.
struct Digest {
    uint64_t h = 0xCBF29CE484222325ull;
    void Add(int64_t v) {
        const uint32_t w = uint32_t(v);
        for (int k = 0; k < 4; ++k) {
            h ^= (w >> (8 * k)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    }
    void Add(const HuRecord& r) {
        const auto* words = reinterpret_cast<const int32_t*>(&r);
        for (int k = 0; k < HU_RECORD_WORDS; ++k) Add(words[k]);
    }
    void Add(const TileCounts& c) {
        for (int32_t n : c) Add(n);
    }
    uint32_t Value() const { return uint32_t(h ^ (h >> 32)); }
};

// A record filled with a pattern, so that a record left alone is told from one written.
HuRecord Patterned() {
    HuRecord r;
    auto* words = reinterpret_cast<int32_t*>(&r);
    for (int k = 0; k < HU_RECORD_WORDS; ++k) words[k] = int32_t(0x5A5A0000 + k);
    return r;
}

// Draws only from the engine itself, so the hands are the same with every standard library.
struct Rng {
    std::mt19937 engine;
    explicit Rng(unsigned seed) : engine(seed) {}
    int Below(int n) { return int(engine() % unsigned(n)); }
    template <class T>
    void Shuffle(std::vector<T>& v) {
        for (size_t k = v.size(); k > 1; --k) std::swap(v[k - 1], v[size_t(Below(int(k)))]);
    }
};

struct Case {
    std::string text;  // for failure messages
    TileCounts hand{};
    int chair = 0;
    int joker1 = -1, joker2 = -1;  // tile ids
    uint32_t ruleFlags = RULE_FLAGS_DEFAULT;
    int32_t huKinds = int32_t(HU_KINDS_DEFAULT);
    int maxFan = 20, minFan = 0;
    int external = 1, base = 0, shapes = 0;
    std::vector<std::pair<MeldList, std::vector<int32_t>>> melds;  // tile ids per meld
    TileCounts check{};
    int chairMark = 0;
    int ganSeActive = 0, ganSeAllowed = 0, waitScanAllowed = 1, gate = 1;
    uint32_t evalMode = HU_MODE_SCAN;
    uint32_t filteredMode = 0;
};

// Melds of two suits a, b and the honours; each entry is a list of indexes.
std::vector<int> RandomMeld(Rng& rng, int a, int b) {
    const int shape = rng.Below(2) ? a : b;
    const int kind = rng.Below(10);
    if (kind < 5) {
        const int i = shape * 10 + 1 + rng.Below(7);
        return {i, i + 1, i + 2};
    }
    if (kind < 8) {
        const int i = shape * 10 + 1 + rng.Below(9);
        return {i, i, i};
    }
    if (kind == 8) {
        const int i = 31 + rng.Below(7);
        return {i, i, i};
    }
    if (rng.Below(2)) return {35, 36, 37};
    return {31, 32, 33 + rng.Below(2)};
}

bool Fits(const TileCounts& used, const std::vector<int>& tiles) {
    TileCounts d = used;
    for (int i : tiles)
        if (++d[size_t(i)] > 4) return false;
    return true;
}

// Tiles of `melds` melds and a pair less one, or seven pairs less one, or dealt tiles; the
// melds and pairs it was made of go to *groups.
std::vector<int> RandomTiles(Rng& rng, int kind, int melds, int a, int b, TileCounts& used,
                             std::vector<std::vector<int>>* groups) {
    std::vector<int> tiles;
    auto take = [&](const std::vector<int>& t) {
        if (!Fits(used, t)) return false;
        for (int i : t) {
            ++used[size_t(i)];
            tiles.push_back(i);
        }
        if (t.size() > 1) groups->push_back(t);
        return true;
    };
    auto anyIndex = [&] { return rng.Below(3) ? (rng.Below(2) ? a : b) * 10 + 1 + rng.Below(9) : 31 + rng.Below(7); };
    if (kind == 0) {  // melds and a pair
        for (int m = 0; m < melds;) m += take(RandomMeld(rng, a, b));
        for (;;) {
            const int i = anyIndex();
            if (take({i, i})) break;
        }
    } else if (kind == 1) {  // pairs
        for (int p = 0; p < melds + 2;) {
            const int i = anyIndex();
            p += take({i, i});
        }
        if (melds == 4) {
            for (;;) {
                const int i = anyIndex();
                if (take({i, i})) break;
            }
        }
    } else {  // dealt: kind 2 from two suits and the honours, kind 3 from all three suits
        const int n = 3 * melds + 2;
        while (int(tiles.size()) < n) {
            const int i =
                kind == 3 ? (rng.Below(4) < 3 ? rng.Below(3) * 10 + 1 + rng.Below(9) : 31 + rng.Below(7)) : anyIndex();
            take({i});
        }
    }
    rng.Shuffle(tiles);
    tiles.pop_back();
    return tiles;
}

Case MakeCase(Rng& rng, int n) {
    Case c;
    c.ganSeActive = n % 18 == 4;
    const int a = rng.Below(3);
    const int b = c.ganSeActive || n % 10 == 3 ? a : (a + 1 + rng.Below(2)) % 3;
    const int jokers = n % 3;
    c.external = n % 4 != 3;
    // Mostly hands one tile from complete; seven pairs only without exposed melds.
    const int handKind = n % 5 == 4 && c.external ? 1 : n % 7 == 6 ? 2 + rng.Below(2) : 0;
    const int exposed = c.external ? 0 : 1 + rng.Below(2);
    TileCounts used{};
    // The chair's own melds (tile ids, a copy each), taken before the hand.
    if (!c.external) {
        const MeldList lists[] = {MELDS_PENG, MELDS_CHI, MELDS_EXPOSED_GANG, MELDS_CONCEALED_GANG, MELDS_ADDED_GANG};
        for (int m = 0; m < exposed;) {
            const MeldList list = lists[rng.Below(5)];
            const int shape = rng.Below(4) ? (rng.Below(2) ? a : b) : 3;
            std::vector<int> indexes;
            if (list == MELDS_CHI) {
                if (shape == 3) continue;
                const int i = shape * 10 + 1 + rng.Below(7);
                indexes = {i, i + 1, i + 2};
            } else {
                const int i = shape == 3 ? 31 + rng.Below(7) : shape * 10 + 1 + rng.Below(9);
                indexes.assign(list == MELDS_PENG ? 3 : 4, i);
            }
            if (!Fits(used, indexes)) continue;
            std::vector<int32_t> ids;
            for (int i : indexes) ids.push_back(tn::IdOf(i, used[size_t(i)]++));
            c.melds.emplace_back(list, ids);
            ++m;
        }
    }
    std::vector<std::vector<int>> groups;
    std::vector<int> tiles = RandomTiles(rng, handKind, 4 - exposed, a, b, used, &groups);

    const int kinds[] = {5, 14, 23, 31, 34, 35, 37, 19, 12, 27};
    int jokerKind = 0, jokerKind2 = 0;
    const bool manyJokers = n % 16 == 9;  // three of one kind and two of another
    if (manyJokers) {
        jokerKind = kinds[rng.Below(10)];
        do jokerKind2 = kinds[rng.Below(10)];
        while (jokerKind2 == jokerKind);
        c.joker1 = tn::IdOf(jokerKind);
        c.joker2 = tn::IdOf(jokerKind2);
        for (size_t k = 0; k < 5 && k < tiles.size(); ++k) tiles[k] = k < 3 ? jokerKind : jokerKind2;
    } else if (jokers > 0) {
        jokerKind = kinds[rng.Below(10)];
        c.joker1 = tn::IdOf(jokerKind);
        for (int k = 0; k < jokers; ++k) tiles[size_t(rng.Below(int(tiles.size())))] = jokerKind;
        if (n % 5 == 2) {  // a second joker kind, held once or not at all
            do jokerKind2 = kinds[rng.Below(10)];
            while (jokerKind2 == jokerKind);
            c.joker2 = tn::IdOf(jokerKind2);
            if (rng.Below(3)) tiles[size_t(rng.Below(int(tiles.size())))] = jokerKind2;
        }
    }
    for (int i : tiles) ++c.hand[size_t(i)];

    c.chair = n % 6 == 5 ? 2 : 0;
    const int maxFans[] = {20, 20, 20, 13, 8, 5, 3, 2};
    c.maxFan = maxFans[rng.Below(8)];
    c.minFan = rng.Below(5) == 0 ? 2 : 0;
    // Low maxima stop the search early, also in a stop that a joker meld takes back.
    if (manyJokers) c.maxFan = 2 + rng.Below(2);
    const int bases[] = {0, 0, 1, 2, 5};
    c.base = bases[rng.Below(5)];
    const int shapeDigits[] = {0, 0, 1, 10, 100, 1000, 1001, 110, 11};
    c.shapes = shapeDigits[rng.Below(9)];
    if (n % 13 == 7) c.ruleFlags &= ~RULE_FLAG_HONOUR_CHI;
    if (n % 11 == 5) c.huKinds &= ~int32_t(HU_KIND_PAIRS);
    c.chairMark = rng.Below(3) == 0;
    c.ganSeAllowed = rng.Below(2);
    c.waitScanAllowed = rng.Below(6) != 0;
    c.gate = rng.Below(2);
    const uint32_t evalModes[] = {HU_MODE_SCAN, HU_MODE_SCAN, 0, HU_MODE_SELF_DRAWN, HU_MODE_SCAN | HU_MODE_SELF_DRAWN};
    c.evalMode = evalModes[rng.Below(5)];
    c.filteredMode = rng.Below(3) == 0 ? HU_MODE_SELF_DRAWN : 0;

    // Revealed tiles: none; the whole hand (all melds match); a meld or pair of the hand less
    // one tile, perhaps with a further meld (a subset matches when the candidate completes
    // it); or a few of the hand's tiles and perhaps an honour (mostly in vain).
    const int check = n % 4;
    if (check == 1) c.check = c.hand;
    if (check == 2 && !groups.empty() && rng.Below(4) != 0) {
        const std::vector<int>& g = groups[size_t(rng.Below(int(groups.size())))];
        const size_t skip = size_t(rng.Below(int(g.size())));
        for (size_t k = 0; k < g.size(); ++k)
            if (k != skip) ++c.check[size_t(g[k])];
        if (rng.Below(2))
            for (int i : groups[size_t(rng.Below(int(groups.size())))]) ++c.check[size_t(i)];
    } else if (check == 2) {
        std::vector<int> pool = tiles;
        rng.Shuffle(pool);
        const int k = 1 + rng.Below(std::min(5, int(pool.size())));
        for (int t = 0; t < k; ++t) ++c.check[size_t(pool[size_t(t)])];
        if (check == 2 && rng.Below(2)) ++c.check[size_t(31 + rng.Below(7))];
    }

    c.text = "case " + std::to_string(n) + ": " + tn::Format(c.hand) + " jokers " + std::to_string(jokerKind) + "," +
             std::to_string(jokerKind2) + " max " + std::to_string(c.maxFan) + " min " + std::to_string(c.minFan) +
             (c.external ? " base " + std::to_string(c.base) + " shapes " + std::to_string(c.shapes)
                         : " melds " + std::to_string(c.melds.size())) +
             " revealed " + tn::Format(c.check) + " chair " + std::to_string(c.chair);
    return c;
}

struct Outcome {
    uint32_t digest;
    bool waits;  // some candidate wins
};

Outcome RunCase(const Case& c) {
    MahjongTableParams params;
    params.callbacks.shape = &CKwzpTable::GetShapeCallback;
    params.callbacks.value = &CKwzpTable::GetValueCallback;
    params.ruleFlags = c.ruleFlags;
    params.huKinds = c.huKinds;
    CKwzpTable t(params);
    const int chair = c.chair;
    t.HandCountsRef(chair) = c.hand;
    t.SetJokerTiles(c.joker1, c.joker2);
    t.m_maxFan = c.maxFan;
    t.m_minFan = c.minFan;
    t.m_externalMelds = c.external;
    t.m_externalBaseValue = c.base;
    t.m_externalMeldShapes = c.shapes;
    for (const auto& [list, ids] : c.melds) {
        TableMeld meld;
        for (size_t k = 0; k < ids.size() && k < 4; ++k) meld.tiles[k] = ids[k];
        meld.source = (chair + 1) % 4;
        t.MeldList(chair, list).push_back(meld);
    }
    t.m_checkCounts[chair] = c.check;
    t.m_chairMark[chair] = c.chairMark;
    t.m_ganSeActive = c.ganSeActive;
    t.m_ganSeAllowed = c.ganSeAllowed;
    t.m_waitScanAllowed = c.waitScanAllowed;

    Digest d;
    bool waits = false;
    {
        HuRecord best = Patterned();
        std::vector<int32_t> tiles = {-7};
        const int value = t.ListWaitingTiles(chair, &best, &tiles, 0);
        waits = value > 0;
        d.Add(value);
        d.Add(int64_t(tiles.size()));
        for (int32_t tile : tiles) d.Add(tile);
        d.Add(best);
    }
    {
        HuRecord best = Patterned();
        std::vector<int32_t> tiles;
        d.Add(t.ListWaitingTilesFiltered(chair, &best, &tiles, c.filteredMode));
        d.Add(int64_t(tiles.size()));
        for (int32_t tile : tiles) d.Add(tile);
        d.Add(best);
    }
    {
        HuRecord best = Patterned();
        int special = -3, only = -3;
        d.Add(t.GetBestWaitScore(chair, &best, &special, &only, c.gate));
        d.Add(special);
        d.Add(only);
        d.Add(best);
    }
    for (int32_t tile : WAIT_CANDIDATES) {
        HuRecord record = Patterned();
        d.Add(t.EvaluateHu(chair, tile, &record, c.evalMode));
        d.Add(record);
    }
    // The search itself on a few candidates, from a counter of 0 and from one near the limit.
    for (int k = 0; k < 3; ++k) {
        const int32_t tile = WAIT_CANDIDATES[(c.hand[1] + 7 * k + int(c.text.size())) % WAIT_CANDIDATE_COUNT];
        TileCounts counts = c.hand;
        int tileIndex = 0, j2 = 0;
        const int j1 = PrepareHuCounts(counts, tile, c.joker1, c.joker2, &tileIndex, c.ruleFlags, 0, &j2);
        int i1 = 0, i2 = 0;
        GetJokerIndexes(c.joker1, c.joker2, c.ruleFlags, &i1, &i2);
        for (int start : {0, SEARCH_CALL_LIMIT - 4}) {
            HuRecord best = Patterned(), work;
            ClearHuRecord(&work);
            int bestTotal = 0, counter = start;
            const TileCounts before = counts;
            d.Add(t.SearchDecomposition(counts, j1, j2, i1, i2, tileIndex, c.ruleFlags, uint32_t(c.huKinds), &best,
                                        &bestTotal, 0, chair, tile, &work, HU_MODE_SCAN, c.maxFan, &counter));
            d.Add(bestTotal);
            d.Add(counter);
            d.Add(best);
            d.Add(work);
            d.Add(counts == before);
        }
    }
    return {d.Value(), waits};
}

constexpr int kCases = 480;

// Taken from the search as first written (one record copy per try, nothing remembered).
const uint32_t kExpected[kCases] = {
    0x6D1F5757, 0x89A05717, 0xBB2918A2, 0x9A999D19, 0x219D08CA, 0xD7E18A1F, 0xBB2918A2, 0x36D63D4F, 0x8415CE59,
    0xBB2918A2, 0xBB2918A2, 0x8166B5A4, 0xFE4FB72B, 0xBB2918A2, 0xFE499BB5, 0x5254BD06, 0xF3AE6E04, 0x3928F487,
    0xFE499BB5, 0x79717ABC, 0x6E0AF739, 0xBB2918A2, 0x82B2D2F4, 0x4F24A21E, 0xFC66CEC5, 0xDD7EC538, 0xBB2918A2,
    0x6E0AF739, 0xBB2918A2, 0xFE499BB5, 0xBB2918A2, 0xD02AD3A8, 0x10BFC8F0, 0xBB2918A2, 0xBB2918A2, 0xBB2918A2,
    0xFE499BB5, 0x08E6F15A, 0xFE499BB5, 0xB2E6B1DA, 0x4740B2B4, 0x7F60AC0B, 0xFE499BB5, 0x0EC55601, 0xBB2918A2,
    0xD48DFFDE, 0x0BDF23F5, 0xD39A669F, 0x6E0AF739, 0xBB2918A2, 0xBB2918A2, 0xFE499BB5, 0xFE499BB5, 0xA71AF1E3,
    0xBB2918A2, 0xFE499BB5, 0xFE499BB5, 0xF96D007B, 0x68B66E51, 0xBB2918A2, 0x85FEC467, 0xFE499BB5, 0xBB2918A2,
    0x4FBC2DD4, 0xC5C1B47F, 0x9BA490F7, 0xFE499BB5, 0xC70B3BBA, 0xF2D3553E, 0x53736A91, 0xFE499BB5, 0x73CE925D,
    0xB4509732, 0x5E5E730F, 0xBB2918A2, 0x477AB0C2, 0xFE499BB5, 0xF5A1216C, 0xBB2918A2, 0x943C6C5D, 0xF169F5E5,
    0xB9FFB371, 0xFE499BB5, 0xBB2918A2, 0x25F3F071, 0xBB2918A2, 0xBB2918A2, 0x7EEFEF1A, 0x088BEE3F, 0xD9218BCE,
    0x6E0AF739, 0x3231E254, 0x6781F1BC, 0xC00D05B4, 0xFE499BB5, 0xFE499BB5, 0xBB2918A2, 0xFE499BB5, 0xBB2918A2,
    0x9F176A16, 0xE90EBEA7, 0x370CDD41, 0xBB2918A2, 0xD8C73011, 0x4B9E65B2, 0x03D1F0F8, 0xFE499BB5, 0x88263400,
    0xBB2918A2, 0xFE499BB5, 0xFE499BB5, 0x34E1D2CB, 0x152BD564, 0xC73D6E5B, 0xBB2918A2, 0x59EFF020, 0xBB2918A2,
    0xAB4140F0, 0xBB2918A2, 0xFE499BB5, 0xBB2918A2, 0xDFD6887C, 0x0CA8324C, 0x86493751, 0xD3DFC987, 0x6E0AF739,
    0xFE499BB5, 0x854F69E3, 0x455E1EDA, 0xB666FFFB, 0xBB2918A2, 0x27DE7652, 0x6E0AF739, 0x4AF47E26, 0xBB2918A2,
    0x91EAA768, 0xCB9F5B7A, 0x5552802D, 0xBB2918A2, 0xF9C40553, 0x80E0194C, 0x6DAC6E76, 0xBB2918A2, 0x10508902,
    0x7241A448, 0x2B2CECB8, 0xFE499BB5, 0xBB2918A2, 0x5EFEBC6B, 0xFE499BB5, 0xBB2918A2, 0x40183B31, 0xBB2918A2,
    0x5B9479F9, 0xBB2918A2, 0xA10958BF, 0xB5115625, 0x9F6D76A7, 0xBB2918A2, 0x28D45941, 0xBB2918A2, 0x8558AD46,
    0x34E1D2CB, 0x84360556, 0xBB2918A2, 0x8A99B2DF, 0xA1159823, 0x75F1AE9B, 0x9DDA73C5, 0xB32DD6FD, 0xBC7D9EE2,
    0xFE499BB5, 0x4AAC0174, 0x01F07367, 0xBB2918A2, 0xFE499BB5, 0xFE499BB5, 0xF2D3553E, 0xBB2918A2, 0x4F7B8378,
    0xCAE35D96, 0xBB2918A2, 0x67C3ACBA, 0x16A82484, 0xFE499BB5, 0xA8FBA4CC, 0xBB2918A2, 0x624C6EF9, 0xF2D3553E,
    0x2832A7C2, 0xBB2918A2, 0x97A6203A, 0x738FCF39, 0xC96B4F07, 0xBB2918A2, 0xFE499BB5, 0xA3FAA3E7, 0xBB2918A2,
    0xFE499BB5, 0x5A3E1CAC, 0xA39B5F3B, 0x514048ED, 0xBB2918A2, 0x3B4140AC, 0x74E21D4A, 0xD68C99FB, 0xFE499BB5,
    0x0F86FA35, 0xED9BD5CA, 0xBB2918A2, 0xBB2918A2, 0xB79F0EC7, 0xBF7D810B, 0xA2814DE2, 0xFE499BB5, 0x5573A9CB,
    0xFE499BB5, 0x03B101BF, 0xFE499BB5, 0xA07D5FDE, 0x30EB09F6, 0x9818585D, 0xBB2918A2, 0xBB2918A2, 0xBB2918A2,
    0xCE8BE900, 0xBB2918A2, 0xBB2918A2, 0xF2D3553E, 0xFE499BB5, 0xBB2918A2, 0xD8C737A0, 0x42549705, 0x9122814E,
    0xFE499BB5, 0x659C2390, 0xBB2918A2, 0x6E0AF739, 0x2DEA8C2E, 0x4B4C1DD7, 0xFE499BB5, 0xFE499BB5, 0x34E1D2CB,
    0x991A178D, 0xFE499BB5, 0x1CD3E2ED, 0xBB2918A2, 0xFE499BB5, 0x97E58FCC, 0x79AB8E98, 0xFE499BB5, 0x6E0AF739,
    0x6C8FD41A, 0x5DF22278, 0xFE499BB5, 0xBB2918A2, 0x65582BDE, 0x8CBF78E8, 0xBB2918A2, 0x29FD0D07, 0x5B66299D,
    0x661C7C72, 0xBB2918A2, 0x9CD86576, 0x53B53C29, 0xC9D2C49B, 0x116F6DE9, 0xB84CE92B, 0x842E5833, 0xBB2918A2,
    0xFE499BB5, 0x12F53E2B, 0x6E0AF739, 0xBB2918A2, 0xFE499BB5, 0xAF6144CA, 0xF337E66B, 0x2C81B9CD, 0xBB2918A2,
    0x6E0AF739, 0xFE499BB5, 0x4DBABEFD, 0xBB2918A2, 0x3F5D8933, 0xFE499BB5, 0x2F946240, 0xBB2918A2, 0x14A669ED,
    0x4E555308, 0x2BEF399D, 0xBB2918A2, 0x16AD2493, 0xA24718AB, 0x6E0AF739, 0xBB2918A2, 0x9C3F3B87, 0xFE499BB5,
    0x25C1C8BF, 0xBB2918A2, 0x80A93CD7, 0x6E0AF739, 0xBB2918A2, 0xF2D3553E, 0x235B697A, 0xA1243CDD, 0xEB3D617B,
    0xBB2918A2, 0xBB2918A2, 0xF1BE568D, 0x0D0B2916, 0xF2D3553E, 0xE8883286, 0x2C405FC5, 0x32243EEC, 0xFE499BB5,
    0xCCCA7B6C, 0xFE499BB5, 0x2E5CB0A8, 0xBB2918A2, 0x33CFBB66, 0x69ADDD9F, 0xBB2918A2, 0xFE499BB5, 0xC68F921A,
    0x34E1D2CB, 0x9E38F2B5, 0xBB2918A2, 0x9E231601, 0x6E0AF739, 0xB713AD06, 0xBB2918A2, 0xFE499BB5, 0xE85F7BED,
    0x46C88487, 0xBB2918A2, 0xBB2918A2, 0xBADAFDA4, 0x8159D510, 0xBB2918A2, 0xBB2918A2, 0x14F5E1CF, 0xCF642CC5,
    0xFE499BB5, 0x7A12067C, 0xBB2918A2, 0xBB2918A2, 0x34E1D2CB, 0x69B59F79, 0x597DD276, 0xFE499BB5, 0xFE499BB5,
    0xE5FD7094, 0x61113A52, 0xFCA0EDC0, 0xFE499BB5, 0xEEF95FD7, 0xFE499BB5, 0x4AEC8D74, 0xBB2918A2, 0xD1B0F5C6,
    0xBB2918A2, 0x1479B000, 0xBB2918A2, 0xBB2918A2, 0xF7B25983, 0xEC0E636C, 0xBB2918A2, 0x45DA10FF, 0xA9F0379D,
    0x56609A13, 0xF2D3553E, 0xEADA4D5D, 0xC7303F39, 0x9951D0C2, 0xBB2918A2, 0xDE9A6589, 0xB1B214DE, 0xBB2918A2,
    0xFE499BB5, 0x4872D56C, 0x56931864, 0x4970F959, 0xF2D3553E, 0xD311CA37, 0xB13EDF9B, 0x40DBE868, 0xFE499BB5,
    0x3923B351, 0x468DA23B, 0xFE499BB5, 0xF2D3553E, 0x34E1D2CB, 0xBEE70850, 0xF63116E0, 0xFE499BB5, 0x1D7AB249,
    0xFB274838, 0xCB205E82, 0xBB2918A2, 0xDA99ABD1, 0xD26D9C3F, 0x9EF211CA, 0xFE499BB5, 0x23502316, 0xBB2918A2,
    0xB48DDD17, 0xBB2918A2, 0xF0D4980A, 0xC09629E2, 0xAB24FC8D, 0xBB2918A2, 0xBB2918A2, 0xBB2918A2, 0xE5D557BE,
    0xF2D3553E, 0xDDA54E1C, 0x27FE7AD3, 0xF78FA2C8, 0xBB2918A2, 0x91E6EC1B, 0xBB2918A2, 0x4ACF3C73, 0xBB2918A2,
    0xDD8266D1, 0x5703D478, 0x42D3D883, 0xBB2918A2, 0xC15F6D13, 0xBB2918A2, 0x9C198EEF, 0xB73BF8AE, 0xF416771F,
    0xBB2918A2, 0x6E0AF739, 0xBB2918A2, 0xEC4AC849, 0xF2D3553E, 0x97493EBA, 0xBB2918A2, 0xDC82C860, 0x6E0AF739,
    0xB16C729F, 0xBB2918A2, 0x624B2E44, 0xD4B8E086, 0x73D82E9C, 0xBD8977DB, 0xFE499BB5, 0xBB2918A2, 0x62EBCDAC,
    0x64F56750, 0x1E9CDE73, 0x5B627043, 0xF59CDB5C, 0xB3C2593B, 0xBD2A8F4D, 0xFE499BB5, 0xA8414BF5, 0xBB2918A2,
    0x8440064A, 0x34E1D2CB, 0x6E0AF739, 0xFE499BB5, 0xE859D1B6, 0xFE499BB5, 0xFE499BB5, 0xBB2918A2, 0x63C9264B,
    0xFE499BB5, 0xFE499BB5, 0xF2D3553E, 0xBDD7D97B, 0xFE499BB5, 0x08D89C6D, 0xBB2918A2, 0xBB2918A2, 0x8CC38FAF,
    0xC74F9FF2, 0xFE499BB5, 0xCC8DFFEB,
};

TEST(KwzpScanRegression, ResultsStayTheSame) {
    Rng rng(61803);
    int waiting = 0, changed = 0;
    std::string table;  // the whole table, printed when something changed
    for (int n = 0; n < kCases; ++n) {
        const Case c = MakeCase(rng, n);
        const Outcome out = RunCase(c);
        waiting += out.waits;
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", out.digest);
        table += std::string(hex) + (n % 8 == 7 ? ",\n" : ", ");
        if (out.digest != kExpected[n]) {
            ++changed;
            ADD_FAILURE() << c.text << ": digest " << hex << ", expected " << std::hex << kExpected[n];
        }
    }
    if (changed) std::printf("%s", table.c_str());
    EXPECT_GT(waiting, kCases / 3);  // the set must be mostly of hands that wait
}

// Five wild jokers and no tiles: a joker triplet and a joker pair. Only the whole record matches
// the revealed tiles, so when the leaf stops the search, the joker meld above it scores its
// shorter record at 0 and takes the stop back; the search goes on and the outermost call must
// still find its counter at 1 and answer the best total.
TEST(KwzpScanRegression, StopTakenBackByAJokerMeldKeepsTheCounter) {
    const int kind = 35;
    CKwzpTable t;
    t.SetJokerTiles(tn::IdOf(kind), -1);
    t.m_externalMelds = 1;
    t.m_maxFan = 2;
    t.m_checkCounts[0][kind] = 4;
    TileCounts counts{};
    HuRecord best, work;
    ClearHuRecord(&best);
    ClearHuRecord(&work);
    int bestTotal = 0, counter = 0;
    EXPECT_EQ(t.SearchDecomposition(counts, 3, 2, kind, kind, kind, RULE_FLAGS_DEFAULT, HU_KINDS_DEFAULT, &best,
                                    &bestTotal, 0, 0, tn::IdOf(kind), &work, HU_MODE_SCAN, t.m_maxFan, &counter),
              2);
    EXPECT_EQ(bestTotal, 2);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(best.meldCount, 2);
}

}  // namespace
