// Small helpers of the board's play flow: the record of a notification (read whole through its
// layout, never past its length), the application's pieces the play flow uses, and chat
// lines. UI thread only.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "app/notifications/notify_records.h"
#include "platform/markup_text.h"

class CGameApp;
class Markup;
class CKwzpConnection;

namespace boardplay {

// Game-message types of the auto-play switch.
constexpr uint32_t kMsgAutoOn = 19840329, kMsgAutoOff = 19840330;

// A notification's record, read only through the named layouts of notify_records.h.
using Record = NotifyPayload;

// The application's connection of this game (null without one).
CKwzpConnection* Connection(CGameApp* app);
// printf into a string (GBK texts).
std::string Format(const char* format, ...);
// A line for the chat pane.
void ChatLine(CGameApp* app, const Markup& markup);

}  // namespace boardplay
