// The engine's kernel: loaded modules, the queue of posted module messages, two settings
// tables and the clock. One per host window; everything runs on the UI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "engine/kernel/engine_clock.h"
#include "engine/kernel/engine_lock.h"
#include "engine/kernel/engine_module.h"
#include "engine/kernel/module_message.h"

// Id of the window the engine draws into (the platform window id); 0 = none.
using EngineWindow = uintptr_t;

// Integer setting keys with a meaning of their own.
constexpr int32_t CFG_NOTIFY_TARGET = 16;
constexpr int32_t CFG_NOTIFY_CODE = 17;
constexpr int32_t CFG_SCROLLBAR_VERT_BACK = 22;

class GameCore {
public:
    GameCore();
    GameCore(const GameCore&) = delete;
    GameCore& operator=(const GameCore&) = delete;
    virtual ~GameCore();

    // Loads the defaults, keeps the window and restarts the run log. Once, before loading modules.
    void SetWindow(EngineWindow window);
    EngineWindow GetWindow() const { return m_window; }

    // Takes ownership of the module in every case (deleted when the load fails).
    // AURELON_RETURN_OK, or _MODULE_CRASH for a duplicate id, _MODULE_INITIAL_FAILD when Init fails.
    int32_t LoadModule(EngineModule* module, bool enable, bool guarded);
    // AURELON_RETURN_OK or AURELON_RETURN_MODULE_NOT_FOUND.
    int32_t UnloadModule(uint32_t id);
    void UnloadAll();
    EngineModule* FindModule(uint32_t id) const;

    // Handled now; true only when the module answers AURELON_RETURN_OK (target 0: always true).
    bool SendMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2);
    // Queued; reaches the target's ring at its next turn. A message still addressed to a
    // module that is not loaded after a tick's delivery pass is logged and dropped.
    void PostMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2);

    // The main-loop body, called every 5 ms by the host window.
    void Tick();
    // Milliseconds since the core was made (low 32 bits of the clock).
    uint32_t GetTime();

    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }

    void SetConfigInt(int32_t key, int32_t value) { m_configInt[key] = value; }
    // -1 when the key was never set.
    int32_t GetConfigInt(int32_t key) const;
    void SetConfigString(int32_t key, const char* text);
    // Valid until the key is set again; null when never set.
    const char* GetConfigString(int32_t key) const;
    virtual void LoadDefaultSettings();

    // Called with the text announcing a guarded module that failed, in place of the engine
    // message box (ShowEngineMessageBox). The text is also written to the daily log.
    void SetFaultNotifier(std::function<void(const char* text)> notifier) { m_faultNotifier = std::move(notifier); }

    size_t GetQueuedCount() const { return m_queue.size(); }
    // The messages posted and not yet taken by their modules, oldest first.
    const std::list<ModuleMessage>& GetQueue() const { return m_queue; }
    size_t GetModuleCount() const { return m_modules.size(); }

private:
    void TickModule(EngineModule* module, uint32_t now);
    void RunSystemMessage(uint32_t message, intptr_t p1);
    void DropUndeliverable();
    void DestroyModule(EngineModule* module);

    std::unique_ptr<EngineClock> m_clock;
    std::vector<EngineModule*> m_modules;  // load order
    std::list<ModuleMessage> m_queue;      // posting order
    EngineLock m_lock;
    std::map<int32_t, int32_t> m_configInt;
    std::map<int32_t, std::string> m_configString;
    EngineWindow m_window = 0;
    std::function<void(const char*)> m_faultNotifier;
    int m_tickDepth = 0;
    std::vector<EngineModule*> m_retired;  // unloaded during a tick, deleted at its end
};
