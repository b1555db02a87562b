// What the scene hands the paint module for one redraw (message 1033): the rectangles to
// redraw and the objects that meet them, back to front. The paint module owns the list from
// the send on and gives it back with ReleaseDrawList.
#pragma once
#include <cstdint>
#include "engine/kernel/entity_geometry.h"
#include "engine/kernel/memory_pool.h"

class PictureHandle;

// A block of the scene's item pool.
struct DrawListItem {
    EntityGeometry geometry;           // x and y relative to the view rectangle's top-left
    PictureHandle* picture = nullptr;  // the entity's picture (owned by the entity)
    DrawListItem* next = nullptr;
};

struct DrawList {
    int32_t viewX = 0;  // view centre, scene coordinates
    int32_t viewY = 0;
    MemoryPool* itemPool = nullptr;  // where the items go back to
    EntityRect* rects = nullptr;     // new[]; relative to the view rectangle's top-left
    int32_t rectCount = 0;
    DrawListItem* first = nullptr;
};

// Gives the items back to their pool and frees the rectangles and the list (new/new[]).
inline void ReleaseDrawList(DrawList* list) {
    if (!list) return;
    for (DrawListItem* item = list->first; item;) {
        DrawListItem* next = item->next;
        if (list->itemPool) list->itemPool->Free(item);
        item = next;
    }
    delete[] list->rects;
    delete list;
}

constexpr uint32_t PAINTMSG_RENDER = 1033;  // p1: DrawList*, owned by the receiver
constexpr uint32_t PAINTMSG_REPAINT = 1034;
constexpr uint32_t PAINTMSG_FREE_IMAGE =
    1035;  // p1: ImageDescriptor* (new), its buffers and record freed by the receiver
