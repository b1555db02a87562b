// The mahjong layer's and this game's application objects. CKwzpApp embeds the connection and the
// game data and keeps the GAMESET settings; its start-up reads them, connects and creates the
// game window, its exit writes them back.
#pragma once
#include "app/core/game_app.h"
#include "app/requests/connection_frame_requests.h"
#include "app/requests/game_connection.h"
#include "app/notifications/game_notify.h"
#include "rules/gamedata/kwzp_game_data.h"

class CMahjongApp : public CGameApp {
public:
    using CGameApp::CGameApp;

    // A lost connection: clears the board, sets the network-lost flag (no more hall status; the
    // client starts itself again at exit) and shows the closing notice. Nothing offline.
    virtual void OnNetworkFailure();
    // The same with the game window's text: the table cleared and its controls hidden, the flag set,
    // one notice.
    void OnConnectionLost(const Markup& text, int seconds, int style, const char* face) override;
    virtual int GetRejectKanPaiAsk() { return 0; }
    virtual int GetKeepSilence() { return 0; }
    // Nothing while the game is silenced, else the sound.
    int PlayAppSound(const char* sound, uint32_t flags) override;

protected:
    // Plays a sound resource; the audio layer provides it.
    virtual int PlayResourceSound(const char*, uint32_t) { return 0; }
};

class CKwzpApp : public CMahjongApp {
public:
    CKwzpApp();
    ~CKwzpApp() override;

    // Settings, then the frame's start-up, then the game window. 0 ends the start-up.
    int InitInstance(const std::string& commandLine) override;
    // Writes the settings, then the frame's exit.
    int ExitInstance() override;

    int GetChairCount() override { return 4; }
    CGameConnection* GetConnection() override { return &m_connection; }
    CKwzpConnection& Connection() { return m_connection; }
    CKwzpGameData* GetGameData() override { return &m_gameData; }
    uint8_t* GetTableRecord() override;
    uint8_t* GetTableSnapshot() override { return m_gameData.GetTableSnapshot(); }
    GameNotifyDispatch* GetNotifyDispatch() override { return &m_notify; }
    CGameNotify* GetNotifyDispatcher() override { return &m_notify; }
    CKwzpNotify& Notify() { return m_notify; }
    GameFrameRequests* GetFrameRequests() override { return &m_frameRequests; }
    int GetExitRequestCount() override { return m_gameData.GetExitRequestCount(); }
    uint32_t GetExitRequestTick() override { return m_gameData.GetExitRequestTick(); }
    int IsQuickCatchOn() override { return IsQuickCatch(); }

    void LoadGameSettings();
    bool SaveGameSettings();
    GameSettings& Settings() { return m_gameSet; }
    int IsQuickCatch() { return m_gameSet.quickCatch != 0; }
    int GetKeepSilence() override { return m_gameSet.keepSilence; }
    int GetRejectKanPaiAsk() override { return m_gameSet.rejectKanPaiAsk; }
    int GetSoundEffect() { return m_gameSet.soundEffect; }

    // This game's message box, its silver and subsidy texts.
    void ShowMessageBox(const Markup& text, const BoxAction& ok, const BoxAction& cancel, int seconds, int style,
                        const char* face);
    void OnSilverTooLow(const uint8_t* reply, size_t length) override;
    void OnSubsidyConfig(int result, const std::string& error, int value, const uint8_t* config) override;
    void OnSubsidyResult(int result, const std::string& error, int value, int destination, int amount) override;
    int GetVoice() { return m_gameSet.voice; }

protected:
    std::unique_ptr<GameFrameServices> MakeFrameWindow() override;

private:
    GameSettings m_gameSet;
    CKwzpConnection m_connection;
    ConnectionFrameRequests m_frameRequests{m_connection};
    // The game data is made after the dispatcher and goes before it.
    CKwzpNotify m_notify{this};
    CKwzpGameData m_gameData;
};
