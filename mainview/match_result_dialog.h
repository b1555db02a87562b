// The match result dialog: over the darkened board it shows the user's character picture, the
// final rank in the rank digits, the award, silver, tickets and 段位分 won, a button to the award
// page (or, without an award, the exchange page) and a close button that ends the visit. The same
// record writes the final rank and level values back into the visit. Part of the match display;
// its entities are the main view's children. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/kernel/entity_geometry.h"
#include "platform/markup_text.h"

class Button;
class CGameMainView;
class MainViewHost;
class MatchHost;
class NumberText;
class RichTextView;
class SurfaceEntity;

// The result record: what the dialog reads ends with the next level's target.
constexpr uint32_t kMatchResultMinBytes = 192;
constexpr size_t kMatchResultKeptBytes = 172;
// The game board's round result window, by its object name.
constexpr const char* kRoundResultName = "GameResult";

// The award lines of the text view, in order.
Markup MatchResultLines(int awardId, const std::string& awardText, int silver, int tickets, int levelScore);

class MatchResultDialog {
public:
    MatchResultDialog(CGameMainView& view, MainViewHost* host, MatchHost* match);

    // The record (at least kMatchResultMinBytes, else nothing happens).
    void Show(const uint8_t* record, uint32_t length);
    void Hide();
    // The dialog's place on the board's rectangle (nothing before it exists).
    void Place(const EntityRect& board);
    void OpenAwardPage();
    void OpenExchangePage();

    SurfaceEntity* GetDialog() const { return m_dialog; }
    SurfaceEntity* GetMask() const { return m_mask; }
    Button* GetCloseButton() const { return m_close; }
    Button* GetPageButton() const { return m_page; }
    const Markup& GetLines() const { return m_lines; }
    const std::string& GetRankText() const { return m_rankText; }
    RichTextView* GetTextView() const { return m_text; }
    int GetAwardId() const;

private:
    void Build();
    void CloseRoundResult();
    Button* NewButton(const char* picture, uint32_t command, double x, double y);

    CGameMainView& m_view;
    MainViewHost* m_host;
    MatchHost* m_match;
    uint8_t m_record[kMatchResultKeptBytes] = {};
    SurfaceEntity* m_dialog = nullptr;
    NumberText* m_rank = nullptr;
    RichTextView* m_text = nullptr;
    SurfaceEntity* m_mask = nullptr;
    Button* m_close = nullptr;
    Button* m_page = nullptr;
    Markup m_lines;
    std::string m_rankText;
};
