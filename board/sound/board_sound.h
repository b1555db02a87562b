// BoardSound: the board's own sounds, the claim voices' keys, the window's attention request and
// the volume panel with its two switches. The volumes and switches stay the board's fields (the
// voices of the game layer read them). PlayBoardSound and FlashMainWindow are virtual so that a
// test can put a recording part in the board's place. UI thread only.
#pragma once
#include <cstdint>

class CMahjongBoard;
class MusicModule;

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

protected:
    CMahjongBoard& m_board;
};
