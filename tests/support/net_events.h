// The application's side of WM_QFX_NETEVENT for the socket tests: the records a socket posts are
// copied and freed as the application does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/msgloop.h"

namespace netevent {

struct NetEvent {
    uint32_t id = 0;
    uint32_t connectionSerial = 0;
    std::vector<uint8_t> data;
};

// Copies the records of one WM_QFX_NETEVENT (wParam the context, lParam the request) and frees them.
NetEvent TakeOver(plat::WParam wParam, plat::LParam lParam);

// Takes the events posted to the calling thread until want were taken or ms passed; every event
// already queued is taken, so ms 0 frees what is left. Window messages met meanwhile are dispatched.
std::vector<NetEvent> TakeNetEvents(size_t want, uint32_t ms);

}  // namespace netevent
