// LookOnAsks: the boxes that ask the user to let an onlooker see the hand, and the onlookers the
// user's answers let in, a part the board owns. One box per asker; a box left alone refuses by
// itself after 20 s. The boxes are the board's children; their answers reach the board's dispatch.
// UI thread only.
#pragma once
#include <cstdint>
#include <map>
#include <set>

class CKwzpBoard;

class LookOnAsks {
public:
    explicit LookOnAsks(CKwzpBoard& board) : m_board(board) {}
    LookOnAsks(const LookOnAsks&) = delete;
    LookOnAsks& operator=(const LookOnAsks&) = delete;

    // Shows the box of a known user (an ask repeated while his box is open adds none).
    void ShowLookOnRequest(int userId);
    // The asker's box is still open (not answered, not timed out).
    bool IsOpen(int userId) const;
    // The ask was answered elsewhere: the box goes without sending an answer.
    void Drop(int userId);

    // The own answer that was sent: the asker's box goes, the permission follows the answer.
    void Answered(int userId, bool allowed);
    bool IsAllowed(int userId) const { return m_allowed.count(userId) != 0; }
    // The onlooker left: one who comes back must be let in again.
    void Forget(int userId) { m_allowed.erase(userId); }
    void ForgetAll() { m_allowed.clear(); }

    // The open box of each asker (user id -> box object id; a removed box is not found).
    std::map<int, uint32_t> m_lookOnBoxes;

private:
    CKwzpBoard& m_board;
    std::set<int> m_allowed;
};
