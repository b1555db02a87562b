// The object through which a scene entity holds and animates one picture. A handle borrows
// its descriptor (the paint module owns it) and owns nothing; UI thread only.
#pragma once
#include <cstdint>
#include "engine/graphics/image_descriptor.h"

class PictureHandleBase {
public:
    virtual ~PictureHandleBase() = default;
    virtual int IsEmpty() const = 0;
    // Is the pixel at (x, y) of the used rectangle opaque.
    virtual bool HitTestPixel(int32_t x, int32_t y) const = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool IsCurrent() const { return true; }
};

class PictureHandle : public PictureHandleBase {
public:
    PictureHandle() = default;
    ~PictureHandle() override = default;

    int IsEmpty() const override { return 0; }
    // x, y relative to the used rectangle; false outside it or without a descriptor.
    bool HitTestPixel(int32_t x, int32_t y) const override;
    int32_t GetWidth() const override { return m_info.width; }
    int32_t GetHeight() const override { return m_info.height; }
    // The descriptor was not replaced since the info was filled; false without one.
    bool IsCurrent() const override;

    virtual void SetInfo(const PictureInfo& info) { m_info = info; }
    virtual ImageDescriptor* GetImage() const { return m_info.image; }
    virtual void SetImage(ImageDescriptor* image) { m_info.image = image; }
    virtual void SetDirty();
    virtual void ClearDirty();
    // The descriptor's colorKey; 0xff00ff without a descriptor.
    virtual uint32_t GetColorKey() const;
    virtual PictureInfo* GetInfo(PictureInfo* out) const;
    virtual int32_t GetSrcX() const { return m_info.srcX; }
    virtual int32_t GetSrcY() const { return m_info.srcY; }
    // Delay of frame i mod frameCount in ms; 0 without a descriptor or delay table.
    virtual uint32_t GetFrameDelay(int32_t i) const;
    // Sum of all frame delays in ms; 0 without a descriptor or delay table.
    virtual uint32_t GetTotalDuration() const;
    virtual int32_t GetFrame() const { return m_info.frame; }
    virtual uint32_t GetBlendColor() const { return m_info.blendColor; }
    virtual int32_t GetAnchorX() const;
    virtual int32_t GetAnchorY() const;
    // Frame coordinates without the source offset; the caller keeps them inside the frame.
    // COLORREF of the pixel; 0 without a descriptor (or outside the pixel buffer).
    virtual uint32_t GetColorAt(int32_t x, int32_t y) const;
    // Alpha of the pixel; 0 without a descriptor (or outside the pixel buffer).
    virtual uint8_t GetAlphaAt(int32_t x, int32_t y) const;
    virtual uint32_t GetFrameCount() const;
    virtual NameKey* GetNameKey(NameKey* out) const;
    virtual uint32_t GetSerial() const { return m_info.serial; }
    virtual void SetSize(int32_t width, int32_t height);
    // Shows frame i mod frameCount (dirty mark when it changes); answers the new frame's delay,
    // or 0 without a descriptor or with fewer than 2 frames.
    virtual uint32_t SetFrame(int32_t i);
    // The frame shown `elapsed` ms after frame `start` (by the delays, wrapping); answers
    // SetFrame's answer when the frame changes, else `start`.
    virtual uint32_t SetFrameByTime(uint32_t elapsed, uint32_t start);
    // Next frame, wrapping, without the dirty mark; answers its delay (0 with < 2 frames).
    virtual uint32_t NextFrame();
    virtual void SetBlendColor(uint32_t color) { m_info.blendColor = color; }

    // The paint module's latest refresh of this handle (engine ms), which limits how often it
    // is tried; false before the first.
    bool GetLastRefresh(uint32_t* at) const {
        if (m_refreshed && at) *at = m_lastRefresh;
        return m_refreshed;
    }
    void SetLastRefresh(uint32_t at) {
        m_lastRefresh = at;
        m_refreshed = true;
    }

private:
    // Byte offset of frame pixel (x, y) of the current frame, or -1 outside the buffer.
    int64_t PixelOffset(int64_t x, int64_t y) const;

    PictureInfo m_info{};
    uint32_t m_lastRefresh = 0;
    bool m_refreshed = false;
};
