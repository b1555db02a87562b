// Outside text made safe for the chat pane's markup. Player texts may show faces ('#' and a
// two-character face name) but never start a tag, a colour escape, a link or a new line.
#pragma once
#include <string>
#include "platform/markup_text.h"

// A player's chat text: '<', '>' and every '#' that does not start a face are escaped with the
// rich text's escape; line breaks become blanks; a cut character at the end is dropped.
Markup EscapeChatText(const std::string& text);

// The longest prefix of at most maxBytes bytes that ends on a GBK character boundary.
std::string CutChatText(const std::string& text, size_t maxBytes);
