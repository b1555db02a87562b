// The QR picture: the bitmap file's layout, a symbol that decodes back to its text (read with a
// barcode reader, not with the encoder), and the QR board's controls and events.
#include <zbar.h>

#include <string>
#include <vector>

#include "board/board_fixture.h"
#include "board/windows/qr_bitmap.h"
#include "board/windows/qr_board.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/button.h"
#include "support/temp_home.h"

namespace {

using namespace zbar;

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return plat::LoadLe32(b.data() + at); }

// Reads the bitmap's pixels into a grey image with a white quiet zone and decodes it.
std::vector<std::string> Decode(const std::vector<uint8_t>& bmp) {
    // In a BMP the width sits at byte 18 and the height at byte 22. The height is stored negative
    // when the rows run top-down, so it is negated here to get a usable row count.
    const int w = static_cast<int>(Le32(bmp, 18));
    const int h = -static_cast<int32_t>(Le32(bmp, 22));
    // BMP rows are padded to a multiple of 4 bytes. With 8-pixel modules a row takes 24 bytes per
    // module, so the rounding adds nothing here: 168 pixels give 504 bytes.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t(3);
    // The bitmap has no margin of its own, and a QR reader needs about four light modules around
    // the symbol. 40 pixels are five modules of 8 pixels.
    constexpr int kQuiet = 40;
    const int W = w + 2 * kQuiet, H = h + 2 * kQuiet;
    std::vector<uint8_t> grey(static_cast<size_t>(W) * H, 0xFF);
    // Only the first of a pixel's three colour bytes is copied, past the 54 header bytes. The
    // target is shifted by the quiet zone on both axes, so the border keeps its 0xFF.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[static_cast<size_t>(y + kQuiet) * W + x + kQuiet] = bmp[54 + y * stride + 3 * x];
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    // Y800 means one grey byte per pixel, which is how the vector above is laid out; the scanner
    // works on that format.
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(W), static_cast<unsigned>(H));
    // The null cleanup handler leaves the pixels owned by the vector, so it has to outlive the
    // image. The image is destroyed below, before the vector goes out of scope.
    zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
    zbar_scan_image(scanner, image);
    std::vector<std::string> texts;
    // The symbols belong to the image, so their texts are copied out before it is destroyed. The
    // explicit length keeps any NUL byte inside a text.
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        texts.emplace_back(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return texts;
}

TEST(QrBitmap, VersionOneLayout) {
    const qr_bitmap::Symbol s = qr_bitmap::Encode("KWZP");
    ASSERT_EQ(s.width, 21);
    const std::vector<uint8_t> bmp = qr_bitmap::MakeBitmap(s);
    // 21 modules of 8 pixels make 168 pixels a side; 504 bytes a row times 168 rows is 84672, plus
    // 54 header bytes.
    ASSERT_EQ(bmp.size(), 84726u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), 84726u);
    EXPECT_EQ(Le32(bmp, 6), 0u);
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), 168u);
    // The negative height marks top-down rows, which is why row y can be read at 54 + y * stride
    // without flipping.
    EXPECT_EQ(static_cast<int32_t>(Le32(bmp, 22)), -168);
    EXPECT_EQ(plat::LoadLe16(bmp.data() + 26), 1u);
    EXPECT_EQ(plat::LoadLe16(bmp.data() + 28), 24u);
    // The rest of the info header stays zero: no compression, no resolution, no palette, and an
    // image size that may be left at 0 for uncompressed pixels.
    for (size_t at = 30; at < 54; at += 4) EXPECT_EQ(Le32(bmp, at), 0u) << at;
    // The top-left finder pattern: a dark module at (0, 0), light at (1, 1), dark at (2, 2); each
    // an 8 x 8 block, no margin.
    const size_t stride = 504;
    // The probes sit on module edges: pixel 7 is the last of module 0, 8 the first of module 1,
    // and 16 and 23 are both ends of module 2. A scale off by one pixel would show here.
    auto pixel = [&](int x, int y) { return bmp[54 + y * stride + 3 * x]; };
    EXPECT_EQ(pixel(0, 0), 0);
    EXPECT_EQ(pixel(7, 7), 0);
    EXPECT_EQ(pixel(8, 8), 0xFF);
    EXPECT_EQ(pixel(16, 16), 0);
    EXPECT_EQ(pixel(23, 23), 0);
}

TEST(QrBitmap, DecodesBackToItsText) {
    // The 303-character text needs a far larger symbol than the short ones, so the layout is tried
    // at more than one width.
    const std::string texts[] = {"https://m.example.invalid/kwzp.html", "KWZP", std::string(300, 'x') + "end",
                                 "\xC2\xE9\xBD\xAB"};  // GBK bytes stay bytes in 8-bit mode
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        const qr_bitmap::Symbol s = qr_bitmap::Encode(text.c_str());
        ASSERT_GT(s.width, 0);
        const std::vector<uint8_t> bmp = qr_bitmap::MakeBitmap(s);
        const size_t stride = (size_t(8 * s.width) * 3 + 3) & ~size_t(3);
        EXPECT_EQ(bmp.size(), 54 + stride * 8 * s.width);
        const std::vector<std::string> decoded = Decode(bmp);
        ASSERT_EQ(decoded.size(), 1u);
        // The reader may convert non-ASCII bytes to another character set, so the GBK text is only
        // required to decode to something. The cast matters: with a signed char, 0xC2 would be
        // negative and count as ASCII.
        if (static_cast<unsigned char>(text[0]) < 0x80)
            EXPECT_EQ(decoded[0], text);
        else
            EXPECT_FALSE(decoded[0].empty());
    }
}

TEST(QrBitmap, TextTooLongOrMissingGivesNothing) {
    // 3000 bytes exceed what the largest QR symbol holds in 8-bit mode, 2953. Failure is reported
    // as width 0, and MakeBitmap turns such a symbol into an empty vector.
    EXPECT_EQ(qr_bitmap::Encode(std::string(3000, 'z').c_str()).width, 0);
    EXPECT_EQ(qr_bitmap::Encode(nullptr).width, 0);
    EXPECT_TRUE(qr_bitmap::MakeBitmap(qr_bitmap::Symbol{}).empty());
    qr_bitmap::Symbol broken;
    // Width 21 calls for 441 modules, and none are set here. MakeBitmap has to notice the mismatch
    // and return nothing.
    broken.width = 21;
    EXPECT_TRUE(qr_bitmap::MakeBitmap(broken).empty()) << "modules missing";
}

TEST(QrBoard, MobileAppPageOfTheWebHost) {
    struct Case {
        const char* host;
        const char* page;
    };
    const Case cases[] = {
        {"", ""},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/kwzp.html"},
    };
    // An empty host must give an empty page, not a bare "/kwzp.html", so that the caller can tell
    // there is nothing to open.
    for (const Case& c : cases) EXPECT_EQ(QrBoard::MobileAppPage(c.host), c.page) << c.host;
}

TEST(QrBoard, PartsNotMadeAreSkipped) {
    // This QrBoard stands alone and none of its pictures or buttons were made. Each call has to
    // pass over the null parts, and none may create the background on demand.
    QrBoard qr;
    qr.Layout(0, 0, 800, true);
    qr.Layout(0, 0, 800, false);
    qr.Toggle(true);
    qr.Toggle(false);
    qr.Close();
    EXPECT_EQ(qr.background, nullptr);
}

}  // namespace

namespace boardtest {
namespace {

const char* kQrName = "QRCode_Image.bmp";

// The site button's event opens the mobile-app page of the ini's web host; without a host none.
TEST_F(BoardTest, SiteButtonOpensTheMobileAppPage) {
    testutil::TempHome home;
    const ObjectEvent site = MakeObjectEvent(board->GetId(), 80001168, 0, 0);
    board->HandleEvent(&site);
    EXPECT_TRUE(app->urls.empty());
    // The board already exists when the ini is written, so the second event succeeds only if the
    // host is read at the click and not kept from construction.
    home.Put("kwzp.ini", "[Web]\r\nWebHost=http://m.example.invalid\r\n");
    board->HandleEvent(&site);
    EXPECT_EQ(app->urls, std::vector<std::string>{"http://m.example.invalid/kwzp.html"});
}

TEST_F(BoardTest, MakeQrPictureRegistersTheBitmap) {
    const NameKey key = MakeNameKey(ResourceKeyText(kQrName, nullptr).c_str());
    // The failing text goes first: after a success the entry would exist, and the check below
    // could no longer show that a failure registers nothing.
    EXPECT_EQ(board->m_qr.MakeQrPicture(std::string(3000, 'z').c_str()), 0);
    EXPECT_FALSE(resources->HasResource(key)) << "a failed encoding registers nothing";
    ASSERT_EQ(board->m_qr.MakeQrPicture("KWZP"), 1);
    ResourceEntry* e = resources->GetData(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, 84726u);
    const std::vector<uint8_t> bmp(e->data, e->data + e->size);
    EXPECT_EQ(Decode(bmp), std::vector<std::string>{"KWZP"});
}

class QrBoardTest : public BoardTest {
protected:
    // The background's size is set here and the view is handed over ahead of the board, so that
    // the QR parts exist when the test looks at them.
    void BeforeBoard() override {
        AddPicture("手机二维码_背景", 180, 210);
        app->view = &view;
    }
    // Calls the handler directly, so the effect can be checked on the next line without running
    // the scene.
    void Event(uint32_t code) {
        const ObjectEvent ev = MakeObjectEvent(board->GetId(), code, 0, 0);
        board->HandleEvent(&ev);
    }
    // The app points at this object, so it lives in the fixture and not in a hook's local scope.
    FakeView view;
};

TEST_F(QrBoardTest, ControlsFollowTheBackgroundAndTheEventsToggleIt) {
    PictureEntity* back = board->m_qr.background;
    ASSERT_NE(back, nullptr);
    ASSERT_NE(board->m_qr.close, nullptr);
    ASSERT_NE(board->m_qr.site, nullptr);
    ASSERT_NE(board->m_qr.toggle, nullptr);
    EXPECT_FALSE(back->IsActive());
    EXPECT_FALSE(board->m_qr.toggle->IsActive());
    // Offsets from the background are compared, not absolute positions, so the test does not
    // depend on where the layout puts the board.
    EXPECT_DOUBLE_EQ(board->m_qr.close->GetX() - back->GetX(), 76.0);
    EXPECT_DOUBLE_EQ(board->m_qr.close->GetY() - back->GetY(), -109.0);
    EXPECT_DOUBLE_EQ(board->m_qr.site->GetX() - back->GetX(), 44.0);
    EXPECT_DOUBLE_EQ(board->m_qr.site->GetY() - back->GetY(), 109.0);
    EXPECT_GT(board->m_qr.site->GetZ(), back->GetZ()) << "above the background";

    Event(Wire(BoardEvent::QrClose));
    EXPECT_FALSE(back->IsActive()) << "closing a hidden board leaves it hidden";
    Event(Wire(BoardEvent::QrToggle));
    EXPECT_TRUE(back->IsActive());
    EXPECT_TRUE(board->m_qr.close->IsActive()) << "the buttons show with the background";
    // The board moves: its buttons go with it.
    back->MoveTo(back->GetX() + 30, back->GetY() - 10);
    // Only the background was moved; an unchanged offset shows that the button travelled with it.
    EXPECT_DOUBLE_EQ(board->m_qr.close->GetX() - back->GetX(), 76.0);
    Event(Wire(BoardEvent::QrToggle));
    EXPECT_FALSE(back->IsActive());
    EXPECT_FALSE(board->m_qr.close->IsActive());
}

}  // namespace
}  // namespace boardtest
