// The main view in match mode behind the running application's notification path: a CKwzpApp whose
// game window answers with the view, the match pictures made in memory, and a match host that
// reads the application's blocks and records the requests instead of sending them.
#pragma once
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/core/kwzp_app.h"
#include "app/notifications/game_notify.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/widgets/deferred_message_queue.h"
#include "mainview/match_app_host.h"
#include "mainview/match_display.h"
#include "view_fixture.h"
#include "support/test_markup.h"

// A record of `bytes` bytes with little-endian words and texts at their offsets.
inline std::vector<uint8_t> MatchRecord(size_t bytes, std::initializer_list<std::pair<size_t, int32_t>> words,
                                        std::initializer_list<std::pair<size_t, std::string>> texts = {}) {
    // Every byte starts at zero, so a field the caller doesn't list reads as 0 and a text written
    // below stays terminated.
    std::vector<uint8_t> r(bytes, 0);
    // A word that would cross the record's end is dropped, so one list of offsets also builds
    // short records: with 100 bytes, a word at 184 needs 188 and is skipped. The cast to unsigned
    // makes the shifts well defined for negatives, so -2 is stored as FE FF FF FF.
    for (auto [at, v] : words)
        if (at + 4 <= bytes)
            for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    // Texts are written after the words and are cut to leave one zero byte at the end: at offset
    // 24 of 88 bytes, at most 63 are copied. Unlike the words, the offset isn't checked here; it
    // must be less than `bytes`, because the unsigned subtraction would wrap.
    for (auto [at, t] : texts) std::memcpy(&r[at], t.data(), std::min(t.size(), bytes - at - 1));
    return r;
}

class MatchTestApp : public CKwzpApp {
public:
    struct Frame : GameFrameServices {
        uint32_t GetWindowId() override { return 0; }
        MainViewServices* GetMainView() override { return view; }
        void StartPulse() override {}
        void PostClose() override {}
        void BeginWaitCursor() override {}
        void EndWaitCursor() override {}
        // Null until MakeView sets it, so a test creates the view before it sends notifications.
        MainViewServices* view = nullptr;
    };
    MatchTestApp() {
        m_matchProgram = 1;
        // The same id as the own user in the records, at offset 0 in EnterMatch and at offset 12
        // in a result; change them together.
        Launch().userId = 1001;
        Launch().chair = 0;
        Launch().table = 3;
    }
    ~MatchTestApp() override { m_networkLost = 0; }
    GameFrameServices* GetMainFrame() override { return &frame; }
    void SendSystemBarEvent(const Markup& markup) override { barLines.push_back(TestText(markup)); }
    // Reports success at once and sends nothing; a test delivers the reply itself through
    // EnterMatch.
    int EnterMatchGame() override { return 1; }
    void SetMatchStateWord(int32_t word) { MatchState().state = word; }

    Frame frame;
    std::vector<std::string> barLines;
};

// Reads the application's blocks; the requests go to the log.
class RecordingMatchHost : public AppMatchHost {
public:
    // The log is borrowed from the view's host, so requests from both hosts stand in one list in
    // the order they were made.
    RecordingMatchHost(CGameApp* app, std::vector<std::string>* log) : AppMatchHost(app), m_log(log) {}
    // Counts the call and still passes it to the base, unlike the requests below, which are only
    // logged.
    void SetSecondsToStart(int seconds) override {
        ++ticks;
        AppMatchHost::SetSecondsToStart(seconds);
    }
    void MatchRoundDone() override { m_log->push_back("rounddone"); }
    // Tests compare the whole entry, such as "201230 2002", so its spacing matters.
    void RequestPlayerUpdate(int userId) override { m_log->push_back("201230 " + std::to_string(userId)); }
    void EnterMatchAgain() override { m_log->push_back("entermatch"); }
    int ticks = 0;

private:
    std::vector<std::string>* m_log;
};

// The view's host with the match flags read from the application.
class MatchViewHost : public FakeHost {
public:
    explicit MatchViewHost(CGameApp* app) : m_app(app) { matchMode = true; }
    // The flags are asked of the application on each call, so a changed match state shows without
    // updating this host.
    bool IsMatchStarted() override { return m_app->IsMatchStarted() != 0; }
    bool IsMatchFinished() override { return m_app->IsMatchFinished() != 0; }
    bool IsGameStarted() override { return m_app->IsGameStarted() != 0; }
    int GetUserId() override { return m_app->GetUserId(); }

private:
    CGameApp* m_app;
};

// MakeView comes first in a test, then EnterMatch where the match state matters, then Notify or
// Send.
class MatchViewTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        AddMatchSkin();
    }
    void AddMatchSkin() {
        for (const char* a : {"animation_WaitArrangeTable", "animation_WaitCaclRank", "animation_WaitFinal",
                              "animation_NoSignUp", "animation_MatchBegin", "animation_MatchEnd"})
            AddPicture(a, 200, 120, 3);
        for (const char* b : {"bit_Washout", "bit_MatchEnd", "bit_MatchLate", "bit_MatchStarted", "bit_SystemCancel",
                              "bit_SelfCancel", "bit_WaitSignUpCheck", "bit_SystemRejected"})
            AddPicture(b, 200, 120, 1);
        AddPicture("word_waitmatchstart", 40, 42, 18);
        AddPicture("digit_waitmatchstart", 20, 42, 10);
        AddPicture("word_washturn", 40, 42, 6);
        AddPicture("word_resttable", 40, 42, 11);
        AddPicture("btn_signup", 90, 32, 4);
        AddPicture("btn_giveup", 90, 32, 4);
        AddPicture("bit_systemboard", 270, 200, 1);
        AddPicture("btn_gameset_ok", 60, 26, 4);
        AddPicture("MatchResultDlg", 280, 260, 1);
        AddPicture("digit_MatchRank", 24, 32, 10);
        AddPicture("char_第", 32, 32, 1);
        AddPicture("char_名", 32, 32, 1);
        AddPicture("btn_redcrossEx", 20, 20, 4);
        AddPicture("btn_Award", 80, 28, 4);
        AddPicture("btn_ExChange", 80, 28, 4);
        AddPicture("bit_playerdetail", 300, 320, 1);
        AddPicture("btn_buycharacter", 60, 24, 4);
        AddPicture("bit_Duan", 40, 20, 12);
    }
    // The view of a match visit; the application's enter-match reply comes later.
    CKwzpMainView* MakeView(int w = 1024, int h = 768) {
        // Centring on half the size puts the visible area's top left at 0,0: 1024x768 gives
        // 512,384.
        scene->SetViewCentre(w / 2, h / 2);
        scene->SetViewSize(w, h);
        paint->SetViewSize(w, h);
        view = new CKwzpMainView(&host);
        // Both the match host and the application's window are connected before the view is
        // activated, so neither is missing during activation or layout.
        view->SetMatchHost(&match);
        app.frame.view = view;
        root->AddChild(view);
        view->Activate();
        view->OnLayout();
        return view;
    }
    MatchDisplay* Display() { return view->GetMatchDisplay(); }
    // The payload's real size goes along, which lets tests send records that are too short. The
    // effect may wait in the display's queue, so tests call Settle before they check the result
    // dialog.
    void Notify(uint32_t id, const std::vector<uint8_t>& payload) {
        app.Notify().OnNotify(id, payload.data(), static_cast<uint32_t>(payload.size()));
    }
    // The enter-match reply: the own match record (260 bytes) and the 68-byte state block.
    void EnterMatch(int32_t state, int32_t secondsToStart, int32_t signedUp = 12, int32_t target = 300) {
        // The state block follows the player record, so its offsets count from 260: the state lies
        // at 268. The words at 96 and 100 are the own level and score, 3 and 120 here; a later
        // result can replace them, for instance with 4 and 20.
        auto reply = MatchRecord(260 + 68,
                                 {{0, 1001},
                                  {96, 3},
                                  {100, 120},
                                  {260 + 8, state},
                                  {260 + 32, secondsToStart},
                                  {260 + 36, target},
                                  {260 + 44, signedUp}},
                                 {{20, "自己"}});
        app.OnMatchEntered(reply.data(), reply.size());
    }
    // Calls the view's handler directly with the view as sender, so the handler has returned
    // before the test's next line.
    uint32_t Send(uint32_t code, intptr_t p1 = 0) {
        const ObjectEvent ev = MakeObjectEvent(view->GetId(), code, p1, 0);
        return view->HandleEvent(&ev);
    }
    // Only an identical entry counts; a matching prefix doesn't.
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : host.log) n += e == entry;
        return n;
    }
    bool Logged(const std::string& entry) const { return Count(entry) > 0; }
    // Null counts as not shown, so a window that was never created needs no separate check.
    static bool Shown(SceneEntity* e) { return e && e->IsActive(); }

    // Keep this order: the two hosts take the application's address and the match host also takes
    // the log's. Members are destroyed in reverse, so what they point to outlives them.
    MatchTestApp app;
    MatchViewHost host{&app};
    RecordingMatchHost match{&app, &host.log};
    CKwzpMainView* view = nullptr;
};
