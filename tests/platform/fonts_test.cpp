// The installed Chinese faces through FreeType: the face table, coverage cells, styles,
// per-character fallback and the glyph cache.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/fonts.h"

namespace {

using plat::FontLibrary;
using plat::GlyphCoverage;

// Joins the two GBK bytes of a character into one code, lead byte high: D6 D0 becomes 0xD6D0. The
// casts keep bytes above 0x7F from being sign-extended where char is signed. The text must hold at
// least two bytes.
uint32_t Pair(const char* gbk) {
    return uint32_t(static_cast<unsigned char>(gbk[0])) << 8 | static_cast<unsigned char>(gbk[1]);
}

// Adds up the coverage of the cell, counting a null glyph as no ink. The 64-bit start value makes
// accumulate add in 64 bits.
int64_t Ink(const GlyphCoverage* g) {
    return g ? std::accumulate(g->coverage.begin(), g->coverage.end(), int64_t(0)) : 0;
}

// Sum of coverage in the left and right halves of the top rows (a slant moves ink right).
double TopRightShare(const GlyphCoverage& g) {
    // Just the top third of the rows is counted. With an odd width the middle column goes to the
    // right half, and a blank area returns 0 instead of dividing by zero.
    int64_t left = 0, right = 0;
    for (int y = 0; y < g.height / 3; ++y)
        for (int x = 0; x < g.width; ++x) (x < g.width / 2 ? left : right) += g.coverage[size_t(y) * g.width + x];
    return left + right ? double(right) / double(left + right) : 0.0;
}

class FontsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // One library serves the whole suite, so cached glyphs carry over from test to test.
        // release hands ownership to the raw pointer, which TearDownTestSuite deletes.
        s_fonts = FontLibrary::Open(&error).release();
        ASSERT_NE(s_fonts, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete s_fonts;
        s_fonts = nullptr;
    }
    static FontLibrary* s_fonts;
};
FontLibrary* FontsTest::s_fonts = nullptr;

// An empty or null name falls back to the Hei face. The path checks tie this test to two
// particular font files, which must be installed.
TEST_F(FontsTest, FaceTableMapsTheProgramsNames) {
    struct Case {
        const char* name;
        int32_t face;
    } cases[] = {
        {"宋体", FontLibrary::FACE_SUNG}, {"新宋体", FontLibrary::FACE_SUNG}, {"黑体", FontLibrary::FACE_HEI},
        {"幼圆", FontLibrary::FACE_HEI},  {"Tahoma", FontLibrary::FACE_HEI},  {"", FontLibrary::FACE_HEI},
        {nullptr, FontLibrary::FACE_HEI},
    };
    for (const Case& c : cases) EXPECT_EQ(s_fonts->FindFace(c.name), c.face) << (c.name ? c.name : "(null)");
    EXPECT_NE(s_fonts->GetFacePath(FontLibrary::FACE_SUNG).find("gbsn00lp"), std::string::npos);
    EXPECT_NE(s_fonts->GetFacePath(FontLibrary::FACE_HEI).find("wqy-microhei"), std::string::npos);
}

TEST_F(FontsTest, CoverageFillsExactlyTheCell) {
    for (int32_t face : {FontLibrary::FACE_SUNG, FontLibrary::FACE_HEI}) {
        const GlyphCoverage* g = s_fonts->GetGlyph(face, 16, 0, Pair("确"), 16);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->width, 16);
        EXPECT_EQ(g->height, 16);
        EXPECT_EQ(g->coverage.size(), 256u);
        // 255 * 20 is the ink of twenty fully covered pixels out of the 256 in the cell, enough to
        // tell a drawn character from a few stray dots.
        EXPECT_GT(Ink(g), 255 * 20) << "face " << face;
        const GlyphCoverage* a = s_fonts->GetGlyph(face, 20, 0, 'A', 10);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->width, 10);
        EXPECT_EQ(a->height, 20);
    }
    // Blanks and characters GBK does not map give nothing to draw.
    EXPECT_EQ(s_fonts->GetGlyph(FontLibrary::FACE_HEI, 16, 0, ' ', 8), nullptr);
    // 0x20 cannot be the second byte of a GBK character, so this code maps to nothing.
    EXPECT_EQ(s_fonts->GetGlyph(FontLibrary::FACE_HEI, 16, 0, 0x8120, 16), nullptr);
    // A height of zero gives null too, so callers must check the result before they use it.
    EXPECT_EQ(s_fonts->GetGlyph(FontLibrary::FACE_HEI, 0, 0, 'A', 8), nullptr);
}

TEST_F(FontsTest, StylesChangeTheInk) {
    const uint32_t code = Pair("国");
    // The glyphs are copied by value, so the comparisons do not depend on cached entries staying
    // in place during later calls.
    const GlyphCoverage regular = *s_fonts->GetGlyph(FontLibrary::FACE_SUNG, 20, 0, code, 20);
    const GlyphCoverage bold = *s_fonts->GetGlyph(FontLibrary::FACE_SUNG, 20, plat::GLYPH_BOLD, code, 20);
    const GlyphCoverage italic = *s_fonts->GetGlyph(FontLibrary::FACE_SUNG, 20, plat::GLYPH_ITALIC, code, 20);
    // Bold must add more than a tenth: regular ink of 10000 needs over 11000.
    EXPECT_GT(Ink(&bold), Ink(&regular) * 11 / 10) << "synthetic bold thickens the strokes";
    EXPECT_GT(TopRightShare(italic), TopRightShare(regular)) << "oblique leans right at the top";

    // Underline: one full row across the cell below the middle, also under a space.
    const GlyphCoverage* space = s_fonts->GetGlyph(FontLibrary::FACE_HEI, 16, plat::GLYPH_UNDERLINE, ' ', 8);
    // The same space without a style gives null; the underline alone makes it a glyph.
    ASSERT_NE(space, nullptr);
    // A space has no ink of its own, so a row is either the line, with all 8 pixels at 255, or has
    // no full pixel. The line must lie below row 8 of 16.
    int fullRows = 0;
    for (int y = 0; y < 16; ++y) {
        int full = 0;
        for (int x = 0; x < 8; ++x) full += space->coverage[size_t(y) * 8 + x] == 255;
        if (full == 8) {
            ++fullRows;
            EXPECT_GT(y, 8);
        } else {
            EXPECT_EQ(full, 0);
        }
    }
    EXPECT_EQ(fullRows, 1);
}

TEST_F(FontsTest, MissingCharacterComesFromTheOtherFace) {
    // 0x86B4 is outside GB2312: the Sung face lacks it, the Hei face has it.
    const GlyphCoverage* fromSung = s_fonts->GetGlyph(FontLibrary::FACE_SUNG, 16, 0, 0x86B4, 16);
    const GlyphCoverage* fromHei = s_fonts->GetGlyph(FontLibrary::FACE_HEI, 16, 0, 0x86B4, 16);
    ASSERT_NE(fromHei, nullptr);
    // Copied before the next GetGlyph call, so the comparison does not rely on the earlier
    // pointer.
    const std::vector<uint8_t> hei = fromHei->coverage;
    fromSung = s_fonts->GetGlyph(FontLibrary::FACE_SUNG, 16, 0, 0x86B4, 16);
    ASSERT_NE(fromSung, nullptr);
    // Equal coverage shows that the fallback draws the very glyph the Hei face gives, at the same
    // size.
    EXPECT_EQ(fromSung->coverage, hei);
}

TEST_F(FontsTest, GlyphsAreCachedByFaceHeightStyleAndCharacter) {
    // Counts are taken relative to this value because the library is shared with the other tests.
    // The + 1 below holds only while no other test asks for this character with the same face,
    // height and style.
    const size_t before = s_fonts->GetCachedCount();
    const GlyphCoverage* first = s_fonts->GetGlyph(FontLibrary::FACE_HEI, 18, 0, Pair("定"), 18);
    const size_t afterFirst = s_fonts->GetCachedCount();
    EXPECT_EQ(afterFirst, before + 1);
    EXPECT_EQ(s_fonts->GetGlyph(FontLibrary::FACE_HEI, 18, 0, Pair("定"), 18), first);
    EXPECT_EQ(s_fonts->GetCachedCount(), afterFirst);
    s_fonts->GetGlyph(FontLibrary::FACE_HEI, 19, 0, Pair("定"), 19);
    s_fonts->GetGlyph(FontLibrary::FACE_SUNG, 18, 0, Pair("定"), 18);
    s_fonts->GetGlyph(FontLibrary::FACE_HEI, 18, plat::GLYPH_BOLD, Pair("定"), 18);
    // The three requests change the height, the face and the style in turn, so each must add an
    // entry of its own.
    EXPECT_EQ(s_fonts->GetCachedCount(), afterFirst + 3);
}

// The face files are looked up once per process and shared: libraries opened at the same time on
// several threads (the UI, the relay dialog, web pages) each get both faces and draw alike.
TEST(FontLibraryOpen, LibrariesOpenedOnSeveralThreadsGetTheSameFaces) {
    constexpr int kThreads = 4;
    // Both vectors have their full size before a thread starts. Each thread writes just its own
    // slot, so no lock is needed and nothing is reallocated under them.
    std::vector<std::unique_ptr<FontLibrary>> libraries(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { libraries[size_t(i)] = FontLibrary::Open(&errors[size_t(i)]); });
    for (std::thread& t : threads) t.join();
    const uint32_t zhong = Pair("中");
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_NE(libraries[size_t(i)], nullptr) << errors[size_t(i)];
        for (int32_t face : {FontLibrary::FACE_SUNG, FontLibrary::FACE_HEI}) {
            EXPECT_EQ(libraries[size_t(i)]->GetFacePath(face), libraries[0]->GetFacePath(face));
            EXPECT_FALSE(libraries[size_t(i)]->GetFacePath(face).empty());
            const GlyphCoverage* mine = libraries[size_t(i)]->GetGlyph(face, 16, 0, zhong, 16);
            ASSERT_NE(mine, nullptr);
            // For i = 0 both glyphs come from the same library, so the first is copied before the
            // second is requested.
            const std::vector<uint8_t> copy = mine->coverage;
            EXPECT_EQ(libraries[0]->GetGlyph(face, 16, 0, zhong, 16)->coverage, copy);
        }
    }
    // Shows that the equal paths above do not come from one file standing in for both faces.
    EXPECT_NE(libraries[0]->GetFacePath(FontLibrary::FACE_SUNG), libraries[0]->GetFacePath(FontLibrary::FACE_HEI));
}

}  // namespace
