// The engine module (id 1003) that owns every decoded picture and draws the scene. This base
// keeps the picture cache (NameKey -> ImageDescriptor), decodes pictures from the resource
// module on first use, hands out PictureInfo records, refreshes stale picture handles and
// measures the frame rate; the drawing itself belongs to a derived module. UI thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include "engine/kernel/draw_list.h"
#include "engine/kernel/engine_module.h"
#include "engine/kernel/memory_pool.h"
#include "engine/kernel/name_key.h"
#include "engine/graphics/draw_image.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/graphics/picture_handle.h"

class ResourceModule;

// A picture name's key text: the name followed by this category word.
constexpr const char* PICTURE_KEY_SUFFIX = ".imge";
// A stale handle is refreshed at most this often.
constexpr uint32_t PICTURE_REFRESH_INTERVAL_MS = 1000;
// Frames of animations whose file gives no delay.
constexpr uint32_t DEFAULT_FRAME_DELAY_MS = 40;

class PaintModule : public EngineModule {
public:
    PaintModule() = default;
    ~PaintModule() override;

    // Fails without a loaded ResourceModule (id 1001).
    bool Init() override;
    // Frees every cached picture.
    void Shutdown() override;
    // Delivers the module's queued messages and takes one frame-rate sample.
    void Update() override;
    uint32_t GetId() override { return MODULE_PAINT; }
    const char* GetName() override { return "PaintModule"; }
    // PAINTMSG_RENDER: Render(p1). PAINTMSG_FREE_IMAGE: FreeImage(p1), then delete p1.
    // Answers 0.
    int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t p2) override;
    uint32_t GetQueueLimit() override { return 999999; }
    // Frees what a dropped 1033 or 1035 message carries.
    void ReleaseMessage(const ModuleMessage& m) override;

    // Frames per second over the last 100 updates (the mean of all while fewer were seen).
    virtual double GetFps();

    // Drawing, done by the derived module. Render takes the list over and must give it back
    // with ReleaseDrawList.
    virtual void SetViewSize(int32_t width, int32_t height) = 0;
    virtual void Render(DrawList* list) = 0;
    virtual void DrawItem(DrawListItem* item, PictureHandle* handle) = 0;
    virtual void DrawPictureToBackground(const PictureInfo& info, int32_t x, int32_t y, int32_t width, int32_t height,
                                         double angle) = 0;
    virtual void FillBackground(uint32_t colorref) = 0;
    virtual DrawTarget GetBackgroundTarget() = 0;

    // The record of the picture `name` + ".imge" (decoded on first use) showing frame
    // `frame` modulo its frame count; all zero when there is no such picture.
    virtual PictureInfo GetPictureInfo(const char* name, int32_t frame);
    // The cached picture of a key text (decoded on first use), or null. A picture that cannot
    // be decoded is logged by name and not cached.
    virtual ImageDescriptor* FindImage(const char* keyText);
    // Decodes the resource of the key and caches it. The resource's file bytes are released
    // afterwards (bytes without a file stay, so the picture can be decoded again).
    virtual bool LoadImage(NameKey key);
    virtual bool LoadImageByKeyText(const char* keyText);
    // Caches a copy (with pixels) of the info's picture under name + ".imge".
    virtual bool AddPictureCopy(const PictureInfo& info, const char* name);

    int32_t GetViewWidth() const { return m_viewWidth; }
    int32_t GetViewHeight() const { return m_viewHeight; }
    uint32_t GetBitsPerPixel() const { return m_bitsPerPixel; }

    // Fills the size, pixel, palette, key, frame and delay fields of `d` (which must hold no
    // buffers) from a picture file in memory whose type is the RS hash of its lower-case
    // extension. Answers 1, or 0 for an unknown type or data that cannot be decoded (d then
    // holds no buffers).
    virtual int32_t DecodeImage(const uint8_t* data, uint32_t size, uint32_t type, ImageDescriptor& d);
    // Decodes a Pps picture; 0 when it cannot be decoded or carries a 32-byte palette block.
    virtual int32_t DecodePpsImage(const uint8_t* data, uint32_t size, ImageDescriptor& d);
    // A deep copy with pixels into target (freed first).
    virtual void CopyImage(ImageDescriptor* target, const ImageDescriptor* source);
    uint32_t GetLastSerial() const { return m_serial; }
    // Gives d the next serial and caches it under the key, taking over its buffers. When the
    // key is already cached the cached picture stays, d's buffers are freed, and the answer is
    // false.
    virtual bool AddImage(NameKey key, ImageDescriptor& d);
    // Drops the picture cached under name + ".imge", if any.
    virtual void RemoveImage(const char* name);
    // For a handle that is not current: points it (serial, image, frame) at the picture now
    // cached under its key, loading it if needed; true when the handle can be drawn again.
    // Handles with serial 0 or 1 are never refreshed; one handle at most once a second.
    virtual bool RefreshPicture(PictureHandle* handle);
    // Frees a descriptor's buffers and zeroes it.
    virtual void FreeImage(ImageDescriptor* d);

    size_t GetCachedCount() const { return m_cache.size(); }

protected:
    ResourceModule* GetResourceModule() const { return m_resources; }
    void StoreViewSize(int32_t width, int32_t height) {
        m_viewWidth = width;
        m_viewHeight = height;
    }
    void StoreViewCentre(int32_t x, int32_t y) {
        m_viewCentreX = x;
        m_viewCentreY = y;
    }
    int32_t GetViewCentreX() const { return m_viewCentreX; }
    int32_t GetViewCentreY() const { return m_viewCentreY; }

private:
    void ClearCache();

    uint32_t m_bitsPerPixel = 32;
    int32_t m_viewWidth = 0;
    int32_t m_viewHeight = 0;
    ResourceModule* m_resources = nullptr;
    uint32_t m_meterTime = 0;
    double m_meterSum = 0.0;
    uint32_t m_meterCount = 0;
    int32_t m_viewCentreX = 0;
    int32_t m_viewCentreY = 0;
    uint32_t m_serial = 1;
    std::map<NameKey, ImageDescriptor*, NameKeyCompare> m_cache;
    std::unique_ptr<MemoryPool> m_pool;  // one descriptor a block
};
