/*
 * Gives each thread a message queue and lets threads post to, send to and time windows, which are
 * ids tied to a procedure and an owner thread. Posted messages wait in the owner's queue until it
 * fetches and dispatches them. Sent ones are run by the owner inside its retrieval and wait calls,
 * while the sender blocks until the answer is there. One registry holds queues, windows and
 * classes under a single lock, and each queue has a lock of its own. Procedures are called with
 * neither lock held, so they may call back into these functions. A thread's queue is made on first
 * need and dropped when the thread ends.
 */
#include "platform/msgloop.h"

#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"

namespace plat {

namespace {

// One message sent across threads, shared by the sender and the owner's queue, so it stays alive
// for whichever lets go of it last.
struct SentItem {
    Message msg;
    std::shared_ptr<WindowProc> proc;
    LResult result = 0;
    bool handled = false;  // written before done is set
    Event done{true};
};

struct Timer {
    WindowId window;
    uint32_t id;
    uint32_t interval;
    uint32_t due;  // plat::TickCount() value of the next tick
};

// The lock guards everything from posted to dead. The owner is set before the queue is registered
// and does not change afterwards.
struct Queue {
    ThreadId owner = 0;
    std::mutex lock;
    std::deque<Message> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    // Set once the owner thread is ending. Another thread may have found the queue just before it
    // left the registry, so posting and sending check this under the lock.
    bool dead = false;
    Event wake{false};
};

// The procedure is shared: callers copy the pointer under the registry lock and call it after
// unlocking, so a window destroyed during the call does not take the running procedure away.
struct WindowRec {
    ThreadId owner;
    std::shared_ptr<WindowProc> proc;
    void* user;
};

// Leaked on purpose: thread-exit clean-up may run after static destructors.
struct Registry {
    std::mutex lock;
    std::unordered_map<ThreadId, std::shared_ptr<Queue>> queues;
    std::unordered_map<WindowId, WindowRec> windows;
    std::map<std::string, std::shared_ptr<WindowProc>> classes;
    WindowId nextWindow = 1;
    uint32_t nextThreadTimer = 1;
};

Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

void DropQueue(ThreadId self);

struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ~QueueHolder() {
        if (queue) DropQueue(queue->owner);
    }
};
// Its destructor runs at thread exit and takes the thread's queue and windows out of the registry.
thread_local QueueHolder t_queue;

Queue& MyQueue() {
    if (!t_queue.queue) {
        auto q = std::make_shared<Queue>();
        q->owner = CurrentThreadId();
        std::lock_guard<std::mutex> g(Reg().lock);
        Reg().queues[q->owner] = q;
        t_queue.queue = q;
    }
    return *t_queue.queue;
}

std::shared_ptr<Queue> FindQueue(ThreadId thread) {
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().queues.find(thread);
    return it == Reg().queues.end() ? nullptr : it->second;
}

// Leaves the registry first, so no new sender can find the queue, and only then locks the queue to
// empty it. The two locks are not held together here, since StartTimer takes them in the order
// queue, then registry.
void DropQueue(ThreadId self) {
    std::shared_ptr<Queue> q;
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        auto it = Reg().queues.find(self);
        if (it != Reg().queues.end()) {
            q = it->second;
            Reg().queues.erase(it);
        }
        for (auto w = Reg().windows.begin(); w != Reg().windows.end();)
            w = w->second.owner == self ? Reg().windows.erase(w) : std::next(w);
    }
    if (!q) return;
    std::lock_guard<std::mutex> g(q->lock);
    q->dead = true;
    // Senders waiting on this thread get 0.
    for (auto& s : q->sent) s->done.Set();
    q->sent.clear();
    q->posted.clear();
    q->timers.clear();
}

// The signed difference keeps the comparison right when the tick counter wraps. With due = 5 and
// now = 0xFFFFFFFB it is -10, so not yet due; at now = 7 it is 2, so due. This holds for distances
// below 2^31 ms.
bool Due(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

// Handles every message that other threads sent to this one.
void HandleSent(Queue& q) {
    for (;;) {
        std::shared_ptr<SentItem> item;
        {
            std::lock_guard<std::mutex> g(q.lock);
            if (q.sent.empty()) return;
            // Once popped, the item can no longer be taken back by a sender whose time ran out;
            // that sender then waits for done. The lock is released before the procedure runs,
            // because it may post or send itself.
            item = q.sent.front();
            q.sent.pop_front();
        }
        // The window may have been destroyed since the message was sent. Then handled stays false
        // and the send fails, but done is still set so that the sender wakes.
        if (item->proc && IsWindow(item->msg.window)) {
            item->result = (*item->proc)(item->msg.window, item->msg.message, item->msg.wParam, item->msg.lParam);
            item->handled = true;
        }
        item->done.Set();
    }
}

// One retrieval step without blocking; sent messages must have been handled before.
bool Fetch(Queue& q, Message* out, bool remove) {
    // The order is posted messages, then quit, then timers. Quit is therefore seen only when the
    // posted messages are used up, and a timer ticks only when nothing else is ready. Without
    // remove the queue is left as it was.
    std::lock_guard<std::mutex> g(q.lock);
    if (!q.posted.empty()) {
        *out = q.posted.front();
        if (remove) q.posted.pop_front();
        return true;
    }
    if (q.quit) {
        *out = Message{0, WM_QUIT, static_cast<WParam>(q.quitCode), 0};
        if (remove) q.quit = false;
        return true;
    }
    uint32_t now = TickCount();
    for (Timer& t : q.timers) {
        if (!Due(now, t.due)) continue;
        *out = Message{t.window, WM_TIMER, t.id, 0};
        // Counted from now, not from the old due time: with an interval of 10, due at 100 and
        // fetched at 135, the next tick is at 145.
        if (remove) t.due = now + t.interval;  // one tick per period, never a backlog
        return true;
    }
    return false;
}

// Real milliseconds until the next timer is due (kInfinite without timers), at most limit.
uint32_t NextTimerWait(Queue& q, uint32_t limit) {
    std::lock_guard<std::mutex> g(q.lock);
    uint32_t best = limit;
    uint32_t now = TickCount();
    for (const Timer& t : q.timers) {
        // A timer already due gives 0; the plain subtraction for the others also holds across a
        // wrap of the counter.
        uint32_t left = Due(now, t.due) ? 0 : t.due - now;
        if (left < best) best = left;
    }
    return best;
}

// Looks at posted messages, quit and due timers, but not at sent messages, which HandleSent must
// take first.
bool HasInput(Queue& q) {
    Message m;
    return Fetch(q, &m, false);
}

}  // namespace

LResult DefaultWindowProc(WindowId, uint32_t, WParam, LParam) { return 0; }

bool RegisterWindowClass(const std::string& name, WindowProc proc) {
    if (!proc) return false;
    std::lock_guard<std::mutex> g(Reg().lock);
    // The first registration of a name stays; a second one changes nothing and answers false.
    return Reg().classes.emplace(name, std::make_shared<WindowProc>(std::move(proc))).second;
}

bool UnregisterWindowClass(const std::string& name) {
    std::lock_guard<std::mutex> g(Reg().lock);
    // Existing windows share the procedure and go on working; only new windows of this class can
    // no longer be made.
    return Reg().classes.erase(name) > 0;
}

bool IsWindowClassRegistered(const std::string& name) {
    std::lock_guard<std::mutex> g(Reg().lock);
    return Reg().classes.count(name) > 0;
}

static WindowId CreateWithProc(std::shared_ptr<WindowProc> proc, void* userData) {
    // Fetched before the registry lock is taken, because making a queue locks the registry too and
    // the mutex cannot be locked twice by one thread.
    Queue& q = MyQueue();
    std::lock_guard<std::mutex> g(Reg().lock);
    WindowId id = Reg().nextWindow++;
    // 0 means no window, so a counter that wraps starts again at 1.
    if (Reg().nextWindow == 0) Reg().nextWindow = 1;
    Reg().windows[id] = WindowRec{q.owner, std::move(proc), userData};
    return id;
}

WindowId CreateMessageWindow(const std::string& className, void* userData) {
    std::shared_ptr<WindowProc> proc;
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        auto it = Reg().classes.find(className);
        if (it == Reg().classes.end()) return 0;
        proc = it->second;
    }
    return CreateWithProc(std::move(proc), userData);
}

WindowId CreateMessageWindow(WindowProc proc, void* userData) {
    if (!proc) return 0;
    return CreateWithProc(std::make_shared<WindowProc>(std::move(proc)), userData);
}

// Works only on the owner's thread. WM_DESTROY runs while the window is still registered, so the
// procedure can still ask for its user data. Messages already posted to the window stay queued,
// and DispatchMessage drops them when it no longer finds the id.
bool DestroyWindow(WindowId window) {
    std::shared_ptr<WindowProc> proc;
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        auto it = Reg().windows.find(window);
        if (it == Reg().windows.end() || it->second.owner != CurrentThreadId()) return false;
        proc = it->second.proc;
    }
    (*proc)(window, WM_DESTROY, 0, 0);
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        Reg().windows.erase(window);
    }
    // StartTimer accepts a window only from its owner, so all timers of this window are in the
    // calling thread's queue.
    if (t_queue.queue) {
        Queue& q = *t_queue.queue;
        std::lock_guard<std::mutex> g(q.lock);
        std::erase_if(q.timers, [window](const Timer& t) { return t.window == window; });
    }
    return true;
}

bool IsWindow(WindowId window) {
    std::lock_guard<std::mutex> g(Reg().lock);
    return window != 0 && Reg().windows.count(window) > 0;
}

ThreadId WindowThread(WindowId window) {
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().windows.find(window);
    return it == Reg().windows.end() ? 0 : it->second.owner;
}

void* WindowUserData(WindowId window) {
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().windows.find(window);
    return it == Reg().windows.end() ? nullptr : it->second.user;
}

void EnsureMessageQueue() { MyQueue(); }

bool HasMessageQueue(ThreadId thread) { return FindQueue(thread) != nullptr; }

static bool PostTo(const std::shared_ptr<Queue>& q, const Message& m) {
    if (!q) return false;
    {
        std::lock_guard<std::mutex> g(q->lock);
        if (q->dead) return false;
        q->posted.push_back(m);
    }
    q->wake.Set();
    return true;
}

bool PostToWindow(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    // Without a window the message goes to the calling thread's own queue, which is made here if
    // needed. DispatchMessage ignores such messages, so the loop that fetches them must handle
    // them itself.
    if (window == 0) {
        MyQueue();
        return PostTo(t_queue.queue, Message{0, message, wParam, lParam});
    }
    ThreadId owner = WindowThread(window);
    if (owner == 0) return false;
    return PostTo(FindQueue(owner), Message{window, message, wParam, lParam});
}

bool PostToThread(ThreadId thread, uint32_t message, WParam wParam, LParam lParam) {
    return PostTo(FindQueue(thread), Message{0, message, wParam, lParam});
}

// Answers true and sets the result only when the procedure has run; on false the result is
// untouched.
static bool SendImpl(WindowId window, uint32_t message, WParam wParam, LParam lParam, uint32_t ms, LResult* result) {
    ThreadId owner;
    std::shared_ptr<WindowProc> proc;
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        auto it = Reg().windows.find(window);
        if (it == Reg().windows.end()) return false;
        owner = it->second.owner;
        proc = it->second.proc;
    }
    // A thread's own window is called directly; queueing the message would leave the thread
    // waiting for itself.
    if (owner == CurrentThreadId()) {
        *result = (*proc)(window, message, wParam, lParam);
        return true;
    }
    auto target = FindQueue(owner);
    if (!target) return false;
    auto item = std::make_shared<SentItem>();
    item->msg = Message{window, message, wParam, lParam};
    item->proc = proc;
    {
        std::lock_guard<std::mutex> g(target->lock);
        if (target->dead) return false;
        target->sent.push_back(item);
    }
    target->wake.Set();
    Deadline deadline(ms);
    // The sender handles what is sent to it while it waits, so two threads sending to each other
    // cannot lock up; that needs its queue.
    MyQueue();
    std::shared_ptr<Queue> mine = t_queue.queue;
    for (;;) {
        // The order matters: index 0 is the answer, index 1 the wake of this thread's own queue.
        Event* evs[2] = {&item->done, mine ? &mine->wake : nullptr};
        int r = WaitAny(evs, 2, deadline.Remaining());
        if (r == 0) {
            // Done without handled means that the window was gone or its thread ended before the
            // procedure ran.
            if (!item->handled) return false;
            *result = item->result;
            return true;
        }
        if (r == 1) {
            HandleSent(*mine);
            // The wake may also have been for a posted message: leave the signal for the next Get.
            if (HasInput(*mine)) mine->wake.Set();
            continue;
        }
        // Time-out: take the item back if it is still queued, so it is not handled later. One the
        // owner has already taken is running: its lParam may point at the caller's records, so
        // the caller waits for it to end (still answering what is sent to it meanwhile).
        {
            std::lock_guard<std::mutex> g(target->lock);
            if (std::erase(target->sent, item) != 0) return false;
        }
        // From here the loop ends only through done, so a send with a time limit can last longer
        // than ms, and it still succeeds if the procedure answers late.
        deadline = Deadline(kInfinite);
    }
}

LResult SendToWindow(WindowId window, uint32_t message, WParam wParam, LParam lParam) {
    LResult r = 0;
    if (!SendImpl(window, message, wParam, lParam, kInfinite, &r)) return 0;
    return r;
}

bool SendToWindowTimeout(WindowId window, uint32_t message, WParam wParam, LParam lParam, uint32_t ms,
                         LResult* result) {
    LResult r = 0;
    if (!SendImpl(window, message, wParam, lParam, ms, &r)) return false;
    if (result) *result = r;
    return true;
}

bool GetNextMessage(Message* out) {
    Queue& q = MyQueue();
    for (;;) {
        // Sent messages are handled on every round before a posted one is fetched, since their
        // senders are blocked.
        HandleSent(q);
        if (Fetch(q, out, true)) return out->message != WM_QUIT;
        // The wait is cut to the next timer's due time, because a timer does not set wake by
        // itself; the next round then finds it due.
        uint32_t wait = NextTimerWait(q, kInfinite);
        q.wake.Wait(wait);
    }
}

bool PeekNextMessage(Message* out, bool remove) {
    Queue& q = MyQueue();
    HandleSent(q);
    return Fetch(q, out, remove);
}

LResult DispatchMessage(const Message& msg) {
    if (msg.window == 0) return 0;
    std::shared_ptr<WindowProc> proc;
    {
        std::lock_guard<std::mutex> g(Reg().lock);
        auto it = Reg().windows.find(msg.window);
        if (it == Reg().windows.end()) return 0;
        proc = it->second.proc;
    }
    return (*proc)(msg.window, msg.message, msg.wParam, msg.lParam);
}

void PostQuit(int exitCode) {
    Queue& q = MyQueue();
    {
        std::lock_guard<std::mutex> g(q.lock);
        // Quit is a flag and not an entry in the queue, so messages posted after this call are
        // still delivered before it. A second call before the quit is fetched replaces the exit
        // code.
        q.quit = true;
        q.quitCode = exitCode;
    }
    q.wake.Set();
}

int RunMessageLoop() {
    Message m;
    while (GetNextMessage(&m)) DispatchMessage(m);
    // The loop ends on WM_QUIT, whose wParam carries the code given to PostQuit.
    return static_cast<int>(m.wParam);
}

uint32_t StartTimer(WindowId window, uint32_t id, uint32_t ms) {
    // Timers live in the queue of the thread that starts them, so a window of another thread, or
    // one that is gone, is refused.
    if (window != 0 && WindowThread(window) != CurrentThreadId()) return 0;
    Queue& q = MyQueue();
    std::lock_guard<std::mutex> g(q.lock);
    if (window == 0) {
        // The counter is shared by all threads. Taking the registry lock inside the queue lock
        // sets the order, so nothing may lock a queue while holding the registry.
        std::lock_guard<std::mutex> rg(Reg().lock);
        id = Reg().nextThreadTimer++;
    } else if (id == 0) {
        return 0;
    }
    // Starting a timer again under the same window and id replaces it and begins a full new
    // interval.
    std::erase_if(q.timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    q.timers.push_back(Timer{window, id, ms, TickCount() + ms});
    return id;
}

bool StopTimer(WindowId window, uint32_t id) {
    if (!t_queue.queue) return false;
    Queue& q = *t_queue.queue;
    std::lock_guard<std::mutex> g(q.lock);
    return std::erase_if(q.timers, [&](const Timer& t) { return t.window == window && t.id == id; }) > 0;
}

// Answers the index of an event, count when a message is ready to fetch, or kWaitTimeout. The
// message itself stays in the queue for the caller.
int WaitEventsOrMessage(Event* const* events, size_t count, uint32_t ms) {
    Queue& q = MyQueue();
    Deadline deadline(ms);
    std::vector<Event*> evs(events, events + count);
    // The wake stands last, at index count, so an answer below count is one of the caller's events
    // and the wake merely starts another round.
    evs.push_back(&q.wake);
    for (;;) {
        HandleSent(q);
        // Events come before messages, and a lower index before a higher one, when several are
        // ready.
        for (size_t i = 0; i < count; ++i)
            if (events[i] && events[i]->TryAcquire()) return static_cast<int>(i);
        if (HasInput(q)) return static_cast<int>(count);
        uint32_t left = deadline.Remaining();
        if (left == 0) return kWaitTimeout;
        // A wait that ends early for a timer is no time-out for the caller: the next round finds
        // the tick through HasInput, and only the deadline gives kWaitTimeout.
        int r = WaitAny(evs.data(), evs.size(), NextTimerWait(q, left));
        if (r >= 0 && r < static_cast<int>(count)) return r;
    }
}

int PumpUntilEvent(Event* const* events, size_t count, uint32_t ms) {
    // One deadline spans all rounds, so handling messages does not extend the time allowed.
    Deadline deadline(ms);
    for (;;) {
        int r = WaitEventsOrMessage(events, count, deadline.Remaining());
        if (r != static_cast<int>(count)) return r;
        Message m;
        while (PeekNextMessage(&m, true)) {
            if (m.message == WM_QUIT) {
                // The quit was removed by the peek, so it is put back for the outer loop to end on
                // as well.
                PostQuit(static_cast<int>(m.wParam));
                return kWaitQuit;
            }
            DispatchMessage(m);
        }
    }
}

int ModalLoop::Run() {
    m_ended = false;
    m_running = true;
    m_thread = CurrentThreadId();
    Message m;
    // Stays -1 when a quit ends the loop before End gave a result.
    int answer = -1;
    for (;;) {
        // Checked before each blocking fetch, so an End called by a procedure dispatched on this
        // thread stops the loop without a further message.
        if (m_ended) {
            answer = m_result;
            break;
        }
        if (!GetNextMessage(&m)) {
            // Fetching the quit cleared it; it is set again so that the loop around this one ends
            // too.
            PostQuit(static_cast<int>(m.wParam));
            break;
        }
        DispatchMessage(m);
    }
    m_running = false;
    return answer;
}

void ModalLoop::End(int result) {
    // Stored before m_ended, because Run reads the result as soon as it sees that flag.
    m_result = result;
    m_ended = true;
    // Wakes a loop blocked in GetNextMessage when End comes from another thread.
    if (m_thread != 0 && m_thread != CurrentThreadId()) PostToThread(m_thread, WM_NULL, 0, 0);
}

}  // namespace plat
