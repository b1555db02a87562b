// First-in, first-out store of module messages: starts with 16 entries and doubles
// before it would become full; never shrinks. Not locked (UI thread only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>
#include "engine/kernel/module_message.h"

class MessageRing {
public:
    MessageRing();

    void Push(const ModuleMessage& m);
    // False when empty.
    bool Pop(ModuleMessage& out);
    // Oldest first; index < GetCount().
    const ModuleMessage& Peek(size_t index) const;
    void Clear();
    size_t GetCount() const { return m_count; }
    size_t GetCapacity() const { return m_entries.size(); }
    bool IsEmpty() const { return m_count == 0; }

    // Moves every queued message addressed to `target` into the ring, keeping their order.
    void TakeFromQueue(std::list<ModuleMessage>& queue, uint32_t target);

private:
    std::vector<ModuleMessage> m_entries;
    size_t m_read = 0;
    size_t m_write = 0;
    size_t m_count = 0;
};
