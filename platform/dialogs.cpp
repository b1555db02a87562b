#include "platform/dialogs.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/display.h"
#include "platform/fonts.h"
#include "platform/textcodec.h"

namespace plat {

namespace {

struct Script {
    std::mutex lock;
    std::optional<bool> scripted;
    std::deque<int> answers;
    std::vector<AskedMessageBox> asked;
};

Script& Scr() {
    static Script* s = new Script;
    return *s;
}

std::atomic<WindowId> g_active{0};

struct ButtonSpec {
    int id;
    const char* label;
};

std::vector<ButtonSpec> ButtonsOf(uint32_t type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_YESNOCANCEL: return {{IDYES, "是"}, {IDNO, "否"}, {IDCANCEL, "取消"}};
    case MB_YESNO: return {{IDYES, "是"}, {IDNO, "否"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "重试"}, {IDCANCEL, "取消"}};
    default: return {{IDOK, "确定"}};
    }
}

int EscapeAnswer(const std::vector<ButtonSpec>& buttons) {
    for (const ButtonSpec& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    for (const ButtonSpec& b : buttons)
        if (b.id == IDNO) return IDNO;
    return IDOK;
}

// The text's glyphs; shared by every box (FontLibrary is for one user at a time).
std::mutex g_fontLock;
FontLibrary* Fonts() {
    static std::unique_ptr<FontLibrary> fonts;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string error;
        fonts = FontLibrary::Open(&error);   // without fonts the box still works, with blank text
    }
    return fonts.get();
}

constexpr int32_t kFont = 16, kLine = 22, kPad = 24, kButtonW = 80, kButtonH = 28, kGap = 12;
constexpr int32_t kMaxTextWidth = 520;
constexpr uint32_t kFace = 0xFFF0F0F0u, kInk = 0xFF000000u, kButtonFace = 0xFFE1E1E1u, kEdge = 0xFFADADADu,
                   kDefaultEdge = 0xFF0078D7u;

int32_t CharWidth(unsigned char lead) { return IsGbkLeadByte(lead) ? kFont : kFont / 2; }

// Lines of at most kMaxTextWidth pixels, broken at new lines and between characters.
std::vector<std::string> WrapText(const std::string& text) {
    std::vector<std::string> lines(1);
    int32_t width = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '\n') {
            lines.emplace_back();
            width = 0;
            ++i;
            continue;
        }
        size_t n = IsGbkLeadByte(c) && i + 1 < text.size() ? 2 : 1;
        int32_t w = CharWidth(n == 2 ? c : 0);
        if (width + w > kMaxTextWidth) {
            lines.emplace_back();
            width = 0;
        }
        lines.back().append(text, i, n);
        width += w;
        i += n;
    }
    return lines;
}

int32_t TextWidth(const std::string& s) {
    int32_t w = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        bool dbl = IsGbkLeadByte(c) && i + 1 < s.size();
        w += dbl ? kFont : kFont / 2;
        i += dbl ? 2 : 1;
    }
    return w;
}

class Box {
public:
    Box(const std::string& text, const std::vector<ButtonSpec>& buttons) : m_buttons(buttons) {
        m_lines = WrapText(text);
        int32_t textW = 0;
        for (const std::string& l : m_lines) textW = std::max(textW, TextWidth(l));
        const int32_t buttonsW = static_cast<int32_t>(buttons.size()) * (kButtonW + kGap) - kGap;
        m_w = std::max({textW + 2 * kPad, buttonsW + 2 * kPad, 240});
        m_h = kPad + static_cast<int32_t>(m_lines.size()) * kLine + kPad + kButtonH + kPad / 2 + 4;
        int32_t x = (m_w - buttonsW) / 2;
        for (size_t i = 0; i < buttons.size(); ++i) {
            m_rects.push_back(Rect{x, m_h - kPad / 2 - 4 - kButtonH, x + kButtonW, m_h - kPad / 2 - 4});
            x += kButtonW + kGap;
        }
        m_pixels.assign(static_cast<size_t>(m_w) * m_h, kFace);
    }

    int32_t Width() const { return m_w; }
    int32_t Height() const { return m_h; }

    // The button under a client point, or -1.
    int ButtonAt(int32_t x, int32_t y) const {
        for (size_t i = 0; i < m_rects.size(); ++i)
            if (m_rects[i].Contains(x, y)) return static_cast<int>(i);
        return -1;
    }
    void SetDefault(int i) { m_default = (i + static_cast<int>(m_buttons.size())) % static_cast<int>(m_buttons.size()); }
    int Default() const { return m_default; }
    int AnswerOf(int i) const { return m_buttons[static_cast<size_t>(i)].id; }
    int Escape() const { return EscapeAnswer(m_buttons); }

    void Paint(WindowId window) {
        std::fill(m_pixels.begin(), m_pixels.end(), kFace);
        {
            std::lock_guard<std::mutex> g(g_fontLock);
            FontLibrary* fonts = Fonts();
            int32_t y = kPad;
            for (const std::string& l : m_lines) {
                DrawText(fonts, kPad, y + (kLine - kFont) / 2, l);
                y += kLine;
            }
            for (size_t i = 0; i < m_rects.size(); ++i) {
                const Rect& r = m_rects[i];
                Fill(r, static_cast<int>(i) == m_default ? kDefaultEdge : kEdge);
                Fill(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kButtonFace);
                const std::string& label = m_buttons[i].label;
                DrawText(fonts, r.left + (kButtonW - TextWidth(label)) / 2, r.top + (kButtonH - kFont) / 2, label);
            }
        }
        PresentPixels(window, reinterpret_cast<const uint8_t*>(m_pixels.data()), m_w, m_h,
                      static_cast<size_t>(m_w) * 4);
    }

private:
    void Fill(const Rect& r, uint32_t colour) {
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, m_h); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, m_w); ++x)
                m_pixels[static_cast<size_t>(y) * m_w + x] = colour;
    }

    void DrawText(FontLibrary* fonts, int32_t x, int32_t y, const std::string& s) {
        if (!fonts) return;
        const int32_t face = fonts->FindFace("宋体");
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            bool dbl = IsGbkLeadByte(c) && i + 1 < s.size();
            uint32_t code = dbl ? (uint32_t(c) << 8 | static_cast<unsigned char>(s[i + 1])) : c;
            int32_t cell = dbl ? kFont : kFont / 2;
            if (const GlyphCoverage* g = fonts->GetGlyph(face, kFont, 0, code, cell)) {
                for (int32_t gy = 0; gy < g->height; ++gy)
                    for (int32_t gx = 0; gx < g->width; ++gx) {
                        const int32_t px = x + gx, py = y + gy;
                        if (px < 0 || py < 0 || px >= m_w || py >= m_h) continue;
                        const uint32_t a = g->coverage[static_cast<size_t>(gy) * g->width + gx];
                        uint32_t& d = m_pixels[static_cast<size_t>(py) * m_w + px];
                        uint32_t out = 0xFF000000u;
                        for (int sh = 0; sh < 24; sh += 8) {
                            const uint32_t dc = d >> sh & 0xFF, ic = kInk >> sh & 0xFF;
                            out |= ((ic * a + dc * (255 - a)) / 255) << sh;
                        }
                        d = out;
                    }
            }
            x += cell;
            i += dbl ? 2 : 1;
        }
    }

    std::vector<ButtonSpec> m_buttons;
    std::vector<std::string> m_lines;
    std::vector<Rect> m_rects;
    std::vector<uint32_t> m_pixels;
    int32_t m_w = 0, m_h = 0;
    int m_default = 0;
};

bool IsScripted() {
    std::lock_guard<std::mutex> g(Scr().lock);
    if (Scr().scripted) return *Scr().scripted;
    return CurrentDisplayKind() == DisplayKind::Headless;
}

int ScriptedAnswer(WindowId owner, const std::string& text, const std::string& caption, uint32_t type) {
    std::lock_guard<std::mutex> g(Scr().lock);
    Scr().asked.push_back(AskedMessageBox{owner, text, caption, type});
    if (Scr().answers.empty()) return ButtonsOf(type).front().id;
    int a = Scr().answers.front();
    Scr().answers.pop_front();
    return a;
}

} // namespace

int MessageBox(WindowId owner, const std::string& gbkText, const std::string& gbkCaption, uint32_t type) {
    if (IsScripted()) return ScriptedAnswer(owner, gbkText, gbkCaption, type);

    Box box(gbkText, ButtonsOf(type));
    ModalLoop loop;
    int pressed = -1;
    WindowParams p;
    p.title = gbkCaption;
    p.width = box.Width();
    p.height = box.Height();
    p.style = WINDOW_TOPMOST;
    p.owner = owner;
    if (IsTopWindow(owner)) {
        Rect r = GetWindowRect(owner);
        p.x = r.left + (r.Width() - p.width) / 2;
        p.y = r.top + (r.Height() - p.height) / 2;
    }
    p.proc = [&](WindowId w, uint32_t m, WParam wp, LParam lp) -> LResult {
        switch (m) {
        case WM_PAINT:
            BeginPaint(w);
            box.Paint(w);
            return 0;
        case WM_LBUTTONDOWN:
            pressed = box.ButtonAt(LowSigned(static_cast<uintptr_t>(lp)), HighSigned(static_cast<uintptr_t>(lp)));
            if (pressed >= 0) {
                box.SetDefault(pressed);
                InvalidateRect(w, nullptr);
            }
            return 0;
        case WM_LBUTTONUP: {
            int at = box.ButtonAt(LowSigned(static_cast<uintptr_t>(lp)), HighSigned(static_cast<uintptr_t>(lp)));
            if (at >= 0 && at == pressed) loop.End(box.AnswerOf(at));
            pressed = -1;
            return 0;
        }
        case WM_KEYDOWN:
            if (wp == VK_RETURN || wp == VK_SPACE) loop.End(box.AnswerOf(box.Default()));
            else if (wp == VK_ESCAPE) loop.End(box.Escape());
            else if (wp == VK_TAB || wp == VK_RIGHT) box.SetDefault(box.Default() + 1), InvalidateRect(w, nullptr);
            else if (wp == VK_LEFT) box.SetDefault(box.Default() - 1), InvalidateRect(w, nullptr);
            return 0;
        case WM_CLOSE:
            loop.End(box.Escape());
            return 0;
        default:
            return 0;
        }
    };
    WindowId window = CreateTopWindow(p);
    if (window == 0) return box.Escape();   // no display: nobody can answer
    const bool ownerWasDisabled = IsTopWindow(owner) && EnableWindow(owner, false);
    ShowWindow(window, ShowCommand::Show);
    WindowId previous = g_active.exchange(window);
    int answer = loop.Run();
    g_active = previous;
    if (answer < 0) answer = box.Escape();   // the loop ended with WM_QUIT
    if (IsTopWindow(owner)) {
        EnableWindow(owner, !ownerWasDisabled);
        if (!ownerWasDisabled) SetFocus(owner);
    }
    DestroyWindow(window);
    return answer;
}

void SetMessageBoxScripted(bool scripted) {
    std::lock_guard<std::mutex> g(Scr().lock);
    Scr().scripted = scripted;
}

void ScriptMessageBoxAnswers(const std::vector<int>& answers) {
    std::lock_guard<std::mutex> g(Scr().lock);
    Scr().answers.assign(answers.begin(), answers.end());
}

std::vector<AskedMessageBox> TakeAskedMessageBoxes() {
    std::lock_guard<std::mutex> g(Scr().lock);
    std::vector<AskedMessageBox> out;
    out.swap(Scr().asked);
    return out;
}

WindowId ActiveMessageBox() { return g_active.load(); }

} // namespace plat
