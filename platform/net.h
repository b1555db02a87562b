// TCP over IPv4 for the client: sockets, a connect with a real time-out, send and receive, and readiness
// notifications posted as messages to a window or a thread (the owner of the socket).
// Errors are Winsock-style numbers (kSockErr*), kept per thread and read with SocketLastError().
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/msgloop.h"

namespace plat {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

// Winsock-style error numbers the client tests.
constexpr int kSockErrInterrupted = 10004;
constexpr int kSockErrBadHandle = 10009;
constexpr int kSockErrAccess = 10013;
constexpr int kSockErrFault = 10014;
constexpr int kSockErrInvalid = 10022;
constexpr int kSockErrTooManyOpen = 10024;
constexpr int kSockErrWouldBlock = 10035;
constexpr int kSockErrInProgress = 10036;
constexpr int kSockErrAlready = 10037;
constexpr int kSockErrNotSocket = 10038;
constexpr int kSockErrMsgSize = 10040;
constexpr int kSockErrAddrFamily = 10047;
constexpr int kSockErrAddrInUse = 10048;
constexpr int kSockErrAddrNotAvail = 10049;
constexpr int kSockErrNetDown = 10050;
constexpr int kSockErrNetUnreach = 10051;
constexpr int kSockErrConnAborted = 10053;
constexpr int kSockErrConnReset = 10054;
constexpr int kSockErrNoBuffers = 10055;
constexpr int kSockErrIsConnected = 10056;
constexpr int kSockErrNotConnected = 10057;
constexpr int kSockErrShutdown = 10058;
constexpr int kSockErrTimedOut = 10060;
constexpr int kSockErrConnRefused = 10061;
constexpr int kSockErrHostUnreach = 10065;

int SocketLastError();
void SetSocketLastError(int error);
// The Winsock-style number for a system errno value.
int SocketErrorFromErrno(int err);

// An IPv4 address and port, both in host byte order.
struct SocketAddress {
    uint32_t ip = 0;
    uint16_t port = 0;
};

// "" gives address 0 (any); a dotted address is taken as it is; otherwise the name is looked up
// (first IPv4 address). False with kSockErrInvalid as the last error when the name cannot be resolved.
bool ResolveAddress(const char* host, uint16_t port, SocketAddress* out);
std::string AddressText(const SocketAddress& a);  // "a.b.c.d"

// A new TCP socket (blocking until made non-blocking); kInvalidSocket on failure.
SocketHandle CreateTcpSocket();
// Stops notifications and closes. Harmless on kInvalidSocket.
void CloseSocket(SocketHandle s);
bool SetNonBlocking(SocketHandle s, bool on);
bool BindSocket(SocketHandle s, const SocketAddress& a);
bool ListenSocket(SocketHandle s, int backlog);
// Next pending connection (blocking when the listener is); kInvalidSocket with the last error otherwise.
SocketHandle AcceptSocket(SocketHandle listener, SocketAddress* peer = nullptr);
bool LocalAddress(SocketHandle s, SocketAddress* out);
bool PeerAddress(SocketHandle s, SocketAddress* out);
// how: 0 receive, 1 send, 2 both.
bool ShutdownSocket(SocketHandle s, int how);

// Connects and waits at most timeoutMs. Answers 0 on success, else the error number (refused, unreachable
// and reset come back as soon as the system reports them; kSockErrTimedOut when the time ran out).
// The socket keeps its blocking mode.
int ConnectWithTimeout(SocketHandle s, const SocketAddress& a, uint32_t timeoutMs);
// Starts a connect on a non-blocking socket: 0 when connected at once, kSockErrWouldBlock when it is
// under way (the end comes as FD_CONNECT), else the error.
int StartConnect(SocketHandle s, const SocketAddress& a);
// True only when the socket is connected and the connection has not failed or been shut down both ways.
bool IsSocketConnected(SocketHandle s);

// Bytes sent or received; -1 with the last error (kSockErrWouldBlock when a non-blocking socket would
// block); Receive answers 0 when the peer closed. Send never raises SIGPIPE.
int SendBytes(SocketHandle s, const void* data, size_t len);
int ReceiveBytes(SocketHandle s, void* buf, size_t len);

// Waits until the socket is readable (read) or writable (!read); false on time-out or error.
bool WaitSocket(SocketHandle s, bool read, uint32_t ms);

// Notification kinds, with the Winsock values.
constexpr uint32_t FD_READ = 0x01;
constexpr uint32_t FD_WRITE = 0x02;
constexpr uint32_t FD_OOB = 0x04;
constexpr uint32_t FD_ACCEPT = 0x08;
constexpr uint32_t FD_CONNECT = 0x10;
constexpr uint32_t FD_CLOSE = 0x20;

// lParam of a notification: low 16 bits the kind, high 16 bits the error number (0 = none).
inline uint32_t NotifyEvent(LParam l) { return static_cast<uint32_t>(l) & 0xFFFFu; }
inline int NotifyError(LParam l) { return static_cast<int>((static_cast<uint32_t>(l) >> 16) & 0xFFFFu); }

// Where notifications go: a window (PostToWindow) or, with window 0, a thread (PostToThread). A
// notification that cannot be posted (window gone, thread without a queue) is lost.
struct NotifyTarget {
    WindowId window = 0;
    ThreadId thread = 0;
};

// Makes the socket non-blocking and posts message (wParam = socket, lParam = kind | error << 16) to the
// target for the chosen kinds. Like Winsock, each kind is posted once and re-armed by the call that
// consumes it: FD_READ by ReceiveBytes, FD_ACCEPT by AcceptSocket, FD_WRITE by a SendBytes that would
// block; FD_CONNECT and FD_CLOSE come once. FD_CLOSE comes after the received data has been read.
// A connected socket gets FD_WRITE at once. events 0 or an empty target stops the notifications.
bool SelectNotify(SocketHandle s, NotifyTarget target, uint32_t message, uint32_t events);

}  // namespace plat
