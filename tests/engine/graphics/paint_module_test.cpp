/*
 * Runs the paint module inside a GameCore next to a resource module, which supplies the picture
 * bytes. A request by name fetches the bytes, decodes them, caches the descriptor under a fresh
 * serial and returns a PictureInfo pointing at it. Handles keep that record and are refreshed once
 * their picture has been removed or replaced. The clock moves only through Tick, so the refresh
 * limit and the frame rate come out the same on each run.
 */
#include "engine/graphics/paint_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "engine/kernel/game_core.h"
#include "engine/graphics/pack_builder.h"
#include "engine/graphics/pps_format.h"
#include "engine/graphics/resource_module.h"
#include "support/temp_home.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The drawing half is not under test: it counts what it is given and frees the lists.
class TestPaintModule : public PaintModule {
public:
    void SetViewSize(int32_t w, int32_t h) override { StoreViewSize(w, h); }
    void Render(DrawList* list) override {
        // The items are counted first because they must not be touched once the list has been
        // released.
        for (DrawListItem* i = list->first; i; i = i->next) ++itemsRendered;
        ReleaseDrawList(list);
    }
    void DrawItem(DrawListItem*, PictureHandle*) override {}
    void DrawPictureToBackground(const PictureInfo&, int32_t, int32_t, int32_t, int32_t, double) override {}
    void FillBackground(uint32_t) override {}
    DrawTarget GetBackgroundTarget() override { return {}; }
    int itemsRendered = 0;
};

// Low byte first, the byte order of BMP fields.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A 2x2 bottom-up BMP of 8 bits (256-entry palette) or 24 bits.
Bytes MakeBmp(uint16_t bpp) {
    // A palette entry takes 4 bytes, so 256 of them make 1024. BMP rows are padded to a multiple
    // of 4: two 1-byte pixels take 4 bytes, and two 3-byte pixels take 8 instead of 6.
    const uint32_t paletteBytes = bpp == 8 ? 1024 : 0;
    const uint32_t stride = bpp == 8 ? 4 : 8;
    Bytes b = {'B', 'M'};
    // The two headers are 14 + 40 = 54 bytes, so the file size is 54 + 16 = 70 for 24 bits and 54
    // + 1024 + 8 = 1086 for 8 bits.
    Put32(b, 54 + paletteBytes + stride * 2);
    Put32(b, 0);
    Put32(b, 54 + paletteBytes);
    Put32(b, 40);
    // Width, then height; a positive height is what makes the rows run bottom-up.
    Put32(b, 2);
    Put32(b, 2);
    Put16(b, 1);
    Put16(b, bpp);
    // Zeros mean uncompressed and, in the colour count, the full 256 entries for an 8-bit picture.
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    // Entry i has blue, green and red all equal to i, which gives a grey ramp.
    for (uint32_t i = 0; i < paletteBytes / 4; ++i) Put32(b, i * 0x010101);
    for (uint32_t i = 0; i < stride * 2; ++i) b.push_back(static_cast<uint8_t>(i + 1));
    return b;
}

class Paint : public testutil::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        resources = new ResourceModule;
        paint = new TestPaintModule;
        // The resource module goes in first, because the paint module fails to initialise without
        // it.
        ASSERT_EQ(core.LoadModule(resources, true, true), AURELON_RETURN_OK);
        ASSERT_EQ(core.LoadModule(paint, true, true), AURELON_RETURN_OK);
    }
    void TearDown() override {
        // The modules are unloaded while the temporary home still exists, the reverse of the order
        // in SetUp.
        core.UnloadAll();
        TempHomeTest::TearDown();
    }
    void AddFixture(const char* file) {
        resources->AddFile((std::string(KWZP_TEST_DATA_DIR) + "/images/" + file).c_str(), nullptr);
    }
    // The resource module is handed a malloc block of its own, which is not freed here. The caller
    // may therefore pass a temporary vector.
    void AddBytes(const char* name, const Bytes& bytes) {
        auto* block = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        resources->AddMemory(name, block, static_cast<uint32_t>(bytes.size()));
    }
    // The argument is an absolute time in milliseconds, not a step.
    void AdvanceTo(uint32_t now) { paint->Tick(now); }

    GameCore core;
    ResourceModule* resources = nullptr;
    TestPaintModule* paint = nullptr;
};

TEST_F(Paint, NeedsTheResourceModule) {
    GameCore other;
    EXPECT_EQ(other.LoadModule(new TestPaintModule, true, true), AURELON_RETURN_MODULE_INITIAL_FAILD);
}

// Frame numbers wrap over the frame count: 7 of 3 frames gives 1, -1 gives 2, and a still picture
// gives 0. Serials go up by one per cached picture, starting at 2 here, while a name that cannot
// be found answers serial 0.
TEST_F(Paint, InfoRecordsAndSerials) {
    AddFixture("anim3.gif");
    AddBytes("Solid.bmp", MakeBmp(24));
    const PictureInfo anim = paint->GetPictureInfo("anim3", 7);
    ASSERT_NE(anim.image, nullptr);
    EXPECT_EQ(anim.frame, 1);
    EXPECT_EQ(anim.serial, 2u);
    EXPECT_EQ(paint->GetLastSerial(), 2u);
    EXPECT_EQ(anim.width, 2);
    EXPECT_EQ(anim.blendColor, NO_BLEND_COLOR);
    // The key is made from the name with ".imge" added, whatever the extension of the source file.
    EXPECT_TRUE(anim.nameKey == MakeNameKey("anim3.imge"));
    EXPECT_EQ(paint->GetPictureInfo("anim3", -1).frame, 2);
    const PictureInfo solid = paint->GetPictureInfo("Solid", 7);
    EXPECT_EQ(solid.frame, 0);
    EXPECT_EQ(solid.serial, 3u);
    EXPECT_EQ(paint->GetPictureInfo("anim3", 0).image, anim.image);  // decoded once
    EXPECT_EQ(paint->GetCachedCount(), 2u);
    const PictureInfo none = paint->GetPictureInfo("Nothing", 0);
    EXPECT_EQ(none.image, nullptr);
    EXPECT_EQ(none.serial, 0u);
}

TEST_F(Paint, DecodedPictureFields) {
    AddFixture("anim3.gif");
    AddFixture("palette-unused-key.png");
    AddFixture("palette-key.png");
    AddFixture("rgb-key.png");
    AddBytes("Grey.bmp", MakeBmp(8));
    AddBytes("True.bmp", MakeBmp(24));

    const ImageDescriptor* gif = paint->GetPictureInfo("anim3", 0).image;
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->frameCount, 3);
    EXPECT_NE(gif->flags & IMAGE_FLAG_DELAYS, 0u);
    ASSERT_NE(gif->frameDelays, nullptr);
    EXPECT_EQ(gif->frameDelays[0], 40u);
    EXPECT_EQ(gif->frameDelays[1], 50u);
    EXPECT_EQ(gif->frameDelays[2], 120u);
    // One index byte per pixel, for 2 x 2 pixels and 3 frames, makes 12 bytes.
    EXPECT_EQ(gif->dataSize, 2u * 2 * 3);
    EXPECT_EQ(gif->pixels[4 * 2], 2);  // frame 2, first pixel: index 2

    const ImageDescriptor* unused = paint->GetPictureInfo("palette-unused-key", 0).image;
    ASSERT_NE(unused, nullptr);
    // The mask ignores the other flags. The key index stays recorded as 2 even though the key flag
    // is off, so a reader has to check the flag before using the index.
    EXPECT_EQ(unused->flags & (IMAGE_FLAG_PALETTE | IMAGE_FLAG_COLORKEY), IMAGE_FLAG_PALETTE);
    EXPECT_EQ(unused->colorKey, 2u);

    const ImageDescriptor* keyed = paint->GetPictureInfo("palette-key", 0).image;
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->flags, IMAGE_FLAG_PALETTE | IMAGE_FLAG_COLORKEY);
    EXPECT_EQ(keyed->colorKey, 1u);
    EXPECT_EQ(keyed->paletteCount, 2);
    // Without an alpha flag a palette pixel is a single byte. The two middle pixels carry the key
    // index 1.
    EXPECT_EQ(Bytes(keyed->pixels, keyed->pixels + 4), (Bytes{0, 1, 1, 0}));

    const ImageDescriptor* rgb = paint->GetPictureInfo("rgb-key", 0).image;
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->flags, IMAGE_FLAG_COLORKEY | IMAGE_FLAG_ALPHA);  // alpha keeps the key flag
    EXPECT_EQ(rgb->colorKey, 0x00FF00u);
    // Four bytes per pixel with alpha last: the green pixel that matches the key gets alpha 0, the
    // other one 255.
    EXPECT_EQ(Bytes(rgb->pixels, rgb->pixels + 8), (Bytes{0, 255, 0, 0, 9, 9, 9, 255}));

    const ImageDescriptor* grey = paint->GetPictureInfo("Grey", 0).image;
    ASSERT_NE(grey, nullptr);
    // The file holds 8 pixel bytes, but the 2 padding bytes of each row are dropped, which leaves
    // 2 x 2.
    EXPECT_EQ(grey->dataSize, 4u);
    EXPECT_EQ(grey->paletteCount, 256);
    EXPECT_EQ(grey->colorKey, IMAGE_NO_COLOR_KEY_INDEX);
    EXPECT_EQ(grey->frameDelays, nullptr);

    const ImageDescriptor* colour = paint->GetPictureInfo("True", 0).image;
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->flags, 0u);
    // 24-bit pixels are widened to 4 bytes, 2 * 2 * 4 = 16. The fourth byte is 255 even though no
    // alpha flag is set.
    EXPECT_EQ(colour->dataSize, 16u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(colour->pixels[i * 4 + 3], 255);
}

// A failed decode leaves no cache entry, so the name is tried again at the next request.
// Broken.png and Broken.bmp share the key of "Broken.imge", which is why the later file can take
// over.
TEST_F(Paint, UndecodablePictureIsMissingNotEmpty) {
    AddBytes("Broken.png", testpack::Bytes("not a picture"));
    AddBytes("Vector.wmf", testpack::Bytes("whatever"));
    EXPECT_EQ(paint->GetPictureInfo("Broken", 0).image, nullptr);
    EXPECT_EQ(paint->GetPictureInfo("Vector", 0).image, nullptr);
    EXPECT_EQ(paint->GetCachedCount(), 0u);
    // A good file registered later under the name is found at the next request.
    AddBytes("Broken.bmp", MakeBmp(24));
    const PictureInfo info = paint->GetPictureInfo("Broken", 0);
    ASSERT_NE(info.image, nullptr);
    EXPECT_EQ(info.width, 2);
    // The failure was written to the day's engine log with the name.
    bool logged = false;
    // The log's file name depends on the day, so the text is looked for in each entry of the home
    // directory.
    for (const auto& e : std::filesystem::directory_iterator(Home())) {
        std::ifstream in(e.path());
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        logged = logged || text.find("\"Broken.imge\" cannot be decoded") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(Paint, DecodeImageByType) {
    ImageDescriptor d{};
    const Bytes bmp = MakeBmp(24);
    EXPECT_EQ(paint->DecodeImage(bmp.data(), static_cast<uint32_t>(bmp.size()), HashNameRs(".xyz"), d), 0);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(paint->DecodeImage(bmp.data(), static_cast<uint32_t>(bmp.size()), HashNameRs(".mng"), d), 0);
    EXPECT_EQ(paint->DecodeImage(bmp.data(), static_cast<uint32_t>(bmp.size()), HashNameRs(".bmp"), d), 1);
    EXPECT_EQ(d.width, 2);
    FreeImageDescriptor(&d);
}

// Builds a 2 x 1 picture whose buffer size follows from the flags through ImagePixelBytes. The
// first byte is 1 and the rest are 0, so a round trip can be recognised. The caller releases the
// pixels with FreeImageDescriptor.
ImageDescriptor SmallPicture(uint32_t flags) {
    ImageDescriptor d{};
    d.width = 2;
    d.height = 1;
    d.frameCount = 1;
    d.flags = flags;
    d.dataSize = 2 * ImagePixelBytes(flags);
    d.pixels = static_cast<uint8_t*>(std::calloc(d.dataSize, 1));
    d.pixels[0] = 1;
    return d;
}

TEST_F(Paint, PpsPicturesAndPaletteBlocks) {
    ImageDescriptor plain = SmallPicture(IMAGE_FLAG_ALPHA);
    AddBytes("Saved.pps", EncodePps(plain, nullptr, PPS_METHOD_BEST));
    // The encoded bytes stand on their own, so the source picture can go before the first request.
    FreeImageDescriptor(&plain);
    const PictureInfo saved = paint->GetPictureInfo("Saved", 0);
    ASSERT_NE(saved.image, nullptr);
    EXPECT_EQ(saved.image->pixels[0], 1);

    ImageDescriptor blocked = SmallPicture(IMAGE_FLAG_PALETTE_BLOCK);
    AddBytes("Blocked.pps", EncodePps(blocked, nullptr, PPS_METHOD_RAW));
    FreeImageDescriptor(&blocked);
    EXPECT_EQ(paint->GetPictureInfo("Blocked", 0).image, nullptr);  // refused, nothing leaked

    // A block also flagged as a palette is refused the same way (the leak check sees its block).
    blocked = SmallPicture(IMAGE_FLAG_PALETTE_BLOCK | IMAGE_FLAG_PALETTE);
    AddBytes("BlockedPalette.pps", EncodePps(blocked, nullptr, PPS_METHOD_RAW));
    FreeImageDescriptor(&blocked);
    EXPECT_EQ(paint->GetPictureInfo("BlockedPalette", 0).image, nullptr);
}

// Covers two sources, a pack in memory and a file on disk. Removing a picture drops only the
// decoded copy, and the next request decodes it again under a higher serial, which is how older
// handles can tell that they are stale.
TEST_F(Paint, RemovedPicturesComeBackWithNewSerials) {
    const Bytes bmp = MakeBmp(24);
    const auto pack = testpack::Build({{"Packed.imge", ".bmp", bmp}});
    resources->LoadPackMemory(pack.data(), pack.size());
    AddFixture("anim3.gif");

    for (const char* name : {"Packed", "anim3"}) {
        SCOPED_TRACE(name);
        const PictureInfo first = paint->GetPictureInfo(name, 0);
        ASSERT_NE(first.image, nullptr);
        paint->RemoveImage(name);
        EXPECT_EQ(paint->GetCachedCount(), 0u);
        const PictureInfo again = paint->GetPictureInfo(name, 0);
        ASSERT_NE(again.image, nullptr);  // in-memory bytes were kept, file bytes read again
        EXPECT_GT(again.serial, first.serial);
        // Empties the cache again, since the next pass expects a count of 0 after removing its own
        // picture.
        paint->RemoveImage(name);
    }
    // Removing a name that is not cached does nothing.
    paint->RemoveImage("never cached");
}

// AddPictureCopy makes a deep copy, with a new descriptor and equal pixels. When the name is
// already taken it returns false and the cached descriptor keeps its address, so records that
// point at it stay valid. A record without an image is refused as well.
TEST_F(Paint, DuplicateAddKeepsTheCachedPicture) {
    AddBytes("A.bmp", MakeBmp(24));
    const PictureInfo a = paint->GetPictureInfo("A", 0);
    ASSERT_NE(a.image, nullptr);
    EXPECT_TRUE(paint->AddPictureCopy(a, "CopyOfA"));
    const PictureInfo copy = paint->GetPictureInfo("CopyOfA", 0);
    ASSERT_NE(copy.image, nullptr);
    EXPECT_NE(copy.image, a.image);
    EXPECT_EQ(0, std::memcmp(copy.image->pixels, a.image->pixels, a.image->dataSize));
    EXPECT_FALSE(paint->AddPictureCopy(a, "A"));  // the copy's buffers are freed
    EXPECT_EQ(paint->GetPictureInfo("A", 0).image, a.image);
    EXPECT_FALSE(paint->AddPictureCopy(PictureInfo{}, "Empty"));
}

// The clock reads 5000 at the first refresh, so a second one at 5000 is held back, while the one
// at 6100 comes 1100 ms later and goes through. At 7200 the limit has passed again, and the
// failure is due to the missing source alone.
TEST_F(Paint, StaleHandlesAreRefreshedWholeAndAtMostOncePerSecond) {
    AddBytes("Face.bmp", MakeBmp(24));
    AdvanceTo(5000);
    PictureHandle handle;
    handle.SetInfo(paint->GetPictureInfo("Face", 0));
    ASSERT_TRUE(handle.IsCurrent());

    paint->RemoveImage("Face");
    paint->GetPictureInfo("Face", 0);  // cached again under a new serial
    EXPECT_FALSE(handle.IsCurrent());
    EXPECT_TRUE(paint->RefreshPicture(&handle));
    EXPECT_TRUE(handle.IsCurrent());
    EXPECT_EQ(handle.GetImage(), paint->GetPictureInfo("Face", 0).image);

    paint->RemoveImage("Face");
    EXPECT_FALSE(paint->RefreshPicture(&handle));  // within a second of the last refresh
    {
        // The limit belongs to the handle: a new one made where another just was is not held back.
        PictureInfo stale{};
        handle.GetInfo(&stale);
        PictureHandle other;
        other.SetInfo(stale);
        EXPECT_TRUE(paint->RefreshPicture(&other));
        // Destroying the handle and building a new one in the same storage gives both the same
        // address. A limit kept by address, outside the handle, would wrongly hold back the second
        // one.
        other.~PictureHandle();
        new (&other) PictureHandle;
        other.SetInfo(stale);
        EXPECT_TRUE(paint->RefreshPicture(&other));
        EXPECT_TRUE(other.IsCurrent());
    }
    // The refreshes in the block above put the picture back into the cache, so it is removed once
    // more to force a real load.
    paint->RemoveImage("Face");
    AdvanceTo(6100);
    EXPECT_TRUE(paint->RefreshPicture(&handle));  // loads it again
    EXPECT_TRUE(handle.IsCurrent());

    // Both the source bytes and the cached picture have to go, as either one would let the refresh
    // succeed.
    resources->FreeByName("Face.bmp");
    paint->RemoveImage("Face");
    AdvanceTo(7200);
    EXPECT_FALSE(paint->RefreshPicture(&handle));  // nothing to load

    // A record with serial 1 and no name or image cannot be refreshed, and neither can a handle
    // that was given no record.
    PictureInfo own{};
    own.serial = 1;
    PictureHandle surface;
    surface.SetInfo(own);
    EXPECT_FALSE(paint->RefreshPicture(&surface));
    PictureHandle empty;
    EXPECT_FALSE(paint->RefreshPicture(&empty));
}

TEST_F(Paint, FrameRateMeter) {
    EXPECT_EQ(paint->GetFps(), 0.0);
    // Ten ticks 20 ms apart, the first counted from 0, give ten samples of 1000 / 20 = 50.
    for (uint32_t t = 20; t <= 200; t += 20) AdvanceTo(t);
    EXPECT_DOUBLE_EQ(paint->GetFps(), 50.0);
    paint->Update();  // no time passed: 999.99
    // The mean runs over eleven samples: (500 + 999.99) / 11, about 136.36.
    EXPECT_DOUBLE_EQ(paint->GetFps(), (50.0 * 10 + 999.99) / 11);
}

TEST_F(Paint, MessagesHandOverListsAndDescriptors) {
    // The items live in this pool and the list points to it, so the pool must outlast the list.
    MemoryPool pool(sizeof(DrawListItem), 64);
    auto* list = new DrawList;
    list->itemPool = &pool;
    list->rects = new EntityRect[1];
    list->rectCount = 1;
    for (int i = 0; i < 3; ++i) {
        auto* item = new (pool.Alloc(sizeof(DrawListItem))) DrawListItem;
        item->next = list->first;
        list->first = item;
    }
    // The message hands the list over, so it must not be used afterwards. Delivery happens inside
    // the call, which is why the count can be checked straight away.
    EXPECT_FALSE(core.SendMessage(MODULE_PAINT, PAINTMSG_RENDER, reinterpret_cast<intptr_t>(list), 0));
    EXPECT_EQ(paint->itemsRendered, 3);

    // The descriptor itself is on the heap here, unlike the local ones above, because the message
    // passes on both it and its pixels.
    auto* surface = new ImageDescriptor(SmallPicture(IMAGE_FLAG_ALPHA));
    core.SendMessage(MODULE_PAINT, PAINTMSG_FREE_IMAGE, reinterpret_cast<intptr_t>(surface), 0);  // LSan checks

    // Messages dropped before delivery still free what they carry.
    auto* dropped = new ImageDescriptor(SmallPicture(0));
    // ReleaseMessage is called directly on a message that was not sent, so it alone has to free
    // the descriptor.
    paint->ReleaseMessage(ModuleMessage{MODULE_PAINT, PAINTMSG_FREE_IMAGE, reinterpret_cast<intptr_t>(dropped), 0});
}

}  // namespace
