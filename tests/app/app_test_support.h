// Helpers of the application tests: a message pump with a deadline, a private ipc folder, and the
// private home folder every test program shares.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/msgloop.h"
#include "support/temp_home.h"

namespace apptest {

// Little-endian words as the bytes of a record.
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return b;
}

// Dispatches this thread's messages until cond holds or ms pass.
inline bool PumpUntil(const std::function<bool()>& cond, uint32_t ms) {
    const uint32_t start = plat::TickCount();
    for (;;) {
        plat::Message m;
        while (plat::PeekNextMessage(&m)) plat::DispatchMessage(m);
        if (cond()) return true;
        if (plat::TickCount() - start > ms) return false;
        plat::SleepMs(2);
    }
}

// A private folder for the ipc sockets of one test: KWZP_IPC_DIR points at it while the object
// lives; the folder is removed afterwards. Path() is empty when it could not be made.
class TempIpcDir {
public:
    explicit TempIpcDir(const char* prefix = "kwzp-ipc") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) return;
        m_path = tmpl;
        ::setenv("KWZP_IPC_DIR", m_path.c_str(), 1);
    }
    ~TempIpcDir() {
        if (m_path.empty()) return;
        ::unsetenv("KWZP_IPC_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempIpcDir(const TempIpcDir&) = delete;
    TempIpcDir& operator=(const TempIpcDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace apptest
