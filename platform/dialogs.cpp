/*
 * Shows modal message boxes and a file list drawn in software, or answers from prepared queues
 * without opening a window. MessageBox and ChooseFile ask IsScripted first; on the windowed path
 * they build a Box or Chooser, which fixes its layout in the constructor and paints into its own
 * Canvas. Their window procedures turn input into an answer passed to ModalLoop::End, and RunModal
 * opens the window, runs that loop and restores the owner. Script's lock guards the queues and
 * records, while g_fontLock guards the shared fonts.
 */
#include "platform/dialogs.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/textcodec.h"

namespace plat {

namespace {

// State of the scripted mode, used under lock. An unset scripted lets the display kind decide. The
// answers and files queues are consumed from the front, while asked and folders grow until a Take
// function empties them.
struct Script {
    std::mutex lock;
    std::optional<bool> scripted;
    std::deque<int> answers;
    std::vector<AskedMessageBox> asked;
    std::deque<std::string> files;
    std::vector<std::string> folders;
};

Script& Scr() {
    static Script* s = new Script;
    return *s;
}

// The modal window now open, 0 when there is none. RunModal sets it for the file chooser as well
// as for message boxes.
std::atomic<WindowId> g_active{0};

struct ButtonSpec {
    int id;
    const char* label;
};

// Only the low four bits of type choose the set; an unlisted value gets a single OK button. The
// order matters: it is the left-to-right order on screen, the first entry starts as the default,
// and it is also the scripted answer when none is queued.
std::vector<ButtonSpec> ButtonsOf(uint32_t type) {
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, "确定"}, {IDCANCEL, "取消"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "是"}, {IDNO, "否"}, {IDCANCEL, "取消"}};
    case MB_YESNO:
        return {{IDYES, "是"}, {IDNO, "否"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, "重试"}, {IDCANCEL, "取消"}};
    default:
        return {{IDOK, "确定"}};
    }
}

// The answer for Escape, for closing the box and for a box that could not be shown. Cancel is
// preferred, then No, then OK, so MB_YESNO answers IDNO and a box with only OK answers IDOK.
int EscapeAnswer(const std::vector<ButtonSpec>& buttons) {
    for (const ButtonSpec& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    for (const ButtonSpec& b : buttons)
        if (b.id == IDNO) return IDNO;
    return IDOK;
}

// The text's glyphs; shared by every box (FontLibrary is for one user at a time).
std::mutex g_fontLock;
// Call with g_fontLock held, and keep holding it while the result is used. Opening is tried once;
// a failure is remembered as null, so later paints do not try again.
FontLibrary* Fonts() {
    static std::unique_ptr<FontLibrary> fonts;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string error;
        fonts = FontLibrary::Open(&error);  // without fonts the box still works, with blank text
    }
    return fonts.get();
}

// Pixel measures shared by layout and drawing. A two-byte character takes a cell kFont wide and a
// single byte takes half of that, so a 520-pixel line holds 32 two-byte characters (512 pixels) or
// 65 single bytes.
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
        // Both bytes of a character move together, so a wrap cannot split them. A lead byte that
        // ends the text has no partner and is taken as a single byte.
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

// Must pair bytes and measure cells exactly as Canvas::Text does; otherwise the box would be sized
// wrongly and button labels would sit off centre.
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

// Pixels of a box or chooser and the two ways it draws into them.
struct Canvas {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;

    void Resize(int32_t width, int32_t height) {
        w = width;
        h = height;
        px.assign(static_cast<size_t>(w) * h, kFace);
    }
    // Right and bottom are exclusive. The rectangle is clipped to the canvas, so one that is
    // partly or wholly outside writes nothing out of bounds.
    void Fill(const Rect& r, uint32_t colour) {
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, h); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, w); ++x)
                px[static_cast<size_t>(y) * w + x] = colour;
    }
    // GBK text in the box's face at (x, y), cut at the right edge `limit`.
    void Text(FontLibrary* fonts, int32_t x, int32_t y, const std::string& s, int32_t limit = INT32_MAX) {
        if (!fonts) return;
        const int32_t face = fonts->FindFace("宋体");
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            bool dbl = IsGbkLeadByte(c) && i + 1 < s.size();
            // A two-byte character is looked up with its lead byte in the high half: bytes 0xC8
            // and 0xB7 give 0xC8B7.
            uint32_t code = dbl ? (uint32_t(c) << 8 | static_cast<unsigned char>(s[i + 1])) : c;
            int32_t cell = dbl ? kFont : kFont / 2;
            // Stops at the first cell that would cross the limit, so a character is drawn whole or
            // left out along with everything after it.
            if (x + cell > limit) return;
            if (const GlyphCoverage* g = fonts->GetGlyph(face, kFont, 0, code, cell)) {
                for (int32_t gy = 0; gy < g->height; ++gy)
                    for (int32_t gx = 0; gx < g->width; ++gx) {
                        const int32_t qx = x + gx, qy = y + gy;
                        if (qx < 0 || qy < 0 || qx >= w || qy >= h) continue;
                        const uint32_t a = g->coverage[static_cast<size_t>(gy) * g->width + gx];
                        uint32_t& d = px[static_cast<size_t>(qy) * w + qx];
                        uint32_t out = 0xFF000000u;
                        // Blends ink over the existing pixel in each of the three colour channels,
                        // weighted by coverage: 0 keeps the pixel and 255 gives pure ink. Black at
                        // coverage 128 over 0xF0 gives 240 * 127 / 255 = 119. Because the old
                        // pixel takes part, the background must be filled before text is drawn
                        // again.
                        for (int sh = 0; sh < 24; sh += 8) {
                            const uint32_t dc = d >> sh & 0xFF, ic = kInk >> sh & 0xFF;
                            out |= ((ic * a + dc * (255 - a)) / 255) << sh;
                        }
                        d = out;
                    }
            }
            // The pen moves on even when no glyph was found, leaving a blank cell so that the
            // drawn text still matches TextWidth.
            x += cell;
            i += dbl ? 2 : 1;
        }
    }
    void Button(FontLibrary* fonts, const Rect& r, const char* label, bool isDefault) {
        // The border is what remains of this fill after the next one covers all but a one-pixel
        // rim.
        Fill(r, isDefault ? kDefaultEdge : kEdge);
        Fill(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kButtonFace);
        Text(fonts, r.left + (r.Width() - TextWidth(label)) / 2, r.top + (r.Height() - kFont) / 2, label);
    }
    void Present(WindowId window) const {
        PresentPixels(window, reinterpret_cast<const uint8_t*>(px.data()), w, h, static_cast<size_t>(w) * 4);
    }
};

// A message box's layout, default button and picture. It knows nothing of messages: the window
// procedure in MessageBox asks it what lies under a point and tells it when to paint.
class Box {
public:
    Box(const std::string& text, const std::vector<ButtonSpec>& buttons) : m_buttons(buttons) {
        m_lines = WrapText(text);
        int32_t textW = 0;
        for (const std::string& l : m_lines) textW = std::max(textW, TextWidth(l));
        // The last button has no gap after it, hence the subtraction: two buttons take 2 * 92 - 12
        // = 172 pixels. With short text the 240 minimum then sets the width, and the buttons start
        // at x = 34 and x = 126.
        const int32_t buttonsW = static_cast<int32_t>(buttons.size()) * (kButtonW + kGap) - kGap;
        m_w = std::max({textW + 2 * kPad, buttonsW + 2 * kPad, 240});
        // Margin, text, margin, buttons, then a smaller bottom margin. One line gives 24 + 22 + 24
        // + 28 + 12 + 4 = 114, which puts the buttons at y 70 to 98. The rectangles below repeat
        // the bottom margin, so change both together.
        m_h = kPad + static_cast<int32_t>(m_lines.size()) * kLine + kPad + kButtonH + kPad / 2 + 4;
        int32_t x = (m_w - buttonsW) / 2;
        for (size_t i = 0; i < buttons.size(); ++i) {
            m_rects.push_back(Rect{x, m_h - kPad / 2 - 4 - kButtonH, x + kButtonW, m_h - kPad / 2 - 4});
            x += kButtonW + kGap;
        }
        m_canvas.Resize(m_w, m_h);
    }

    int32_t Width() const { return m_w; }
    int32_t Height() const { return m_h; }

    // The button under a client point, or -1.
    int ButtonAt(int32_t x, int32_t y) const {
        for (size_t i = 0; i < m_rects.size(); ++i)
            if (m_rects[i].Contains(x, y)) return static_cast<int>(i);
        return -1;
    }
    void SetDefault(int i) {
        // Wraps at both ends so the arrow keys can cycle. With three buttons, -1 becomes 2 and 3
        // becomes 0; adding the count first keeps the remainder from being negative.
        m_default = (i + static_cast<int>(m_buttons.size())) % static_cast<int>(m_buttons.size());
    }
    int Default() const { return m_default; }
    int AnswerOf(int i) const { return m_buttons[static_cast<size_t>(i)].id; }
    int Escape() const { return EscapeAnswer(m_buttons); }

    void Paint(WindowId window) {
        m_canvas.Fill(Rect{0, 0, m_w, m_h}, kFace);
        {
            // Held for the whole drawing, not just for Fonts(), because the glyph lookups use the
            // shared library too.
            std::lock_guard<std::mutex> g(g_fontLock);
            FontLibrary* fonts = Fonts();
            int32_t y = kPad;
            for (const std::string& l : m_lines) {
                m_canvas.Text(fonts, kPad, y + (kLine - kFont) / 2, l);
                y += kLine;
            }
            for (size_t i = 0; i < m_rects.size(); ++i)
                m_canvas.Button(fonts, m_rects[i], m_buttons[i].label, static_cast<int>(i) == m_default);
        }
        m_canvas.Present(window);
    }

private:
    std::vector<ButtonSpec> m_buttons;
    std::vector<std::string> m_lines;
    std::vector<Rect> m_rects;
    Canvas m_canvas;
    int32_t m_w = 0, m_h = 0;
    int m_default = 0;
};

// Declared early because MessageBox needs it before its definition further down.
int RunModal(WindowParams p, ModalLoop& loop, int fallback);

// An explicit setting wins; without one, a headless display counts as scripted. It takes Script's
// lock itself, so a caller must not already hold it: the mutex is not recursive.
bool IsScripted() {
    std::lock_guard<std::mutex> g(Scr().lock);
    if (Scr().scripted) return *Scr().scripted;
    return CurrentDisplayKind() == DisplayKind::Headless;
}

// Records the question even when no answer is queued. A queued id is returned as given, while an
// empty queue picks the first button, such as IDYES for MB_YESNO.
int ScriptedAnswer(WindowId owner, const std::string& text, const std::string& caption, uint32_t type) {
    std::lock_guard<std::mutex> g(Scr().lock);
    Scr().asked.push_back(AskedMessageBox{owner, text, caption, type});
    if (Scr().answers.empty()) return ButtonsOf(type).front().id;
    int a = Scr().answers.front();
    Scr().answers.pop_front();
    return a;
}

}  // namespace

int MessageBox(WindowId owner, const std::string& gbkText, const std::string& gbkCaption, uint32_t type) {
    if (IsScripted()) return ScriptedAnswer(owner, gbkText, gbkCaption, type);

    Box box(gbkText, ButtonsOf(type));
    ModalLoop loop;
    int pressed = -1;
    WindowParams p;
    p.title = gbkCaption;
    p.width = box.Width();
    p.height = box.Height();
    p.owner = owner;
    // Captures the box, the loop and pressed by reference. That works because RunModal destroys
    // the window before it returns, while these locals still exist.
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
            // A click counts only when press and release hit the same button, so sliding off
            // before letting go cancels it. The pressed button stays the default either way.
            if (at >= 0 && at == pressed) loop.End(box.AnswerOf(at));
            pressed = -1;
            return 0;
        }
        case WM_KEYDOWN:
            if (wp == VK_RETURN || wp == VK_SPACE)
                loop.End(box.AnswerOf(box.Default()));
            else if (wp == VK_ESCAPE)
                loop.End(box.Escape());
            else if (wp == VK_TAB || wp == VK_RIGHT || wp == VK_LEFT) {
                box.SetDefault(box.Default() + (wp == VK_LEFT ? -1 : 1));
                InvalidateRect(w, nullptr);
            }
            return 0;
        case WM_CLOSE:
            loop.End(box.Escape());
            return 0;
        default:
            return 0;
        }
    };
    return RunModal(p, loop, box.Escape());
}

namespace {

// Compares the tail of the name byte by byte, ignoring case. An empty extension matches every
// name.
bool EndsWithNoCase(const std::string& name, const std::string& ext) {
    if (name.size() < ext.size()) return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - ext.size() + i])) !=
            std::tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + name : folder + "\\" + name;
}

constexpr int32_t kRows = 10, kChooserW = 420;

// The file list's state and picture. m_top is the first visible row and m_selected is the chosen
// one, -1 while nothing is chosen. Select brings its row into view, but Scroll moves only the view
// and can leave the selection out of sight.
class Chooser {
public:
    explicit Chooser(std::vector<std::string> names) : m_names(std::move(names)) {
        // Works out to 12 + 220 + 12 + 28 + 12 = 284 pixels. The list spans y 12 to 232 and the
        // buttons y 244 to 272, with Open at x 236 to 316 and Cancel at x 328 to 408.
        m_h = kGap + kRows * kLine + kGap + kButtonH + kGap;
        m_list = Rect{kGap, kGap, kChooserW - kGap, kGap + kRows * kLine};
        const int32_t y = m_list.bottom + kGap;
        m_open = Rect{kChooserW - kGap - 2 * kButtonW - kGap, y, kChooserW - kGap - kButtonW - kGap, y + kButtonH};
        m_cancel = Rect{kChooserW - kGap - kButtonW, y, kChooserW - kGap, y + kButtonH};
        m_canvas.Resize(kChooserW, m_h);
    }
    int32_t Height() const { return m_h; }
    // The row under a client point, or -1.
    int RowAt(int32_t x, int32_t y) const {
        if (!m_list.Contains(x, y)) return -1;
        // With m_top at 5, a click at y = 60 is (60 - 12) / 22 = 2 rows down, which is row 7.
        // Blank space below the last name gives -1.
        const int row = m_top + (y - m_list.top) / kLine;
        return row < static_cast<int>(m_names.size()) ? row : -1;
    }
    bool OnOpen(int32_t x, int32_t y) const { return m_open.Contains(x, y); }
    bool OnCancel(int32_t x, int32_t y) const { return m_cancel.Contains(x, y); }
    void Select(int row) {
        if (m_names.empty()) return;
        // Clamping here lets the key handling step or page past either end without checks of its
        // own. The view then moves only as far as needed: from m_top 0, choosing row 12 sets m_top
        // to 3 and shows rows 3 to 12.
        m_selected = std::clamp(row, 0, static_cast<int>(m_names.size()) - 1);
        if (m_selected < m_top) m_top = m_selected;
        if (m_selected >= m_top + kRows) m_top = m_selected - kRows + 1;
    }
    void Scroll(int rows) {
        // The last position that still fills the list: 25 names give 15, and ten or fewer give 0,
        // so a short list does not scroll.
        const int most = std::max(0, static_cast<int>(m_names.size()) - kRows);
        m_top = std::clamp(m_top + rows, 0, most);
    }
    int Selected() const { return m_selected; }
    const std::string& Name(int row) const { return m_names[static_cast<size_t>(row)]; }

    void Paint(WindowId window) {
        m_canvas.Fill(Rect{0, 0, kChooserW, m_h}, kFace);
        m_canvas.Fill(m_list, kEdge);
        m_canvas.Fill(Rect{m_list.left + 1, m_list.top + 1, m_list.right - 1, m_list.bottom - 1}, 0xFFFFFFFFu);
        std::lock_guard<std::mutex> g(g_fontLock);
        FontLibrary* fonts = Fonts();
        for (int i = 0; i < kRows && m_top + i < static_cast<int>(m_names.size()); ++i) {
            const int row = m_top + i;
            const int32_t y = m_list.top + i * kLine;
            // The highlight goes down before the name because the glyph edges are blended with
            // whatever is already there.
            if (row == m_selected)
                m_canvas.Fill(Rect{m_list.left + 1, y + 1, m_list.right - 1, y + kLine}, 0xFFCCE8FFu);
            m_canvas.Text(fonts, m_list.left + 6, y + (kLine - kFont) / 2, m_names[static_cast<size_t>(row)],
                          m_list.right - 4);
        }
        // The emphasised button shows what is possible: Open once a row is selected, Cancel when
        // the list is empty.
        m_canvas.Button(fonts, m_open, "打开", m_selected >= 0);
        m_canvas.Button(fonts, m_cancel, "取消", m_selected < 0);
        m_canvas.Present(window);
    }

private:
    std::vector<std::string> m_names;
    Rect m_list, m_open, m_cancel;
    Canvas m_canvas;
    int32_t m_h = 0;
    int m_top = 0;
    int m_selected = -1;
};

// Runs a modal window with the procedure on the calling thread, the owner disabled meanwhile.
// Answers the loop's result, or `fallback` when no window can be opened or WM_QUIT ends it.
int RunModal(WindowParams p, ModalLoop& loop, int fallback) {
    const WindowId owner = p.owner;
    if (IsTopWindow(owner)) {
        Rect r = GetWindowRect(owner);
        p.x = r.left + (r.Width() - p.width) / 2;
        p.y = r.top + (r.Height() - p.height) / 2;
    }
    p.style |= WINDOW_TOPMOST;
    WindowId window = CreateTopWindow(p);
    if (window == 0) return fallback;
    // Remembers whether the owner was already disabled, as it is when an outer dialog holds it. In
    // that case it is left disabled and unfocused afterwards.
    const bool ownerWasDisabled = IsTopWindow(owner) && EnableWindow(owner, false);
    ShowWindow(window, ShowCommand::Show);
    // Keeps the outer dialog's window so that a nested one can put it back when it closes.
    WindowId previous = g_active.exchange(window);
    int answer = loop.Run();
    g_active = previous;
    // A negative result means no real answer, so dialogs must use zero or more for their own
    // answers.
    if (answer < 0) answer = fallback;
    // Checked again because the owner may have been closed while the loop ran.
    if (IsTopWindow(owner)) {
        EnableWindow(owner, !ownerWasDisabled);
        if (!ownerWasDisabled) SetFocus(owner);
    }
    DestroyWindow(window);
    return answer;
}

}  // namespace

namespace {

// Names compared byte by byte, but a run of digits by its value: a replay's name ends with the
// time it was saved ("21时2分" before "21时10分").
bool NumbersByValue(const std::string& a, const std::string& b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            // Skips leading zeros but keeps the last digit, so "000" counts as "0". After that the
            // longer run is the larger number, as 10 is after 2, and equal lengths compare as
            // text. "007" and "7" tie here, and the comparison carries on behind them.
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            if (ei - si != ej - sj) return ei - si < ej - sj;
            if (const int c = a.compare(si, ei - si, b, sj, ej - sj); c != 0) return c < 0;
            i = ei, j = ej;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i, ++j;
    }
    // One name has run out, so the one with nothing left sorts first; if both have, they are
    // equal.
    return a.size() - i < b.size() - j;
}

}  // namespace

// Answers the joined path, or an empty string when the user cancels or no window can be opened.
// The scripted path does not look in the folder, so a queued name need not exist there.
std::string ChooseFile(WindowId owner, const std::string& gbkCaption, const std::string& folder,
                       const std::string& extension) {
    if (IsScripted()) {
        std::lock_guard<std::mutex> g(Scr().lock);
        Scr().folders.push_back(folder);
        if (Scr().files.empty()) return {};
        std::string name = Scr().files.front();
        Scr().files.pop_front();
        // An empty queued name stands for a cancelled choice.
        return name.empty() ? std::string() : JoinPath(folder, name);
    }
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(folder))
        if (!e.isDirectory && EndsWithNoCase(e.name, extension)) names.push_back(e.name);
    // Stable because names such as "a7" and "a07" compare equal; they keep the order of the
    // directory listing.
    std::stable_sort(names.begin(), names.end(), NumbersByValue);
    Chooser chooser(names);
    if (!names.empty()) chooser.Select(0);
    ModalLoop loop;
    // Negative, so it cannot be mistaken for a row number, which starts at 0.
    constexpr int kCancel = -1000;
    auto open = [&] {
        if (chooser.Selected() >= 0) loop.End(chooser.Selected());
    };
    WindowParams p;
    p.title = gbkCaption;
    p.width = kChooserW;
    p.height = chooser.Height();
    p.owner = owner;
    p.style = WINDOW_DOUBLE_CLICKS;
    p.proc = [&](WindowId w, uint32_t m, WParam wp, LParam lp) -> LResult {
        // Meaningful only for the button messages; the other cases ignore them.
        const int32_t x = LowSigned(static_cast<uintptr_t>(lp)), y = HighSigned(static_cast<uintptr_t>(lp));
        switch (m) {
        case WM_PAINT:
            BeginPaint(w);
            chooser.Paint(w);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const int row = chooser.RowAt(x, y);
            if (row >= 0) {
                chooser.Select(row);
                InvalidateRect(w, nullptr);
                if (m == WM_LBUTTONDBLCLK) open();
            }
            return 0;
        }
        case WM_LBUTTONUP:
            if (chooser.OnOpen(x, y))
                open();
            else if (chooser.OnCancel(x, y))
                loop.End(kCancel);
            return 0;
        case WM_MOUSEWHEEL:
            // The sign of the wheel movement is in the high half of wp. A positive value moves the
            // view up three rows, and the selection stays where it is.
            chooser.Scroll(HighSigned(wp) > 0 ? -3 : 3);
            InvalidateRect(w, nullptr);
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_RETURN)
                open();
            else if (wp == VK_ESCAPE)
                loop.End(kCancel);
            else if (wp == VK_DOWN)
                chooser.Select(chooser.Selected() + 1);
            else if (wp == VK_UP)
                chooser.Select(chooser.Selected() - 1);
            else if (wp == VK_NEXT)
                chooser.Select(chooser.Selected() + kRows);
            else if (wp == VK_PRIOR)
                chooser.Select(chooser.Selected() - kRows);
            InvalidateRect(w, nullptr);
            return 0;
        case WM_CLOSE:
            loop.End(kCancel);
            return 0;
        default:
            return 0;
        }
    };
    const int answer = RunModal(p, loop, kCancel);
    // Covers cancelling, a window that failed to open and a loop ended from outside, and keeps the
    // index below within the list.
    if (answer < 0 || answer >= static_cast<int>(names.size())) return {};
    return JoinPath(folder, chooser.Name(answer));
}

// Replaces any choices still queued rather than adding to them.
void ScriptFileChoices(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> g(Scr().lock);
    Scr().files.assign(names.begin(), names.end());
}

std::vector<std::string> TakeAskedFileFolders() {
    std::lock_guard<std::mutex> g(Scr().lock);
    std::vector<std::string> out;
    // The swap hands over the record and leaves it empty, so the next call reports only folders
    // asked for since.
    out.swap(Scr().folders);
    return out;
}

// Once called, the setting overrides the display kind for the rest of the run, whichever value is
// given.
void SetMessageBoxScripted(bool scripted) {
    std::lock_guard<std::mutex> g(Scr().lock);
    Scr().scripted = scripted;
}

// Drops answers left over from an earlier script, so the next box gets the first one given here.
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

}  // namespace plat
