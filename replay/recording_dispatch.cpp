#include "replay/recording_dispatch.h"

#include "replay/game_replay.h"

int RecordingNotifyDispatch::OnNotify(uint32_t id, const uint8_t* data, uint32_t length) {
    // Before the handler changes the table: a round joined mid-way is recorded from here.
    if (CGameReplay* recorder = FindReplayBoard(m_app)) recorder->OnLiveNotifyBefore(id);
    return m_inner ? m_inner->OnNotify(id, data, length) : 0;
}

void RecordingNotifyDispatch::RecordLastNotify(uint32_t id, const uint8_t* data, uint32_t length) {
    if (m_inner) m_inner->RecordLastNotify(id, data, length);
    if (CGameReplay* recorder = FindReplayBoard(m_app)) recorder->OnLiveNotify(id, data, length);
}
