// The mobile-app QR board's controls, the app page, and the QR picture made from a text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core/game_app.h"
#include "board/windows/qr_board.h"

#include "board/board_visibility.h"
#include "board/kwzp_board.h"
#include "board/windows/qr_bitmap.h"
#include "engine/core/picture_entity.h"
#include "engine/graphics/resource_module.h"
#include "engine/widgets/button.h"
#include "platform/profile.h"
#include "engine/widgets/widget_support.h"

namespace {

constexpr const char* kMobileAppPath = "/kwzp.html";

void Hide(SceneEntity* e) {
    if (!e) return;
    e->Deactivate();
    e->Refresh();
}

}  // namespace

// Half the background's own size goes into its position: a background 200 wide on a board at left
// 0 and 1000 wide gets x = 1000 - 90 - 100 - 30 = 780. The picture is placed from the background's
// new position, so the background has to be moved first.
void QrBoard::Layout(double left, double top, double width, bool fitsWorkArea) {
    PlaceAt(toggle, left + width - 75, top + 65);
    if (fitsWorkArea) {
        if (background) {
            const double w = background->GetWidth(), h = background->GetHeight();
            PlaceAt(background, left + width - 90 - w / 2 - 30, top + 65 + h / 2);
            PlaceAt(picture, background->GetX(), background->GetY() - 30);
        }
        // With a picture present the toggle is hidden even where the window fits; without one it
        // keeps its state.
        if (toggle && picture) Hide(toggle);
    } else {
        Hide(background);
        Hide(picture);
        Hide(toggle);
    }
}

// The background's active state alone decides the direction; the picture and the toggle follow it.
void QrBoard::Toggle(bool fitsWorkArea) {
    if (background && background->IsActive()) {
        Close();
        return;
    }
    SetShown(background, true);
    if (!fitsWorkArea) SetShown(toggle, false);
    SetShown(picture, true);
}

void QrBoard::Close() {
    SetShown(background, false);
    SetShown(picture, false);
    SetShown(toggle, false);
}

std::string QrBoard::MobileAppPage(const std::string& webHost) {
    return webHost.empty() ? std::string() : webHost + kMobileAppPath;
}

void QrBoard::CreateQrControls() {
    if (!m_board) return;
    toggle = m_board->CreateButton("手机二维码_按钮", Wire(BoardEvent::QrToggle), nullptr, 1, 0, 0);
    if (toggle) {
        toggle->Deactivate();
        toggle->Refresh();
    }
    PictureEntity* back = background;
    // Without a background the close and site buttons stay null, while the toggle made above
    // remains.
    if (!back) return;
    const double x = back->GetX(), y = back->GetY();
    auto make = [this, back, x, y](const char* picture, uint32_t event, double dx, double dy) {
        Button* b = m_board->CreateButton(picture, event, nullptr, 1, 0, 0);
        if (!b) return b;
        b->MoveTo(x + dx, y + dy);
        b->SetTopMost();
        b->SetZ(52002.0);
        // Layout moves the background and not these buttons, and Close hides it without naming
        // them. Both rely on this attachment, so a button added here without it would be left
        // behind.
        back->AttachComponent(b, CF_FOLLOW_ALL);
        return b;
    };
    close = make("手机二维码_关闭", Wire(BoardEvent::QrClose), 76, -109);
    site = make("手机二维码_前去官网", Wire(BoardEvent::QrSite), 44, 109);
    back->Deactivate();
    back->Refresh();
}

// A missing board, a missing app and an empty WebHost all end as an empty string, which
// OpenMobileAppPage takes as nothing to open.
std::string QrBoard::GetMobileAppPage() {
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    return QrBoard::MobileAppPage(app ? plat::ReadProfileString("Web", "WebHost", "", app->GetAppIniPath())
                                      : std::string());
}

void QrBoard::OpenMobileAppPage() {
    const std::string page = GetMobileAppPage();
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    if (app && !page.empty()) app->OpenUrlInBrowser(page, 0);
}

int QrBoard::MakeQrPicture(const char* text) {
    const std::vector<uint8_t> file = qr_bitmap::MakeBitmap(qr_bitmap::Encode(text));
    ResourceModule* resources = m_board ? m_board->GetResourceModule() : nullptr;
    if (file.empty() || !resources) return 0;
    auto* block = static_cast<uint8_t*>(std::malloc(file.size()));
    if (!block) return 0;
    // The vector's memory ends with this call, so the picture gets its own malloc block, which
    // goes to AddMemory and is not freed here.
    std::memcpy(block, file.data(), file.size());
    resources->AddMemory("QRCode_Image.bmp", block, static_cast<uint32_t>(file.size()));
    return 1;
}
