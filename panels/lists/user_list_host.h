// What the user list needs of the application: the visit's seat and look-on records, the user's own
// place, the colours, and the actions behind its row menu. AppUserListHost binds it to the running
// application; tests give a stand-in. UI thread only.
#pragma once
#include <cstdint>
#include <string>

struct GameUserRecord;

class UserListHost {
public:
    virtual ~UserListHost() = default;

    // ---- the visit ----
    // Chair 0..7 and slot 0..63; null outside. A record with user id 0 is empty.
    virtual const GameUserRecord* SeatRecord(int chair) = 0;
    virtual const GameUserRecord* LookOnRecord(int slot) = 0;
    virtual int GetChairCount() = 0;
    virtual int GetUserId() = 0;
    virtual int GetMyChair() = 0;
    virtual bool IsLookOn() = 0;
    virtual bool IsGameStarted() = 0;
    virtual bool IsRandomTableRoom() = 0;
    virtual bool IsSilverRoom() { return false; }
    // The chair of a seated user or the chair an onlooker watches; -1 for an unknown user.
    virtual int GetUserChair(int userId) = 0;
    virtual bool IsLookOnUser(int userId) = 0;
    virtual std::string GetUserName(int userId) = 0;
    virtual std::string GetUserNameAtChair(int chair) = 0;
    // COLORREF values of the skin.
    virtual uint32_t GetHeaderColour() { return 0; }
    virtual uint32_t GetTextColour() { return 0; }
    // The resource name of a character's picture (size kind 1 small), empty when there is none.
    virtual std::string GetCharacterPicture(int characterId, int sizeKind) = 0;

    // ---- actions ----
    // The player card of the user (the main view's ShowPlayerInfo with hide flag 1).
    virtual void ShowPlayerInfo(int userId) = 0;
    // Sends the call request and, only when it was sent, writes the call line as a received call
    // does; false when it was not sent.
    virtual bool CallPlayer(int userId, int chair) = 0;
    // The onlooker's ask to see the user's hand waits for an answer: only such an onlooker can be
    // let in (the server refuses an allow nobody asked for).
    virtual bool HasLookOnAsk(int userId) = 0;
    // The onlooker may see the user's hand now (the game board keeps what the user answered).
    virtual bool IsLookOnAllowed(int userId) = 0;
    // The look-on answer, given as the ask's box gives it (sent, written in the chat, kept); false
    // when it was not sent.
    virtual bool AnswerLookOn(int userId, bool allow) = 0;
    // Text on the clipboard; false when the clipboard could not be opened.
    virtual bool CopyText(const std::string& text) = 0;
};
