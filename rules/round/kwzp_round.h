// KwzpRoundDriver: the owner's side of a round at one CKwzpTable. It carries the players'
// requests to the table in the order the table's operations expect them: the own turn (discard,
// self-drawn hu, concealed or added gang), the claim window that a discard opens, the robbing
// window of a gang, the draws from the head and the replacement draws from the tail; it
// arbitrates competing claims by the table's claim priorities, pays each hu, and ends the round
// (a hu leaves no more than one chair playing, or the wall runs out) with the result record,
// whose settlement the table runs. It keeps no clock: an owner with timers answers for a chair
// that does not (PlayForChair). One thread at a time, like the table.
#pragma once
#include <cstdint>
#include <vector>

#include "rules/tables/kwzp_table.h"

enum class RoundPhase { IDLE, OWN_TURN, CLAIM_WINDOW, ROB_WINDOW, ENDED };

// Claim kinds (the table's claim-option bits); 0 is a pass.
constexpr int CLAIM_PASS = 0, CLAIM_PENG = 1, CLAIM_GANG = 2, CLAIM_CHI = 4, CLAIM_HU = 8;

struct ClaimAnswer {
    int kind = CLAIM_PASS;
    int32_t tiles[3] = {-1, -1, -1};  // the chair's own tiles (two for peng and chi, three for gang)
};

// What a chair does on its own turn.
struct TurnChoice {
    enum Kind { DISCARD, HU, GANG } kind = DISCARD;
    int tile = -1;  // the discard, or a tile of the gang's kind
};

class KwzpRoundDriver;

// A chair's player. The driver asks only the chair whose answer it waits for.
class KwzpSeatPlayer {
public:
    virtual ~KwzpSeatPlayer() = default;
    virtual TurnChoice OnOwnTurn(KwzpRoundDriver& round, int chair) = 0;
    // options: what the chair may still do with the discard or the gang tile (CLAIM_* bits).
    virtual ClaimAnswer OnClaim(KwzpRoundDriver& round, int chair, int options) = 0;
};

class KwzpRoundDriver {
public:
    explicit KwzpRoundDriver(CKwzpTable& table) : m_table(table) {}

    CKwzpTable& Table() { return m_table; }

    // Starts a round at a table whose chairs are seated; answers StartRound's answer (1 started).
    // A table that played a round before is prepared with the last result first (the next
    // dealer takes the seat).
    int Start(const RoundStartValues& values);

    RoundPhase Phase() const { return m_phase; }
    int CurrentChair() { return m_table.GetCurrentChair(); }
    // The tile the current chair drew for this turn (-1 after a peng or chi, or the deal).
    int DrawnTile() const { return m_drawn; }
    // The discard or the gang tile the open window is about, its chair.
    int WindowTile() const { return m_windowTile; }
    int WindowChair() const { return m_windowChair; }
    // What the chair may still answer in the open window (0: nothing, or it answered).
    int PendingOptions(int chair) const;

    // Own turn; each answers 1 when carried out, 0 when refused (nothing changes).
    int Discard(int chair, int tile);
    int DeclareSelfDrawnHu(int chair);
    // A concealed gang of four held tiles, or an added gang on the chair's peng of the kind.
    int DeclareGang(int chair, int tile);
    // What the own turn allows: whether a self-drawn hu passes; the tiles of each kind the chair
    // can make a gang of (one tile id per kind).
    int CanDeclareSelfDrawnHu(int chair);
    std::vector<int32_t> GangTiles(int chair);
    // The tile a self-drawn hu is declared with (the drawn tile, else the first in hand).
    int SelfDrawnTile(int chair);

    // Claim and robbing windows: a pass or a claim the chair's pending options allow, carrying
    // the chair's own tiles (FindClaimTiles). 1 taken, 0 refused.
    int Answer(int chair, const ClaimAnswer& answer);
    // The chair's own tiles for a claim of the kind on the tile, as the library's claim tests
    // list them (a gang's three of the kind also serve a concealed gang). Answers 1 when found.
    int FindClaimTiles(int chair, int kind, int tile, int32_t out[3]);

    // What an owner does for a chair that does not answer in time: on its turn the table's
    // automatic discard (a self-drawn hu is declared first), in a window a hu when allowed,
    // else a pass. 1 when something was done.
    int PlayForChair(int chair);

    // Whole round: asks the players until it ends; players[c] null is played for. Answers the
    // number of requests the table refused (a well-behaved player makes none), or -1 when the
    // step limit was reached first.
    int Play(KwzpSeatPlayer* const players[4], int stepLimit = 2000);

    // After the end: the result record (GetResultRecordSize() bytes) and the chair it was built for.
    const std::vector<int32_t>& Result() const { return m_result; }
    int ResultChair() const { return m_resultChair; }
    int RefusedRequests() const { return m_refused; }

private:
    static constexpr int REQ_WORDS = 12;
    int TryAnswer(int chair, const ClaimAnswer& answer);
    bool AnyRobber(const int32_t* robbers) const;
    void OpenClaimWindow(int discarder, int tile);
    void ResolveClaims();
    void ResolveRobbing();
    int Hu(int32_t* request, int loser);
    int ExecuteHu(int32_t* request);
    void RecordWinner(int loser, int winner, int tile);
    void AfterHu();
    void NextDraw();
    void ReplacementDraw(int chair);
    void MakeGang(const int32_t* request);
    void EndRound();
    int Refuse() {
        ++m_refused;
        return 0;
    }

    CKwzpTable& m_table;
    RoundPhase m_phase = RoundPhase::IDLE;
    int m_drawn = -1;
    int m_windowTile = -1, m_windowChair = -1;
    int m_pending[KWZP_CHAIRS] = {};
    ClaimAnswer m_answers[KWZP_CHAIRS];
    int32_t m_gangRequest[REQ_WORDS] = {};
    int m_refused = 0;
    bool m_played = false;
    std::vector<int32_t> m_result;
    int m_resultChair = -1;
};
