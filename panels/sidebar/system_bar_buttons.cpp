// The side panel's operate buttons on the input bar and what they do: clear the chat, the face
// page, the screenshot, the complaint page and the safe box; the quick phrases of the frame.
#include <ctime>
#include <filesystem>

#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/rich_text_markup.h"
#include "panels/chat/chat_box.h"
#include "panels/chat/chat_view.h"
#include "panels/input/input_bar.h"
#include "panels/sidebar/game_system_bar.h"
#include "panels/sidebar/system_bar_events.h"
#include "panels/sidebar/system_bar_host.h"
#include "platform/files.h"
#include "platform/screenshot.h"

namespace {
constexpr int kTipWidth = 120;
constexpr int kScreenshotQuality = 75;
// Plain texts without a colour tag, handed to the input bar as they stand.
const char* const kFramePhrases[] = {
    "快点吧，我等到花儿也谢了!",  "我是菜鸟，大侠手下留情!", "小意思，这些赏你的。",  "晕，打错牌啦!",
    "不要走，再战三百回合!",      "555~~~你们都欺负我!",     "这牌打的也太给力了吧!", "神马都是浮云，打好牌才是关键。",
    "真不好意思，我要离开一会。", "下次再玩，我要走了。"};
}  // namespace

// The closing slash is needed: TakeScreenshot appends the file name directly to this text.
std::string SystemBarHost::GetScreenshotFolder() { return plat::DataFolderText() + "temp/"; }
// Answers false and leaves the image untouched, so this version supplies no picture.
bool SystemBarHost::CaptureScreen(ScreenImage*) { return false; }

CInputBar* CGameSystemBar::NewInputBar() { return new CInputBar; }

// Builds the button and its tip as children of this panel, then hands the button to the bar. The
// event carries this panel's id and the command, and OnMessage tells the buttons apart by that
// command. A null name leaves the button unnamed; a null bar skips only the last step.
Label* CGameSystemBar::AddOperateButton(CInputBar* bar, const char* picture, uint32_t command, const char* name,
                                        const Markup& tip) {
    auto* button = new Button;
    AddChild(button);
    PictureInfo info;
    GetPictureInfo(&info, picture, 0);
    const ObjectEvent ev = MakeObjectEvent(GetId(), command, 0, 0);
    button->Create(info, &ev, 0, 4);
    button->SetSound(1, "SndTouchButton");
    button->SetSound(2, "SndHitButton");
    button->Activate();
    if (name) button->SetName(name);
    auto* label = new Label;
    AddChild(label);
    label->AttachTo(button, tip, kTipWidth);
    if (bar) bar->AddButton(button);
    return label;
}

// The order of the calls is the order in which the bar receives the buttons. Only the face
// button's tip is kept, because ToggleFacePage has to hide it.
void CGameSystemBar::CreateOperateButtons(CInputBar* bar) {
    m_faceTip = AddOperateButton(bar, "btnFace", CMD_BAR_FACES, "系统栏表情按钮", " 表情 ");
    AddOperateButton(bar, "lm清屏按钮", CMD_BAR_CLEAR_CHAT, nullptr, "清除聊天");
    AddOperateButton(bar, "lm截屏按钮", CMD_BAR_SCREENSHOT, nullptr, " 截图 ");
    AddOperateButton(bar, "lm投诉按钮", CMD_BAR_COMPLAINT, nullptr, " 投诉 ");
}

void CGameSystemBar::CreateInputBar() {
    CInputBar* bar = NewInputBar();
    if (m_host) bar->SetSafeBoxServices(m_host->MakeSafeBoxServices());
    // The bar becomes a child before the deposit menu and the phrases are set up, since those
    // steps fetch it again through GetInputBar instead of taking this pointer.
    AddChild(bar);
    bar->Activate();
    CreateOperateButtons(bar);
    // Without a host, or when the host does not allow silver transfers, neither the safe-box
    // button nor its deposit menu is made.
    const bool safeBox = m_host && m_host->CanTransferSilver();
    if (safeBox) AddOperateButton(bar, "lm保险箱按钮", CMD_BAR_SAFE_BOX, "系统栏划银按钮", " 保险箱 ");
    if (safeBox) PrepareDepositMenu();
    AddQuickPhrases();
}

void CGameSystemBar::AddQuickPhrases() {
    CInputBar* bar = GetInputBar();
    if (!bar) return;
    for (const char* phrase : kFramePhrases) bar->AddQuickPhrase(phrase);
}

void CGameSystemBar::PrepareDepositMenu() {
    if (CInputBar* bar = GetInputBar()) {
        // The amounts are loaded before the menu is created, and OnSafeBoxButton loads them again
        // on each press before it refreshes the menu.
        bar->LoadQuickAmounts();
        bar->CreateDepositMenu(100, 20);
    }
}

void CGameSystemBar::OnSafeBoxButton() {
    if (CInputBar* bar = GetInputBar()) {
        bar->ShowDepositMenu(1);
        bar->LoadQuickAmounts();
        bar->RefreshDepositMenu();
    }
}

void CGameSystemBar::ClearChat() {
    if (CChatBox* box = GetChatBox()) box->Clear();
}

void CGameSystemBar::ToggleFacePage() {
    // The tip stays while the pointer rests on the button, over the page's faces.
    if (m_faceTip) m_faceTip->Hide();
    if (CChatBox* box = GetChatBox()) box->ToggleFacePage();
}

void CGameSystemBar::OpenComplaintPage() {
    if (!m_host) return;
    const std::string site = m_host->GetComplaintSite();
    // An empty site is passed on as it is, without the path, so the host never gets an address
    // that lacks its site. Game id 12 adds "/advice.aspx?gameid=12".
    m_host->OpenComplaintPage(site.empty() ? site
                                           : site + "/advice.aspx?gameid=" + std::to_string(m_host->GetGameId()));
}

// Writes the screen to a JPEG in the host's screenshot folder and reports the outcome as a chat
// line. A folder that cannot be made and a failed capture both end up in result.error, so one
// branch reports either.
void CGameSystemBar::TakeScreenshot() {
    if (!m_host) return;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char name[260];
    // Month and day, like the time, are packed into one number without leading zeros: for app "a"
    // and user 7, 5 March 2024 at 09:07:03 gives "a_7_2024305_90703".
    std::snprintf(name, sizeof name, "%s_%d_%d%d_%d", m_host->GetAppName().c_str(), m_host->GetMyUserId(),
                  t.tm_year + 1900, (t.tm_mon + 1) * 100 + t.tm_mday, t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec);
    const std::string folder = m_host->GetScreenshotFolder();
    const std::string path = folder + name + ".jpg";
    std::string error;
    const std::filesystem::path dir = plat::MapPath(folder, &error);
    std::error_code ec;
    ScreenshotResult result;
    // The test reads ec, not the return value, because create_directories also answers false when
    // the folder already exists. An empty mapped path ends the test before any folder is made.
    if (dir.empty() || (std::filesystem::create_directories(dir, ec), ec)) {
        result.error = "the folder " + folder + " cannot be made";
    } else {
        result = CaptureScreenToJpeg(path, kScreenshotQuality,
                                     [this](ScreenImage* out) { return m_host->CaptureScreen(out); });
    }
    if (!result.written) {
        ChatLine(" <z=lm系统通知><c=255> 游戏截图保存失败：" + EscapeRichText(result.error) + "\r\n");
        return;
    }
    // Set only after a successful write, so a failed attempt keeps the path of the previous
    // screenshot.
    m_lastScreenshot = path;
    // The folder opens from the link; a name the tag could not hold is shown as text.
    if (const auto link = LinkTextMarkup(folder, "临时目录"))
        ChatLine(" <z=lm系统通知><c=255> 游戏截图已保存到" + *link + "<c=255>\r\n");
    else
        ChatLine(" <z=lm系统通知><c=255> 游戏截图已保存到" + EscapeRichText(folder) + "\r\n");
}
