/*
 * Keeps messages in a circular buffer: m_read is the oldest entry, m_write the next free one, and
 * both wrap at the vector's size.
 */
#include "engine/kernel/message_ring.h"

MessageRing::MessageRing() : m_entries(16) {}

void MessageRing::Push(const ModuleMessage& m) {
    // One slot stays free, so with 16 entries the 16th stored message doubles the ring. Copying
    // from m_read onwards straightens a wrapped ring, which lets the indices restart at 0 and
    // m_count.
    if (m_count + 1 >= m_entries.size()) {
        std::vector<ModuleMessage> grown(m_entries.size() * 2);
        for (size_t i = 0; i < m_count; ++i) grown[i] = m_entries[(m_read + i) % m_entries.size()];
        m_entries.swap(grown);
        m_read = 0;
        m_write = m_count;
    }
    m_entries[m_write] = m;
    m_write = (m_write + 1) % m_entries.size();
    ++m_count;
}

bool MessageRing::Pop(ModuleMessage& out) {
    if (m_count == 0) return false;
    out = m_entries[m_read];
    m_read = (m_read + 1) % m_entries.size();
    --m_count;
    return true;
}

const ModuleMessage& MessageRing::Peek(size_t index) const { return m_entries[(m_read + index) % m_entries.size()]; }

void MessageRing::Clear() { m_read = m_write = m_count = 0; }

void MessageRing::TakeFromQueue(std::list<ModuleMessage>& queue, uint32_t target) {
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->target == target) {
            Push(*it);
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}
