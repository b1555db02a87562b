#include "platform/ipc.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bytes.h"
#include "platform/clock.h"

namespace plat {
namespace {

// A window id across processes: the owner's pid in the high 22 bits, a slot of its table below.
constexpr uint32_t kSlotBits = 10;
constexpr uint32_t kMaxSlot = (1u << kSlotBits) - 1;
constexpr uint32_t kMaxPid = (1u << (32 - kSlotBits)) - 1;

enum : uint32_t { kQueryClass = 1, kIsWindow = 2, kPost = 3, kCopyData = 4 };
constexpr size_t kHeadBytes = 8;
constexpr size_t kReplyBytes = 16;
constexpr size_t kMaxRecord = kMaxCopyDataBytes + 64;
constexpr uint32_t kMaxHandleMs = 10000;

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    b.resize(b.size() + 4);
    StoreLe32(b.data() + b.size() - 4, v);
}
void PutU64(std::vector<uint8_t>& b, uint64_t v) {
    PutU32(b, uint32_t(v));
    PutU32(b, uint32_t(v >> 32));
}
uint64_t GetU64(const uint8_t* p) { return uint64_t(LoadLe32(p)) | uint64_t(LoadLe32(p + 4)) << 32; }

struct Published {
    WindowId window = 0;
    std::string className;
    int acceptFrom = 0;
};

class IpcRegistry {
public:
    std::mutex lock;
    std::map<uint32_t, Published> slots;  // slot -> window
    uint32_t nextSlot = 1;

    bool EnsureListening();
    void Stop();

private:
    void Loop();
    void Serve(int fd);

    void StopLocked();

    std::mutex m_listenLock;  // never held together with `lock` by the listener
    int m_listen = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    std::string m_path;
};

// The registry outlives every static: windows of objects destroyed at exit (a static application)
// still unpublish themselves. Only the listener stops when statics are destroyed.
IpcRegistry& IpcReg() {
    static IpcRegistry* r = new IpcRegistry;
    static struct StopAtExit {
        ~StopAtExit() { r->Stop(); }
    } stopAtExit;
    return *r;
}

int OwnPid() { return int(getpid()); }

std::string SocketPath(int pid) { return IpcFolder() + "/" + std::to_string(pid) + ".sock"; }

// The folder must be ours and closed to others, or nothing is sent or received through it.
bool EnsureFolder(const std::string& dir) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != getuid() || (st.st_mode & 077) != 0) return false;
    return true;
}

bool Handle(const Published& p, int senderPid, const uint8_t* rec, size_t n, uint32_t kind, uint32_t slot,
            uint32_t* idOut, LResult* resultOut) {
    if (kind == kIsWindow) return IsWindow(p.window);
    if (!IsWindow(p.window)) return false;
    if (p.acceptFrom != 0 && p.acceptFrom != senderPid) return false;
    (void)slot;
    (void)idOut;
    if (kind == kPost) {
        if (n < kHeadBytes + 20) return false;
        uint32_t msg = LoadLe32(rec + 8);
        // A copy-data record points at memory of this process: only SendCopyData makes one.
        if (msg == WM_COPYDATA) return false;
        WParam w = WParam(GetU64(rec + 12));
        LParam l = LParam(int64_t(GetU64(rec + 20)));
        return PostToWindow(p.window, msg, w, l);
    }
    if (kind == kCopyData) {
        if (n < kHeadBytes + 20) return false;
        // The listener serves one record at a time: no sender may hold it for long.
        uint32_t ms = std::min<uint32_t>(LoadLe32(rec + 8), kMaxHandleMs);
        WParam w = WParam(GetU64(rec + 12));
        uint32_t code = LoadLe32(rec + 20);
        uint32_t size = LoadLe32(rec + 24);
        if (size > n - (kHeadBytes + 20)) return false;
        CopyData cd;
        cd.code = code;
        cd.size = size;
        cd.data = rec + kHeadBytes + 20;
        cd.senderPid = senderPid;
        return SendToWindowTimeout(p.window, WM_COPYDATA, w, LParam(&cd), ms, resultOut);
    }
    return false;
}

bool IpcRegistry::EnsureListening() {
    std::lock_guard<std::mutex> g(m_listenLock);
    std::string path = SocketPath(OwnPid());
    if (m_listen >= 0 && path == m_path) return true;
    StopLocked();  // the folder changed (tests point KWZP_IPC_DIR elsewhere)
    std::string dir = IpcFolder();
    if (!EnsureFolder(dir)) return false;
    m_path = path;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (m_path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    unlink(m_path.c_str());  // a file left by an earlier process with our pid
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0 ||
        pipe2(m_stop, O_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    m_listen = fd;
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void IpcRegistry::Stop() {
    std::lock_guard<std::mutex> g(m_listenLock);
    StopLocked();
}

void IpcRegistry::StopLocked() {
    if (m_listen < 0) return;
    char c = 1;
    (void)!write(m_stop[1], &c, 1);
    if (m_thread.joinable()) m_thread.join();
    close(m_listen);
    close(m_stop[0]);
    close(m_stop[1]);
    m_listen = -1;
    unlink(m_path.c_str());
}

void IpcRegistry::Loop() {
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(fd);
        close(fd);
    }
}

bool WaitFd(int fd, short events, uint32_t ms) {
    uint32_t start = TickCount();
    for (;;) {
        uint32_t spent = TickCount() - start;
        if (spent >= ms) return false;
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, int(ms - spent));
        if (r > 0) return (p.revents & events) != 0;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

void IpcRegistry::Serve(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) return;
    if (!WaitFd(fd, POLLIN, 2000)) return;
    std::vector<uint8_t> rec(kMaxRecord);
    ssize_t n = recv(fd, rec.data(), rec.size(), MSG_TRUNC);
    if (n < ssize_t(kHeadBytes) || size_t(n) > rec.size()) return;
    uint32_t kind = LoadLe32(rec.data());
    uint32_t slot = LoadLe32(rec.data() + 4);
    uint32_t ok = 0, id = 0;
    LResult result = 0;
    if (kind == kQueryClass) {
        uint32_t cl = n >= 12 ? LoadLe32(rec.data() + 8) : 0;
        if (cl <= size_t(n) - 12) {
            std::string name(reinterpret_cast<const char*>(rec.data() + 12), cl);
            std::lock_guard<std::mutex> g(lock);
            for (const auto& [s, p] : slots)
                if (p.className == name && IsWindow(p.window)) {
                    ok = 1;
                    id = (uint32_t(OwnPid()) << kSlotBits) | s;
                    break;
                }
        }
    } else {
        Published p;
        bool found = false;
        {
            std::lock_guard<std::mutex> g(lock);
            if (auto it = slots.find(slot); it != slots.end()) {
                p = it->second;
                found = true;
            }
        }
        if (found) ok = Handle(p, cred.pid, rec.data(), size_t(n), kind, slot, &id, &result) ? 1 : 0;
    }
    std::vector<uint8_t> reply;
    PutU32(reply, ok);
    PutU32(reply, id);
    PutU64(reply, uint64_t(int64_t(result)));
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

// One request to the process that owns the window; false when it cannot be reached or answers no.
bool Ask(int pid, const std::vector<uint8_t>& request, uint32_t ms, uint32_t* id, LResult* result) {
    if (pid <= 0) return false;
    std::string path = SocketPath(pid);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = false;
    uint8_t reply[kReplyBytes];
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // The listener answers with the owner's credentials; a socket of another user is not asked.
        ucred cred{};
        socklen_t len = sizeof cred;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid() && cred.pid == pid &&
            send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()) &&
            WaitFd(fd, POLLIN, ms) && recv(fd, reply, sizeof reply, 0) == ssize_t(sizeof reply)) {
            ok = LoadLe32(reply) == 1;
            if (id) *id = LoadLe32(reply + 4);
            if (result) *result = LResult(int64_t(GetU64(reply + 8)));
        }
    }
    close(fd);
    return ok;
}

std::vector<uint8_t> Head(uint32_t kind, uint32_t slot) {
    std::vector<uint8_t> b;
    PutU32(b, kind);
    PutU32(b, slot);
    return b;
}

}  // namespace

std::string IpcFolder() {
    if (const char* dir = std::getenv("KWZP_IPC_DIR"); dir && *dir) return dir;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/kwzp-ipc";
    return "/tmp/kwzp-ipc-" + std::to_string(getuid());
}

RemoteWindow PublishWindow(WindowId window, const std::string& className, int acceptFromPid) {
    if (!IsWindow(window) || uint32_t(OwnPid()) > kMaxPid) return 0;
    IpcRegistry& r = IpcReg();
    if (!r.EnsureListening()) return 0;
    std::lock_guard<std::mutex> g(r.lock);
    for (auto& [s, p] : r.slots)
        if (p.window == window) {
            p.className = className;
            p.acceptFrom = acceptFromPid;
            return (uint32_t(OwnPid()) << kSlotBits) | s;
        }
    // Slots of destroyed windows are taken back before a new one is handed out.
    for (auto it = r.slots.begin(); it != r.slots.end();)
        it = IsWindow(it->second.window) ? std::next(it) : r.slots.erase(it);
    uint32_t slot = 0;
    for (uint32_t i = 0; i < kMaxSlot && !slot; ++i) {
        uint32_t s = (r.nextSlot + i - 1) % kMaxSlot + 1;
        if (!r.slots.count(s)) slot = s;
    }
    if (!slot) return 0;
    r.nextSlot = slot % kMaxSlot + 1;
    r.slots[slot] = Published{window, className, acceptFromPid};
    return (uint32_t(OwnPid()) << kSlotBits) | slot;
}

void UnpublishWindow(WindowId window) {
    IpcRegistry& r = IpcReg();
    std::lock_guard<std::mutex> g(r.lock);
    for (auto it = r.slots.begin(); it != r.slots.end();)
        it = it->second.window == window ? r.slots.erase(it) : std::next(it);
}

bool SetAcceptedSender(WindowId window, int acceptFromPid) {
    IpcRegistry& r = IpcReg();
    std::lock_guard<std::mutex> g(r.lock);
    for (auto& [s, p] : r.slots)
        if (p.window == window) {
            p.acceptFrom = acceptFromPid;
            return true;
        }
    return false;
}

int RemoteWindowProcess(RemoteWindow window) { return int(window >> kSlotBits); }

RemoteWindow FindRemoteWindow(const std::string& className, uint32_t ms) {
    {
        IpcRegistry& r = IpcReg();
        std::lock_guard<std::mutex> g(r.lock);
        for (const auto& [s, p] : r.slots)
            if (p.className == className && IsWindow(p.window)) return (uint32_t(OwnPid()) << kSlotBits) | s;
    }
    std::string dir = IpcFolder();
    if (!EnsureFolder(dir)) return 0;
    std::vector<int> pids;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            long pid = std::strtol(e->d_name, &end, 10);
            if (pid > 0 && end && std::strcmp(end, ".sock") == 0 && pid != OwnPid()) pids.push_back(int(pid));
        }
        closedir(d);
    }
    std::vector<uint8_t> req = Head(kQueryClass, 0);
    PutU32(req, uint32_t(className.size()));
    req.insert(req.end(), className.begin(), className.end());
    for (int pid : pids) {
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            unlink(SocketPath(pid).c_str());  // left behind by a process that died
            continue;
        }
        uint32_t id = 0;
        if (Ask(pid, req, ms, &id, nullptr) && RemoteWindowProcess(id) == pid) return id;
    }
    return 0;
}

bool IsRemoteWindow(RemoteWindow window, uint32_t ms) {
    if (window == 0) return false;
    uint32_t slot = window & kMaxSlot;
    if (RemoteWindowProcess(window) == OwnPid()) {
        IpcRegistry& r = IpcReg();
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.slots.find(slot);
        return it != r.slots.end() && IsWindow(it->second.window);
    }
    return Ask(RemoteWindowProcess(window), Head(kIsWindow, slot), ms, nullptr, nullptr);
}

namespace {
// A window of this process is reached directly: asking our own listener from the window's own
// thread would wait on ourselves.
bool LocalWindow(RemoteWindow window, Published* out) {
    if (RemoteWindowProcess(window) != OwnPid()) return false;
    IpcRegistry& r = IpcReg();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.slots.find(window & kMaxSlot);
    if (it == r.slots.end()) {
        out->window = 0;
        return true;
    }
    *out = it->second;
    return true;
}
bool Accepts(const Published& p) {
    return p.window && IsWindow(p.window) && (p.acceptFrom == 0 || p.acceptFrom == OwnPid());
}
}  // namespace

bool PostToRemote(RemoteWindow window, uint32_t message, WParam wParam, LParam lParam, uint32_t ms) {
    if (window == 0) return false;
    if (message == WM_COPYDATA) return false;  // records go through SendCopyData only
    if (Published p; LocalWindow(window, &p)) return Accepts(p) && PostToWindow(p.window, message, wParam, lParam);
    std::vector<uint8_t> req = Head(kPost, window & kMaxSlot);
    PutU32(req, message);
    PutU64(req, uint64_t(wParam));
    PutU64(req, uint64_t(int64_t(lParam)));
    return Ask(RemoteWindowProcess(window), req, ms, nullptr, nullptr);
}

bool SendCopyData(RemoteWindow window, WParam wParam, uint32_t code, const void* data, size_t size, uint32_t ms,
                  LResult* result) {
    if (window == 0 || size > kMaxCopyDataBytes || (size && !data)) return false;
    if (Published p; LocalWindow(window, &p)) {
        if (!Accepts(p)) return false;
        CopyData cd{code, uint32_t(size), data, OwnPid()};
        return SendToWindowTimeout(p.window, WM_COPYDATA, wParam, LParam(&cd), ms, result);
    }
    std::vector<uint8_t> req = Head(kCopyData, window & kMaxSlot);
    req.reserve(kHeadBytes + 20 + size);
    PutU32(req, ms);
    PutU64(req, uint64_t(wParam));
    PutU32(req, code);
    PutU32(req, uint32_t(size));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    req.insert(req.end(), p, p + size);
    // The receiver gets ms to hand the record to its window; allow for the way there and back.
    return Ask(RemoteWindowProcess(window), req, ms + 500, nullptr, result);
}

}  // namespace plat
