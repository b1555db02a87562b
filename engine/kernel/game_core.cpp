#include "engine/kernel/game_core.h"
#include <algorithm>
#include <cstdio>
#include "engine/kernel/engine_log.h"

GameCore::GameCore() : m_clock(std::make_unique<EngineClock>()) {}

GameCore::~GameCore() {
    UnloadAll();
    for (EngineModule* m : m_retired) delete m;
    m_retired.clear();
    m_queue.clear();
    if (m_lock.IsHeld()) m_lock.Unlock();
}

void GameCore::SetWindow(EngineWindow window) {
    LoadDefaultSettings();
    m_window = window;
    StartRunLog();
    WriteRunLog("AurelonVesion:%f", 1.0);
    WriteRunLog("AurelonLastBulid:<%s>,<%s>", __DATE__, __TIME__);
}

int32_t GameCore::LoadModule(EngineModule* module, bool enable, bool guarded) {
    if (!module) return AURELON_RETURN_MODULE_INITIAL_FAILD;
    uint32_t id = module->GetId();
    if (FindModule(id)) {
        if (!SendMessage(MODULE_ERROR_SINK, ERRMSG_DUPLICATE_MODULE, reinterpret_cast<intptr_t>(&id), 0))
            WriteDailyLog("GameCore::LoadModule---->AURELON_RETURN_MODULE_CRASH");
        delete module;
        return AURELON_RETURN_MODULE_CRASH;
    }
    module->SetCore(this);
    bool ok = (module->GetFlags() & MODULE_FLAG_INITIALISED) ? true : module->Init();
    if (!ok) {
        if (!SendMessage(MODULE_ERROR_SINK, ERRMSG_MODULE_INIT_FAILED, reinterpret_cast<intptr_t>(&id), 0)) {
            WriteDailyLog("GameCore::LoadModule---->AURELON_RETURN_MODULE_INITIAL_FAILD");
            WriteDailyLog("ErrorModule%s", module->GetName());
        }
        delete module;
        return AURELON_RETURN_MODULE_INITIAL_FAILD;
    }
    if (enable) module->Enable();
    module->SetGuarded(guarded);
    m_modules.push_back(module);
    return AURELON_RETURN_OK;
}

void GameCore::DestroyModule(EngineModule* module) {
    if (module->Release() > 0) return;
    // Messages posted to it and not yet handled own records only this module can free (some
    // live in its pools): they go with it rather than to a module loaded later under its id.
    module->ReleaseQueuedMessages(&m_queue);
    module->Shutdown();
    // A module unloaded during a tick may be the one whose turn is running.
    if (m_tickDepth > 0)
        m_retired.push_back(module);
    else
        delete module;
}

int32_t GameCore::UnloadModule(uint32_t id) {
    auto it = std::find_if(m_modules.begin(), m_modules.end(), [id](EngineModule* m) { return m->GetId() == id; });
    if (it == m_modules.end()) return AURELON_RETURN_MODULE_NOT_FOUND;
    EngineModule* module = *it;
    m_modules.erase(it);
    DestroyModule(module);
    return AURELON_RETURN_OK;
}

void GameCore::UnloadAll() {
    while (!m_modules.empty()) {
        EngineModule* module = m_modules.front();
        m_modules.erase(m_modules.begin());
        DestroyModule(module);
    }
}

EngineModule* GameCore::FindModule(uint32_t id) const {
    for (EngineModule* m : m_modules)
        if (m->GetId() == id) return m;
    return nullptr;
}

bool GameCore::SendMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2) {
    if (target == 0) {
        RunSystemMessage(message, p1);
        return true;
    }
    EngineModule* module = FindModule(target);
    if (!module) return false;
    return module->OnMessage(message, p1, p2) == AURELON_RETURN_OK;
}

void GameCore::PostMessage(uint32_t target, uint32_t message, intptr_t p1, intptr_t p2) {
    m_queue.push_back(ModuleMessage{target, message, p1, p2});
}

uint32_t GameCore::GetTime() { return m_clock ? static_cast<uint32_t>(m_clock->Now()) : 0; }

void GameCore::RunSystemMessage(uint32_t message, intptr_t p1) {
    const uint32_t* id = reinterpret_cast<const uint32_t*>(p1);
    switch (message) {
    case SYSMSG_ENABLE_MODULE:
        if (id)
            if (EngineModule* m = FindModule(*id)) m->Enable();
        break;
    case SYSMSG_DISABLE_MODULE:
        if (id)
            if (EngineModule* m = FindModule(*id)) m->Disable();
        break;
    case SYSMSG_LOAD_MODULE:
        if (p1) LoadModule(reinterpret_cast<EngineModule*>(p1), false, true);
        break;
    case SYSMSG_UNLOAD_MODULE:
        if (id) UnloadModule(*id);
        break;
    default:
        break;
    }
}

void GameCore::TickModule(EngineModule* module, uint32_t now) {
    if (!module->IsGuarded()) {
        module->DeliverQueue(m_queue);
        module->Tick(now);
        return;
    }
    // Catches C++ exceptions only: a crash (bad access and the like) is not caught here,
    // and no signal handler is installed for it.
    try {
        module->DeliverQueue(m_queue);
        module->Tick(now);
    } catch (...) {
        module->Disable();
        uint32_t id = module->GetId();
        if (!SendMessage(MODULE_ERROR_SINK, ERRMSG_MODULE_FAULT, reinterpret_cast<intptr_t>(&id), 0)) {
            char text[512];
            std::snprintf(text, sizeof text, "模块:<%s>因故障关闭!", module->GetName());
            WriteDailyLog("%s", text);
            if (m_faultNotifier)
                m_faultNotifier(text);
            else
                ShowEngineMessageBox(text, "");
        }
    }
}

void GameCore::DropUndeliverable() {
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->target != 0 && !FindModule(it->target)) {
            // Error reports have no receiver; other messages lost their target. Their
            // records cannot be freed here: only the receiver knows what they carry.
            if (it->target == MODULE_ERROR_SINK)
                WriteDailyLog("GameCore::Tick---->error report %u dropped", it->message);
            else
                WriteDailyLog("GameCore::Tick---->message %u to module %u dropped: not loaded", it->message,
                              it->target);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
}

void GameCore::Tick() {
    // An unguarded module's exception leaves the tick; the lock and the tick depth are
    // still restored on the way out.
    struct TickScope {
        GameCore& core;
        explicit TickScope(GameCore& c) : core(c) {
            core.Lock();
            ++core.m_tickDepth;
        }
        ~TickScope() {
            if (--core.m_tickDepth == 0) {
                for (EngineModule* m : core.m_retired) delete m;
                core.m_retired.clear();
            }
            core.Unlock();
        }
    } scope(*this);
    uint32_t now = GetTime();
    std::vector<EngineModule*> turn = m_modules;
    for (EngineModule* module : turn) {
        // Skip a module unloaded by an earlier module's turn.
        if (std::find(m_modules.begin(), m_modules.end(), module) == m_modules.end()) continue;
        TickModule(module, now);
    }
    // System messages, including those posted while they run. The search starts over after
    // each: unloading a module takes its messages out of the queue.
    for (;;) {
        auto it = std::find_if(m_queue.begin(), m_queue.end(), [](const ModuleMessage& m) { return m.target == 0; });
        if (it == m_queue.end()) break;
        const ModuleMessage m = *it;
        m_queue.erase(it);
        RunSystemMessage(m.message, m.p1);
    }
    DropUndeliverable();
}

int32_t GameCore::GetConfigInt(int32_t key) const {
    auto it = m_configInt.find(key);
    return it == m_configInt.end() ? -1 : it->second;
}

void GameCore::SetConfigString(int32_t key, const char* text) { m_configString[key] = text ? text : ""; }

const char* GameCore::GetConfigString(int32_t key) const {
    auto it = m_configString.find(key);
    return it == m_configString.end() ? nullptr : it->second.c_str();
}

void GameCore::LoadDefaultSettings() {
    static const int32_t ints[][2] = {
        {3, 22},        {4, 16},       {5, 14},    {6, 12}, {7, 40},        {16, 0},
        {17, 19840388}, {8, 0xFFFFFF}, {9, 32768}, {10, 0}, {11, 0xFF0080},
    };
    for (const auto& kv : ints) SetConfigInt(kv[0], kv[1]);
    static const char* const strings[] = {
        "ScrollBar_VertBack",    "ScrollBar_VertBtn",      "ScrollBar_VertPattern", "ScrollBar_VertUpBtn",
        "ScrollBar_VertDownBtn", "ScrollBar_HorzBack",     "ScrollBar_HorzBtn",     "ScrollBar_HorzPattern",
        "ScrollBar_HorzLeftBtn", "ScrollBar_HorzRightBtn",
    };
    for (int i = 0; i < 10; ++i) SetConfigString(22 + i, strings[i]);
}
