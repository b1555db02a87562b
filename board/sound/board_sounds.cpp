// The board's sound: tile and claim voices by the speaker's sex and the table's spoken variant,
// quick-speak phrases, the win effect, the background music and the two volumes with their
// switches and sliders. Voices and effects go through the engine's music module; without it
// every play answers no channel and the volume calls do nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/kwzp_app.h"
#include "app/notifications/visit_data.h"
#include "board/kwzp_board.h"
#include "board/sound/board_sound.h"
#include "board/sound/board_voices.h"
#include "engine/core/music_module.h"
#include "engine/core/picture_entity.h"
#include "engine/widgets/button.h"

// ---- this game's layer ----

int BoardVoices::ChooseVoiceDialect() {
    // The choice is made once and kept in m_voiceDialect, so a later change of the user's setting
    // is heard only after ResetVoiceDialect puts back -1.
    if (m_voiceDialect == -1) {
        auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp());
        // Only 0 and 1 are taken as the user's choice. Any other value, or no CKwzpApp, falls to
        // the low bit of a random number, so the result is again 0 or 1.
        const int voice = app ? app->GetVoice() : -1;
        m_voiceDialect = voice == 0 || voice == 1 ? voice : (std::rand() & 1);
    }
    return m_voiceDialect;
}

// The cast gives null for a missing app or one of another type, and both count as silence.
bool BoardVoices::VoicesAllowed() {
    auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp());
    return app && app->GetSoundEffect() && !app->GetKeepSilence();
}

// File names start with this prefix: a seat whose record has a nonzero value17 and variant 1 gives
// "female1_". An empty chair or no app gives the male form.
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
    // Only the claim voice noted by PlayVoice is stopped. Channel 0 means it never played, so
    // there is nothing to stop, but the state is cleared either way.
    if (m_voiceState1) {
        // The claim voice still playing is cut short by the tile's.
        if (m && m_voiceState2 != 0) m->ChannelStop(static_cast<uint32_t>(m_voiceState2));
        m_voiceState1 = 0;
        m_voiceState2 = 0;
    }
    const uint32_t channel = m_board.PlaySound(name.c_str(), 1, nullptr);
    SetChannelVolume(m, channel, m_board.m_effectVolume);
}

void BoardVoices::PlayVoice(int seat, const char* key) {
    if (!VoicesAllowed()) return;
    const std::string name = VoicePrefix(seat) + (key ? key : "") + ".wav";
    const uint32_t channel = m_board.PlaySound(name.c_str(), 1, nullptr);
    SetChannelVolume(m_board.GetMusicModule(), channel, m_board.m_effectVolume);
    // The channel is kept for PlayTileVoice to stop. A second claim voice overwrites the first
    // one's channel, so just the latest can be cut short.
    m_voiceState2 = static_cast<int32_t>(channel);
    m_voiceState1 = 1;
}

void BoardVoices::PlayQuickSpeakSound(int chair, int phrase) {
    // Maps phrase 0..3 to the number in the sound's name: phrase 2 with value17 equal to 1 plays
    // "quickspeak9_1".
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

// ---- this game's layer ----

void CKwzpBoard::ShowWinEffect(int seat) {
    if (!ValidSeat(seat) || !GetObjectModule()) return;
    int x = 0, y = 0;
    GetSeatEffectPoint(seat, &x, &y);
    // One picture per seat is made at the first win and used again later. If making it fails, the
    // slot stays null and the next win tries again.
    if (!m_seatEffects[seat]) m_seatEffects[seat] = MakePicture("hu");
    SceneEntity* hu = m_seatEffects[seat];
    // The size stays at least 1 because it is the divisor of the random offsets below; without the
    // picture, the pieces all start at the seat's point.
    int w = 1, h = 1;
    if (hu) {
        hu->MoveTo(x, y);
        hu->SetZ(5000.0);
        hu->Activate();
        hu->Refresh();
        w = std::max(1, static_cast<int>(hu->GetWidth()));
        h = std::max(1, static_cast<int>(hu->GetHeight()));
    }
    PictureInfo sparkle;
    GetPictureInfo(&sparkle, "bit_particular", 0);
    for (int column = 0; column < 5 && sparkle.image; ++column) {
        PictureInfo piece = sparkle;
        piece.srcX = sparkle.srcX + 20 * column;
        // The sparkle is cut into columns 20 wide. A width of 50 gives pieces of 20, 20 and 10,
        // and the fourth, at -10, ends the loop.
        piece.width = std::min(20, sparkle.width - 20 * column);
        if (piece.width <= 0) break;
        for (int i = 0; i < 10; ++i) {
            PictureEntity* p = CreatePicture(&piece);
            if (!p) return;
            // Spreads the pieces over the picture: a width of 100 gives offsets from -50 to 49.
            const int px = x + std::rand() % w - w / 2, py = y + std::rand() % h - h / 2;
            p->MoveTo(px, py);
            p->SetZ(5001.0);
            const int s = std::rand() % 30 + 1, d = std::rand() % 4 + 1;
            // Hidden until the action group below switches it on.
            p->Deactivate();
            // The piece rises and fades out together, then leaves the scene.
            BeginGroup();
            SetActiveLater(p, true, nullptr);
            GlideTo(p, px, py - d * s, 1.0 + d, 0.0, 2.0 + d, nullptr);
            FadeTo(p, 1.0 / s, 0.0, GetMinActionPeriod(), nullptr);
            NextGroup();
            RemoveObjectLater(p, nullptr);
            EndGroup();
        }
    }
    Sound().PlayBoardSound("SndWin");
}
