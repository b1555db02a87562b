// The game window's requests, answered by the connection's request builders.
#pragma once
#include <string>

#include "app/windows/frame_window.h"
#include "app/requests/game_connection.h"

class ConnectionFrameRequests : public GameFrameRequests {
public:
    explicit ConnectionFrameRequests(CGameConnection& connection) : m_connection(connection) {}
    int LeaveGame(std::string& error, int userId, int chair) override {
        return m_connection.LeaveGame(error, userId, chair);
    }
    // Whether a round runs; a request that found no answer counts as none running.
    int QueryGameRunning(std::string& error, int& running) override {
        error.clear();
        running = m_connection.QueryGameRunning();
        return 1;
    }
    void ReportLatency() override { m_connection.ReportLatency(); }
    void ReportNotifyFailure(uint32_t id, const uint8_t* data, uint32_t length) override {
        m_connection.ReportNotifyFailure(id, data, length);
    }

private:
    CGameConnection& m_connection;
};
