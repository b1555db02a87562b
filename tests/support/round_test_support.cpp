/*
 * Compares a table's state with itself and with the records built from it, and reports differences
 * as text. CheckTilePlaces and CheckRecordsDecode read a table at any moment, while CheckRoundEnd
 * needs a round whose phase is ENDED. Most mismatches are gathered into one message so that a
 * single failure shows them together; those that would make later reads meaningless return at
 * once. The records are decoded through CKwzpGameData, so building and reading are tested as a
 * pair.
 */
#include "support/round_test_support.h"

#include <algorithm>
#include <numeric>
#include <sstream>

namespace round_test {

namespace {
// The statuses accepted for a tile listed in a meld, whether it came from the chair's own hand or
// was claimed.
bool InMeld(int status) {
    return status == TILE_PENG_OWN || status == TILE_PENG_CLAIMED || status == TILE_CHI_OWN ||
           status == TILE_CHI_CLAIMED || status == TILE_GANG_OWN || status == TILE_GANG_CLAIMED;
}
}  // namespace

// Counts each id twice over: seen is how often the wall array lists it, places is how many of
// wall, hands, discards, melds and wins hold it. Both must end at 1.
std::string CheckTilePlaces(CKwzpTable& t) {
    std::ostringstream err;
    const auto& wall = t.Wall();
    if (wall.size() != 136) return "wall of " + std::to_string(wall.size());
    int places[136] = {};
    int seen[136] = {};
    TileCounts recount[4] = {};
    for (const WallTile& w : wall) {
        // The id indexes the arrays below, so a bad one ends the check instead of being gathered.
        if (w.tile < 0 || w.tile >= 136) return "wall holds id " + std::to_string(w.tile);
        ++seen[w.tile];
        if (w.status == TILE_IN_WALL) ++places[w.tile];
        if (w.status == TILE_IN_HAND) {
            if (w.owner < 0 || w.owner > 3) return "tile " + std::to_string(w.tile) + " in no chair's hand";
            // Hands are recounted by tile index from the wall's owner fields, to be compared later
            // with the table's own running counts.
            ++recount[w.owner][size_t(t.TileToIndex(w.tile))];
            ++places[w.tile];
        }
    }
    for (int c = 0; c < 4; ++c) {
        for (int32_t d : t.Discards(c)) {
            ++places[d];
            if (t.GetTileStatus(d) != TILE_OUT_OF_PLAY)
                err << "discard " << d << " has status " << t.GetTileStatus(d) << "; ";
        }
        for (int list = 0; list < MELD_LIST_COUNT; ++list)
            for (const TableMeld& m : t.Melds(c, list))
                for (int k = list == MELDS_ADDED_GANG ? 3 : 0; k < 4; ++k) {
                    // In the MELDS_ADDED_GANG list only the fourth tile is counted, since k starts
                    // at 3; counting the first three here as well would give them a second place.
                    // A negative id is an empty slot.
                    if (m.tiles[k] < 0) continue;
                    ++places[m.tiles[k]];
                    if (!InMeld(t.GetTileStatus(m.tiles[k])))
                        err << "meld tile " << m.tiles[k] << " has status " << t.GetTileStatus(m.tiles[k]) << "; ";
                }
        // A tile won on a discard or a robbed gang is its winners' (one place however many won).
        const int won = t.m_winTile[c];
        // One tile can win for several chairs but is still one tile. If chairs 0 and 2 both won on
        // tile 57, chair 0 adds the place and chair 2 finds the same id at d = 0 and skips it.
        bool counted = false;
        for (int d = 0; d < c; ++d) counted = counted || t.m_winTile[d] == won;
        if ((t.m_outKind[c] == OUT_HU_ON_DISCARD || t.m_outKind[c] == OUT_ROBBED_GANG) && won >= 0 && !counted &&
            t.GetTileStatus(won) == TILE_OUT_OF_PLAY)
            ++places[won];
        if (recount[c] != *t.HandCounts(c)) err << "chair " << c << "'s counts differ from its tiles; ";
    }
    // A place count of 0 means the tile was lost, and 2 that it was held twice, for example left
    // in a hand after being discarded.
    for (int id = 0; id < 136; ++id)
        if (seen[id] != 1 || places[id] != 1)
            err << "tile " << id << " (status " << t.GetTileStatus(id) << ") in " << places[id] << " places; ";
    return err.str();
}

std::string CheckRoundEnd(KwzpRoundDriver& round) {
    std::ostringstream err;
    CKwzpTable& t = round.Table();
    if (round.Phase() != RoundPhase::ENDED) return "round did not end";
    const bool exhausted = t.IsWallExhausted(0) || t.IsTailExhausted(0);
    int playing = 0;
    // Chairs still playing or ting at the draw count as not yet out. Once someone has won, the
    // round may end with wall left only if at most one such chair remains.
    for (int c = 0; c < 4; ++c) playing += t.m_outKind[c] == OUT_PLAYING || t.m_outKind[c] == OUT_TING_AT_DRAW;
    if (t.WinnerCount() == 0 && !exhausted) err << "ended with no hu and wall left; ";
    if (t.WinnerCount() > 0 && playing > 1 && !exhausted) err << "ended with " << playing << " chairs playing; ";
    if (std::accumulate(t.m_roundScore, t.m_roundScore + 4, 0) != 0) err << "round units do not sum to 0; ";
    const std::vector<int32_t>& r = round.Result();
    // The record is indexed by fixed word positions below, so a wrong size stops the check first.
    if (r.size() * 4 != size_t(t.GetResultRecordSize())) return err.str() + "result record missing";
    using namespace table_record;
    int32_t units = 0, score = 0, silver = 0;
    for (int c = 0; c < 4; ++c) {
        units += r[size_t(RESULT_ROUND_SCORES + c)];
        score += r[size_t(RESULT_SCORE_DELTA + c)];
        // Fees leave the players' silver, so they are added back before summing. Deltas of 28,
        // -10, -10 and -10 with a fee of 2 for the first chair give -2 + 2 = 0.
        silver += r[size_t(RESULT_SILVER_DELTA + c)] + r[size_t(RESULT_FEE + c)];
    }
    if (units != 0 || score != 0 || silver != 0)
        err << "settlement not zero-sum: units " << units << " score " << score << " silver " << silver << "; ";
    // The result record as the client stores it.
    CKwzpGameData data;
    const auto* bytes = reinterpret_cast<const uint8_t*>(r.data());
    if (!data.StoreResultRecord(bytes, r.size() * 4)) return err.str() + "result record refused";
    for (int c = 0; c < 4; ++c) {
        int32_t fromRecord[32], fromTable[32];
        data.GetResultHandTiles(c, fromRecord);
        t.ListHandTiles(c, fromTable, 32);
        // All 32 slots are compared, so both sides must also fill the unused ones alike.
        if (!std::equal(fromRecord, fromRecord + 32, fromTable)) err << "result hand of chair " << c << " differs; ";
        // Fan records follow the base part, one per chair in chair order. FR_HU_ORDER is a word
        // index, hence the factor 4 to reach a byte offset.
        const size_t fan = kwzp_record::RESULT_BASE_BYTES + kwzp_record::FAN_RECORD_BYTES * size_t(c);
        if (kwzp_record::ReadWord(data.GetResultRecord(), kwzp_record::RESULT_BYTES,
                                  fan + 4 * kwzp_record::FR_HU_ORDER) != t.m_huOrder[c])
            err << "hu order of chair " << c << " differs; ";
    }
    if (data.IsDrawnRound() != ((t.ResultKind() & RESULT_FLAG_DRAWN) != 0)) err << "drawn flag differs; ";
    return err.str();
}

std::string CheckRecordsDecode(CKwzpTable& t) {
    std::ostringstream err;
    std::vector<uint8_t> snapshot(kwzp_record::SNAPSHOT_BYTES), compact(kwzp_record::COMPACT_BYTES);
    for (int viewer = 0; viewer < 4; ++viewer) {
        CKwzpGameData full, brief;
        // The builder must report exactly the full buffer size and the game data must accept the
        // bytes; otherwise there is nothing worth comparing.
        if (t.BuildSnapshot(snapshot.data(), int(snapshot.size()), viewer, 0) != int(snapshot.size()) ||
            !full.StoreTableSnapshot(snapshot.data(), snapshot.size()))
            return "snapshot refused";
        if (t.BuildExtraRecord(compact.data(), int(compact.size()), viewer, 0) != int(compact.size()) ||
            !brief.StoreRoundInfo(compact.data(), compact.size()))
            return "compact snapshot refused";
        // Both forms go through the same comparisons, so the compact one must restore these fields
        // as completely as the full one.
        for (CKwzpGameData* d : {&full, &brief}) {
            const char* name = d == &full ? "snapshot" : "compact snapshot";
            if (d->GetCurrentChair() != t.GetCurrentChair()) err << name << ": current chair; ";
            if (d->GetDealerChair() != t.GetDealer()) err << name << ": dealer; ";
            if (d->GetJokerTile1() != t.JokerTile1() || d->GetJokerTile2() != t.JokerTile2())
                err << name << ": jokers; ";
            if (d->GetTailCount() != t.TailCount()) err << name << ": tail count; ";
            int32_t own[32], table[32];
            // Only the viewer's own tiles are compared by id; for the other chairs the check looks
            // at the number of tiles.
            d->GetOwnHandTiles(own);
            t.ListHandTiles(viewer, table, 32);
            if (!std::equal(own, own + 32, table)) err << name << ": hand of viewer " << viewer << "; ";
            for (int c = 0; c < 4; ++c)
                if (d->GetHandTileCount(c) != t.CountHandTiles(c)) err << name << ": tiles in hand " << c << "; ";
            for (int c = 0; c < 4; ++c) {
                const uint8_t* s = d->GetTableSnapshot();
                // SN_OUT_KINDS and SN_WIN_TILES are byte offsets, so the chair advances them by 4
                // bytes.
                if (kwzp_record::ReadWord(s, kwzp_record::SNAPSHOT_BYTES, kwzp_record::SN_OUT_KINDS + 4 * size_t(c)) !=
                        t.m_outKind[c] ||
                    kwzp_record::ReadWord(s, kwzp_record::SNAPSHOT_BYTES, kwzp_record::SN_WIN_TILES + 4 * size_t(c)) !=
                        t.m_winTile[c])
                    err << name << ": out kind or win tile of " << c << "; ";
            }
        }
        // The melds record of the snapshot: each chair's discards in order.
        const uint8_t* melds = full.GetMeldsRecord();
        for (int c = 0; c < 4; ++c) {
            const auto& discards = t.Discards(c);
            const size_t count =
                size_t(kwzp_record::ReadWord(melds, kwzp_record::SNAPSHOT_BYTES - kwzp_record::SN_MELDS,
                                             4 * (mahjong_record::MELDS_DISCARD_COUNTS + size_t(c))));
            // The record has room for 36 discards per chair, so a longer list is expected to be
            // cut to 36. On a mismatch the chair is skipped, which keeps the loop below from
            // indexing past the table's list.
            if (count != std::min<size_t>(discards.size(), 36)) {
                err << "snapshot: discard count of " << c << "; ";
                continue;
            }
            // Each chair owns a block of 36 words: discard 5 of chair 1 is word 36 * 1 + 5 = 41
            // after MELDS_DISCARDS.
            for (size_t k = 0; k < count; ++k)
                if (kwzp_record::ReadWord(melds, kwzp_record::SNAPSHOT_BYTES - kwzp_record::SN_MELDS,
                                          4 * (mahjong_record::MELDS_DISCARDS + 36 * size_t(c) + k)) != discards[k])
                    err << "snapshot: discard " << k << " of " << c << "; ";
        }
    }
    return err.str();
}

}  // namespace round_test
