// Text the skin generator draws into its pictures (button captions, titles, the info panel,
// badges, messages) measured where it is drawn, with the thresholds of the layout check: 12 px
// high and 4.5:1 against the picture under it (or its halo, where one rings the glyphs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/font_renderer.h"
#include "platform/textcodec.h"
#include "tools/skin/canvas.h"
#include "tools/skin/picture_painter.h"
#include "tools/skin/skin_manifest.h"

namespace {

constexpr double kMinContrast = 4.5;
constexpr int kMinTextHeight = 12;

std::vector<skin::CaptionRecord>& Captions() {
    static std::vector<skin::CaptionRecord> captions;
    return captions;
}

void Record(const skin::CaptionRecord& c) { Captions().push_back(c); }

double Luminance(uint32_t rgb) {
    auto lin = [](uint32_t c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((rgb >> 16) & 255) + 0.7152 * lin((rgb >> 8) & 255) + 0.0722 * lin(rgb & 255);
}

double Contrast(uint32_t a, uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The picture's findings: "small|name|caption|Npx" and "contrast|name|caption|R:1, #text on #under".
std::vector<std::string> Findings(const std::string& picture, const std::vector<skin::CaptionRecord>& captions) {
    std::vector<std::string> out;
    for (const skin::CaptionRecord& c : captions) {
        const std::string text = plat::GbkToUtf8(c.gbk);
        if (c.height < kMinTextHeight)
            out.push_back("small|" + picture + "|" + text + "|" + std::to_string(c.height) + "px");
        // The halo, where the glyphs have one, is what they are read against; on a clear part of
        // the picture the screen decides what lies under it. A disabled control is greyed on purpose.
        if (c.inactive) continue;
        double ratio = 0;
        uint32_t under = 0;
        if ((c.outline >> 24) >= 128) {
            under = c.outline;
        } else if ((c.background >> 24) >= 128) {
            under = c.background;
        } else {
            continue;
        }
        ratio = Contrast(c.colour & 0xFFFFFF, under & 0xFFFFFF);
        if ((c.outline >> 24) >= 128 && (c.background >> 24) >= 128)
            ratio = std::max(ratio, Contrast(c.colour & 0xFFFFFF, c.background & 0xFFFFFF));
        if (ratio < kMinContrast) {
            char d[96];
            std::snprintf(d, sizeof d, "%.1f:1, #%06X on #%06X", ratio, c.colour & 0xFFFFFF, under & 0xFFFFFF);
            out.push_back("contrast|" + picture + "|" + text + "|" + d);
        }
    }
    return out;
}

TEST(SkinCaptions, EveryCaptionIsLargeEnoughAndStandsOutFromItsPicture) {
    FontRenderer renderer;
    ASSERT_EQ(renderer.Init(), 0) << renderer.GetInitError();
    skin::TextPainter text(renderer);
    skin::SetCaptionObserver(Record);
    std::string found;
    size_t captioned = 0;
    for (const skin::Entry& e : skin::Manifest()) {
        if (!skin::IsPicture(e.kind)) continue;
        Captions().clear();
        skin::PaintEntry(e, text);
        captioned += Captions().empty() ? 0 : 1;
        for (const std::string& line : Findings(plat::GbkToUtf8(e.name), Captions())) found += line + "\n";
    }
    skin::SetCaptionObserver(nullptr);
    EXPECT_GT(captioned, 0u) << "no caption was seen";
    EXPECT_TRUE(found.empty()) << "captions (kind|picture|text|detail):\n" << found;
}

// The measure itself: a pale caption and a small one on a plain picture are both reported.
TEST(SkinCaptions, APaleOrSmallCaptionIsReported) {
    FontRenderer renderer;
    ASSERT_EQ(renderer.Init(), 0) << renderer.GetInitError();
    skin::TextPainter text(renderer);
    skin::SetCaptionObserver(Record);
    struct Case {
        uint32_t colour;
        int height;
        const char* kind;
    };
    for (const Case& c : {Case{0xFFB0B0B0, 14, "contrast|"}, Case{0xFF000000, 10, "small|"}}) {
        Captions().clear();
        skin::Picture p(80, 24, 1);
        skin::Surface s = p.Frame(0);
        s.Clear(0xFFFFFFFF);
        skin::TextStyle style;
        style.colour = c.colour;
        style.height = c.height;
        text.Draw(s, 0, 0, s.w, s.h, "确定", style);
        const std::vector<std::string> found = Findings("plant", Captions());
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const std::string& f) {
            return f.rfind(c.kind, 0) == 0;
        })) << c.kind;
    }
    skin::SetCaptionObserver(nullptr);
}

}  // namespace
