// Lays out the first frame of every picture of the generated skin with its name, on pages
// written as PNG files: kwzp_skin_contact_sheet <program folder> <output folder>.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include "engine/graphics/draw_image.h"
#include "engine/graphics/font_renderer.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/graphics/pps_format.h"
#include "engine/graphics/resource_module.h"
#include "tools/skin/canvas.h"
#include "tools/skin/skin_manifest.h"
#include "tools/skin/skin_writer.h"

namespace {

// Loads the skin packs with the engine's own resource module, decodes each picture in the manifest
// and hands it to a Sheet, which fills rows from left to right. A page is written when the next
// cell no longer fits below, so one more Flush must follow the last Add or the final page is lost.
// A picture not found or not decoded is counted and passed over, and makes the exit code 1 at the
// end; a page that cannot be written stops the run at once.
const std::set<std::string> kAllFrames = {
    "1366_largecard",      "800_middle0", "1366_middle1",   "1600_middle2",
    "800_middle3",         "dice3_00",    "clock_hand_big", "digit_Clock_big",
    "word_waitmatchstart", "ovf加油",     "ovf大哭",        "系统信息框模板",
    "btn_StartGame",       "复选框",      "bit_Duan",
};

constexpr int kPageW = 1280, kPageH = 960, kLabel = 14, kGap = 10, kMaxCell = 300;

// m_x and m_y are the top left corner of the next cell, m_rowH the height of the tallest cell so
// far in the row, label included. The font is held by reference and must outlive the sheet.
class Sheet {
public:
    Sheet(FontRenderer& font, std::string folder)
        : m_font(font), m_folder(std::move(folder)), m_page(kPageW, kPageH, 1) {
        Clear();
    }
    bool Add(const ImageDescriptor& d, const std::string& name) {
        int w = d.width, h = d.height;
        if (w > kMaxCell || h > kMaxCell) {
            // Both sides shrink by one factor, so the longer becomes about 300. A picture of 1200
            // by 2 gets 0.25 and becomes 300 by 1, as its height of 0.5 would otherwise be cut to
            // 0.
            const double s = double(kMaxCell) / std::max(w, h);
            w = std::max(1, int(w * s));
            h = std::max(1, int(h * s));
        }
        skin::TextPainter text(m_font);
        skin::TextStyle style;
        style.height = 12;
        style.colour = 0xFFFFFFFF;
        style.centred = false;
        const int cellW = std::max(w, text.Measure(name, style));
        if (m_x + cellW > kPageW - kGap) {
            m_x = kGap;
            m_y += m_rowH + kGap;
            m_rowH = 0;
        }
        // A cell is at most 314 high, so it fits on the fresh page, where Flush has put m_x and
        // m_y back at the margin.
        if (m_y + h + kLabel > kPageH - kGap) {
            if (!Flush()) return false;
        }
        skin::Surface page = m_page.Frame(0);
        DrawTarget target;
        target.pixels = reinterpret_cast<uint8_t*>(page.pixels);
        target.width = kPageW;
        target.height = kPageH;
        DrawPlacement at;
        at.centreX = m_x + w / 2;
        at.centreY = m_y + h / 2;
        at.width = w;
        at.height = h;
        at.flags = DRAW_FLAG_SMOOTH_SCALE;
        DrawImage(target, at, d, 0, 0, d.width, d.height, 1.0, NO_BLEND_COLOR);
        // The line runs one pixel outside the picture, so it hides none of the picture's edge.
        page.RoundFrame(m_x - 1, m_y - 1, w + 2, h + 2, 0, 1, 0x60FFFFFF);
        text.Draw(page, m_x, m_y + h + 1, cellW, kLabel, name, style);
        m_x += cellW + kGap;
        m_rowH = std::max(m_rowH, h + kLabel);
        m_dirty = true;
        return true;
    }
    bool Flush() {
        // An empty page is not written, so a Flush right after another adds no blank file.
        if (!m_dirty) return true;
        char file[64];
        std::snprintf(file, sizeof file, "/page%02d.png", ++m_pages);
        const bool ok = skin::WriteFile(m_folder + file, skin::EncodePng(m_page));
        Clear();
        return ok;
    }
    int Pages() const { return m_pages; }

private:
    void Clear() {
        // A mid grey between the skin's dark boards and light strips, so both edges show.
        m_page.Frame(0).Clear(0xFF6E7872);
        m_x = kGap;
        m_y = kGap;
        m_rowH = 0;
        m_dirty = false;
    }
    FontRenderer& m_font;
    std::string m_folder;
    skin::Picture m_page;
    int m_x = 0, m_y = 0, m_rowH = 0, m_pages = 0;
    bool m_dirty = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kwzp_skin_contact_sheet PROGRAM_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    // Set before the resource module and the font renderer exist, so neither can read an older
    // value; the 1 replaces one inherited from the shell.
    setenv("KWZP_HOME", argv[1], 1);
    setenv("KWZP_PROGRAM_DIR", argv[1], 1);
    std::filesystem::create_directories(argv[2]);
    ResourceModule resources;
    for (int p = 0; p < skin::kPackCount; ++p) {
        const std::string path = std::string("skins\\") + skin::PackFileName(static_cast<skin::Pack>(p));
        bool read = false;
        resources.LoadPackFile(path.c_str(), &read);
        if (!read) {
            std::fprintf(stderr, "pack missing: %s\n", path.c_str());
            return 1;
        }
    }
    FontRenderer font;
    if (font.Init() != 0) {
        std::fprintf(stderr, "no fonts: %s\n", font.GetInitError().c_str());
        return 1;
    }
    Sheet sheet(font, argv[2]);
    int missing = 0;
    for (const skin::Entry& e : skin::Manifest()) {
        if (!skin::IsPicture(e.kind)) continue;
        ResourceEntry* data = resources.GetData(MakeNameKey((e.name + ".imge").c_str()));
        ImageDescriptor d;
        if (!data || !DecodePps(data->data, data->size, d)) {
            ++missing;
            continue;
        }
        bool ok = sheet.Add(d, e.name);
        // A few pictures with every frame, to check the frame order by eye.
        if (ok && kAllFrames.count(e.name)) {
            // Shares d's pixels and only moves the pointer, as Add draws a single frame from the
            // start of the data. Only d is freed, after the loop.
            ImageDescriptor one = d;
            for (int f = 1; f < d.frameCount && ok; ++f) {
                // Frames lie one after another: at 40 by 30 and 4 bytes a pixel, frame 2 starts
                // 9600 bytes in.
                one.pixels = d.pixels + size_t(f) * d.width * d.height * ImagePixelBytes(d.flags);
                one.frameCount = 1;
                ok = sheet.Add(one, e.name + "#" + std::to_string(f));
            }
        }
        FreeImageDescriptor(&d);
        if (!ok) return 1;
    }
    if (!sheet.Flush()) return 1;
    std::printf("%d pages\n", sheet.Pages());
    return missing == 0 ? 0 : 1;
}
