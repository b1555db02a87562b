// The mobile-app QR board's controls, the app page, and the QR picture made from a text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core/game_app.h"
#include "board/kwzp_board.h"
#include "board/qr/qr_bitmap.h"
#include "engine/core/picture_entity.h"
#include "engine/graphics/resource_module.h"
#include "engine/widgets/button.h"
#include "platform/profile.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr const char* kMobileAppPath = "/kwzp.html";

}  // namespace

// m_qrBackground must exist before this is called, because the close and site buttons are placed
// from its position and attached to it. Without it only the toggle button is made.
void CKwzpBoard::CreateQrControls() {
    m_qrButton = CreateButton("手机二维码_按钮", EVT_QR_TOGGLE, nullptr, 1, 0, 0);
    if (m_qrButton) {
        m_qrButton->Deactivate();
        m_qrButton->Refresh();
    }
    if (!m_qrBackground) return;
    const double x = m_qrBackground->GetX(), y = m_qrBackground->GetY();
    // The offsets count from the background's position: with it at (500, 300) the close button
    // goes to (576, 191). A button that could not be made is returned as null and its member stays
    // null.
    auto make = [this, x, y](const char* picture, uint32_t event, double dx, double dy) {
        Button* b = CreateButton(picture, event, nullptr, 1, 0, 0);
        if (!b) return b;
        b->MoveTo(x + dx, y + dy);
        b->SetTopMost();
        b->SetZ(52002.0);
        m_qrBackground->AttachComponent(b, CF_FOLLOW_ALL);
        return b;
    };
    m_qrCloseButton = make("手机二维码_关闭", EVT_QR_CLOSE, 76, -109);
    m_qrSiteButton = make("手机二维码_前去官网", EVT_QR_SITE, 44, 109);
    m_qrBackground->Deactivate();
    m_qrBackground->Refresh();
}

std::string CKwzpBoard::GetMobileAppPage() {
    CGameApp* app = GetGameApp();
    const std::string host = app ? plat::ReadProfileString("Web", "WebHost", "", app->GetAppIniPath()) : std::string();
    // Without a host the result is empty and not the bare path, and OpenMobileAppPage takes an
    // empty page as nothing to open.
    return host.empty() ? std::string() : host + kMobileAppPath;
}

void CKwzpBoard::OpenMobileAppPage() {
    const std::string page = GetMobileAppPage();
    CGameApp* app = GetGameApp();
    if (app && !page.empty()) app->OpenUrlInBrowser(page, 0);
}

int CKwzpBoard::MakeQrPicture(const char* text) {
    const std::vector<uint8_t> file = qr_bitmap::MakeBitmap(qr_bitmap::Encode(text));
    ResourceModule* resources = GetResourceModule();
    if (file.empty() || !resources) return 0;
    // The vector ends with this method, so the bytes move to a heap block that is passed to the
    // resource module and not freed here. The result is 1 once the block has been handed over.
    auto* block = static_cast<uint8_t*>(std::malloc(file.size()));
    if (!block) return 0;
    std::memcpy(block, file.data(), file.size());
    resources->AddMemory("QRCode_Image.bmp", block, static_cast<uint32_t>(file.size()));
    return 1;
}
