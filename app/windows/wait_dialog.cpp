/*
 * Composes a small wait box in software: picture, text and animated bar go into one pixel buffer,
 * which a host object shows on screen or keeps in memory. A message window receives the skin
 * message and the timers, and its handler turns them into reloading, bar movement, redrawing and
 * hiding. Creation has to come first, since showing text without the message window does nothing.
 * The text is written under a lock because other threads may copy it, while the rest of the
 * dialog's state has no lock and relies on staying on one thread.
 */
#include "app/windows/wait_dialog.h"

#include <cstring>

#include "net/qfx_utils.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/images.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "net/qfx_log.h"

// Splits the name into parts and keeps them as a stack, so ".." removes the part before it.
// "a/../b.bmp" gives "b.bmp" in the skin folder, while "a/../../b.bmp" finds the stack empty at
// the second ".." and yields an empty result.
std::string ResolveSkinFile(const std::string& skinIniPath, const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':')) return {};
    std::vector<std::string> parts;
    std::string part;
    auto endPart = [&]() -> bool {
        if (part == "..") {
            if (parts.empty()) return false;  // above the skin folder
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Both bytes of a pair are copied together, so a second byte of 0x5C stays part of the
        // name and is not taken for a backslash separator.
        if (c >= 0x81 && i + 1 < name.size()) {  // a GBK pair: its second byte may be 0x5C
            part.append(name, i, 2);
            ++i;
        } else if (c == '/' || c == '\\') {
            if (!endPart()) return {};
        } else {
            part.push_back(static_cast<char>(c));
        }
    }
    // The last part has no separator after it and is closed here. A name such as "a/.." leaves no
    // part at all and counts as empty.
    if (!endPart() || parts.empty()) return {};
    // The first part is appended without a separator, so the folder prefix is relied on to end
    // with its own.
    std::string file = QfxGetPathParts(skinIniPath, QFX_PATH_DRIVE | QFX_PATH_DIR);
    for (size_t i = 0; i < parts.size(); ++i) file += (i ? "/" : "") + parts[i];
    return file;
}

namespace {

// Swaps red and blue and sets full alpha: COLORREF 0x1A462E (red 2E, green 46, blue 1A) becomes
// 0xFF2E461A.
uint32_t PixelOf(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Channel 0 is red, 1 green and 2 blue, the order of the bytes from the low end of a COLORREF.
int Channel(COLORREF c, int i) { return static_cast<int>(c >> (8 * i) & 0xFF); }

// Right and bottom are exclusive. The row count is derived from the buffer size, and the rectangle
// is clipped to the buffer, so an oversized, empty or inverted one writes nothing outside it.
void FillRect(std::vector<uint32_t>& pixels, int width, int left, int top, int right, int bottom, uint32_t value) {
    const int height = width > 0 ? static_cast<int>(pixels.size()) / width : 0;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > width) right = width;
    if (bottom > height) bottom = height;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) pixels[static_cast<size_t>(y) * width + x] = value;
}

// The picture as BGRA pixels (first frame); false when it cannot be shown.
bool ToPixels(const plat::DecodedImage& image, std::vector<uint32_t>& out) {
    const size_t n = static_cast<size_t>(image.width) * image.height;
    if (n == 0) return false;
    out.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (image.indexed) {
            // Each pixel and palette access is checked against the data's real size. A false
            // result can leave out partly filled, so the caller must discard it.
            if (i >= image.pixels.size()) return false;
            // The palette holds three bytes per entry, red first: index 2 reads bytes 6, 7 and 8.
            const size_t e = image.pixels[i] * 3u;
            if (e + 2 >= image.palette.size()) return false;
            out[i] = 0xFF000000u | image.palette[e] << 16 | image.palette[e + 1] << 8 | image.palette[e + 2];
        } else {
            if (i * 4 + 3 >= image.pixels.size()) return false;
            const uint8_t* p = &image.pixels[i * 4];
            out[i] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
        }
    }
    return true;
}

}  // namespace

// ---- host kept in memory -------------------------------------------------------------------------

bool MemoryWaitWindowHost::Create(int width, int height) {
    std::lock_guard<std::mutex> g(m_lock);
    m_width = width;
    m_height = height;
    m_frame.assign(static_cast<size_t>(width) * height, 0);
    return true;
}

void MemoryWaitWindowHost::Present(const std::vector<uint32_t>& pixels, int width, int height) {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_frame = pixels;
        m_width = width;
        m_height = height;
    }
    // Counted after the frame is stored, so a thread that sees the new count and then calls Frame
    // gets that frame or a later one.
    m_presents.fetch_add(1);
}

std::vector<uint32_t> MemoryWaitWindowHost::Frame(int* width, int* height) const {
    // Pixels and size are copied under one lock, so they belong to the same frame.
    std::lock_guard<std::mutex> g(m_lock);
    if (width) *width = m_width;
    if (height) *height = m_height;
    return m_frame;
}

// ---- host window of the display ------------------------------------------------------------------

bool PlatformWaitWindowHost::Create(int width, int height) {
    if (m_window.load()) return true;
    plat::WindowParams params;
    // The handler captures this, so the host must stay alive as long as its window; the destructor
    // destroys the window for that reason.
    params.proc = [this](plat::WindowId window, uint32_t message, plat::WParam, plat::LParam) -> plat::LResult {
        if (message == plat::WM_PAINT) {
            plat::ValidateWindow(window);
            if (!m_last.empty())
                plat::PresentPixels(window, reinterpret_cast<const uint8_t*>(m_last.data()), m_width, m_height,
                                    static_cast<size_t>(m_width) * 4);
        }
        return 0;
    };
    params.width = width;
    params.height = height;
    params.style = plat::WINDOW_TOPMOST | plat::WINDOW_BORDERLESS;
    const plat::WindowId window = plat::CreateTopWindow(params);
    m_window.store(window);
    return window != 0;
}

void PlatformWaitWindowHost::Show(bool show) {
    const plat::WindowId window = m_window.load();
    if (!window) return;
    if (show) {
        plat::ShowWindow(window, plat::ShowCommand::Show);
        plat::SetTopMost(window, true);
        plat::RaiseWindow(window);
    } else {
        plat::ShowWindow(window, plat::ShowCommand::Hide);
    }
}

void PlatformWaitWindowHost::Present(const std::vector<uint32_t>& pixels, int width, int height) {
    // The copy is kept even without a window, because WM_PAINT redraws from it after the caller's
    // buffer is gone.
    m_last = pixels;
    m_width = width;
    m_height = height;
    if (const plat::WindowId window = m_window.load())
        plat::PresentPixels(window, reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                            static_cast<size_t>(width) * 4);
}

void PlatformWaitWindowHost::Destroy() {
    // The exchange hands the id to one call only, so a repeated Destroy, such as the one from the
    // destructor, does nothing.
    if (const plat::WindowId window = m_window.exchange(0)) plat::DestroyWindow(window);
}

// ---- the bar --------------------------------------------------------------------------------------

CWaitBar::CWaitBar() { SetColors(0, 0xFFFFFF); }

// Moves a colour one step from the foreground towards the background. The steps are signed, so the
// clamp tests the side it is moving to and stops a channel from passing the background.
COLORREF CWaitBar::Next(COLORREF colour) const {
    COLORREF out = 0;
    for (int i = 0; i < 3; ++i) {
        const int channel = Channel(colour, i);
        const int back = Channel(m_background, i);
        int v = channel - m_steps[i];
        if ((m_steps[i] >= 0 && v < back) || (m_steps[i] < 0 && v > back)) v = back;
        out |= static_cast<COLORREF>(v & 0xFF) << (8 * i);
    }
    return out;
}

// Puts the foreground in band 3 and fades outwards from it, three steps to the left and two to the
// right. The bands are rebuilt from scratch, so any rotation so far is lost.
void CWaitBar::SetColors(COLORREF foreground, COLORREF background) {
    m_foreground = foreground;
    m_background = background;
    const int k = m_foregroundBand;
    // The division truncates and needs a non-zero foreground band. For blue 26 on 66 the step is
    // (26 - 66) / 3 = -13, so bands 3 down to 0 hold 26, 39, 52 and 65, one short of the
    // background.
    for (int i = 0; i < 3; ++i) m_steps[i] = (Channel(foreground, i) - Channel(background, i)) / k;
    m_bands[k] = foreground;
    for (int i = k - 1; i >= 0; --i) m_bands[i] = Next(m_bands[i + 1]);
    for (int i = k + 1; i < kBands; ++i) m_bands[i] = Next(m_bands[i - 1]);
}

void CWaitBar::Start(plat::WindowId window, uint32_t ms) {
    plat::StopTimer(window, kWaitBarTimerId);
    plat::StartTimer(window, kWaitBarTimerId, ms);
}

void CWaitBar::Stop(plat::WindowId window) { plat::StopTimer(window, kWaitBarTimerId); }

// The bands form a ring: the colour pushed off one end enters at the other, and six ticks restore
// the starting order. Direction 1 moves colours to higher indexes, any other value to lower ones.
void CWaitBar::Rotate() {
    if (m_direction == 1) {
        const COLORREF last = m_bands[kBands - 1];
        for (int i = kBands - 1; i > 0; --i) m_bands[i] = m_bands[i - 1];
        m_bands[0] = last;
    } else {
        const COLORREF first = m_bands[0];
        for (int i = 0; i < kBands - 1; ++i) m_bands[i] = m_bands[i + 1];
        m_bands[kBands - 1] = first;
    }
    m_rotations.fetch_add(1);
}

void CWaitBar::Paint(std::vector<uint32_t>& pixels, int width, const WaitRect& r) const {
    FillRect(pixels, width, r.left, r.top, r.right, r.bottom, PixelOf(m_background));
    const int extent = m_horizontal ? r.right - r.left : r.bottom - r.top;
    const int band = extent / kBands;
    for (int i = 0; i < kBands; ++i) {
        const int from = i * band;
        // The last band takes the remainder of the division. The dialog's bar is 296 pixels wide,
        // so five bands get 49 pixels and the last runs from 245 to 296, 51 pixels.
        const int to = i == kBands - 1 ? extent : (i + 1) * band;
        if (m_horizontal)
            FillRect(pixels, width, r.left + from, r.top, r.left + to, r.bottom, PixelOf(m_bands[i]));
        else
            FillRect(pixels, width, r.left, r.top + from, r.right, r.top + to, PixelOf(m_bands[i]));
    }
}

// ---- the dialog -----------------------------------------------------------------------------------

CWaitDlg::CWaitDlg(WaitWindowHost* host, plat::GlyphSource* glyphs) : m_host(host), m_glyphs(glyphs) {}

CWaitDlg::~CWaitDlg() { Destroy(); }

bool CWaitDlg::Create(const std::string& skinIniPath) {
    if (m_window) return true;
    m_window = plat::CreateMessageWindow([this](plat::WindowId, uint32_t message, plat::WParam wParam,
                                                plat::LParam lParam) { return Proc(message, wParam, lParam); });
    if (!m_window) return false;
    if (m_host && !m_host->Create(kWaitDialogWidth, kWaitDialogHeight)) {
        // The relay matters more than the box: go on without showing it.
        QfxLog("wait dialog window not available");
        // With a null host Redraw returns at once and the show and hide calls are skipped, but the
        // message window and its timers keep working.
        m_host = nullptr;
    }
    m_bar.Start(m_window, kWaitBarPeriodMs);
    // The skin path travels as a heap copy, as it does when a skin is chosen later.
    char* copy = new char[skinIniPath.size() + 1];
    std::memcpy(copy, skinIniPath.c_str(), skinIniPath.size() + 1);
    // Proc takes over the copy and releases it with delete[], so it must be allocated with new
    // char[] and not touched after this call.
    plat::SendToWindow(m_window, WM_WAITDLG_SET_SKIN, reinterpret_cast<plat::WParam>(copy), 0);
    return true;
}

void CWaitDlg::Destroy() {
    // A second call, or the destructor after an explicit Destroy, ends here.
    if (!m_window) return;
    const plat::WindowId window = m_window;
    m_window = 0;
    plat::DestroyWindow(window);
    if (m_host) m_host->Destroy();
    m_background.clear();
}

plat::LResult CWaitDlg::Proc(uint32_t message, plat::WParam wParam, plat::LParam) {
    switch (message) {
    case WM_WAITDLG_SET_SKIN: {
        char* path = reinterpret_cast<char*>(wParam);
        m_skinPath = path ? path : "";
        delete[] path;
        LoadSkin();
        // Drawn even while the box is hidden, so the host already holds a frame with the new skin
        // when it is next shown.
        Redraw();
        return 0;
    }
    case plat::WM_TIMER:
        if (wParam == kWaitBarTimerId) {
            m_bar.Rotate();
            // The colours move on regardless, but a hidden box is not worth composing.
            if (m_shown) Redraw();
        } else if (wParam == kWaitHideTimerId) {
            // Hide also stops this timer, which makes it fire once per timed text.
            Hide();
        }
        return 0;
    case plat::WM_DESTROY:
        plat::StopTimer(m_window, kWaitHideTimerId);
        plat::StopTimer(m_window, kWaitBarTimerId);
        return 0;
    default:
        return 0;
    }
}

void CWaitDlg::LoadSkin() {
    // The old picture goes first, so a skin without a usable picture falls back to the plain
    // button colour instead of showing the previous skin.
    m_background.clear();
    m_backgroundWidth = m_backgroundHeight = 0;
    COLORREF fg = 0x1A462E;
    COLORREF bg = 0x429473;
    if (!m_skinPath.empty()) {
        char name[259] = {};
        plat::GetProfileString("BitmapResource", "CommDlgBK", "", name, sizeof name, m_skinPath.c_str());
        const std::string file = ResolveSkinFile(m_skinPath, name);
        // An empty name just means the skin has no picture; only a name that was given and refused
        // is logged.
        if (name[0] && file.empty()) QfxLog("skin picture \"%s\" is outside the skin folder: not read", name);
        if (!file.empty()) {
            if (auto data = plat::ReadWholeFile(file, 16u << 20)) {
                plat::DecodedImage image;
                if (plat::DecodeImage(reinterpret_cast<const uint8_t*>(data->data()), data->size(),
                                      plat::ImageFormat::Bmp, image) == plat::ImageStatus::Ok &&
                    ToPixels(image, m_background)) {
                    m_backgroundWidth = static_cast<int>(image.width);
                    m_backgroundHeight = static_cast<int>(image.height);
                } else {
                    // Drops pixels left by a conversion that stopped halfway. DrawBackground takes
                    // a non-empty buffer as proof that the width and height are valid.
                    m_background.clear();
                }
            }
        }
        char text[64] = {};
        plat::GetProfileString("CommColors", "WaitBarfg", "", text, sizeof text, m_skinPath.c_str());
        fg = ParseColor(text, fg);
        plat::GetProfileString("CommColors", "WaitBarbg", "", text, sizeof text, m_skinPath.c_str());
        bg = ParseColor(text, bg);
    }
    m_bar.SetColors(fg, bg);
}

void CWaitDlg::ShowText(const std::string& text, int seconds) {
    if (!m_window) return;
    {
        // The lock covers only the write, since readers on other threads use Text(). Drawing
        // happens on the writing thread and needs none.
        std::lock_guard<std::mutex> lock(m_textLock);
        m_text = text;
    }
    // A box already on screen keeps its bar timer and phase, so quickly changing texts do not hold
    // the animation back.
    if (!m_shown) {
        m_shown = true;
        m_bar.Start(m_window, kWaitBarPeriodMs);
        if (m_host) m_host->Show(true);
    }
    // With 0 or less the hide timer is left alone, so a timed hide from an earlier text still runs
    // out.
    if (seconds > 0) {
        plat::StartTimer(m_window, kWaitHideTimerId, static_cast<uint32_t>(seconds) * 1000u);
        m_hideTimer = kWaitHideTimerId;
    }
    Redraw();
}

void CWaitDlg::Hide() {
    // Done before the shown check, so no hide timer that was recorded outlives this call.
    if (m_hideTimer) {
        plat::StopTimer(m_window, kWaitHideTimerId);
        m_hideTimer = 0;
    }
    if (!m_shown) return;
    m_shown = false;
    m_bar.Stop(m_window);
    if (m_host) m_host->Show(false);
}

void CWaitDlg::DrawBackground(std::vector<uint32_t>& pixels) const {
    if (m_background.empty()) {
        FillRect(pixels, kWaitDialogWidth, 0, 0, kWaitDialogWidth, kWaitDialogHeight, PixelOf(kButtonFaceColor));
        return;
    }
    // Stretched over the whole box.
    for (int y = 0; y < kWaitDialogHeight; ++y) {
        // Nearest-pixel scaling, rounded down, which keeps the index inside the picture: for one
        // 34 pixels high the last row, 67, maps to 67 * 34 / 68 = 33.
        const int sy = y * m_backgroundHeight / kWaitDialogHeight;
        for (int x = 0; x < kWaitDialogWidth; ++x) {
            const int sx = x * m_backgroundWidth / kWaitDialogWidth;
            pixels[static_cast<size_t>(y) * kWaitDialogWidth + x] =
                m_background[static_cast<size_t>(sy) * m_backgroundWidth + sx];
        }
    }
}

void CWaitDlg::DrawText(std::vector<uint32_t>& pixels) const {
    if (!m_glyphs || m_text.empty()) return;
    constexpr int kHeight = 12;
    const int32_t face = m_glyphs->FindFace("宋体");
    int x = kWaitTextRect.left;
    int y = kWaitTextRect.top;
    const auto* t = reinterpret_cast<const unsigned char*>(m_text.c_str());
    for (size_t i = 0; t[i];) {
        uint32_t code = t[i];
        int cell = kHeight / 2;
        size_t used = 1;
        // A lead byte followed by another byte forms one double-width character. A lone lead byte
        // at the end is taken as a single one, so the loop does not step past the terminator.
        if (t[i] >= 0x81 && t[i + 1]) {
            code = static_cast<uint32_t>(t[i]) << 8 | t[i + 1];
            cell = kHeight;
            used = 2;
        }
        i += used;
        if (code == '\r') continue;
        // A character that does not fit is drawn on the next line. The 261-pixel text area holds
        // 21 wide cells of 12 pixels or 43 narrow ones of 6.
        if (code == '\n' || x + cell > kWaitTextRect.right) {
            x = kWaitTextRect.left;
            y += kHeight + 2;
            if (code == '\n') continue;
        }
        // Lines are 14 pixels apart, so they start at 18 and 32; a third at 46 would pass the
        // bottom at 45, and the remaining text is dropped.
        if (y + kHeight > kWaitTextRect.bottom) break;
        if (const plat::GlyphCoverage* g = m_glyphs->GetGlyph(face, kHeight, 0, code, cell)) {
            for (int gy = 0; gy < g->height; ++gy)
                for (int gx = 0; gx < g->width; ++gx) {
                    const int a = g->coverage[static_cast<size_t>(gy) * g->width + gx];
                    const int px = x + gx, py = y + gy;
                    if (a == 0 || px >= kWaitDialogWidth || py >= kWaitDialogHeight) continue;
                    uint32_t& p = pixels[static_cast<size_t>(py) * kWaitDialogWidth + px];
                    // Coverage darkens what is already there, which smooths the edges over a
                    // picture: a channel of 240 under coverage 128 becomes 240 * 127 / 255 = 119.
                    auto mix = [a](uint32_t v) { return v * (255 - a) / 255; };  // black text
                    p = 0xFF000000u | mix(p >> 16 & 0xFF) << 16 | mix(p >> 8 & 0xFF) << 8 | mix(p & 0xFF);
                }
        }
        // Advances by the cell and not the glyph's width, so a missing glyph leaves a gap and the
        // columns stay aligned.
        x += cell;
    }
}

void CWaitDlg::Redraw() {
    if (!m_host) return;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWaitDialogWidth) * kWaitDialogHeight);
    // The order matters: the background overwrites the whole buffer, the text blends with it, and
    // the bar is painted last over its own rectangle.
    DrawBackground(pixels);
    DrawText(pixels);
    m_bar.Paint(pixels, kWaitDialogWidth, kWaitBarRect);
    m_host->Present(pixels, kWaitDialogWidth, kWaitDialogHeight);
}
