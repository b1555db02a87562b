// A plain client of the page servers over 127.0.0.1, shared by their tests and their benchmark,
// and the counts of what the process holds that those servers must keep bounded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pageclient {

// "GET /" as a browser sends it.
inline const std::string kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// The monotonic clock in milliseconds.
int64_t NowMs();
// Checks cond every stepMs until it holds (true) or ms have passed (false).
bool WaitUntil(const std::function<bool()>& cond, int ms, int stepMs = 10);

// A connection to 127.0.0.1:port (a non-blocking one may still be on its way); -1 when refused.
int Connect(uint16_t port, bool blocking);
// Sends the request and reads the answer until the server closes; "" when nothing came in 10 s.
std::string Fetch(uint16_t port, const std::string& request);
// Marks the connections the server has closed since the last look (each read without waiting);
// answers how many were newly closed.
size_t NoteClosed(const std::vector<int>& fds, std::vector<bool>& closed);

// The threads and the memory maps of this process.
size_t Threads();
size_t Maps();

}  // namespace pageclient
