// "GameResult": the round result window the game board opens when a round ends. For the four chairs
// it lists the name, how the round ended for him, his gang silver and his total; for one chosen
// seat it shows the character, name and result icon, that seat's own fans (a chair that did not win
// has none) with its total fan and silver, and the deposit of the next round. A click on a player's row shows that player's seat; OK sends
// UiEvent::BoardResultOk to "MainGame". UI thread only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/ui_events.h"
#include "engine/core/visual_object.h"
#include "engine/widgets/labelled_object_holder.h"
#include "engine/widgets/skinned_rich_text_view.h"

class SurfaceEntity;
class NumberText;
class Button;

// The round result record as the window reads it: the 2276-byte record, then the per-chair records
// the game data keeps after it (word 145 counts them). Every value of a short or missing part is 0;
// chairs that no record carries get zeros.
struct RoundResult {
    static constexpr size_t kRecordBytes = 2276;
    static constexpr size_t kChairRecordBytes = 172;
    static constexpr int kFans = 32;

    struct ChairRecord {
        int32_t chair = -1;
        std::array<int32_t, kFans> fans{};
        int32_t totalFan = 0;
        int32_t gangs1 = 0, gangs2 = 0;
        int32_t discarder = -1;  // 0..3, else -1
    };

    int32_t silverPerGang = 0;
    std::array<int32_t, 4> totals{};
    std::array<int32_t, 4> silverTerms{};
    int32_t deposit = 0;
    std::array<int32_t, 4> huCounts{};
    int32_t seat = -1;  // the record's seat: 0..3, else -1
    std::array<int32_t, 4> endKinds{};
    std::vector<std::string> fanNames;  // at most 100 fields, as the server wrote them
    std::vector<ChairRecord> chairs;    // at most 4

    // Reads `length` bytes; false (and an empty result) when the 2276-byte record is not there.
    bool Read(const uint8_t* bytes, size_t length);
    // The per-chair record that names the chair, or null.
    const ChairRecord* Find(int chair) const;
    // The chair's hu count is above 0.
    bool Won(int chair) const;
    // No chair has a hu count above 0.
    bool IsDraw() const;
    // (gangs1 + gangs2) x silver per gang of the chair's record; 0 without one.
    int32_t GangSilver(int chair) const;
};

// What the window asks of the game it shows.
class ResultBoardHost {
public:
    virtual ~ResultBoardHost() = default;
    virtual int OwnChair() = 0;
    virtual int DealerChair() = 0;
    virtual std::string UserName(int chair) = 0;
    // The resource name of the chair's character picture (middle size); empty: none.
    virtual std::string CharacterPicture(int chair) = 0;
};

// A player row's texts (zeroed before filling).
struct ResultPlayerRow {
    int32_t total = 0;
    int32_t unused = 0;
    char status[64] = {};
    char name[32] = {};
    int32_t gangSilver = 0;
};

struct ResultFanRow {
    int32_t value = 0;
    char name[40] = {};
};

class CKwzpResultListItem : public LabeledObjectHolder {
public:
    enum Mode { MODE_PLAYER = 0, MODE_FAN = 1 };

    virtual void SetMode(int mode) { m_mode = mode; }
    virtual void SetPlayerRow(int chair, const ResultPlayerRow& row);
    virtual void SetFanRow(const ResultFanRow& row);
    virtual void SetTextColor(uint32_t colorref) { m_textColour = colorref; }
    // Stores the index, shows its frame (4 selected, else 0 / 1 by parity) and redraws the texts.
    virtual void SetIndex(int index);
    // Frame 2 on a row that is not selected.
    virtual void Highlight();
    void SetState(int32_t n) override { SetIndex(n); }

    int GetMode() const { return m_mode; }
    int GetChair() const { return m_chair; }
    const ResultPlayerRow& GetPlayerRow() const { return m_player; }
    const ResultFanRow& GetFanRow() const { return m_fan; }
    uint32_t GetTextColor() const { return m_textColour; }
    // The texts the row draws, left to right, as plain text (escaped only where they are drawn).
    std::vector<std::string> Texts() const;
    // The dealer's chair, to mark his name (-1: none).
    void SetDealerChair(int chair) { m_dealer = chair; }

private:
    void DrawTexts();

    int m_chair = -1;
    int m_mode = MODE_PLAYER;
    int m_dealer = -1;
    uint32_t m_textColour = 0;
    ResultPlayerRow m_player;
    ResultFanRow m_fan;
};

class CKwzpResultList : public SkinnedRichTextView {
public:
    uint32_t HandleEvent(const ObjectEvent* ev) override;
};

class CKwzpResultBoard : public VisualObject {
public:
    explicit CKwzpResultBoard(std::unique_ptr<ResultBoardHost> host = nullptr) : m_host(std::move(host)) {}

    void OnCreate() override;
    uint32_t HandleEvent(const ObjectEvent* ev) override;

    // The round result record followed by the per-chair records the game data keeps (length: all of
    // it). A record too short to read shows an empty result.
    virtual void SetResult(const uint8_t* record, size_t length);

    int GetShownSeat() const { return m_seat; }
    const RoundResult& GetResult() const { return m_result; }
    CKwzpResultList* GetFanList() const { return m_fanList; }
    CKwzpResultList* GetPlayerList() const { return m_playerList; }
    CKwzpResultListItem* GetPlayerRow(int chair) const;
    std::vector<CKwzpResultListItem*> GetFanRows() const;
    Button* GetOkButton() const { return m_okButton; }
    SurfaceEntity* GetFace() const { return m_face; }
    // The icon the seat panel shows ("icon_hu", "icon_ting", "icon_standoff"; empty: none), the
    // texts of the two score cells and the deposit text.
    const std::string& GetSeatIcon() const { return m_seatIcon; }
    const std::string& GetSeatName() const { return m_seatName; }
    const std::string& GetTotalFanText() const { return m_totalFanText; }
    const std::string& GetSilverText() const { return m_silverText; }
    const std::string& GetDepositText() const { return m_depositText; }
    SurfaceEntity* GetDepositPanel() const { return m_depositPanel; }
    SurfaceEntity* GetSeatPanel() const { return m_seatPanel; }
    NumberText* GetDepositNumber() const { return m_depositNumber; }

private:
    void BuildPanels();
    void BuildScorePanel();
    void BuildPlayerList();
    void BuildOkButton();
    SurfaceEntity* Panel(int w, int h, double x, double y);
    void DrawCaption(SurfaceEntity* s, int x, int y, const Markup& text);
    void ShowSeat(int seat);
    void ShowFans(int seat);
    void DrawScoreCells(int seat);
    CKwzpResultListItem* NewRow(CKwzpResultList* list, int w, int h, int mode);
    std::string Name(int chair);
    int OwnChair();
    int DealerChair();

    std::unique_ptr<ResultBoardHost> m_host;
    int m_seat = 0;
    RoundResult m_result;
    SurfaceEntity* m_face = nullptr;
    SurfaceEntity* m_seatPanel = nullptr;
    SurfaceEntity* m_scorePanel = nullptr;
    SurfaceEntity* m_depositPanel = nullptr;
    SurfaceEntity* m_playerTitle = nullptr;
    NumberText* m_depositNumber = nullptr;
    CKwzpResultList* m_fanList = nullptr;
    CKwzpResultList* m_playerList = nullptr;
    Button* m_okButton = nullptr;
    std::string m_seatIcon, m_seatName, m_totalFanText, m_silverText, m_depositText;
};
