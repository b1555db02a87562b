// A headless engine with the side panel "SubSystem" (this game's system bar) under the root, the
// skin pieces it draws made in memory, and a host that records what the bar asks of the
// application. Helpers read back what the chat pane shows.
#pragma once
#include "engine/widgets/widget_fixture.h"

#include <map>
#include <string>
#include <vector>

#include "engine/widgets/object_holder.h"
#include "engine/widgets/text_link.h"
#include "panels/advert/advert_bar_host.h"
#include "app/core/game_app.h"
#include "panels/chat/chat_box.h"
#include "panels/chat/chat_view.h"
#include "panels/input/input_bar.h"
#include "panels/safebox/app_safe_box_services.h"
#include "panels/sidebar/kwzp_system_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "panels/sidebar/system_bar_host.h"
#include "platform/files.h"
#include "platform/screenshot.h"

// What the host answers about one user id. An id missing from the map is a different case from
// these defaults: its gender is -1, not 0.
struct FakeUser {
    std::string name;
    bool member = false;
    bool highlighted = false;
    int gender = 0;
};

// The getters read the public fields at each call, so a test can change an answer while the bar is
// running. Requests are appended as text to log in call order, and chat goes to sent.
class FakeBarHost : public SystemBarHost {
public:
    // The silver operations over the current application, as the running client's host gives them.
    std::shared_ptr<SafeBoxServices> MakeSafeBoxServices() override {
        return std::make_shared<AppSafeBoxServices>(GetGameApp());
    }
    bool IsMatchMode() override { return match; }
    bool IsRandomTableRoom() override { return randomTable; }
    bool IsLookOn() override { return lookOn; }
    bool IsOffline() override { return offline; }
    bool CanTransferSilver() override { return canTransfer; }
    int GetMyUserId() override { return me; }
    int GetMyChair() override { return myChair; }
    int GetTableNo() override { return table; }
    int GetGameId() override { return 77; }
    std::string GetAppName() override { return "kwzp"; }
    std::string GetRoomName() override { return room; }
    std::string GetServerName() override { return "本地服务器"; }
    std::string GetUserName(int id) override {
        auto it = users.find(id);
        // find, unlike operator[], adds no entry for an unknown id; the count checks below serve
        // the same purpose.
        return it == users.end() ? std::string() : it->second.name;
    }
    bool IsUserMember(int id) override { return users.count(id) && users[id].member; }
    bool IsUserHighlighted(int id) override { return users.count(id) && users[id].highlighted; }
    int GetUserGender(int id) override { return users.count(id) ? users[id].gender : -1; }
    int GetBaseSilver() override { return baseSilver; }
    void ResetScoreHistory() override { log.push_back("reset scores"); }
    // The clock stands still until a test changes now, so anything timed by it is repeatable.
    uint32_t TickCount() override { return now; }
    bool SendChat(const std::string& text) override {
        sent.push_back(text);
        return true;
    }
    void RequestPlayerDetail(int id) override { log.push_back("201230 " + std::to_string(id)); }
    void SendRechargeNotice(int kind) override { log.push_back("recharge " + std::to_string(kind)); }
    void OpenUrlInHall(const std::string& url) override { log.push_back("hall " + url); }
    void OpenUrlInBrowser(const std::string& url) override { log.push_back("browser " + url); }
    void OpenFolder(const std::string& folder) override { log.push_back("folder " + folder); }
    void OpenPayPage() override { log.push_back("pay"); }
    std::string GetScreenshotFolder() override { return folder; }
    std::shared_ptr<AdvertBarHost> MakeAdvertBarHost() override { return advertHost; }
    bool CaptureScreen(ScreenImage* out) override {
        // A width of 0 stands for a screen that cannot be read; *out is then left untouched.
        if (!screen.width) return false;
        *out = screen;
        return true;
    }

    bool match = false, randomTable = false, lookOn = false, offline = false, canTransfer = false;
    int me = 1001, myChair = 0, table = 4, baseSilver = 0;
    uint32_t now = 100000;
    std::string room = "新手房";
    std::string folder;
    std::map<int, FakeUser> users;
    std::vector<std::string> sent, log;
    ScreenImage screen;
    std::shared_ptr<AdvertBarHost> advertHost;  // null: the bar has no advert bar
};

// One run of equal format in the pane.
struct PaneRun {
    std::string text;
    uint32_t colour = 0;
    uint32_t style = 0;  // italic, underline, bold and link bits
    // Height of the run's first element. Pictures that join later may have another height.
    int32_t size = 0;
};

// Order of use: change the host's answers that matter during building, such as advertHost, then
// call MakeBar, then use the helpers that send events or read the pane.
class SidePanelTest : public WidgetTest {
protected:
    static constexpr uint32_t kOwnColour = 0x408000, kNameColour = 0xF67130, kTextColour = 0x404040;
    static constexpr uint32_t kStyleBits = 0x10 | 0x20 | 0x80 | 0x2000;

    void SetUp() override {
        // Has to come first: the lines below use the core and the picture helper of the base
        // fixture.
        WidgetTest::SetUp();
        host.folder = plat::ProgramFolderText() + "temp/";
        // 1001 is also the default of host.me, so this entry is the local user and the other two
        // are strangers.
        host.users[1001] = {"我自己", false, false, 0};
        host.users[2002] = {"张三", false, false, 0};
        host.users[3003] = {"李四", false, false, 1};
        core->SetConfigInt(50013, kOwnColour);
        core->SetConfigInt(50014, kNameColour);
        core->SetConfigInt(50015, kTextColour);
        AddSkin();
    }

    void AddSkin() {
        AddPicture("SystemInputBar", 250, 60, 1);
        AddPicture("SystemChatBox1", 250, 8, 1);
        AddPicture("SystemChatBox2", 250, 8, 1);
        AddPicture("SystemChatBox3", 250, 8, 1);
        AddPicture("InputBarBoxBK", 40, 24, 1);
        AddPicture("btnSendChat", 48, 24, 4);
        AddPicture("btnQuickChat", 20, 24, 4);
        for (const char* b : {"btnFace", "lm清屏按钮", "lm截屏按钮", "lm投诉按钮", "lm充值按钮", "lm保险箱按钮"})
            AddPicture(b, 24, 24, 4);
        AddPicture("ovf加油", 48, 48, 4);
        AddPicture("ovfs加油", 32, 32, 2);
        AddPicture("lm系统通知", 36, 16, 1);
        AddPicture("lm会员徽章", 16, 16, 1);
        AddPicture("ovf向前翻页", 24, 20, 4);
        AddPicture("ovf向后翻页", 24, 20, 4);
    }

    // The bar as the main view builds it: named, added, then given its rectangle.
    CKwzpSystemBar* MakeBar(EntityRect rect = EntityRect{550, 30, 800, 590}) {
        bar = new CKwzpSystemBar(&host);
        bar->SetName("SubSystem");
        root->AddChild(bar);
        // The default is 800 - 550 = 250 pixels wide, the width of the input bar and chat box
        // pictures in AddSkin, and 590 - 30 = 560 high.
        bar->SetLayoutRect(&rect);
        Settle();
        return bar;
    }

    // Null before MakeBar or without a chat box. Shown, Runs and LinkCount use the result
    // unchecked, so they need a built bar.
    CChatView* View() { return bar && bar->GetChatBox() ? bar->GetChatBox()->GetView() : nullptr; }

    // What the pane shows: characters as text, faces and pictures as "{description}".
    std::string Shown() {
        std::string out;
        for (TextElement* e = View()->GetHead(); e; e = e->next) out += ElementText(e);
        return out;
    }
    std::string ElementText(const TextElement* e) {
        // The low byte of the code is the first byte of the character: 0xC5D5 gives D5, then C5.
        if (e->flags & RICHTEXT_ELEM_DBCS) return std::string{char(e->code & 0xFF), char((e->code >> 8) & 0xFF)};
        if (e->flags & RICHTEXT_ELEM_CHAR) return std::string(1, char(e->code & 0xFF));
        if (e->flags & RICHTEXT_ELEM_OBJECT) {
            // For an object the code is an id to look up in the scene. One that is not an
            // ObjectHolder, or is no longer found, prints as "{?}".
            auto* holder = dynamic_cast<ObjectHolder*>(scene->FindObject(e->code));
            return "{" + std::string(holder ? holder->GetDescription() : "?") + "}";
        }
        return "";
    }
    std::vector<PaneRun> Runs() {
        std::vector<PaneRun> runs;
        for (TextElement* e = View()->GetHead(); e; e = e->next) {
            const uint32_t style = e->flags & kStyleBits;
            const int32_t size = e->height;
            const bool text = (e->flags & (RICHTEXT_ELEM_CHAR | RICHTEXT_ELEM_DBCS)) != 0;
            // A new colour or style starts a run, but a new height does so only for text. A face
            // taller than the letters before it therefore stays in their run, while text after a
            // run that began with a face starts its own if the heights differ.
            if (runs.empty() || runs.back().colour != e->color || runs.back().style != style ||
                (text && runs.back().size != size))
                runs.push_back(PaneRun{"", e->color, style, size});
            runs.back().text += ElementText(e);
        }
        return runs;
    }
    // Counts linked elements, not links: a link over four characters adds 4. Compare with 0 rather
    // than with a number of links.
    int LinkCount() {
        int n = 0;
        for (TextElement* e = View()->GetHead(); e; e = e->next)
            if (e->flags & RICHTEXT_STYLE_LINK) ++n;
        return n;
    }
    // A record of `bytes` bytes with words and texts put at their offsets.
    static std::vector<uint8_t> Record(size_t bytes, std::initializer_list<std::pair<size_t, int32_t>> words,
                                       std::initializer_list<std::pair<size_t, std::string>> texts = {}) {
        std::vector<uint8_t> r(bytes, 0);
        // Copied in the machine's byte order. Each offset must leave 4 bytes inside the record.
        for (auto [at, v] : words) std::memcpy(&r[at], &v, 4);
        // The cap keeps the last byte 0, so the text stays terminated. With 52 bytes and a text at
        // 48 at most 3 bytes are copied. The offset must be below the record size, or the unsigned
        // subtraction wraps.
        for (auto [at, t] : texts) std::memcpy(&r[at], t.data(), std::min(t.size(), bytes - at - 1));
        return r;
    }
    void ChatFrom(int sender, const std::string& text) {
        // The sender is at offset 0 and the text at 48, with one byte more for the terminator:
        // "abc" makes a record of 52 bytes.
        const auto r = Record(48 + text.size() + 1, {{0, sender}}, {{48, text}});
        bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarChatLine), r.data(), uint32_t(r.size()), 0});
    }
    void TableChat(int sender, int kind, const std::string& text) {
        // This record differs from ChatFrom's: the kind is at offset 8 and the text already starts
        // at 36. Bytes not named here stay 0.
        const auto r = Record(36 + text.size() + 1, {{0, sender}, {8, kind}}, {{36, text}});
        bar->OnUiEvent(GameUiEvent{Wire(UiEvent::BarChatMessage), r.data(), uint32_t(r.size()), 0});
    }
    // What the input bar's edit submits: a heap text the bar frees.
    void Submit(const std::string& text) {
        // Must come from malloc, not new, to match the way the receiver releases it. The extra
        // byte holds the terminator, which the memcpy below takes along.
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        // The pointer travels as an integer in the event's first parameter. The helper must not
        // touch the text after HandleEvent, since it no longer owns it.
        const ObjectEvent ev =
            MakeObjectEvent(bar->GetId(), Wire(UiEvent::BarSendChat), reinterpret_cast<intptr_t>(copy), 0);
        bar->HandleEvent(&ev);
    }

    // The bar is given this object's address, not a copy, so later changes to its fields reach the
    // bar.
    FakeBarHost host;
    // Set by MakeBar; ChatFrom, TableChat and Submit use it without a check.
    CKwzpSystemBar* bar = nullptr;
};
