// BoardRequests, the board's requests to the server: each sender builds its record from the
// application's identity and the claim options and answers what the connection gave back.
// Record-out buffers take a copy of the request; reply buffers the reply words. The senders change
// nothing on the table. The operations are virtual so that a test can put a recording part in the
// board's place. UI thread only.
// Operations marked "never called in this game" belong to the board's named set of operations
// and stay for that reason; no code of this game reaches them.
#pragma once
#include <array>
#include <cstdint>

#include "board/model/round_model.h"

class CGameApp;
class CMahjongBoard;

class BoardRequests {
public:
    explicit BoardRequests(CMahjongBoard& board);
    virtual ~BoardRequests() = default;
    BoardRequests(const BoardRequests&) = delete;
    BoardRequests& operator=(const BoardRequests&) = delete;

    virtual int SendThrowCards(int tile);
    virtual int SendCatchCard(int32_t reply[8]);
    virtual int SendPassClaim();
    virtual int SendPengClaim();
    virtual int SendGangClaim(int32_t reply[12]);
    virtual int SendAddedGangClaim(const int32_t three[3], int32_t reply[12]);
    virtual int SendChiClaim();
    virtual int SendPeng(int32_t record[16]);
    virtual int SendGangOnDiscard(int32_t record[16], int32_t reply[8]);            // never called in this game
    virtual int SendConcealedGang(int tile, int32_t record[16], int32_t reply[8]);  // never called in this game
    virtual int SendAddedGang(const int32_t three[3], int32_t record[16],
                              int32_t reply[8]);  // never called in this game
    virtual int SendChi(const int32_t pair[2], int32_t record[16]);
    virtual int SendFlower(int tile, int32_t reply[8]);
    virtual int SendSelfDrawnHu();
    virtual int SendDiscardHu();
    virtual int SendGameMsg(uint32_t type, const void* data, int length, int replyWanted);

protected:
    // The board's application and own chair (null / chair 0 without an application).
    CGameApp* GetGameApp();
    int MyChair();

    CMahjongBoard& m_board;
    // The board's claim options the claim records are built from.
    std::array<BoardClaimOption, 9>& m_claimOptions;
};
