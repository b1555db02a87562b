// The match ranking list: a rich-text view that hosts one row per ranking entry (CMatchListBlock)
// and a small menu on the selected row (details, call, copy the name). The rows' events come to
// the list; the menu stays open until a row is left-pressed or an item has done its work.
// UI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/widgets/object_holder.h"
#include "engine/widgets/rich_text_view.h"

class Menu;
class MatchListHost;
class SurfaceEntity;

// Row events between the rows, the menu and the list.
constexpr uint32_t MATCHROW_PRESS = 1052;
constexpr uint32_t MATCHROW_RPRESS = 1053;
constexpr uint32_t MATCHROW_COPY_NAME = 1054;
constexpr uint32_t MATCHROW_DETAILS = 1056;
constexpr uint32_t MATCHROW_CALL = 1057;
constexpr uint32_t MATCHROW_ENTER = 1058;
constexpr uint32_t MATCHROW_LEAVE = 1059;
// The rich-text view resizing its hosted objects (p1: the view's width).
constexpr uint32_t MATCHROW_RESIZE = 1050;

constexpr size_t kMatchRankEntryBytes = 64;

// One ranking entry as the row reads it.
struct MatchRankRow {
    int userId = 0;
    int score = 0;
    int rank = 0;
    int state = 0;
    int out = 0;
    std::string name;
};
MatchRankRow ReadMatchRankEntry(const uint8_t* entry);
// The right column: "出局" for an eliminated player unless his state is -4, else the score.
std::string MatchRowScoreText(const MatchRankRow& row);
// The row's style: 5 the own first row, 1/2 alternating inside the marked zone, 3/4 outside.
int MatchRowStyle(int index, bool zoneFlag, int zoneCount);

class CMatchListBlock : public ObjectHolder {
public:
    CMatchListBlock() = default;

    virtual void Create(uint32_t listId, int32_t width, int32_t height, const uint8_t* entry, int style);
    virtual void Draw();
    virtual void SetHighlight(int on);
    virtual std::string GetName() const { return m_row.name; }
    virtual int GetUserId() const { return m_row.userId; }
    uint32_t OnEvent(const ObjectEvent* ev) override;

    int GetStyle() const { return m_style; }
    int GetHighlight() const { return m_highlight; }
    const MatchRankRow& GetRow() const { return m_row; }
    // The background frame the row draws and its text colour and weight.
    int GetFrame() const;
    SurfaceEntity* GetSurface() const { return m_surface; }

private:
    SurfaceEntity* m_surface = nullptr;
    uint8_t m_entry[kMatchRankEntryBytes] = {};
    MatchRankRow m_row;
    int m_style = 3;
    int m_highlight = 0;
};

class CMatchList : public RichTextView {
public:
    explicit CMatchList(MatchListHost* host) : m_host(host) {}

    uint32_t HandleEvent(const ObjectEvent* ev) override;
    void Clear() override;
    virtual void BuildMenu();
    virtual void ResetFormat();
    virtual void SelectBlock(CMatchListBlock* row);
    virtual void ShowMenu(int show);
    // A row on its own line (rows are as wide as the text area).
    void AppendRow(CMatchListBlock* row);

    CMatchListBlock* GetSelected() const { return m_selected; }
    Menu* GetMenu() const { return m_menu; }
    const std::vector<CMatchListBlock*>& GetRows() const { return m_rows; }

private:
    bool IsRow(const CMatchListBlock* row) const;

    MatchListHost* m_host;
    CMatchListBlock* m_selected = nullptr;
    Menu* m_menu = nullptr;
    std::vector<CMatchListBlock*> m_rows;
};
