// CMahjongGameData and CKwzpGameData: everything the client knows about the current table and
// round: the table status record, the TableSnapshot, the last round's KwzpResultRecord and the
// per-chair ready marks, with one-line accessors, the banner and history texts (GBK) and layout
// values. Records from the server are copied in only when their length matches the layout;
// a refused record leaves the stored one as it was. Used on the UI thread only.
#pragma once
#include "platform/markup_text.h"
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/gamedata/chair_geometry.h"

// Byte layouts of the records the game data stores (32-bit little-endian words).
namespace kwzp_record {

constexpr size_t STATUS_BYTES = 1096;
constexpr size_t STATUS_CHAIR_FLAGS = 20;  // 8 words
constexpr int32_t CHAIR_READY_MARK = 0x2;

constexpr size_t SNAPSHOT_BYTES = 7500;
constexpr size_t ROUND_INFO_BYTES = 196;
constexpr int ROUND_INFO_WORDS = 49;
// Round information words.
constexpr int RI_ROUND = 8, RI_BASE_SILVER = 9, RI_BASE_SCORE = 10, RI_DEALER = 11, RI_DEALER_STREAK = 12,
              RI_CURRENT = 13, RI_STATUS = 14, RI_SELF_DRAWN_MARK = 15, RI_FIRST_RECEIVER = 16, RI_FIRST_PLAYER = 17,
              RI_DISCARD_WAIT = 18, RI_RULE17 = 19, RI_RULE18 = 20, RI_SILVER_ROOM = 21, RI_ALL_HAVE_4000 = 22,
              RI_DICE = 23, RI_ANY_OPTION1 = 27, RI_CHI_ALLOWED = 28, RI_CONCEALED_GANG_FACE = 29,
              RI_JOKERS_SORT_IN_HAND = 30, RI_SUBSTITUTES_OWN_FACE = 31, RI_DEAL_START = 32, RI_JOKER_POSITION = 33,
              RI_JOKER1 = 34, RI_JOKER2 = 35, RI_JOKER_INDICATOR = 36, RI_TAIL_COUNT = 37, RI_HEAD_POSITION = 38,
              RI_CLAIM_WAIT = 39, RI_WORD40 = 40, RI_TIANJIAO_WAIT = 41, RI_GANSE = 42;
// Snapshot regions, by byte.
constexpr size_t SN_MELDS = 196;
constexpr size_t SN_FLOWERS = 4228;        // 4 x 36 tiles
constexpr size_t SN_FLOWER_COUNTS = 4804;  // 4 words
constexpr size_t SN_HAND_COUNTS = 4852;    // 4 words
constexpr size_t SN_OWN_HAND = 4868;       // 32 tiles
constexpr size_t SN_FRAME_WORDS = 4996;    // 4 words
constexpr size_t SN_REPLACEMENT_CHAIN = 5012;
constexpr size_t SN_SCORE_HISTORY = 5016;  // 240 words
constexpr size_t SN_SCORE_TOTALS = 5976;   // 8 words
constexpr size_t SN_CHAIR_FLAGS = 6024;    // 8 words
constexpr size_t SN_OUT_KINDS = 6056;
constexpr size_t SN_WIN_TILES = 6072;
constexpr size_t SN_CLAIM_OPTIONS = 6088;
constexpr size_t SN_TAIL_POSITION = 6104;
constexpr size_t SN_TAIL_TILE = 6108;
constexpr size_t SN_WALL_LEFT = 6112;
constexpr size_t SN_CLAIM_COMPANION = 6116;
constexpr size_t SN_AUTO_DISCARD = 6132;
constexpr size_t SN_HU_MARKS = 6148;
constexpr size_t SN_FIRST_READY = 6164;
constexpr size_t SN_SECOND_READY = 6180;
constexpr size_t SN_KEEP_LIST = 6196;     // 64 words
constexpr size_t SN_CHECK_COUNTS = 6452;  // 256 words
constexpr size_t SN_CHAIR_MARKS = 7476;
constexpr size_t SN_SOAP_WELFARE = 7492;
constexpr size_t SN_DIBAO_ID = 7496;

constexpr size_t COMPACT_BYTES = 2340;
constexpr int COMPACT_WORDS = 585;

constexpr size_t RESULT_BASE_BYTES = 2276;
constexpr size_t FAN_RECORD_BYTES = 172;
constexpr int FAN_RECORD_WORDS = 43;
constexpr int RESULT_MAX_FAN_RECORDS = 4;
constexpr size_t RESULT_BYTES = RESULT_BASE_BYTES + FAN_RECORD_BYTES * RESULT_MAX_FAN_RECORDS;
constexpr int RS_KIND = 0, RS_WINNERS = 129, RS_RESULT_CHAIR = 134, RS_CHAIR_COUNT = 145,
              RS_HAND_TILES = 176;           // + 32 per chair
constexpr size_t RS_HAND_COUNTS_BYTE = 688;  // 4 words
constexpr size_t RS_OUT_KINDS_BYTE = 560;
constexpr size_t RS_FAN_NAMES_BYTE = 1216;
constexpr size_t RS_DEALER_MULTIPLIER_BYTE = 2240;
constexpr size_t RS_RELATION_BYTE = 584;
constexpr int FR_HU_ORDER = 38;
constexpr int32_t RS_DRAWN = 0x2, RS_HU_ON_DISCARD = 0x1000000, RS_SELF_DRAWN = 0x2000000, RS_ROBBED_GANG = 0x4000000;

// Little-endian word access; a read outside the block answers 0, a write outside it is dropped.
int32_t ReadWord(const uint8_t* block, size_t size, size_t byte);
void WriteWord(uint8_t* block, size_t size, size_t byte, int32_t value);

}  // namespace kwzp_record

class CMahjongGameData : public CSeatGeometry {
public:
    explicit CMahjongGameData(GameAppServices* services = nullptr) : CSeatGeometry(services) {}

    virtual int ClearAllChairMarks() {
        ResetBase();
        return 0;
    }
    // Storage operations: this layer keeps no records.
    virtual int StoreRoundInfo(const uint8_t*, size_t) { return 0; }
    virtual int StoreResultRecord(const uint8_t*, size_t) { return 0; }
    virtual uint8_t* GetTableSnapshot() { return nullptr; }
    virtual uint8_t* GetMeldsRecord() { return nullptr; }
    virtual uint8_t* GetResultRecord() { return nullptr; }

    virtual std::string GetStakeLabel();
    virtual std::string GetGangText();
    virtual std::string GetBlankText() { return {}; }
    virtual Markup GetRoundBanner();
    virtual Markup GetRoundHistoryLine() { return {}; }
    virtual int GetLayoutA() { return 250; }
    virtual int GetLayoutB() { return 24; }
    virtual int GetLayoutC();
    virtual int GetLayoutD();
    virtual int GetLayoutE();
    virtual int GetLayoutF();
    virtual int GetLayoutG();
    virtual int IsSilverRoom() { return 0; }

protected:
    int SmallScreen() const { return m_services ? m_services->IsSmallScreen() : 0; }
    // The user's name at the chair as it prints in the chat markup: '<', '>' and '#' escaped with
    // '#', so that it opens no tag, reset or '#' form.
    Markup MarkupSafeName(int chair) const;
    Markup FormatBanner(MarkupFormat scoreFormat, MarkupFormat silverFormat);
};

class CKwzpGameData : public CMahjongGameData {
public:
    explicit CKwzpGameData(GameAppServices* services = nullptr);

    int TestStatusBit1() override;
    int GetAllHave4000() override;
    // 0 for a chair outside 0..7.
    int IsChairMarked(int chair) override;
    int GetTableStatus() override;
    void SetTableStatus(int value) override;
    int GetRoundNumber() override;
    int GetBaseSilver() override;
    int GetBaseScore() override;
    int GetCurrentChair() override;
    int GetDealerChair() override;
    int ClearTableSnapshot() override;
    void SetCurrentChair(int chair) override;
    // Word 3 of the record names the chair; a short record or a chair outside 0..7 is ignored (-1).
    int MarkChair(const uint8_t* record, size_t length) override;
    int ClearAllChairMarks() override;

    // A compact snapshot of exactly 2340 bytes; answers 1, or 0 when refused.
    int StoreRoundInfo(const uint8_t* compact, size_t length) override;
    // A result record of 2276 + 172 x count bytes (count = word 145, 0..8); at most four
    // FanRecords are kept and the stored count is cut to 4. Answers 1, or 0 when refused.
    int StoreResultRecord(const uint8_t* record, size_t length) override;
    // Whole records as the enter-table reply and notification 211160 carry them: exactly 1096
    // and 7500 bytes. Answer 1, or 0 when refused.
    int StoreStatusRecord(const uint8_t* record, size_t length);
    int StoreTableSnapshot(const uint8_t* snapshot, size_t length);

    uint8_t* GetTableSnapshot() override { return m_snapshot.data(); }
    uint8_t* GetMeldsRecord() override { return m_snapshot.data() + kwzp_record::SN_MELDS; }
    uint8_t* GetResultRecord() override { return m_result.data(); }
    const uint8_t* GetStatusRecord() const { return m_status.data(); }

    int IsChiAllowed();
    int HasJokerIndicatorTile();
    int IsDiscardTurn();
    int GetAnyOption1();
    // Rule flag 0x20000000: a concealed gang is laid face up (also to a watcher).
    int ShowsConcealedGangFace();
    int IsSilverRoom() override;
    // Rule flag 0x40000000: jokers sort into the hand like other tiles (clear: they go to its end).
    int SortsJokersInHand();
    // Rule flag 0x80000000: a substitute tile counts as itself (clear: as the first joker tile).
    int SubstitutesKeepTheirFace();
    int IsDrawnRound();
    int IsSelfDrawnHu();
    int IsHuOnDiscard();
    int IsRobbedGangHu();
    int GetResultChair();
    int GetDealerStreak();
    int GetHeadPosition();
    int GetDealStartPosition();
    int GetTailCount();
    void GetDice(int32_t out[4]);
    int GetJokerIndicatorTile();
    int GetJokerIndicatorPosition();
    int GetJokerTile1();
    int GetJokerTile2();
    int GetSelfDrawnHuMark();
    // Copy 32 tiles; answer how many come before the first -1.
    int GetOwnHandTiles(int32_t out[32]);
    // Chair 0..3; -1 fills out and answers 0 for another chair.
    int GetResultHandTiles(int chair, int32_t out[32]);
    // 0 for a chair outside 0..3.
    int GetHandTileCount(int chair);
    int GetRuleValue17();
    int GetDiscardWait();
    int GetClaimWait();
    int GetRoundInfoWord40();

    std::string GetGangText() override;
    Markup GetRoundBanner() override;
    Markup GetRoundHistoryLine() override;

    // Only chairs 0..7.
    void ClearChairMark(int chair);
    int GetTianjiaoWait();

private:
    int32_t SnapshotWord(int word) const;
    int32_t ResultWord(int word) const;

    std::array<uint8_t, kwzp_record::STATUS_BYTES> m_status{};
    std::array<uint8_t, kwzp_record::SNAPSHOT_BYTES> m_snapshot{};
    std::array<uint8_t, kwzp_record::RESULT_BYTES> m_result{};
    int32_t m_spareWord = 0;
    std::array<uint8_t, 512> m_spareBlock{};
};
