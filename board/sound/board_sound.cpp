/*
 * Plays the board's sounds and runs the music and effect volume controls; the state they share
 * lives in the board's members. The switches flip a flag and its picture, while the sliders turn a
 * position into a volume (70 gives 0.7), store it in the application's settings and switch the
 * sound back on if it was off. ApplyMusicSetting starts or unloads the repeating music and records
 * its channel, which the later music volume changes need.
 */
#include "board/sound/board_sound.h"

#include "app/core/game_app.h"
#include "app/core/kwzp_app.h"
#include "board/board_visibility.h"
#include "board/mahjong_board.h"
#include "engine/core/music_module.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/button.h"
#include "engine/widgets/skin/slider.h"
#include "platform/window.h"

void SetChannelVolume(MusicModule* m, uint32_t channel, float volume) {
    // Channel 0 stands for no music playing, so there is nothing to set.
    if (channel != 0) MusicModule::SetChannelAttribute(m, channel, CHANNEL_ATTRIB_VOLUME, volume);
}

namespace {

constexpr const char* kMusicName = "SndBKMusic";
constexpr uint32_t kMusicRepeat = 10000;

void SetPicture(SceneObject* board, Button* b, const char* picture) {
    if (!b) return;
    PictureInfo info;
    board->GetPictureInfo(&info, picture, 0);
    b->SetPicture(info, false);
    b->Refresh();
}

}  // namespace

void BoardSound::PlayBoardSound(const char* name) {
    auto* app = dynamic_cast<CMahjongApp*>(m_board.GetGameApp());
    // The silence setting is asked only of a CMahjongApp; under another kind of application the
    // sound is played.
    if (app && app->GetKeepSilence()) return;
    m_board.SceneObject::PlaySound(name, 1, nullptr);
}

void BoardSound::FlashMainWindow() {
    CGameApp* app = m_board.GetGameApp();
    GameFrameServices* frame = app ? app->GetMainFrame() : nullptr;
    if (frame) plat::FlashWindow(frame->GetWindowId());
}

const char* BoardSound::GetVoiceKey(int kind) const {
    static const char* const kKeys[] = {"peng0", "peng1", "gang0", "gang1", "gang0", "gang2", "gang0",
                                        "gang2", "chi0",  "chi1",  "hu0",   "hu1",   "hua0",  "hua1"};
    // A kind outside 0..13 gives an empty key and not null. Several kinds share a key: 2, 4 and 6
    // all give gang0. The limit is worked out from the table, so it follows when entries are
    // added.
    return kind >= 0 && kind < static_cast<int>(sizeof kKeys / sizeof kKeys[0]) ? kKeys[kind] : "";
}

void BoardSound::ToggleMusic() {
    m_board.m_musicOn = !m_board.m_musicOn;
    if (!m_board.m_btnMusicSwitch) return;
    SetPicture(&m_board, m_board.m_btnMusicSwitch, m_board.m_musicOn ? "btn_VolumeOn" : "btn_VolumeOff");
    // Switching off only turns the channel down to 0 and leaves m_musicVolume alone. At 0.4 the
    // music goes to 0 and comes back at 0.4.
    SetChannelVolume(m_board.GetMusicModule(), static_cast<uint32_t>(m_board.m_musicChannel),
                     m_board.m_musicOn ? m_board.m_musicVolume : 0.0f);
}

void BoardSound::ToggleEffects() {
    m_board.m_effectsOn = !m_board.m_effectsOn;
    if (!m_board.m_btnEffectSwitch) return;
    if (m_board.m_effectsOn) {
        // Switching off overwrites m_effectVolume with 0, so the slider is what remembers the
        // level: at 70 the volume returns as 0.7. If no position can be read, the volume stays as
        // it is.
        const int pos = GetVolumeSliderPos(m_board.m_effectSlider);
        if (pos >= 0) m_board.m_effectVolume = pos / 100.0f;
    } else {
        m_board.m_effectVolume = 0.0f;
    }
    SetPicture(&m_board, m_board.m_btnEffectSwitch, m_board.m_effectsOn ? "btn_VolumeOn" : "btn_VolumeOff");
}

void BoardSound::OnVolumeClicked() {
    if (m_board.m_autoPlay) m_board.ToggleAutoPlay();
    if (!m_board.m_btnVolume) return;
    // The button's checked state is the record of whether the panel is open, so each path changes
    // both together.
    if (m_board.m_btnVolume->IsChecked()) {
        m_board.m_btnVolume->SetChecked(false);
        m_board.SetFocusObject(nullptr);
        SetShown(m_board.m_volumePanel, false);
    } else {
        m_board.m_btnVolume->SetChecked(true);
        // Clear of the decisions shown now.
        m_board.PlaceVolumePanel();
        if (m_board.m_volumePanel) m_board.SetFocusObject(m_board.m_volumePanel);
        SetShown(m_board.m_volumePanel, true);
    }
    // This game sets the sliders to the saved volumes.
    auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp());
    if (!app || !m_board.m_btnVolume || !m_board.m_btnVolume->IsChecked()) return;
    if (auto* music = dynamic_cast<CSlider*>(m_board.m_musicSlider)) music->SetPos(app->Settings().bkVolume);
    if (auto* effects = dynamic_cast<CSlider*>(m_board.m_effectSlider)) effects->SetPos(app->Settings().soundVolume);
}

void BoardSound::OnVolumePanelBlur(int x, int y) {
    if (!m_board.m_btnVolume || !m_board.m_btnVolume->IsActive()) return;
    // A click on the volume button itself toggles the panel there; closing it here would reopen it.
    if (m_board.m_btnVolume->HitTest(x, y)) return;
    m_board.m_btnVolume->SetChecked(false);
    SetShown(m_board.m_volumePanel, false);
}

void BoardSound::ApplyMusicSetting() {
    auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp());
    MusicModule* m = m_board.GetMusicModule();
    if (!app || !m) return;
    const bool silent = app->GetKeepSilence() != 0;
    m->SetMuted(silent);
    if (app->Settings().bkMusic) {
        // Settings saved again while the music plays must not start it a second time.
        const bool playing =
            m_board.m_musicChannel != 0 && m->IsChannelActive(static_cast<uint32_t>(m_board.m_musicChannel)) != 0;
        // A start needs both the MIDI channel and the board's own music channel to be idle.
        if (m->IsChannelActive(MIDI_CHANNEL) == 0 && !playing) {
            // The mute is lifted just for the start and put back at once, so in silent mode the
            // music also has its channel.
            if (silent) m->SetMuted(false);
            m_board.m_musicChannel = static_cast<int32_t>(m->PlaySound(kMusicName, kMusicRepeat, nullptr));
            SetChannelVolume(m, static_cast<uint32_t>(m_board.m_musicChannel), m_board.m_musicVolume);
            if (silent) m->SetMuted(true);
        }
    } else {
        if (silent) m->SetMuted(false);
        m->UnloadSound(kMusicName);
        if (silent) m->SetMuted(true);
        // The old channel number is dropped with the unloaded sound, so later volume changes skip
        // it and the next call can start the music anew.
        m_board.m_musicChannel = 0;
    }
}

void BoardSound::OnMusicSlider() {
    if (!m_board.m_musicSlider) return;
    const int pos = GetVolumeSliderPos(m_board.m_musicSlider);
    if (pos < 0) return;
    m_board.m_musicVolume = pos / 100.0f;
    if (auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp())) app->Settings().bkVolume = pos;
    SetChannelVolume(m_board.GetMusicModule(), static_cast<uint32_t>(m_board.m_musicChannel), m_board.m_musicVolume);
    // The new volume must be stored before this, because ToggleMusic applies m_musicVolume as it
    // switches on. Moving the slider thus also ends a switched-off state.
    if (!m_board.m_musicOn) ToggleMusic();
}

void BoardSound::OnEffectSlider() {
    if (!m_board.m_effectSlider) return;
    const int pos = GetVolumeSliderPos(m_board.m_effectSlider);
    if (pos < 0) return;
    m_board.m_effectVolume = pos / 100.0f;
    if (auto* app = dynamic_cast<CKwzpApp*>(m_board.GetGameApp())) app->Settings().soundVolume = pos;
    // ToggleEffects reads the slider again as it switches on, so the volume ends at the same
    // position as the one stored above.
    if (!m_board.m_effectsOn) ToggleEffects();
}

SceneEntity* BoardSound::MakeVolumeSlider(uint32_t changeEvent) {
    auto* slider = new CMahjongSlider;
    m_board.AddChild(slider);
    // A slider the board did not take has no owner, so it is deleted here. Once attached, it is no
    // longer deleted by this method.
    if (!slider->IsAttached()) {
        delete slider;
        return nullptr;
    }
    PictureInfo track, thumb;
    m_board.GetPictureInfo(&track, "slider_bk", 0);
    m_board.GetPictureInfo(&thumb, "slider_bar", 0);
    // The change event carries the board's id, so slider movements are reported to the board.
    const ObjectEvent change = MakeObjectEvent(m_board.GetId(), changeEvent, 0, 0);
    slider->Create(track, thumb, SLIDER_VERTICAL, &change, 50, 1);
    return slider;
}

int BoardSound::GetVolumeSliderPos(SceneEntity* slider) {
    auto* s = dynamic_cast<CSlider*>(slider);
    // -1 marks an object that is no slider, or null; the callers test for it before they divide by
    // 100.
    return s ? s->GetIntPos() : -1;
}
