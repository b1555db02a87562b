// The player card of the main view: one player's name, character picture and record, drawn from
// the hall's player-detail answer (or the visit's own record offline) and placed beside the pointer
// on the side towards the board's centre. It has a close button, the clothes shop button, the
// recharge button and, on the user's own card while his score is negative, the clear-zero button.
// UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/entity_geometry.h"

class CGameMainView;
class MainViewHost;
class SurfaceEntity;
class VisualObject;
struct GameUserRecord;

// "0.00%" with no games, else wins / games as "%.2f%%" (single precision).
std::string FormatWinRate(int won, int lost, int drawn);
// "0.00%" with no games, else disconnections / games as "%.2f%%" (single precision).
std::string FormatDisconnectRate(int disconnections, int won, int lost, int drawn);
// The body lines of the card as plain text (silver rooms lead with silver): the level name stays as
// the server wrote it until the card draws the line.
std::vector<std::string> PlayerCardLines(const GameUserRecord& record, bool silverRoom);

struct CardCentre {
    int x = 0, y = 0;
};
// The card's centre beside the point (x, y), towards the board's centre, kept margin above the
// board's bottom and below its top and margin right of its left edge.
CardCentre PlaceCardBeside(const EntityRect& board, int cardWidth, int cardHeight, int margin, int x, int y);

// Both cards' picture and depth (above the board and the panels).
constexpr const char* kCardPicture = "bit_playerdetail";
constexpr double kCardDepth = 70000.0;

// The match card's record (160 bytes): from the server, or built from a match player record.
constexpr size_t kMatchCardBytes = 160;
struct MatchCardValues {
    int userId = 0, character = 0;
    std::string name;
    int level = 0, levelScore = 0, nextTarget = 0;
    int won = 0, lost = 0, drawn = 0;
    int matchWon = 0, matchLost = 0, matchDrawn = 0;
};
// False for a record shorter than the card reads.
bool ReadMatchCard(const uint8_t* record, size_t length, MatchCardValues* out);

class PlayerCard {
public:
    PlayerCard(CGameMainView* view, MainViewHost* host) : m_view(view), m_host(host) {}

    // Draws the record (the card made on first use); nothing without "bit_playerdetail".
    void Draw(const GameUserRecord& record);
    // Shows the card beside the point (main window client coordinates).
    void ShowAt(int userId, int x, int y);
    // The card of a user: offline from the visit's record, else asked of the hall.
    void ShowInfo(int userId, int hideFlag);
    // The hover start on a name board: in a random-table room a seated player sees only his own card.
    void ShowInfoAt(int userId);
    // Fades the card out when it shows that user.
    void FadeOut(int userId);
    void FadeIn();
    void Close();
    // Asks the hall again for the shown card's user.
    void Refresh();
    // ---- match mode ----
    // Draws the match card (the card made on first use with the match card's bindings).
    void DrawMatch(const MatchCardValues& card);
    // The server's card record: drawn, then docked beside the side panel and pinned.
    void ShowMatchRecord(const uint8_t* record, size_t length);
    // The card of a user without a match record: ids reset, card hidden.
    void ForgetMatchUser();
    void ShowDocked(int pin);
    // Docks a docked card that shows, or that folded away for want of room, again for the table
    // as it is now (a new round's table, a new layout): placed for an empty table, it lay where
    // the pot panel and discards came.
    void Redock();
    // The last match card's "本场" runs, for tests.
    const std::string& GetMatchLine() const { return m_matchLine; }
    // The body lines the card drew last (GBK).
    const std::vector<std::string>& GetLines() const { return m_lines; }

    bool IsShowing(int userId);
    bool IsPinned() const { return m_bPinned != 0; }
    int GetUserId() const { return m_nUserId; }
    int GetClothesId() const { return m_nClothesId; }
    SurfaceEntity* GetSurface() const { return m_pCard; }
    VisualObject* GetClearZeroButton() const { return m_pClearZero; }
    VisualObject* GetRechargeButton() const { return m_pRecharge; }

private:
    bool Create();
    bool CreateMatchCard();
    void UpdateClearZero(bool show);

    CGameMainView* m_view;
    MainViewHost* m_host;
    SurfaceEntity* m_pCard = nullptr;
    VisualObject* m_pClose = nullptr;
    VisualObject* m_pClearZero = nullptr;
    VisualObject* m_pRecharge = nullptr;
    VisualObject* m_pClothes = nullptr;
    int m_nUserId = -1;
    int m_nClothesId = -1;
    int m_bPinned = 0;
    bool m_matchCard = false;
    bool m_foldedAway = false;  // docked, hidden until a layout finds it room
    std::string m_matchLine;
    std::vector<std::string> m_lines;
};
