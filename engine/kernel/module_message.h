// Module messages, module ids, the engine's return codes and the core's system messages.
#pragma once
#include <cstdint>

// What p1 and p2 carry is fixed per message number by the receiver.
struct ModuleMessage {
    uint32_t target = 0;  // module id; 0 = the core itself (system message)
    uint32_t message = 0;
    intptr_t p1 = 0;
    intptr_t p2 = 0;
};

constexpr uint32_t MODULE_RESOURCE = 1001;
constexpr uint32_t MODULE_OBJECT = 1002;
constexpr uint32_t MODULE_PAINT = 1003;
constexpr uint32_t MODULE_MUSIC = 1004;
constexpr uint32_t MODULE_INPUT = 1005;
constexpr uint32_t MODULE_ERROR_SINK = 1010;  // no module answers to it

constexpr int32_t AURELON_RETURN_OK = 10000;
constexpr int32_t AURELON_RETURN_MODULE_INITIAL_FAILD = -99997;
constexpr int32_t AURELON_RETURN_MODULE_NOT_FOUND = -99998;
constexpr int32_t AURELON_RETURN_MODULE_CRASH = -99999;

// System messages (target 0).
constexpr uint32_t SYSMSG_ENABLE_MODULE = 1008;   // p1: const uint32_t* module id
constexpr uint32_t SYSMSG_DISABLE_MODULE = 1009;  // p1: const uint32_t* module id
constexpr uint32_t SYSMSG_LOAD_MODULE = 1010;     // p1: EngineModule* (the core takes it)
constexpr uint32_t SYSMSG_UNLOAD_MODULE = 1011;   // p1: const uint32_t* module id

// Error reports, addressed to MODULE_ERROR_SINK. The core's reports lend their p1 (a module id's
// address) for the call; the scene's posted ones carry constant texts. The resource module's pack failure hands over a std::malloc copy of its
// text: a receiver that answers AURELON_RETURN_OK keeps and frees it, otherwise the sender does.
constexpr uint32_t ERRMSG_MODULE_FAULT = 1002;
constexpr uint32_t ERRMSG_DUPLICATE_MODULE = 1003;
constexpr uint32_t ERRMSG_MODULE_INIT_FAILED = 1004;
constexpr uint32_t ERRMSG_QUEUE_OVERFLOW = 1005;
