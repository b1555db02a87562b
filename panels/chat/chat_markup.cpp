#include "panels/chat/chat_markup.h"

#include "engine/widgets/rich_text_markup.h"

namespace {

bool IsLead(char c) { return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) != 0xFF; }
bool IsTrail(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x40 && u != 0x7F && u != 0xFF;
}

// Line breaks would let a text start a line of its own that looks like the program's.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

std::string CutChatText(const std::string& text, size_t maxBytes) { return CutRichText(text, maxBytes); }

Markup EscapeChatText(const std::string& text) {
    const std::string line = OneLine(text);
    Markup out;
    std::string run;
    const char* p = line.c_str();
    while (*p) {
        // A face: '#' and two GBK characters, read by the pane's five-byte face step.
        if (*p == '#' && IsLead(p[1]) && IsTrail(p[2]) && IsLead(p[3]) && IsTrail(p[4])) {
            out += EscapeRichText(run);
            run.clear();
            out += ChatFaceMarkup(std::string_view(p, 5));
            p += 5;
            continue;
        }
        const int n = RichCharBytes(p);
        run.append(p, static_cast<size_t>(n));
        p += n;
    }
    out += EscapeRichText(run);
    return out;
}
