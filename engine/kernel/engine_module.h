// Base of every engine module. GameCore owns a module once it is loaded (deleted when the
// last reference goes on unload). UI thread only.
#pragma once
#include <cstdint>
#include <list>
#include "engine/kernel/engine_lock.h"
#include "engine/kernel/message_ring.h"
#include "engine/kernel/module_message.h"

class GameCore;

constexpr uint32_t MODULE_FLAG_ENABLED = 0x1;
constexpr uint32_t MODULE_FLAG_INITIALISED = 0x2;
constexpr uint32_t MODULE_FLAG_GUARDED = 0x40;

class EngineModule {
public:
    EngineModule() = default;
    EngineModule(const EngineModule&) = delete;
    EngineModule& operator=(const EngineModule&) = delete;
    virtual ~EngineModule() = default;

    // False makes the load fail.
    virtual bool Init() { return true; }
    // Releases what Init made; called before the module is deleted by an unload.
    virtual void Shutdown() {}
    // Periodic work; GetLastTickTime() is the time of this turn.
    virtual void Update() {}
    virtual uint32_t GetId() = 0;
    virtual const char* GetName() = 0;
    // GameCore::SendMessage counts only AURELON_RETURN_OK as handled.
    virtual int32_t OnMessage(uint32_t message, intptr_t p1, intptr_t p2);
    // Most messages the ring may hold at a delivery.
    virtual uint32_t GetQueueLimit() { return 8192; }
    // Runs Update when enabled and more than the interval has passed; false when disabled.
    virtual bool Tick(uint32_t now);
    // Frees the records a message owns when it is dropped unhandled (queue overflow).
    // Modules whose messages carry heap records override it; the base frees nothing.
    virtual void ReleaseMessage(const ModuleMessage& m);

    void SetCore(GameCore* core) {
        m_core = core;
        ++m_refCount;
    }
    int32_t Release() { return --m_refCount; }
    void Enable() { m_flags |= MODULE_FLAG_ENABLED; }
    void Disable() { m_flags &= ~MODULE_FLAG_ENABLED; }
    void SetGuarded(bool guarded);
    bool IsGuarded() const { return (m_flags & MODULE_FLAG_GUARDED) != 0; }
    bool IsEnabled() const { return (m_flags & MODULE_FLAG_ENABLED) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    void SetInterval(uint32_t ms) { m_interval = ms; }
    uint32_t GetInterval() const { return m_interval; }
    uint32_t GetLastTickTime() const { return m_lastTick; }

    // Moves this module's queued messages into its ring; called by GameCore before Tick.
    void DeliverQueue(std::list<ModuleMessage>& queue);
    // Hands every ring entry to OnMessage, oldest first; called by a module's own Update.
    void ProcessMessages();
    // Empties the ring through ReleaseMessage (overflow, and unload before Shutdown), after
    // taking in this module's messages from `queue` when one is given.
    void ReleaseQueuedMessages(std::list<ModuleMessage>* queue = nullptr);

    GameCore* GetCore() const { return m_core; }
    EngineModule* FindModule(uint32_t id);
    bool SendMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2);
    void PostMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2);

    const MessageRing& GetRing() const { return m_ring; }

private:
    int32_t m_refCount = 0;
    EngineLock m_lock;
    uint32_t m_interval = 10;
    uint32_t m_lastTick = 0;
    uint32_t m_flags = 0;
    MessageRing m_ring;
    GameCore* m_core = nullptr;
};
