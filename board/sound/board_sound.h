// BoardSound: the board's own sounds, the claim voices' keys, the window's attention request and
// the volume panel with its two switches. The volumes and switches stay the board's fields (the
// voices of the game layer read them). PlayBoardSound and FlashMainWindow are virtual so that a
// test can put a recording part in the board's place. UI thread only.
#pragma once
#include <cstdint>

class CMahjongBoard;
class MusicModule;
class SceneEntity;

// Sets a playing channel's volume (channel 0: nothing plays, nothing to set).
void SetChannelVolume(MusicModule* m, uint32_t channel, float volume);

class BoardSound {
public:
    explicit BoardSound(CMahjongBoard& board) : m_board(board) {}
    virtual ~BoardSound() = default;
    BoardSound(const BoardSound&) = delete;
    BoardSound& operator=(const BoardSound&) = delete;

    // An effect by name (none while the user keeps silence).
    virtual void PlayBoardSound(const char* name);
    // Asks for the user's attention when the game window is not in front.
    virtual void FlashMainWindow();
    // The claim voice's key of a voice kind 0..13; "" for any other kind.
    const char* GetVoiceKey(int kind) const;
    // Opens or closes the volume panel (auto-play stops first); opening sets the sliders to the
    // saved volumes.
    void OnVolumeClicked();
    // A click outside the open panel closes it.
    void OnVolumePanelBlur(int x, int y);
    void ToggleMusic();
    void ToggleEffects();
    // The background music as the saved settings want it (started once, or stopped and unloaded).
    virtual void ApplyMusicSetting();
    // A moved slider: its volume applies and is saved, and a switched-off sound comes back on.
    virtual void OnMusicSlider();
    virtual void OnEffectSlider();
    // A volume slider (track "slider_bk", thumb "slider_bar", the change event, position 50),
    // made and added as the board's child; null when it cannot be attached.
    virtual SceneEntity* MakeVolumeSlider(uint32_t changeEvent);
    // The slider's position 0..100; -1 for anything that is not a slider.
    virtual int GetVolumeSliderPos(SceneEntity* slider);

protected:
    CMahjongBoard& m_board;
};
