// The voices: tile and claim voices by the speaker's sex and the table's spoken variant, and the
// quick-speak phrases. They go through the engine's music module; without it every play answers
// no channel.
#include "board/sound/board_voices.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/kwzp_app.h"
#include "app/notifications/visit_data.h"
#include "board/kwzp_board.h"
#include "board/sound/board_sound.h"
#include "engine/core/music_module.h"

// Answers the table's spoken variant, 0 or 1. The first call settles it and the following ones
// repeat it, so the voices of one table stay in the same variant until ResetVoiceDialect.
int BoardVoices::ChooseVoiceDialect() {
    if (m_voiceDialect == -1) {
        auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp());
        const int voice = app ? app->GetVoice() : -1;
        // A setting of 1 stays 1; a setting of 2, or the -1 of a missing app, is replaced by a
        // random 0 or 1.
        m_voiceDialect = voice == 0 || voice == 1 ? voice : (std::rand() & 1);
    }
    return m_voiceDialect;
}

// Asked by tile and claim voices before they build a name, so a silenced voice neither settles the
// variant nor changes the claim state.
bool BoardVoices::VoicesAllowed() {
    auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp());
    return app && app->GetSoundEffect() && !app->GetKeepSilence();
}

// Takes a seat, not a chair: the player's record is looked up by chair, hence the conversion.
std::string BoardVoices::VoicePrefix(int seat) {
    CGameApp* app = m_board.GetGameApp();
    const GameUserRecord* user = app ? app->SeatRecord(m_board.Seats().SeatToChair(seat)) : nullptr;
    const bool female = user && user->value17 != 0;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, female ? "female%d_" : "male%d_", ChooseVoiceDialect());
    return prefix;
}

void BoardVoices::PlayTileVoice(int seat, int tile) {
    if (!VoicesAllowed() || !m_board.Tiles().ValidTile(tile)) return;
    const std::string name = VoicePrefix(seat) + std::to_string(m_board.Tiles().TileToIndex(tile)) + ".wav";
    MusicModule* m = m_board.GetMusicModule();
    // This must come before the new sound starts, and the state is cleared so that the next tile
    // doesn't stop a channel that may by then carry another sound.
    if (m_voiceState1) {
        // The claim voice still playing is cut short by the tile's.
        if (m && m_voiceState2 != 0) m->ChannelStop(static_cast<uint32_t>(m_voiceState2));
        m_voiceState1 = 0;
        m_voiceState2 = 0;
    }
    const uint32_t channel = m_board.PlaySound(name.c_str(), 1, nullptr);
    SetChannelVolume(m, channel, m_board.m_effectVolume);
}

// A null key is read as empty text, so the name is just the prefix and ".wav".
void BoardVoices::PlayVoice(int seat, const char* key) {
    if (!VoicesAllowed()) return;
    const std::string name = VoicePrefix(seat) + (key ? key : "") + ".wav";
    const uint32_t channel = m_board.PlaySound(name.c_str(), 1, nullptr);
    SetChannelVolume(m_board.GetMusicModule(), channel, m_board.m_effectVolume);
    // Channel 0 is stored too; PlayTileVoice tests for it before stopping anything.
    m_voiceState2 = static_cast<int32_t>(channel);
    m_voiceState1 = 1;
}

// Takes a chair directly, unlike the other two voices, and leaves the claim state alone, so a
// tile's voice doesn't cut a phrase short.
void BoardVoices::PlayQuickSpeakSound(int chair, int phrase) {
    static const int kSoundNumbers[] = {0, 1, 9, 13};
    if (phrase < 0 || phrase > 3) return;
    CGameApp* app = m_board.GetGameApp();
    const GameUserRecord* user = app ? app->SeatRecord(chair) : nullptr;
    const int female = user && user->value17 == 1 ? 1 : 0;
    char name[32];
    std::snprintf(name, sizeof name, "quickspeak%d_%d", kSoundNumbers[phrase], female);
    const uint32_t channel = m_board.PlaySound(name, 1, nullptr);
    SetChannelVolume(m_board.GetMusicModule(), channel, m_board.m_effectVolume);
}
