// Per-thread message queues, hidden message-only windows and timers.
// A thread gets its queue on its first message call (EnsureMessageQueue, GetNextMessage, PeekNextMessage,
// CreateMessageWindow, StartTimer, the waits); posting to a thread without one fails.
// A window belongs to the thread that created it: its procedure runs only on that thread.
// When a thread ends, its queue, its windows and its timers go with it; messages still queued are
// dropped unread (records they carry are the poster's to avoid, as everywhere in the client).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/sync.h"

namespace plat {

using WindowId = uint32_t;  // 0 = none
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

// Message numbers that peers and stored data depend on keep their values.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_USER = 0x0400;

struct Message {
    WindowId window = 0;  // 0 for a thread message
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

using WindowProc = std::function<LResult(WindowId window, uint32_t message, WParam wParam, LParam lParam)>;

// The procedure of windows that handle nothing themselves: answers 0.
LResult DefaultWindowProc(WindowId window, uint32_t message, WParam wParam, LParam lParam);

// Window classes: a name and a procedure. Register fails when the name is taken; unregister fails when
// the name is unknown. Windows already created keep their procedure.
bool RegisterWindowClass(const std::string& name, WindowProc proc);
bool UnregisterWindowClass(const std::string& name);
bool IsWindowClassRegistered(const std::string& name);

// A hidden message-only window owned by the calling thread; 0 when the class is not registered.
WindowId CreateMessageWindow(const std::string& className, void* userData = nullptr);
WindowId CreateMessageWindow(WindowProc proc, void* userData = nullptr);
// Destroys a window of the calling thread (its procedure gets WM_DESTROY first); false for an unknown
// window or one of another thread.
bool DestroyWindow(WindowId window);
bool IsWindow(WindowId window);
ThreadId WindowThread(WindowId window);  // 0 when the window does not exist
void* WindowUserData(WindowId window);   // nullptr when the window does not exist

void EnsureMessageQueue();
bool HasMessageQueue(ThreadId thread);

// Post: queued for the owner thread; false when the window or the thread's queue does not exist.
// Window 0 posts a thread message to the calling thread.
bool PostToWindow(WindowId window, uint32_t message, WParam wParam, LParam lParam);
bool PostToThread(ThreadId thread, uint32_t message, WParam wParam, LParam lParam);

// Send: on the owner thread the procedure is called at once; from another thread the caller blocks until
// the owner handles it inside one of its message calls (the caller meanwhile handles messages sent to it).
// Answers the procedure's result, 0 when the window does not exist or its thread ended.
LResult SendToWindow(WindowId window, uint32_t message, WParam wParam, LParam lParam);
// The same with a limit in ms; false (and *result untouched) when the limit passed or the window is gone.
// The limit is for the message to be taken: a procedure already running when it passes is waited for,
// so records that lParam points at outlive their use.
bool SendToWindowTimeout(WindowId window, uint32_t message, WParam wParam, LParam lParam, uint32_t ms, LResult* result);

// Blocks until a message arrives; false when it is WM_QUIT (then *out holds it, wParam = exit code).
// Order: messages sent by other threads are handled inside, then posted messages, then a quit request,
// then due timers.
bool GetNextMessage(Message* out);
// As GetNextMessage without blocking; false when nothing is waiting. remove = false leaves it queued.
bool PeekNextMessage(Message* out, bool remove = true);
// Calls the window's procedure; 0 for thread messages and windows that no longer exist.
LResult DispatchMessage(const Message& msg);
// Asks the calling thread's loop to end: GetNextMessage answers WM_QUIT once its queue is empty.
void PostQuit(int exitCode);
// Runs GetNextMessage/DispatchMessage until WM_QUIT; answers the exit code.
int RunMessageLoop();

// Timers of the calling thread: WM_TIMER (wParam = timer id) every ms milliseconds of plat::TickCount().
// At most one tick waits at a time; ticks missed while the thread was busy are not stacked.
// With a window, the id is the caller's and a timer with the same window and id is replaced; with
// window 0 a new id is made. Answers the id, 0 on failure.
uint32_t StartTimer(WindowId window, uint32_t id, uint32_t ms);
bool StopTimer(WindowId window, uint32_t id);

// Waits for one of the events or for a message in the calling thread's queue (messages sent by other
// threads are handled meanwhile). Answers the index of a set event, count when a message waits, or
// kWaitTimeout.
int WaitEventsOrMessage(Event* const* events, size_t count, uint32_t ms);

// Answer of PumpUntilEvent when WM_QUIT was taken (it is posted again for the outer loop).
constexpr int kWaitQuit = -2;
// Waits for one of the events while dispatching every message that arrives. Answers the event's index,
// kWaitTimeout or kWaitQuit. One deadline from the start: messages do not extend it.
int PumpUntilEvent(Event* const* events, size_t count, uint32_t ms);

// A nested (modal) loop on the calling thread: Run dispatches until End is called (from a handler or
// any other thread) and answers End's result; WM_QUIT ends it too (answer -1) and is posted again so the
// outer loop ends as well.
class ModalLoop {
public:
    int Run();
    void End(int result);
    bool IsRunning() const { return m_running.load(); }

private:
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_ended{false};
    std::atomic<int> m_result{0};
    std::atomic<ThreadId> m_thread{0};
};

}  // namespace plat
