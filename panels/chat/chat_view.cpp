/*
 * Turns marked-up chat text into rich text elements, keeps text colours legible on the skin
 * picture and decides which clicked links may open. ParseText walks the text once: plain
 * characters are appended in the current m_format, and tags go to ParseTag first, then to
 * ParseObjectTag only when that reports nothing done. A link rule can consume text beyond its own
 * tag and tells the walk so through m_resumeAt. Drawing the background marks the pane colour
 * stale, and the next InkColour call reads it again.
 */
#include "panels/chat/chat_view.h"

#include <algorithm>
#include <cstring>

#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/kernel/text_values.h"
#include "engine/widgets/object_holder.h"
#include "engine/widgets/scroll_bar.h"
#include "engine/widgets/text_link.h"
#include "panels/chat/chat_ink.h"
#include "platform/shell.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool NamedColour(char letter, uint32_t* colour) {
    switch (letter) {
    case 'w':
    case 'W':
        *colour = 0xFFFFFF;
        return true;
    case 'b':
    case 'B':
        *colour = 0xFF0000;
        return true;
    case 'k':
    case 'K':
        *colour = 0x000000;
        return true;
    case 'r':
    case 'R':
        *colour = 0x0000FF;
        return true;
    case 'g':
    case 'G':
        *colour = 0x00FF00;
        return true;
    case 'y':
    case 'Y':
        *colour = 0x00FFFF;
        return true;
    default:
        return false;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

bool Has(const std::string& inner, const char* key) { return FindRichTagKey(inner, key) != std::string::npos; }

int32_t NumberAfter(const std::string& inner, const char* key) {
    const size_t at = FindRichTagKey(inner, key);
    return at == std::string::npos ? 0 : ParseInt(inner.c_str() + at + std::strlen(key));
}

}  // namespace

void CChatView::SetSize(int32_t width, int32_t height) {
    RichTextView::SetSize(width, height);
    if (m_vertBar && m_vertBarShown) {
        m_vertBar->MoveBy(5, 0);
        m_vertBar->Refresh();
    }
}

uint32_t CChatView::InkColour(uint32_t colour) {
    if (m_paneStale && m_backgroundSurface) {
        // The old pane colour is the fallback, so a picture without opaque pixels keeps the last
        // one found. m_inks holds results for one pane colour only and has to be emptied with it.
        m_paneColour = chat_ink::PaneColour(m_backgroundSurface->GetPixels(), m_backgroundSurface->GetSurfaceWidth(),
                                            m_backgroundSurface->GetSurfaceHeight(), m_paneColour);
        m_paneStale = false;
        m_inks.clear();
    }
    // Every character asks: the few colours of a pane are worked out once.
    auto it = m_inks.find(colour);
    if (it != m_inks.end()) return it->second;
    const uint32_t ink = chat_ink::ReadableInk(colour, m_paneColour);
    if (m_inks.size() < 256) m_inks.emplace(colour, ink);
    return ink;
}

void CChatView::DrawBackgroundPicture(PictureInfo info, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!m_backgroundSurface || !info.image) return;
    m_paneStale = true;
    if (w <= info.width) {
        m_backgroundSurface->DrawPicture(&info, x, y, w, h, 0.0, 1.0);
        return;
    }
    // Wider than the piece: both halves at their size, the two middle columns stretched between.
    const int32_t half = info.width / 2;
    // A piece 101 wide drawn at 300 has half 50: the ends take 50 pixels each, source columns 50
    // and 51 are stretched over the 200 between, and the right end starts at source column 51. For
    // a piece one pixel wide the std::min keeps the middle to its single column.
    PictureInfo left = info;
    left.width = half;
    m_backgroundSurface->DrawPicture(&left, x, y, half, h, 0.0, 1.0);
    PictureInfo middle = info;
    middle.srcX = info.srcX + half;
    middle.width = std::min(2, info.width - half);
    m_backgroundSurface->DrawPicture(&middle, x + half, y, w - 2 * half, h, 0.0, 1.0);
    PictureInfo right = info;
    right.srcX = info.srcX + info.width - half;
    right.width = half;
    m_backgroundSurface->DrawPicture(&right, x + w - half, y, half, h, 0.0, 1.0);
}

void CChatView::ResetFormat() {
    m_format.colour = 0;
    m_format.size = 12;
    m_format.style = 0;
    std::memset(m_format.face, 0, sizeof m_format.face);
    std::strncpy(m_format.face, "宋体", sizeof m_format.face - 1);
}

void CChatView::CapSize() {
    if (m_format.size > m_maxFontSize) m_format.size = m_maxFontSize;
}

void CChatView::ParseText(const char* text) {
    if (!text) return;
    m_parsePos = 0;
    m_runHead = m_runTail = nullptr;
    m_runCount = 0;
    m_parseText = text;
    // m_savedFormat is a single slot, not a stack. The caller's value is kept aside because this
    // walk overwrites it, and each "<>" goes back to the format the text started with, not to the
    // one before the last tag.
    const Format outer = m_savedFormat;
    SaveFormat();
    const size_t len = std::strlen(text);
    // A reference, not a copy: LinkFollowingText reads m_parsePos to find the tag being parsed, so
    // the position must stay on the '<' until ParseTag returns.
    size_t& pos = m_parsePos;
    while (pos < len) {
        const char* p = text + pos;
        const char c = *p;
        if (c == '#') {
            const char n1 = p[1];
            // An escaped character: the '#' is dropped and the one after it shown, so "#<" gives
            // '<' and opens no tag.
            if (n1 == '#' || n1 == '<' || n1 == '>' || n1 == '/') {
                pos += 1 + static_cast<size_t>(AppendChar(p + 1));
            } else if (IsDigit(n1) && IsDigit(p[2])) {
                pos += static_cast<size_t>(AppendChar(p));
            } else if (IsLetter(n1)) {
                // "#r" goes through the tag rules as a two-byte tag and turns the text red; a
                // letter that names no colour leaves the '#' as text.
                pos += ParseTag(std::string(p, 2)) ? 2 : static_cast<size_t>(AppendChar(p));
            } else if (len - pos >= 5) {
                pos += ParseFaceTag(std::string(p, 5)) ? 5 : static_cast<size_t>(AppendChar(p));
            } else {
                pos += static_cast<size_t>(AppendChar(p));
            }
        } else if (c == '<') {
            const char* close = std::strchr(p + 1, '>');
            if (!close) {
                pos += static_cast<size_t>(AppendChar(p));
            } else if (close == p + 1) {
                RestoreFormat();
                pos += 2;
            } else {
                const std::string inner(p + 1, static_cast<size_t>(close - p - 1));
                const size_t after = static_cast<size_t>(close - text) + 1;
                // Cleared before and after, so a position left by one tag cannot move the walk at
                // another. For "<e=l>abc<>" after is 5 and the link rule sets 10, which carries
                // the walk past text already appended.
                m_resumeAt = 0;
                // A tag no rule accepts is not swallowed: its '<' becomes text and the walk goes
                // on behind it.
                if (ParseTag(inner) || ParseObjectTag(inner))
                    pos = m_resumeAt > after ? m_resumeAt : after;
                else
                    pos += static_cast<size_t>(AppendChar(p));
                m_resumeAt = 0;
            }
        } else if (c == '\r') {
            pos += 1;
        } else {
            pos += static_cast<size_t>(AppendChar(p));  // a lone lead byte at the end counts 1
        }
        if (pos > len) pos = len;
    }
    LayoutNewElements();
    RestoreFormat();
    m_savedFormat = outer;
    m_parseText = nullptr;
}

void CChatView::AppendChatLink(const std::string& target, const std::string& shown, const std::string& parameter) {
    const uint32_t colour = m_format.colour, style = m_format.style;
    if (!(m_flags & RICHTEXT_FLAG_LINKS)) {
        AppendPlain(shown);
        return;
    }
    m_format.colour = 0xFF0000;
    m_format.style |= CHAT_STYLE_LINK | CHAT_STYLE_UNDERLINE;
    auto* link = new TextLink();
    AddChild(link);
    link->Set(target.c_str(), parameter.c_str(), GetId());
    TextElement* first = nullptr;
    // The first element gets the start mark and the link's id, the last one the end mark; a link
    // one character long carries both marks on the same element.
    for (const char* p = shown.c_str(); *p;) {
        p += AppendChar(p);
        if (!first && m_runTail) {
            first = m_runTail;
            first->flags |= RICHTEXT_ELEM_LINK_START;
            BindLink(first, link->GetId());
        }
    }
    if (!first)
        RemoveObject(link, true);  // nothing shown: nothing can reach it
    else if (m_runTail)
        m_runTail->flags |= RICHTEXT_ELEM_LINK_END;
    m_format.colour = colour;
    m_format.style = style;
}

bool CChatView::LinkFollowingText() {
    if (!m_parseText) return false;
    const char* text = m_parseText;
    const char* tag = text + m_parsePos;
    if (*tag != '<') return false;
    const char* close = std::strchr(tag + 1, '>');
    if (!close) return false;
    const char* next = std::strchr(close + 1, '<');
    if (!next || next[1] != '>') return false;
    const std::string word(close + 1, static_cast<size_t>(next - close - 1));
    AppendChatLink(word, word, std::string());
    // The closing "<>" is consumed along with the text, so it does not restore the format;
    // AppendChatLink puts back colour and style itself.
    m_resumeAt = static_cast<size_t>(next - text) + 2;
    return true;
}

// One tag may carry several keys, tested in turn. Later rules win: a '#' letter over color=, that
// over c=, and size= over s=. The result tells the walk whether to swallow the tag or try other
// rules.
int CChatView::ParseTag(std::string inner) {
    if (Has(inner, "notify")) return 1;
    int fired = 0;
    if (Has(inner, "e=b")) {
        m_format.style |= CHAT_STYLE_BOLD;
        fired = 1;
    }
    if (Has(inner, "e=u")) {
        m_format.style |= CHAT_STYLE_UNDERLINE;
        fired = 1;
    }
    if (Has(inner, "e=i")) {
        m_format.style |= CHAT_STYLE_ITALIC;
        fired = 1;
    }
    if (Has(inner, "c=")) {
        m_format.colour = static_cast<uint32_t>(NumberAfter(inner, "c="));
        fired = 1;
    }
    size_t at = FindRichTagKey(inner, "color=");
    if (at != std::string::npos) {
        // The tag is written RRGGBB and stored as 0x00BBGGRR: "FF8000" becomes 0x0080FF. Digits
        // missing at the end stay 0.
        uint32_t v[6] = {};
        for (size_t i = 0; i < 6 && at + 6 + i < inner.size(); ++i)
            v[i] = static_cast<uint32_t>(HexDigit(inner[at + 6 + i]));
        m_format.colour = (v[0] * 16 + v[1]) | (v[2] * 16 + v[3]) << 8 | (v[4] * 16 + v[5]) << 16;
        fired = 1;
    }
    at = inner.find('#');
    if (at != std::string::npos && at + 1 < inner.size()) {
        uint32_t colour = 0;
        if (NamedColour(inner[at + 1], &colour)) {
            m_format.colour = colour;
            fired = 1;
        }
    }
    if (Has(inner, "s=")) {
        // Twips: the product first, then the quotient.
        const int64_t twips = NumberAfter(inner, "s=");
        // 180 twips give 180 * 96 / 1440 = 12 pixels; dividing first would give 0. The 64-bit
        // product cannot overflow for any int32_t value.
        m_format.size = static_cast<int32_t>(twips * 96 / 1440);
        CapSize();
        fired = 1;
    }
    if (Has(inner, "size=")) {
        m_format.size = NumberAfter(inner, "size=");
        CapSize();
        fired = 1;
    }
    // This tests the current format, not the tag: while bold is on, each tag that gets here adds a
    // pixel up to the cap. From 12, "<e=b>" gives 13 and a following "<c=255>" gives 14.
    if (m_format.style & CHAT_STYLE_BOLD) {
        m_format.size += 1;
        CapSize();
    }
    bool found = false;
    std::string value = RichTagValue(inner, "face=", &found);
    if (found) {
        // The font state's field holds 31 bytes: a longer name is cut on a character boundary.
        const std::string face = CutRichText(value, RICHTEXT_FACE_BYTES - 1);
        std::memset(m_format.face, 0, sizeof m_format.face);
        std::memcpy(m_format.face, face.data(), face.size());
        fired = 1;
    }
    bool linked = false;
    if (Has(inner, "e=l")) {
        if (m_flags & RICHTEXT_FLAG_LINKS) linked = LinkFollowingText();
        fired = 1;
    }
    const bool urlL = FindRichTagKey(inner, "url=l") != std::string::npos;
    if (urlL && !linked) {
        if (m_flags & RICHTEXT_FLAG_LINKS) linked = LinkFollowingText();
        fired = 1;
    }
    value = RichTagValue(inner, "url=", &found);
    // "url=l" made the following text the link; its value is not a second one.
    if (found && !(urlL && linked)) {
        AppendChatLink(value, value, std::string());
        fired = 1;
    }
    value = RichTagValue(inner, "url_text=", &found);
    if (found) {
        std::vector<std::string> fields;
        size_t start = 0;
        // "a,b,c" gives target, shown text and parameter. An empty last field is dropped, so "a,"
        // has one field and makes no link, while "a,,c" keeps its empty middle.
        while (start <= value.size()) {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos) {
                if (start < value.size()) fields.push_back(value.substr(start));
                break;
            }
            fields.push_back(value.substr(start, comma - start));
            start = comma + 1;
        }
        if (fields.size() >= 2) {
            AppendChatLink(fields[0], fields[1], fields.size() >= 3 ? fields[2] : std::string());
            fired = 1;
        }
    }
    return fired;
}

int CChatView::ParseObjectTag(std::string inner) { return ParseFaceTag(inner); }

int CChatView::ParseFaceTag(const std::string& inner) {
    if (inner.find('#') == std::string::npos) return RichTextView::ParseObjectTag(inner);
    if (inner.size() < 5) return 0;
    const std::string name = inner.substr(1, 4);
    // A zero byte would end the name early in the c_str calls below and look up a different
    // picture.
    if (name.find('\0') != std::string::npos) return 0;
    const std::string picture = "ovf" + name;
    PictureInfo info;
    GetPictureInfo(&info, picture.c_str(), 0);
    if (!info.image) return 0;
    ObjectHolder* holder = NewHolder();
    holder->HostAnimation(picture.c_str(), 0, 0);
    holder->SetDescription(("#" + name).c_str());
    AppendElement(MakeObjectElement(holder));
    return 1;
}

void CChatView::OpenLink(const char* url) {
    if (!url) return;
    const std::string target = url;
    // Without the empty test an empty link would match an unset folder. A match needs the exact
    // string and ends here even when no opener is set.
    if (!m_allowedFolder.empty() && target == m_allowedFolder) {
        if (m_folderOpener) m_folderOpener(target);
        return;
    }
    // Chat links open only as web pages, never as local paths or other schemes.
    if (!plat::IsWebUrl(target)) return;
    if (m_webOpener)
        m_webOpener(target);
    else
        plat::OpenUrl(target);
}

void CChatView::OnFocusLost() {
    RichTextView::OnFocusLost();
    ClearSelection();
}
