/*
 * Keeps decoded pictures in a cache keyed by name hash and loads them on demand. A lookup that
 * misses takes the file bytes from the resource module, picks a decoder by the hash of the
 * extension, converts the result to the engine's pixel layout and registers it under a new serial.
 * Cached descriptors live in blocks of a memory pool, while their pixel, palette and delay buffers
 * come from the heap, so the two are released separately and the pool must outlive the cache.
 * Handles only borrow descriptors and are brought up to date through their key.
 */
#include "engine/graphics/paint_module.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include "engine/kernel/engine_log.h"
#include "engine/graphics/pps_format.h"
#include "engine/graphics/resource_module.h"
#include "platform/images.h"

namespace {

enum class PictureKind { None, Pps, Decoded };

struct TypeRow {
    const char* extension;
    plat::ImageFormat format;
};

// Tested in this order; ".pps" goes to the engine's own decoder.
const TypeRow kTypes[] = {
    {".gif", plat::ImageFormat::Gif},  {".bmp", plat::ImageFormat::Bmp},   {".png", plat::ImageFormat::Png},
    {".jpg", plat::ImageFormat::Jpeg}, {".jpeg", plat::ImageFormat::Jpeg}, {".ico", plat::ImageFormat::Ico},
    {".tif", plat::ImageFormat::Tiff}, {".tga", plat::ImageFormat::Tga},   {".mng", plat::ImageFormat::Mng},
    {".pcx", plat::ImageFormat::Pcx},  {".wbmp", plat::ImageFormat::Wbmp}, {".wmf", plat::ImageFormat::Wmf},
};

// Writes `format` only for Decoded; otherwise the caller's value stays.
PictureKind KindOf(uint32_t type, plat::ImageFormat& format) {
    static const uint32_t ppsHash = HashNameRs(".pps");
    // The rows' hashes, worked out once.
    static const auto hashes = [] {
        std::array<uint32_t, std::size(kTypes)> h{};
        for (size_t i = 0; i < h.size(); ++i) h[i] = HashNameRs(kTypes[i].extension);
        return h;
    }();
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (hashes[i] == type) {
            format = kTypes[i].format;
            return PictureKind::Decoded;
        }
    }
    return type == ppsHash ? PictureKind::Pps : PictureKind::None;
}

std::string KeyTextOf(const char* name) { return std::string(name ? name : "") + PICTURE_KEY_SUFFIX; }

}  // namespace

PaintModule::~PaintModule() { ClearCache(); }

bool PaintModule::Init() {
    // Surfaces are presented as 32-bit pixels whatever the screen's depth.
    m_bitsPerPixel = 32;
    m_resources = dynamic_cast<ResourceModule*>(FindModule(MODULE_RESOURCE));
    // Without a resource module no pool is created, and AddImage then refuses each picture.
    if (!m_resources) return false;
    m_pool = std::make_unique<MemoryPool>(static_cast<uint32_t>(sizeof(ImageDescriptor)), 64);
    return true;
}

void PaintModule::ClearCache() {
    for (auto& [key, d] : m_cache) {
        // Heap buffers go first, then the object placed in the pool block is ended, then the block
        // is returned. Descriptor pointers still held by a PictureInfo are invalid from here on.
        FreeImage(d);
        d->~ImageDescriptor();
        if (m_pool) m_pool->Free(d);
    }
    m_cache.clear();
}

void PaintModule::Shutdown() {
    // The descriptors sit in pool blocks, so the cache must be emptied before the pool goes.
    ClearCache();
    if (m_pool) m_pool->Reset();
    m_pool.reset();
}

void PaintModule::Update() {
    ProcessMessages();
    const uint32_t now = GetLastTickTime();
    // Unsigned subtraction stays correct when the millisecond clock wraps.
    const uint32_t elapsed = now - m_meterTime;
    ++m_meterCount;
    const double rate = elapsed ? 1000.0 / elapsed : 999.99;
    if (m_meterCount < 100)
        m_meterSum += rate;
    else
        m_meterSum = m_meterSum - m_meterSum / 100.0 + rate;
    m_meterTime = now;
}

double PaintModule::GetFps() {
    if (m_meterCount == 0) return 0.0;
    return m_meterCount < 100 ? m_meterSum / m_meterCount : m_meterSum / 100.0;
}

int32_t PaintModule::OnMessage(uint32_t message, intptr_t p1, intptr_t p2) {
    if (message == PAINTMSG_RENDER) {
        if (p1) Render(reinterpret_cast<DrawList*>(p1));
    } else if (message == PAINTMSG_FREE_IMAGE) {
        // Handling it is releasing what it carries.
        ReleaseMessage(ModuleMessage{MODULE_PAINT, message, p1, p2});
    }
    return 0;
}

void PaintModule::ReleaseMessage(const ModuleMessage& m) {
    if (m.message == PAINTMSG_RENDER) {
        ReleaseDrawList(reinterpret_cast<DrawList*>(m.p1));
    } else if (m.message == PAINTMSG_FREE_IMAGE) {
        if (auto* d = reinterpret_cast<ImageDescriptor*>(m.p1)) {
            FreeImage(d);
            // The carried descriptor must have been created with new, unlike the cached ones,
            // which belong to the pool.
            delete d;
        }
    }
}

ImageDescriptor* PaintModule::FindImage(const char* keyText) {
    if (!keyText) return nullptr;
    const NameKey key = MakeNameKey(keyText);
    auto it = m_cache.find(key);
    if (it != m_cache.end()) return it->second;
    // A failure is not remembered, so each later lookup of the same key tries to load again. Only
    // a resource that exists is logged; a missing one stays silent.
    if (!LoadImage(key)) {
        if (m_resources && m_resources->HasResource(key)) WriteDailyLog("picture \"%s\" cannot be decoded", keyText);
        return nullptr;
    }
    it = m_cache.find(key);
    return it == m_cache.end() ? nullptr : it->second;
}

PictureInfo PaintModule::GetPictureInfo(const char* name, int32_t frame) {
    PictureInfo info{};
    if (!name) return info;
    const std::string keyText = KeyTextOf(name);
    ImageDescriptor* d = FindImage(keyText.c_str());
    if (!d) return info;
    const int32_t count = d->frameCount ? d->frameCount : 1;
    info.serial = d->serial;
    info.image = d;
    info.width = d->width;
    info.height = d->height;
    // Wraps in both directions: with 4 frames, 9 becomes 1 and -1 becomes (-1 + 4) % 4 = 3. A
    // frameCount of 0 was raised to 1 above to avoid dividing by zero.
    info.frame = ((frame % count) + count) % count;
    info.blendColor = NO_BLEND_COLOR;
    info.nameKey = MakeNameKey(keyText.c_str());
    return info;
}

// Meant for keys not yet cached: for a cached one the picture is decoded, then AddImage discards
// it and the result is false.
bool PaintModule::LoadImage(NameKey key) {
    if (!m_resources || !m_resources->HasResource(key)) return false;
    ResourceEntry* entry = m_resources->GetData(key);
    if (!entry) return false;
    ImageDescriptor d{};
    const int32_t decoded = DecodeImage(entry->data, entry->size, entry->type, d);
    // The file bytes are not needed once decoded (or found undecodable); bytes held only in
    // memory stay so that the picture can be decoded again after it is removed.
    m_resources->ReleaseBytes(key);
    if (!decoded) return false;
    d.serial = 0;
    d.framesPerRow = 1;
    return AddImage(key, d);
}

bool PaintModule::LoadImageByKeyText(const char* keyText) { return keyText && LoadImage(MakeNameKey(keyText)); }

bool PaintModule::AddPictureCopy(const PictureInfo& info, const char* name) {
    if (!info.image || !name) return false;
    ImageDescriptor copy{};
    // The copy gets its own buffers, so the new entry does not depend on the source picture's
    // lifetime.
    CopyImage(&copy, info.image);
    return AddImage(MakeNameKey(KeyTextOf(name).c_str()), copy);
}

// Takes over the buffers of `d` in either case. On success the cached record holds the same
// pointers, so the caller must not free them; on refusal they are freed here and `d` is zeroed. An
// existing entry is not replaced, and a refused picture still uses up a serial.
bool PaintModule::AddImage(NameKey key, ImageDescriptor& d) {
    ++m_serial;
    d.serial = m_serial;
    d.registeredAt = GetLastTickTime();
    if (!m_pool || m_cache.find(key) != m_cache.end()) {
        FreeImage(&d);
        return false;
    }
    void* block = m_pool->Alloc(static_cast<uint32_t>(sizeof(ImageDescriptor)));
    m_cache[key] = new (block) ImageDescriptor(d);
    return true;
}

void PaintModule::RemoveImage(const char* name) {
    if (!name) return;
    auto it = m_cache.find(MakeNameKey(KeyTextOf(name).c_str()));
    if (it == m_cache.end()) return;
    ImageDescriptor* d = it->second;
    FreeImage(d);
    d->~ImageDescriptor();
    // The pool needs no null test, because entries are added only while it exists and Shutdown
    // empties the cache before dropping it.
    m_pool->Free(d);
    m_cache.erase(it);
}

bool PaintModule::RefreshPicture(PictureHandle* handle) {
    if (!handle) return false;
    const uint32_t serial = handle->GetSerial();
    // Serial 0 means no picture and 1 a surface; neither is backed by the cache.
    if (serial == 0 || serial == 1) return false;
    const uint32_t now = GetLastTickTime();
    uint32_t last = 0;
    if (handle->GetLastRefresh(&last) && now - last < PICTURE_REFRESH_INTERVAL_MS) return false;
    // Stamped before the lookup, so a picture that fails to load also waits out the interval
    // before the next try.
    handle->SetLastRefresh(now);

    PictureInfo info{};
    handle->GetInfo(&info);
    auto it = m_cache.find(info.nameKey);
    if (it == m_cache.end()) {
        if (!LoadImage(info.nameKey)) return false;
        it = m_cache.find(info.nameKey);
        if (it == m_cache.end()) return false;
    }
    // The whole reference follows the picture, so the handle is current again.
    ImageDescriptor* d = it->second;
    // A picture loaded again may have fewer frames, so the handle's frame is wrapped anew: frame 5
    // of 4 becomes 1. The source rectangle and blend colour stay as the handle had them.
    const int32_t count = d->frameCount ? d->frameCount : 1;
    info.serial = d->serial;
    info.image = d;
    info.frame = ((info.frame % count) + count) % count;
    handle->SetInfo(info);
    return true;
}

void PaintModule::FreeImage(ImageDescriptor* d) { FreeImageDescriptor(d); }

void PaintModule::CopyImage(ImageDescriptor* target, const ImageDescriptor* source) {
    // The argument order is reversed here: this method takes the target first, the function below
    // it the source.
    CopyImageDescriptor(source, target, true);
}

int32_t PaintModule::DecodePpsImage(const uint8_t* data, uint32_t size, ImageDescriptor& d) {
    if (!data) return 0;
    const uint32_t decoded = DecodePps(data, size, d);
    // Pictures that use the 32-byte palette block are treated as undecodable, and what was decoded
    // is released.
    if (decoded && (d.flags & IMAGE_FLAG_PALETTE_BLOCK)) {
        // The block is freed here whatever the flags say, so FreeImageDescriptor must not see it.
        std::free(d.palette);
        d.palette = nullptr;
        FreeImageDescriptor(&d);
        return 0;
    }
    return static_cast<int32_t>(decoded);
}

// Fills `d` and returns 1, or returns 0 with `d` untouched when one of the platform formats fails.
// Serial, anchors and framesPerRow are not set, so the caller should pass a fresh record.
int32_t PaintModule::DecodeImage(const uint8_t* data, uint32_t size, uint32_t type, ImageDescriptor& d) {
    plat::ImageFormat format = plat::ImageFormat::Png;
    const PictureKind kind = KindOf(type, format);
    if (kind == PictureKind::Pps) return DecodePpsImage(data, size, d);
    if (kind == PictureKind::None || !data) return 0;
    plat::DecodedImage img;
    std::string error;
    if (plat::DecodeImage(data, size, format, img, &error) != plat::ImageStatus::Ok) return 0;

    // Indices are stored in one byte, so more than 256 colours could not be addressed.
    if (img.indexed && (img.PaletteCount() < 1 || img.PaletteCount() > 256)) return 0;
    const bool palette = img.indexed;
    const bool alpha = img.hasAlpha;
    const bool transparent = img.indexed ? img.transparentIndex >= 0 : img.hasTransparentColor;
    // Only the first image of an icon file is kept.
    uint32_t frames = format == plat::ImageFormat::Ico ? 1 : img.frameCount;
    if (frames < 1) frames = 1;
    const size_t pixelCount = static_cast<size_t>(img.width) * img.height;
    const uint32_t bpp = palette ? (alpha ? 2 : 1) : 4;
    // Three 32 x 16 frames take 512 * 3 * 2 = 3072 bytes as index-alpha pairs and 6144 as 32-bit
    // pixels.
    const size_t dataSize = pixelCount * frames * bpp;
    uint32_t flags = 0;
    if (transparent) flags |= IMAGE_FLAG_COLORKEY;
    if (alpha) flags |= IMAGE_FLAG_ALPHA;
    if (frames > 1) flags |= IMAGE_FLAG_DELAYS;
    if (palette) flags |= IMAGE_FLAG_PALETTE;

    auto* pixels = static_cast<uint8_t*>(std::calloc(dataSize ? dataSize : 1, 1));
    uint8_t* colours = palette ? static_cast<uint8_t*>(std::malloc(img.palette.size())) : nullptr;
    uint32_t* delays = frames > 1 ? static_cast<uint32_t*>(std::malloc(frames * sizeof(uint32_t))) : nullptr;
    // Whichever allocations succeeded are released together; std::free accepts the null ones.
    if (!pixels || (palette && !colours) || (frames > 1 && !delays)) {
        std::free(pixels);
        std::free(colours);
        std::free(delays);
        return 0;
    }

    uint64_t keyed = 0;  // pixels found transparent through the key
    if (palette) {
        std::memcpy(colours, img.palette.data(), img.palette.size());
        const size_t count = pixelCount * frames;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t index = img.pixels[i];
            if (alpha) {
                pixels[i * 2] = index;
                // Palette pictures carry alpha in a separate plane, one byte per pixel, which is
                // interleaved with the indices here.
                pixels[i * 2 + 1] = img.alpha[i];
            } else {
                pixels[i] = index;
                if (transparent && index == img.transparentIndex) ++keyed;
            }
        }
    } else {
        const uint32_t key = img.transparentColor;
        const size_t count = pixelCount * frames;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* s = &img.pixels[i * 4];
            uint8_t* p = pixels + i * 4;
            p[0] = s[0];
            p[1] = s[1];
            p[2] = s[2];
            if (alpha) {
                p[3] = s[3];
            } else if (transparent) {
                // Source bytes run blue, green, red, while the key has red in its low byte: blue
                // 0x30, green 0x20, red 0x10 compare as 0x302010.
                const uint32_t colour = s[2] | s[1] << 8 | s[0] << 16;
                p[3] = colour == key ? 0 : 255;
                keyed += colour == key;
            } else {
                p[3] = 255;
            }
        }
    }
    // A key that matched no pixel has no effect, so its flag is dropped. With an alpha channel
    // matches are not counted, and the flag stays.
    if (!alpha && keyed == 0) flags &= ~IMAGE_FLAG_COLORKEY;
    if (delays) {
        for (uint32_t f = 0; f < frames; ++f) {
            // Missing and zero delays both get the default: for three frames, delays {40, 0}
            // become 40, default, default.
            const uint32_t ms = f < img.delaysMs.size() ? img.delaysMs[f] : 0;
            delays[f] = ms ? ms : DEFAULT_FRAME_DELAY_MS;
        }
    }

    d.width = static_cast<uint16_t>(img.width);
    d.height = static_cast<uint16_t>(img.height);
    d.pixels = pixels;
    d.dataSize = static_cast<uint32_t>(dataSize);
    // Stored even when the flag was dropped above, so test IMAGE_FLAG_COLORKEY before relying on
    // it.
    d.colorKey = palette ? (transparent ? static_cast<uint32_t>(img.transparentIndex) : IMAGE_NO_COLOR_KEY_INDEX)
                         : (transparent ? img.transparentColor : 0);
    d.frameCount = static_cast<uint16_t>(frames);
    d.flags = flags;
    // Ownership moves to `d`. The palette and delay flags are set exactly when these buffers
    // exist, which is what lets FreeImageDescriptor release them.
    d.palette = colours;
    d.paletteCount = static_cast<uint16_t>(palette ? img.PaletteCount() : 0);
    d.frameDelays = delays;
    return 1;
}
