// kwzp_server started as its own process on a port it picks itself: "--port 0" binds any free
// port and the server writes the one it bound to a file once it listens. A port probed free by
// the test and handed over could be taken by a test running alongside before the server binds it.
#pragma once
#include <signal.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/shell.h"

// Starts the server with `args` and waits (up to 20 s: a sanitized server starts slowly under
// load) until it listens. Answers the port, or 0 when it did not start; *pid is set when it ran.
inline uint16_t StartServerProcess(const std::filesystem::path& home, std::vector<std::string> args, int* pid) {
    // A server killed before left the file of its old port behind.
    const std::filesystem::path portFile = home / "kwzp_server.port";
    std::error_code ignored;
    std::filesystem::remove(portFile, ignored);
    args.insert(args.begin(), {"--port", "0", "--port-file", portFile.string(), "--home", home.string()});
    *pid = -1;
    if (!plat::StartProgram(KWZP_SERVER_PROGRAM, args, pid)) return 0;
    for (int i = 0; i < 2000; ++i) {
        unsigned port = 0;
        if (std::ifstream(portFile) >> port && port > 0 && port < 65536) return uint16_t(port);
        if (::kill(*pid, 0) != 0) return 0;  // it ended without listening
        plat::SleepMs(10);
    }
    return 0;
}

// Sends the signal to a server started above and waits (up to 5 s) until it is gone (the
// platform layer reaps the child); *pid is -1 afterwards. Nothing when it was not running.
inline void StopServerProcess(int* pid, int signal = SIGTERM) {
    if (*pid <= 0) return;
    ::kill(*pid, signal);
    for (int i = 0; i < 500 && ::kill(*pid, 0) == 0; ++i) plat::SleepMs(10);
    *pid = -1;
}

// Tries to connect every 50 ms, as often as given: the server may still be starting.
inline bool ConnectWhileStarting(const std::function<bool()>& connect, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (connect()) return true;
        plat::SleepMs(50);
    }
    return false;
}

// A fresh home folder for the client and the server (KWZP_HOME points at it until Leave).
class ServerHome {
public:
    void Enter(const std::string& prefix) {
        m_path = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        const char* old = std::getenv("KWZP_HOME");
        m_hadHome = old != nullptr;
        m_oldHome = old ? old : "";
        ::setenv("KWZP_HOME", m_path.c_str(), 1);
    }
    void Leave() {
        if (m_hadHome)
            ::setenv("KWZP_HOME", m_oldHome.c_str(), 1);
        else
            ::unsetenv("KWZP_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::string m_oldHome;
    bool m_hadHome = false;
};
