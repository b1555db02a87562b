// Small helpers of the board's play flow: reading a record from the server word by word (a word
// the record does not hold is never read), the application's pieces the play flow uses, and chat
// lines. UI thread only.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/bytes.h"

class CGameApp;
class CKwzpConnection;

namespace boardplay {

// Game-message types of the auto-play switch.
constexpr uint32_t kMsgAutoOn = 19840329, kMsgAutoOff = 19840330;

// A notification's record: Has(n) tells whether words 0..n-1 are there.
class Record {
public:
    Record(const uint8_t* data, uint32_t length) : m_data(data), m_length(data ? length : 0) {}
    bool Has(int words) const { return words >= 0 && static_cast<uint64_t>(words) * 4 <= m_length; }
    int32_t W(int i) const {
        if (i < 0 || !Has(i + 1)) return 0;
        return static_cast<int32_t>(plat::LoadLe32(m_data + 4 * static_cast<size_t>(i)));
    }
    uint32_t Length() const { return m_length; }
    const uint8_t* Data() const { return m_data; }

private:
    const uint8_t* m_data;
    uint32_t m_length;
};

// The application's connection of this game (null without one).
CKwzpConnection* Connection(CGameApp* app);
// printf into a string (GBK texts).
std::string Format(const char* format, ...);
// Outside text (a user name) that prints as it is in the chat markup: every tag, reset and '#'
// form in it is escaped.
std::string MarkupSafe(const std::string& name);
// A line for the chat pane.
void ChatLine(CGameApp* app, const std::string& markup);

}  // namespace boardplay
