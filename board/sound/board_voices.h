// BoardVoices: the spoken voices of the table, a part the board owns: tile and claim voices by the
// speaker's sex and the table's spoken variant (the user's choice, else one picked at random once
// per table) and the quick-speak phrases. A claim voice still playing is cut short by the next
// tile's. Without the engine's music module nothing plays. UI thread only.
#pragma once
#include <cstdint>
#include <string>

class CKwzpBoard;

class BoardVoices {
public:
    explicit BoardVoices(CKwzpBoard& board) : m_board(board) {}
    BoardVoices(const BoardVoices&) = delete;
    BoardVoices& operator=(const BoardVoices&) = delete;

    void PlayTileVoice(int seat, int tile);
    void PlayVoice(int seat, const char* key);
    void PlayQuickSpeakSound(int chair, int phrase);
    // The spoken variant is chosen again at the next voice.
    void ResetVoiceDialect() { m_voiceDialect = -1; }
    int ChooseVoiceDialect();
    bool VoicesAllowed();
    // "male%d_" / "female%d_" of the seat's player with the table's spoken variant.
    std::string VoicePrefix(int seat);

    int32_t m_voiceDialect = -1;
    // A claim voice plays (1) on channel m_voiceState2.
    int32_t m_voiceState1 = 0;
    int32_t m_voiceState2 = 0;

private:
    CKwzpBoard& m_board;
};
