/*
 * Puts a picture record into the entity's handle and works out how long a run of frames lasts.
 */
#include "engine/core/picture_entity.h"

void PictureEntity::SetPicture(const PictureInfo* info, bool resize) {
    if (!info) return;
    m_handle.SetInfo(*info);
    if (resize) SetSize(static_cast<double>(info->width), static_cast<double>(info->height));
    Refresh();
}

void PictureEntity::SetColourKey(uint32_t colour) { m_handle.SetBlendColor(colour); }

uint32_t PictureEntity::GetDurationBetween(int32_t from, int32_t to) const {
    int64_t count = m_handle.GetFrameCount();
    if (count == 0) return 0;
    // Reduced first, so the walk below always ends within one round of the frames.
    int64_t f = ((from % count) + count) % count;
    int64_t t = ((to % count) + count) % count;
    // With 5 frames, going from 3 to 1 gives f 3 and t 6: the delays of frames 3, 4 and 0 are
    // summed, not that of the end frame.
    if (f > t) t += count;
    uint32_t sum = 0;
    for (int64_t i = f; i != t; ++i) sum += m_handle.GetFrameDelay(static_cast<int32_t>(i % count));
    return sum;
}
