/*
 * Turns key and character events into edits of the inherited element chain and gives the result
 * back as plain bytes. HandleEvent sends characters to OnCharInput and keys to OnEditKeyDown,
 * which tries HandleKey before the base view. Typed, pasted and recalled text is escaped and then
 * meets the length limit in AppendText. New text goes in before m_caretElement, where null means
 * the end. The placeholder is ordinary text in the same chain, so OnCharInput, OnEditKeyDown and
 * Focus clear it before they go on.
 */
#include "engine/widgets/rich_edit.h"

#include <cstdlib>
#include <cstring>
#include "engine/core/input_module.h"
#include "engine/core/surface_entity.h"
#include "platform/display.h"
#include "platform/window.h"

namespace {
constexpr const char* HOSTED_OBJECT_TEXT = "[控件]";
constexpr uint32_t KEY_V = 0x56;
}  // namespace

int32_t RichEdit::FormBytes(const TextElement* e) {
    if (e->flags & RICHTEXT_ELEM_CHAR) return 1;
    if (e->flags & RICHTEXT_ELEM_DBCS) return 2;
    return static_cast<int32_t>(std::strlen(HOSTED_OBJECT_TEXT));
}

void RichEdit::Create(int32_t width, int32_t height, uint32_t flags) {
    RichTextView::Create(width, height,
                         flags | RICHTEXT_FLAG_FOLLOW | RICHTEXT_FLAG_SELECTABLE | RICHTEXT_FLAG_CARET |
                             RICHTEXT_FLAG_IMMEDIATE);
    // The font fills the field less two units, so a height of 20 gives size 18. The lower bound
    // keeps a very small field at size 1 or more.
    SetFontSize(std::max(1, height - 2));
    SetFocusable(true);
    BindEventToSelf(EVT_CHAR);
    Redraw();
}

void RichEdit::SetNotify(uint32_t target, uint32_t code, bool hideOnEnter) {
    m_notifyTarget = target;
    m_notifyCode = code;
    m_hideOnEnter = hideOnEnter ? 1 : 0;
}

uint32_t RichEdit::HandleEvent(const ObjectEvent* ev) {
    if (ev->code == EVT_KEY_DOWN) {
        if (ev->p2) OnEditKeyDown(reinterpret_cast<const InputState*>(ev->p2));
        return 1;
    }
    if (ev->code == EVT_CHAR) {
        if (ev->p2) OnCharInput(reinterpret_cast<const InputState*>(ev->p2));
        return 1;
    }
    return RichTextView::HandleEvent(ev);
}

std::string RichEdit::GetTextString() {
    std::string out;
    for (const TextElement* e = m_head; e; e = e->next) {
        if (e->flags & RICHTEXT_ELEM_CHAR) {
            out += static_cast<char>(e->code & 0xFF);
        } else if (e->flags & RICHTEXT_ELEM_DBCS) {
            // The lead byte sits in the low half of the code, as AppendChar stores it: the bytes
            // C8 B7 are held as 0xB7C8 and come out again as C8, B7.
            out += static_cast<char>(e->code & 0xFF);
            out += static_cast<char>((e->code >> 8) & 0xFF);
        } else {
            out += HOSTED_OBJECT_TEXT;
        }
    }
    return out;
}

char* RichEdit::GetText() {
    std::string s = GetTextString();
    auto* out = static_cast<char*>(std::malloc(s.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

int32_t RichEdit::GetLength() {
    int32_t n = 0;
    for (const TextElement* e = m_head; e; e = e->next) n += FormBytes(e);
    return n;
}

void RichEdit::AppendText(const Markup& markup) {
    const char* text = MarkupText(markup);
    if (!*text) return;
    // Zero or a negative maximum, the default being -1, means no limit.
    if (m_maxLength <= 0) {
        RichTextView::AppendText(markup);
        return;
    }
    // A selection that the new text replaces frees its bytes first.
    int32_t length = GetLength();
    if (m_selectionFirst) {
        for (TextElement* e = m_selectionFirst; e && e != m_selectionStop; e = e->next) length -= FormBytes(e);
    }
    if (length >= m_maxLength) {
        OnLimitReached();
        return;
    }
    // Cut the new text so that it fits: whole characters only, never the text already there.
    // Tags are kept whole (they add no bytes), a '#' escape counts its one printed byte.
    const int32_t room = m_maxLength - length;
    // With a maximum of 10 and 7 bytes present, room is 3. Of "ab" followed by a two-byte
    // character, "ab" uses 2 and the pair would make 4, so the cut is "ab" and OnLimitReached is
    // called at the end.
    std::string cut;
    int32_t used = 0;
    bool limited = false;
    for (const char* p = text; *p;) {
        const int n = RichCharBytes(p);
        if (n == 1 && static_cast<unsigned char>(*p) >= 0x81) break;  // a cut pair at the end
        if (*p == '<') {
            const char* close = std::strchr(p + 1, '>');
            // A '<' with no '>' after it is no tag: it falls through and counts as a character.
            if (close) {
                cut.append(p, static_cast<size_t>(close - p + 1));
                p = close + 1;
                continue;
            }
        }
        if (*p == '\r') {
            cut += *p++;
            continue;
        }
        int step = n, bytes = n;
        if (*p == '#' && (p[1] == '#' || p[1] == '<' || p[1] == '>' || p[1] == '/')) {
            step = 2;
            bytes = 1;
        }
        if (used + bytes > room) {
            limited = true;
            break;
        }
        cut.append(p, static_cast<size_t>(step));
        used += bytes;
        p += step;
    }
    if (!cut.empty()) AppendMarkupBytes(cut.c_str());  // a head of the markup, cut between its pieces
    // Anything the parser made beyond the limit (a tag that printed as text) goes again,
    // taken from what was just inserted, before the caret.
    bool deleted = false;
    // The old text was below the limit, so the excess is at most what was just inserted.
    // DeleteRange leaves the caret on the element after the gap, so the next turn again finds the
    // newest remaining element before it.
    while (GetLength() > m_maxLength) {
        TextElement* p = PrevElement(m_caretElement);
        if (!p || (m_caretElement == m_head && m_caretElement)) break;
        DeleteRange(p, p->next);
        deleted = true;
    }
    // Deleting the last element leaves nothing to lay out again, and AttachAndLayout then returns
    // before its Recount. The line count and extents are therefore rebuilt here.
    if (deleted) {
        Recount();
        Redraw();
    }
    if (limited) OnLimitReached();
}

void RichEdit::OnLButtonDown(int32_t x, int32_t y) {
    RichTextView::OnLButtonDown(x, y);
    if (m_placeholderShown) Clear();
}

bool RichEdit::HandleKey(uint32_t key, uint32_t) {
    const bool notify = (m_flags & RICHTEXT_FLAG_NOTIFY) != 0;
    auto recall = [this](bool up) {
        const uint32_t n = static_cast<uint32_t>(m_history.size());
        // Both directions wrap. With three entries, up from index 0 gives (0 + 3 - 1) % 3 = 2, and
        // down from 2 gives 0. The division needs n above zero, which the history test below
        // ensures.
        m_historyIndex = up ? (m_historyIndex + n - 1) % n : (m_historyIndex + 1) % n;
        const std::string entry = m_history[m_historyIndex];
        Clear();
        AppendText(EscapeRichText(entry));
        // The recalled entry is left selected, so the next typed text replaces it.
        SelectAll();
    };
    const bool history =
        (m_flags & RICHTEXT_FLAG_SINGLE_LINE) && (m_flags & RICHTEXT_FLAG_HISTORY) && !m_history.empty();
    switch (key) {
    case plat::VK_BACK:
        DeleteBackward();
        if (notify) NotifyChanged();
        return true;
    case plat::VK_TAB:
        OnTab();
        return true;
    case plat::VK_RETURN:
        OnEnter();
        return true;
    case plat::VK_ESCAPE:
        OnEscape();
        return true;
    case plat::VK_LEFT:
        CaretLeft();
        return true;
    case plat::VK_UP:
        if (history)
            recall(true);
        else
            CaretUp();
        return true;
    case plat::VK_RIGHT:
        CaretRight();
        return true;
    case plat::VK_DOWN:
        if (history)
            recall(false);
        else
            CaretDown();
        return true;
    case plat::VK_DELETE:
        DeleteForward();
        if (notify) NotifyChanged();
        return true;
    case KEY_V:
        // A plain V is left untaken here; its letter arrives separately as a character event.
        if (plat::IsKeyDown(plat::VK_CONTROL)) {
            Paste();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void RichEdit::OnEnter() {
    if ((m_flags & RICHTEXT_FLAG_SINGLE_LINE) && m_notifyTarget && m_notifyCode) {
        NotifyChanged();
        if (m_hideOnEnter) {
            Deactivate();
            Refresh();
        }
    } else {
        // Also reached by a single-line field that has no notice target or code.
        AppendText("\r\n");
    }
}

void RichEdit::NotifyChanged() {
    char* text = GetText();
    if (!text) return;
    // The entry is stored before the target is tested, so the history grows even when no notice
    // can be sent.
    if (m_flags & RICHTEXT_FLAG_HISTORY) {
        m_history.emplace_back(text);
        m_historyIndex = static_cast<uint32_t>(m_history.size() - 1);
    }
    if (!m_notifyTarget || !m_notifyCode || !IsAttached()) {
        std::free(text);
        return;
    }
    // The event carries the malloc'd buffer as a number. After sending, this method does not free
    // it; the two early exits are where it does.
    ObjectEvent ev = MakeObjectEvent(m_notifyTarget, m_notifyCode, reinterpret_cast<intptr_t>(text),
                                     reinterpret_cast<intptr_t>(this));
    SendEvent(&ev);
}

void RichEdit::AddHistory(const char* text) {
    if (!(m_flags & RICHTEXT_FLAG_HISTORY) || !text) return;
    m_history.emplace_back(text);
    m_historyIndex = static_cast<uint32_t>(m_history.size() - 1);
}

void RichEdit::OnCharInput(const InputState* state) {
    char text[3] = {};
    text[0] = static_cast<char>(state->character[0]);
    // A byte from 0x81 up is the lead of a pair and brings its second byte along. The zeroed array
    // keeps the text terminated in both cases.
    if (static_cast<unsigned char>(text[0]) >= 0x81) text[1] = static_cast<char>(state->character[1]);
    if (!text[0]) return;
    if (m_placeholderShown) {
        Clear();
        m_placeholderShown = 0;
    }
    // Typed text is plain: a typed '<' or '#' must not start markup.
    AppendText(EscapeRichText(text));
    if (m_flags & RICHTEXT_FLAG_NOTIFY) NotifyChanged();
}

void RichEdit::OnEditKeyDown(const InputState* state) {
    // Goes before the key is handled, so Backspace cannot eat the placeholder's last character and
    // report the rest as the user's text.
    if (m_placeholderShown) {
        Clear();
        m_placeholderShown = 0;
    }
    if (!HandleKey(state->keyPressed, state->keyFlags)) RichTextView::OnKeyDown(state->keyPressed, state->keyFlags);
}

void RichEdit::Paste() {
    std::string text = plat::GetClipboardText();
    if (!text.empty()) AppendText(EscapeRichText(text));
    if (m_flags & RICHTEXT_FLAG_NOTIFY) NotifyChanged();
}

void RichEdit::OnTab() {
    if (m_nextEdit) m_nextEdit->Focus();
}

void RichEdit::OnEscape() { SetFocusObject(nullptr); }

// Changes drawing alone: the chain keeps the real characters and GetText still returns them. The
// new look appears at the next render.
void RichEdit::SetPassword(bool on) {
    if (on)
        m_flags |= RICHTEXT_FLAG_PASSWORD;
    else
        m_flags &= ~RICHTEXT_FLAG_PASSWORD;
}

void RichEdit::Focus() {
    BringToTop();
    TakeFocus();
    if (m_placeholderShown) {
        Clear();
        m_placeholderShown = 0;
    }
    // Must follow the clearing, which frees the placeholder's elements and resets m_caretElement.
    PlaceCaret(m_caretElement);
}

void RichEdit::DisableInput() {
    m_flags &= ~RICHTEXT_FLAG_SELECTABLE;
    UnbindEvent(EVT_CHAR);
    UnbindEvent(EVT_KEY_DOWN);
}

void RichEdit::EnableInput() {
    m_flags |= RICHTEXT_FLAG_SELECTABLE;
    // Unbinding first lets the method be called repeatedly without stacking a second binding.
    UnbindEvent(EVT_CHAR);
    UnbindEvent(EVT_KEY_DOWN);
    BindEventToSelf(EVT_CHAR);
    BindEventToSelf(EVT_KEY_DOWN);
}

void RichEdit::SetPlaceholder(const Markup& text, uint32_t colour) {
    Clear();
    // Text typed after the placeholder takes the view's text colour, not the placeholder's.
    const uint32_t kept = m_format.colour;
    SetTextColor(colour);
    // The base method is called directly, so the maximum length does not cut the placeholder.
    // While it shows, GetText and GetLength report its text; IsPlaceholderShown tells the two
    // apart.
    RichTextView::AppendText(text);
    m_placeholderShown = 1;
    SetTextColor(kept);
}
