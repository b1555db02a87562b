/*
 * Carries messages from the core's shared queue to a module's handler. GameCore calls DeliverQueue
 * and then Tick; Tick runs Update when due, and a module's Update calls ProcessMessages to empty
 * the ring.
 */
#include "engine/kernel/engine_module.h"
#include "engine/kernel/game_core.h"

int32_t EngineModule::OnMessage(uint32_t, intptr_t, intptr_t) { return 0; }

bool EngineModule::Tick(uint32_t now) {
    if (!IsEnabled()) return false;
    // Unsigned subtraction stays right when the time wraps past 32 bits. At the default interval
    // of 10 a turn comes after 11 ms or more.
    if (now - m_lastTick > m_interval) {
        m_lastTick = now;
        Update();
    }
    return true;
}

void EngineModule::ReleaseMessage(const ModuleMessage&) {}

void EngineModule::SetGuarded(bool guarded) {
    if (guarded)
        m_flags |= MODULE_FLAG_GUARDED;
    else
        m_flags &= ~MODULE_FLAG_GUARDED;
}

void EngineModule::DeliverQueue(std::list<ModuleMessage>& queue) {
    // Checked before the new messages are taken in: an overfull ring loses its old entries, and
    // the new ones are still delivered.
    if (m_ring.GetCount() > GetQueueLimit()) {
        if (m_core) m_core->SendMessage(MODULE_ERROR_SINK, ERRMSG_QUEUE_OVERFLOW, GetId(), 0);
        ReleaseQueuedMessages();
    }
    m_ring.TakeFromQueue(queue, GetId());
}

void EngineModule::ReleaseQueuedMessages(std::list<ModuleMessage>* queue) {
    // Taken in first, so that messages still in the shared queue are released too.
    if (queue) m_ring.TakeFromQueue(*queue, GetId());
    // Dropped messages must not leak what they carry.
    ModuleMessage m;
    while (m_ring.Pop(m)) ReleaseMessage(m);
}

// A message posted by a handler goes to the core's queue, not this ring, so it waits for a later
// delivery.
void EngineModule::ProcessMessages() {
    ModuleMessage m;
    while (m_ring.Pop(m)) OnMessage(m.message, m.p1, m.p2);
}

EngineModule* EngineModule::FindModule(uint32_t id) { return m_core ? m_core->FindModule(id) : nullptr; }

bool EngineModule::SendMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2) {
    return m_core ? m_core->SendMessage(target, message, p1, p2) : false;
}

void EngineModule::PostMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2) {
    if (m_core) m_core->PostMessage(target, message, p1, p2);
}
