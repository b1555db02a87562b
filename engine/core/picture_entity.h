// A scene entity that shows one picture, still or animated. The picture handle is embedded;
// the decoded picture it refers to belongs to the paint module and is never freed here.
#pragma once
#include <cstdint>
#include "engine/core/scene_entity.h"
#include "engine/graphics/picture_handle.h"

class PictureEntity : public SceneEntity {
public:
    PictureEntity() = default;

    uint32_t GetType() override { return OBJTYPE_PICTURE; }
    // Never null.
    PictureHandle* GetPicture() override { return &m_handle; }

    // Copies the record in; with resize the entity takes the picture's width and height.
    virtual void SetPicture(const PictureInfo* info, bool resize);
    // The colour (COLORREF) the drawing code treats specially for this entity only: the
    // picture record's blend colour word (0xff00ff: none).
    virtual void SetColourKey(uint32_t colour);

    // 0 when no picture is set.
    uint32_t GetFrameCount() const { return m_handle.GetFrameCount(); }
    uint32_t GetCurrentFrame() const { return static_cast<uint32_t>(m_handle.GetFrame()); }
    // Sum of all frame delays in ms; 0 without a delay table.
    uint32_t GetTotalDuration() const { return m_handle.GetTotalDuration(); }
    uint32_t GetFrameDelay(uint16_t frame) const { return m_handle.GetFrameDelay(frame); }
    // Shows frame mod count; answers its delay (0 and no change with fewer than 2 frames).
    uint32_t SetFrame(uint16_t frame) { return m_handle.SetFrame(frame); }
    uint32_t NextFrame() { return m_handle.NextFrame(); }
    // The frame shown `time` ms after frame `start`; answers `start` when nothing changes.
    uint32_t SetFrameAtTime(uint32_t time, uint32_t start) { return m_handle.SetFrameByTime(time, start); }
    // Milliseconds from frame `from` to frame `to` (wrapping once past the last frame when
    // `to` comes before `from`); both are taken modulo the frame count; 0 without frames.
    uint32_t GetDurationBetween(int32_t from, int32_t to) const;

private:
    PictureHandle m_handle;
};
