/*
 * Hands events out singly: Post sends at once when idle and queues while m_busy is set, and
 * SendNext sends the oldest waiting event or clears the flag.
 */
#include "engine/widgets/deferred_message_queue.h"

#include <cstdlib>
#include <cstring>

DeferredMessageQueue::~DeferredMessageQueue() {
    for (const ObjectEvent& ev : m_queue) std::free(reinterpret_cast<void*>(ev.p1));
    m_queue.clear();
}

bool DeferredMessageQueue::Post(uint32_t target, uint32_t code, const void* data, int32_t size) {
    void* copy = nullptr;
    if (size > 0 && data) {
        copy = std::malloc(size_t(size));
        // If the copy cannot be made the event still goes out, with p1 null and size 0.
        if (copy) std::memcpy(copy, data, size_t(size));
    }
    const ObjectEvent ev{target, code, reinterpret_cast<intptr_t>(copy), copy ? size : 0};
    if (m_busy) {
        m_queue.push_back(ev);
    } else {
        m_busy = true;
        PostEvent(&ev);
    }
    return m_busy;
}

bool DeferredMessageQueue::SendNext() {
    m_busy = false;
    if (m_queue.empty()) return false;
    m_busy = true;
    const ObjectEvent ev = m_queue.front();
    m_queue.pop_front();
    PostEvent(&ev);
    return true;
}
