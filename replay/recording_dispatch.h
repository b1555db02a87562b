// The dispatcher the game window uses while rounds are recorded: every live notification goes to
// the replay board's recorder (which starts the recording of a round joined mid-way from the table
// as it stands), then to the application's own dispatcher, then (after its handler ran) to the
// recorder again.
// The replay board's playback calls the dispatcher's OnNotify alone, so a replay never records
// itself.
#pragma once
#include <cstdint>

#include "app/windows/frame_window.h"

class CGameApp;

class RecordingNotifyDispatch : public GameNotifyDispatch {
public:
    RecordingNotifyDispatch(CGameApp* app, GameNotifyDispatch* inner) : m_app(app), m_inner(inner) {}
    int OnNotify(uint32_t id, const uint8_t* data, uint32_t length) override;
    void RecordLastNotify(uint32_t id, const uint8_t* data, uint32_t length) override;

private:
    CGameApp* m_app;
    GameNotifyDispatch* m_inner;
};
