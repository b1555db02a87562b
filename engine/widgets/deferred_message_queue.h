// Delivers a series of object events one at a time: each goes out only after the receiver
// said it finished with the previous one (SendNext). An invisible object whose state is a
// busy flag and a first-in, first-out queue. A waiting event's data copy belongs to the
// queue; once posted it belongs to the receiver (std::free). UI thread only.
#pragma once
#include <cstdint>
#include <deque>
#include "engine/core/visual_object.h"

class DeferredMessageQueue : public VisualObject {
public:
    DeferredMessageQueue() = default;
    ~DeferredMessageQueue() override;

    // data is copied when size > 0 (else p1 is null). Answers the busy flag (true).
    virtual bool Post(uint32_t target, uint32_t code, const void* data, int32_t size);
    // Posts the next waiting event (true), or goes idle (false).
    virtual bool SendNext();
    virtual void Hold() { m_busy = true; }

    bool IsBusy() const { return m_busy; }
    size_t GetWaitingCount() const { return m_queue.size(); }

private:
    std::deque<ObjectEvent> m_queue;
    bool m_busy = false;
};
