// The mahjong layer's and this game's system bars. The mahjong layer adds the seam below the
// advert bar, its own chat box and input bar and a taller chat margin; this game adds the recharge
// button, its fourteen dialect quick phrases with their voices, and shows silver lines only for
// its own seat.
#pragma once
#include "panels/sidebar/game_system_bar.h"

constexpr int kKwzpQuickPhraseCount = 14;
constexpr uint32_t kQuickPhraseColour = 8421440;

class CMahjongSystemBar : public CGameSystemBar {
public:
    explicit CMahjongSystemBar(SystemBarHost* host) : CGameSystemBar(host) {}
    void Create() override;
    SurfaceEntity* GetSeamSurface() const { return m_seam; }

protected:
    CChatBox* NewChatBox() override;
    CInputBar* NewInputBar() override;
    void LayoutBackground(double left, double top, int width, int operate, int advert, int userList) override;
    int ChatBoxMargin() override;
    int UserListDrop() override { return 2; }

    SurfaceEntity* m_seam = nullptr;
};

class CKwzpSystemBar : public CMahjongSystemBar {
public:
    explicit CKwzpSystemBar(SystemBarHost* host) : CMahjongSystemBar(host) {}

    uint32_t OnMessage(const ObjectEvent* ev) override;
    void ShowTableChat(const uint8_t* record, size_t length) override;
    void OnSilverChanged(const uint8_t* record, size_t length) override;
    void AddQuickPhrases() override;
    virtual void OpenRechargePage();
    // The index (0..13) of the wrapped quick phrase equal to text, else -1.
    int FindQuickPhrase(const std::string& text);
    // The phrase wrapped as it is sent: its colour tag, the phrase, a line end.
    static std::string WrappedQuickPhrase(int index);
    uint32_t GetVoiceChannel() const { return m_voiceChannel; }

protected:
    CInputBar* NewInputBar() override;
    void CreateOperateButtons(CInputBar* bar) override;
    Markup ChatTextMarkup(const std::string& text) override;
    // The voice of a quick phrase; the previous one stops first.
    void PlayQuickPhraseVoice(int index, int gender);

    uint32_t m_voiceChannel = 0;
};
