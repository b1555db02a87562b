// Windows of other processes of the same user: the game client and the hall find each other's
// windows, post messages to them and send them copy-data records.
//
// A published window gets an id that is valid across processes (it encodes the owner's process id).
// Each process that publishes a window listens on one AF_UNIX socket in a private runtime folder
// (mode 0700, owned by the user; KWZP_IPC_DIR overrides the place). The kernel tells the receiver
// who is sending (uid and pid): records from another user are dropped, and a window may name the one
// process it accepts posts and copy-data records from.
//
// Posted messages arrive in the window's queue like local ones. A copy-data record arrives as a
// sent WM_COPYDATA whose lParam points at a CopyData valid during the call only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/msgloop.h"

namespace plat {

constexpr uint32_t WM_COPYDATA = 0x004A;

struct CopyData {
    uint32_t code = 0;  // what the record is (the hall link's record codes)
    uint32_t size = 0;  // bytes at data
    const void* data = nullptr;
    int senderPid = 0;  // from the kernel, not from the record
};

using RemoteWindow = uint32_t;  // 0 = none

// The largest copy-data record that can be sent.
constexpr size_t kMaxCopyDataBytes = 256 * 1024;

// Makes a window of the calling process reachable from other processes under a class name.
// acceptFromPid: 0 accepts posts and records from any process of this user; otherwise only from
// that process. Answers the window's id across processes, 0 on failure. Publishing again updates
// the class and the accepted process.
RemoteWindow PublishWindow(WindowId window, const std::string& className, int acceptFromPid = 0);
void UnpublishWindow(WindowId window);
// Changes which process a published window accepts posts and records from (0: any of this user).
bool SetAcceptedSender(WindowId window, int acceptFromPid);

// The process that owns a window id (0 for 0).
int RemoteWindowProcess(RemoteWindow window);

// The first live published window of the class, in this process first, then in the others; 0 when none.
RemoteWindow FindRemoteWindow(const std::string& className, uint32_t ms = 1000);
// True while the window is published and exists.
bool IsRemoteWindow(RemoteWindow window, uint32_t ms = 1000);
// Posts to the window's queue; false when it is gone or does not accept us.
bool PostToRemote(RemoteWindow window, uint32_t message, WParam wParam, LParam lParam, uint32_t ms = 1000);
// Sends a copy-data record and waits up to ms for the window's procedure to answer it. False when the
// window is gone, refuses us, the record is larger than kMaxCopyDataBytes, or the time ran out.
bool SendCopyData(RemoteWindow window, WParam wParam, uint32_t code, const void* data, size_t size, uint32_t ms,
                  LResult* result = nullptr);

// The folder of the sockets (for tests and the stand-in hall).
std::string IpcFolder();

}  // namespace plat
