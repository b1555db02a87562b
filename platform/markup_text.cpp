#include "platform/markup_text.h"

std::string EscapeRichText(const char* text) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p;) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x81) {
            if (p[1] == 0) break;  // a cut pair would swallow whatever follows the text
            out.append(p, 2);
            p += 2;
            continue;
        }
        if (c == '<' || c == '>' || c == '#') out += '#';
        out += *p++;
    }
    return out;
}
