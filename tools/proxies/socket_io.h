// Blocking socket helpers of the loopback stand-ins. Every wait also watches a stop descriptor,
// so that stopping a server ends its sessions at once. Only 127.0.0.0/8 is ever connected to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace proxytool {

// A pipe whose read end becomes readable once Signal is called; shared by a server's threads.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
    void Signal();
    void Clear();
    int Fd() const { return m_fds[0]; }

private:
    int m_fds[2] = {-1, -1};
};

// A TCP socket listening on 127.0.0.1 at an ephemeral port; -1 on failure. *port gets the port.
int ListenLoopback(uint16_t* port);
// Waits for a connection (or the stop); -1 when stopped or on error.
int AcceptOrStop(int listenFd, int stopFd);
// Connects to a loopback address (host byte order); -1 for any other address or on failure.
int ConnectLoopback(uint32_t address, uint16_t port);
// Local and peer addresses of a connected socket, host byte order.
bool LocalAddress(int fd, uint32_t* address, uint16_t* port);
bool PeerAddress(int fd, uint32_t* address, uint16_t* port);

// Reads exactly n bytes; false on close, error, stop or after timeoutMs without data.
bool ReadExact(int fd, void* out, size_t n, int stopFd, int timeoutMs = 10000);
// Reads bytes up to and including a zero byte (not stored); false past max bytes.
bool ReadZeroTerminated(int fd, std::string* out, size_t max, int stopFd);
// Appends bytes to *out until it ends with "\r\n\r\n"; false past max bytes, or when the whole
// head has not come within timeoutMs.
constexpr int kHttpHeadTimeoutMs = 5000;
bool ReadHttpHead(int fd, std::string* out, size_t max, int stopFd, int timeoutMs = kHttpHeadTimeoutMs);
// Reads what is there (waiting for at least one byte); 0 on close or stop, -1 on error.
long ReadSome(int fd, void* out, size_t n, int stopFd);
bool WriteAll(int fd, const void* data, size_t n);
bool WriteAll(int fd, const std::string& s);
// Blocks until the stop signal or until the peer closes.
void WaitForCloseOrStop(int fd, int stopFd);
// Copies bytes both ways until either side closes or the stop.
void Relay(int a, int b, int stopFd);
void CloseFd(int& fd);

// Base64 of RFC 4648 written for the stand-ins (they must not share the client's encoder).
std::string Base64(const std::string& in);

}  // namespace proxytool
