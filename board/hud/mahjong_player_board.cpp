/*
 * Draws one seat's name plate onto a surface and runs the pictures attached to it. CreatePlate
 * builds the surface and its children and works out how much room the marks leave for the name;
 * SetChair then ties the plate to a player, binds the mouse and shows it. Changes of hover,
 * highlight or flower count are stored first and then go through the virtual Redraw to DrawPlate,
 * which repaints the whole surface. While m_chair is negative DrawPlate does nothing, so the chair
 * must be set before anything appears.
 */
#include "app/core/ui_events.h"
#include "board/hud/mahjong_player_board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/game_app.h"
#include "board/mahjong_board.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/widgets/bitmap_font_text.h"
#include "platform/markup_text.h"

namespace {

constexpr const char* kPlatePicture = "PlayerBoardSmall";
constexpr uint32_t kPlateTextColour = 0xCEE4B7;
constexpr double kPulseStep = 0.1, kPulseUpper = 1.0, kPulseLower = 0.3;
constexpr uint32_t kPulsePeriod = 200;

constexpr int32_t kNameFont = 14;
constexpr int32_t kNameGap = 2;
// The flower flag is painted at this x, so the name has to end kNameGap before it, at 198.
constexpr int32_t kFlowerFlagX = 200;

// The width the centred text takes: a full cell per GBK pair, half a cell per byte.
int32_t NameWidth(const std::string& name) {
    int32_t w = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool pair = static_cast<unsigned char>(name[i]) >= 0x81 && i + 1 < name.size();
        w += pair ? kNameFont : (kNameFont + 1) / 2;
        i += pair ? 1 : 0;
    }
    return w;
}

// A name wider than `room` loses whole characters from its end and shows ".." instead.
std::string FitName(const std::string& name, int32_t room) {
    if (NameWidth(name) <= room) return name;
    std::string kept;
    for (size_t i = 0; i < name.size();) {
        const size_t n = static_cast<unsigned char>(name[i]) >= 0x81 && i + 1 < name.size() ? 2 : 1;
        if (NameWidth(kept + name.substr(i, n) + "..") > room) break;
        kept += name.substr(i, n);
        i += n;
    }
    return kept + "..";
}

// Names come from the server and the hall: printed as they are, never read as markup.
Markup PlainName(const std::string& name) { return EscapeName(name); }

}  // namespace

CMahjongPlayerBoard::CMahjongPlayerBoard(CMahjongBoard* board, int seat) : m_board(board), m_seat(seat) {}

// Only the hover flag changes here; the virtual Redraw picks the frame, so a derived plate can
// show hover its own way. The event goes on to the base class in either case.
uint32_t CMahjongPlayerBoard::HandleEvent(const ObjectEvent* ev) {
    if (ev && ev->code == Wire(PlateEvent::PointerEnter)) {
        m_hover = 1;
        Redraw();
    } else if (ev && ev->code == Wire(PlateEvent::PointerLeave)) {
        m_hover = 0;
        Redraw();
    }
    return VisualObject::HandleEvent(ev);
}

void CMahjongPlayerBoard::CreatePlate(int seat, bool badgeLeft) {
    m_seat = seat;
    // The room starts as the full plate width, with -1 standing for no right limit yet, and the
    // KeepNameClearOf calls below narrow it.
    m_nameLeft = 0;
    m_nameRight = -1;
    PictureInfo plate;
    GetPictureInfo(&plate, kPlatePicture, 0);
    m_background =
        CreateSurface(plate.width > 0 ? plate.width : 1, plate.height > 0 ? plate.height : 1, kPlateKeyColour);
    if (!m_background) return;
    m_background->SetTopMost();
    m_background->SetZ(1000.0);
    m_background->SetTextColour(0xFFFFFF, 1.0);
    SetInner(m_background, CF_FOLLOW_ALL);

    const double z = m_background->GetZ() + 0.1;
    // The children are placed from these edges while the plate is still unturned; once attached
    // they follow it, so Layout may turn it only afterwards.
    const double L = m_background->GetLeft(), R = m_background->GetRight(), y = m_background->GetY();
    m_diceSurface = CreateSurface(50, 30, kPlateKeyColour);
    if (m_diceSurface) {
        // Beside the plate's outer end, past the marks there (centred at R + 18), off its name.
        m_diceSurface->MoveTo(R + 36 + 25, y + 3);
        m_diceSurface->SetZ(z);
        m_background->AttachComponent(m_diceSurface, kPlateChildFollow);
    }
    PictureInfo badge;
    GetPictureInfo(&badge, "animation_AutoPlay", 0);
    m_badge = CreatePicture(&badge);
    if (m_badge) {
        // Beside the plate's left end; on the top and own plates inside it, as the top seat's
        // tiles and the control panel lie close beside those.
        const bool inside = seat == 1 || seat == 3;
        m_badge->MoveTo(badgeLeft ? (inside ? L + 18 : L - 18) : R - 5, y + 3);
        m_badge->SetZ(z);
        m_background->AttachComponent(m_badge, kPlateChildFollow);
    }
    m_flowerDigits = new NumberText;
    AddChild(m_flowerDigits);
    if (!m_flowerDigits->GetObjectModule()) {
        // Not in a scene: nothing would own it.
        delete m_flowerDigits;
        m_flowerDigits = nullptr;
    } else {
        m_flowerDigits->CreateDigits("digit_flower", 2);
        m_flowerDigits->MoveTo(R - 40, y + 1);
        m_flowerDigits->SetZ(z);
        m_flowerDigits->Refresh();
        m_background->AttachComponent(m_flowerDigits, kPlateChildFollow);
    }
    // Called only once both children are placed, because their edges are read. A child that could
    // not be made is null and is ignored.
    KeepNameClearOf(m_badge);
    KeepNameClearOf(m_flowerDigits);
    PictureInfo flag;
    GetPictureInfo(&flag, "flag_hua", 0);
    // The flag is painted on the surface and is no child, so its room is reserved by hand. It is
    // kept free even with no flowers, so the name does not shift when the first one comes.
    if (flag.image) m_nameRight = std::min(m_nameRight < 0 ? plate.width : m_nameRight, kFlowerFlagX - kNameGap);
    char name[32];
    std::snprintf(name, sizeof name, "玩家姓名板%d", seat);
    SetName(name);
}

void CMahjongPlayerBoard::Create(int seat) { CreatePlate(seat, false); }

// On a plate 240 wide, a mark reaching from 6 to 30 moves the left limit to 32, and one starting
// at 190 moves the right limit to 188. Rounding goes towards the name's side, and max and min only
// ever narrow the room, so the order of calls does not matter.
void CMahjongPlayerBoard::KeepNameClearOf(SceneEntity* mark) {
    if (!mark || !m_background) return;
    const double L = m_background->GetLeft(), R = m_background->GetRight();
    const double left = mark->GetLeft() - L, right = mark->GetRight() - L;
    if (right <= 0 || left >= R - L) return;  // beside the plate
    if (mark->GetX() < (L + R) / 2)
        m_nameLeft = std::max(m_nameLeft, static_cast<int32_t>(std::ceil(right)) + kNameGap);
    else
        m_nameRight = std::min(m_nameRight < 0 ? static_cast<int32_t>(R - L) : m_nameRight,
                               static_cast<int32_t>(std::floor(left)) - kNameGap);
}

// Each call repaints from nothing: plate, face, name, then the flower flag on top. Without a
// seated user the plate is drawn bare and the drawn name stays empty.
void CMahjongPlayerBoard::DrawPlate(int frame) {
    if (m_chair < 0 || !m_background) return;
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    GameUserRecord* user = app ? app->SeatRecord(m_chair) : nullptr;
    m_background->Clear();
    PictureInfo plate;
    GetPictureInfo(&plate, kPlatePicture, frame);
    m_background->DrawPicture(&plate, 0, 0, 0, 0, 0.0, 1.0);
    m_drawnFrame = frame;
    m_drawnName.clear();
    const int32_t w = m_background->GetSurfaceWidth(), h = m_background->GetSurfaceHeight();
    if (user) {
        MainViewServices* view = app->GetMainView();
        const std::string picture = view ? view->GetCharacterPicture(user->character, 1) : std::string();
        int32_t left = m_nameLeft;
        const int32_t right = m_nameRight < 0 ? w : m_nameRight;
        if (!picture.empty()) {
            PictureInfo face;
            GetPictureInfo(&face, picture.c_str(), 0);
            m_background->DrawPicture(&face, 50, h - 33, -1, -1, 0.0, 1.0);
            // A face 32 wide moves the left limit to 84; if its picture was not found the limit
            // stays where the marks left it.
            if (face.image) left = std::max(left, 50 + face.width + kNameGap);
        }
        m_background->SetTextColour(kPlateTextColour, 1.0);
        m_background->SetFont(kNameFont, 400, "宋体");
        // Centred on the plate; a name that would reach under a mark there is centred in the room
        // the marks leave, and cut to it.
        const std::string name =
            FitName(std::string(user->name, strnlen(user->name, sizeof user->name)), std::max(0, right - left));
        m_drawnName = name;
        const int32_t half = NameWidth(name) / 2;
        // On a plate 240 wide with limits 84 and 198, a name 84 wide would span 78 to 162 and run
        // under the face, so it is centred at 141 and spans 99 to 183.
        const int32_t cx = w / 2 - half >= left && w / 2 + half <= right ? w / 2 : (left + right) / 2;
        m_background->DrawTextCentred(cx, h / 2, PlainName(name));
    }
    // Clear has wiped the flower flag along with the rest, so it is painted again before the
    // refresh.
    DrawFlowerCount();
    m_background->Refresh();
}

// Highlight wins over hover: frame 1 while highlighted, 2 under the pointer, otherwise 0.
void CMahjongPlayerBoard::Redraw() { DrawPlate(m_highlight ? 1 : m_hover ? 2 : 0); }

uint32_t CMahjongPlayerBoard::MainViewId() {
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    // The main view is handed out as a services interface, so the cast crosses over to its scene
    // entity; a null view or a failed cast gives id 0.
    auto* view = dynamic_cast<SceneEntity*>(app ? app->GetMainView() : nullptr);
    return view ? view->GetId() : 0;
}

void CMahjongPlayerBoard::SetBadgePicture(const char* name, int frame) {
    if (!m_badge) return;
    PictureInfo info;
    GetPictureInfo(&info, name, frame);
    m_badge->SetPicture(&info, true);
}

// The rank doubles as the frame number of the badge picture. A negative rank, or no chair, hides
// the badge.
void CMahjongPlayerBoard::RestoreRankBadge() {
    if (!m_badge) return;
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    const int rank = app && m_chair >= 0 ? app->GetMatchPlayerValue(m_chair) : -1;
    if (rank >= 0) {
        SetBadgePicture("bit_Duan", rank);
        m_badge->Activate();
    } else {
        m_badge->Deactivate();
    }
    m_badge->Refresh();
}

void CMahjongPlayerBoard::SetChair(int chair) {
    if (chair == -1) return;
    m_chair = chair;
    Redraw();
    RestoreRankBadge();
    if (!m_background) return;
    static const uint32_t codes[4] = {EVT_MOUSE_ENTER, EVT_MOUSE_LEAVE, EVT_LBUTTON_DOWN, EVT_RBUTTON_DOWN};
    // Old bindings go first, so a second call does not stack handlers or keep the previous
    // player's id. The id is fixed at binding time: a new player on the same chair needs another
    // SetChair.
    for (uint32_t code : codes) m_background->UnbindEvent(code);
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    const int userId = app ? app->GetUserIdAtChair(chair) : 0;
    const uint32_t view = MainViewId();
    m_background->BindEvent(EVT_MOUSE_ENTER, GetId(), Wire(PlateEvent::PointerEnter), 0, 0);
    m_background->BindEvent(EVT_MOUSE_LEAVE, GetId(), Wire(PlateEvent::PointerLeave), 0, 0);
    m_background->BindEvent(EVT_LBUTTON_DOWN, view, Wire(UiEvent::ViewPlayerHover), userId, 0);
    m_background->BindEvent(EVT_RBUTTON_DOWN, view, Wire(UiEvent::ViewPlayerHoverEnd), userId, 0);
    Activate();
    Refresh();
}

void CMahjongPlayerBoard::Reset() {
    if (m_background) m_background->UnbindEvent(EVT_MOUSE_ENTER);
    HideReady();
    HideAnimation();
    HideBankerDice();
    // Cleared before SetAutoPlay(0), whose RestoreRankBadge then finds no chair and hides the
    // badge. From here Redraw would return early, so DrawFlowerCount is called directly to hide
    // the digits.
    m_chair = -1;
    m_highlight = 0;
    m_flowerCount = 0;
    DrawFlowerCount();
    SetAutoPlay(0);
    Deactivate();
    Refresh();
}

void CMahjongPlayerBoard::ShowReady() { ShowAnimation("animation_Ready"); }
void CMahjongPlayerBoard::HideReady() { HideAnimation(); }

// One picture serves every animation: it is made on first use and given a new image later, so a
// new one replaces the old and HideReady hides whichever is showing.
void CMahjongPlayerBoard::ShowAnimation(const char* name) {
    PictureInfo info;
    GetPictureInfo(&info, name, 0);
    if (!m_animation) {
        m_animation = CreatePicture(&info);
        if (!m_animation) return;
        m_animation->SetTopMost();
        m_animation->SetZ(10000.0);
    } else {
        m_animation->SetPicture(&info, true);
    }
    // Placed after the image is set, since an override may work from the picture's current size.
    LayoutAnimation();
    m_animation->Activate();
    m_animation->Refresh();
}

void CMahjongPlayerBoard::HideAnimation() {
    if (!m_animation) return;
    m_animation->Deactivate();
    m_animation->Refresh();
}

void CMahjongPlayerBoard::ShowBankerDice(const int dice[2]) {
    if (!m_diceSurface || !dice) return;
    m_diceSurface->Clear();
    // Die values map to frames from zero, so a 3 shows frame 2. A zero or negative value draws
    // nothing on the cleared surface.
    if (dice[0] > 0 && dice[1] > 0) {
        PictureInfo a, b;
        GetPictureInfo(&a, "banker_dice", dice[0] - 1);
        GetPictureInfo(&b, "banker_dice", dice[1] - 1);
        m_diceSurface->DrawPicture(&a, 5, 3, -1, -1, 0.0, 1.0);
        m_diceSurface->DrawPicture(&b, a.width, 6, -1, -1, 0.0, 1.0);
        m_diceSurface->Activate();
    }
    m_diceSurface->Refresh();
}

void CMahjongPlayerBoard::HideBankerDice() { ShowChild(m_diceSurface, false); }

void CMahjongPlayerBoard::StartBadgePulse(const char* picture, int cycles) {
    if (!m_badge) return;
    // A pulse still running is cancelled first, or two would drive the same badge's alpha at once.
    CancelObjectActions(m_badge->GetId());
    SetBadgePicture(picture, 0);
    m_badge->Activate();
    m_badge->Refresh();
    Blink(m_badge, kPulseStep, cycles, kPulsePeriod, kPulseUpper, kPulseLower, nullptr);
}

void CMahjongPlayerBoard::SetAutoPlay(int flag) {
    if (!m_badge) return;
    if (flag) {
        StartBadgePulse("animation_AutoPlay", -1);
        return;
    }
    CancelObjectActions(m_badge->GetId());
    // The cancelled pulse may have stopped at a low alpha, which would leave the rank badge faint.
    m_badge->SetAlpha(1.0);
    RestoreRankBadge();
}

void CMahjongPlayerBoard::SetOffline(int flag) {
    m_offline = flag;
    if (flag)
        StartBadgePulse("animation_Offline", -1);
    else
        SetAutoPlay(0);
}

void CMahjongPlayerBoard::Layout() {
    if (!m_board) return;
    const EntityRect r = m_board->Geometry().GetBoardRect();
    const int L0 = r.left, T0 = r.top, W = r.right - r.left, H = r.bottom - r.top;
    PictureInfo plate;
    GetPictureInfo(&plate, kPlatePicture, 0);
    const int h = plate.height;
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    const int chairs = app ? app->GetChairCount() : 4;
    // MoveTo takes the plate's centre, hence the half heights. Seat 2 is placed only with three or
    // four chairs and seat 0 only with four; otherwise they keep their position. Without an app
    // four chairs are assumed.
    switch (m_seat) {
    case 3:
        MoveTo(L0 + W / 2, T0 + H - h / 2 - 1);
        break;
    case 1:
        MoveTo(L0 + W / 2, T0 + h / 2 + 1);
        break;
    case 2:
        if (chairs == 3 || chairs == 4) {
            MoveTo(L0 + W - h / 2 - 1, T0 + H / 2);
            SetAngle(90.0);
        }
        break;
    case 0:
        if (chairs == 4) {
            MoveTo(L0 + h / 2 + 1, T0 + H / 2);
            SetAngle(270.0);
        }
        break;
    default:
        MoveTo(L0, T0);
        break;
    }
    Refresh();
    LayoutAnimation();
}

void CMahjongPlayerBoard::LayoutAnimation() {
    if (!m_animation || !m_board) return;
    const EntityRect r = m_board->Geometry().GetBoardRect();
    const int L0 = r.left, T0 = r.top, W = r.right - r.left, H = r.bottom - r.top;
    CGameApp* app = m_board ? m_board->GetGameApp() : nullptr;
    const bool four = !app || app->GetChairCount() != 3;
    switch (m_seat) {
    case 0:
        m_animation->MoveTo(L0 + W / 2, T0 + H - 200);
        break;
    case 1:
        m_animation->MoveTo(L0 + 200, T0 + H / 2);
        break;
    case 2:
        if (four)
            m_animation->MoveTo(L0 + W / 2, T0 + 200);
        else
            m_animation->MoveTo(L0 + W - 200, T0 + H / 2);
        break;
    case 3:
        if (four) m_animation->MoveTo(L0 + W - 200, T0 + H / 2);
        break;
    default:
        break;
    }
    m_animation->Refresh();
}

// The count is kept even when no chair is set and the redraw does nothing; the next drawing shows
// it.
void CMahjongPlayerBoard::AddFlower() {
    ++m_flowerCount;
    Redraw();
}

void CMahjongPlayerBoard::ClearFlowers() {
    m_flowerCount = 0;
    Redraw();
}

void CMahjongPlayerBoard::SetHighlight(int flag) {
    m_highlight = flag;
    Redraw();
}

void CMahjongPlayerBoard::SetProgress(int, int) { Redraw(); }

void CMahjongPlayerBoard::ClearRound() {
    m_flowerCount = 0;
    m_highlight = 0;
    Redraw();
}

void CMahjongPlayerBoard::HideBadge() { ShowChild(m_badge, false); }

// The flag is painted on the plate while the digits are a child of their own. A count of zero only
// hides the digits; the flag goes away because DrawPlate clears the surface first, so clearing
// flowers needs a full Redraw.
void CMahjongPlayerBoard::DrawFlowerCount() {
    if (m_flowerCount != 0) {
        if (m_background) {
            PictureInfo flag;
            GetPictureInfo(&flag, "flag_hua", 0);
            m_background->DrawPicture(&flag, kFlowerFlagX, 1, -1, -1, 0.0, 1.0);
        }
        if (m_flowerDigits) {
            m_flowerDigits->SetValue(m_flowerCount);
            m_flowerDigits->Activate();
            m_flowerDigits->Refresh();
        }
    } else if (m_flowerDigits) {
        m_flowerDigits->Deactivate();
        m_flowerDigits->Refresh();
    }
}

// The destination needs room for 11 bytes: 8 of the name, two dots and the terminator. Nine bytes
// are copied whole, while "abcdefghij" with ten becomes "abcdefgh..".
void CMahjongPlayerBoard::ShortenName(const char* source, char* destination) {
    if (!source || !destination) return;
    const size_t n = std::strlen(source);
    if (n < 10) {
        std::memcpy(destination, source, n + 1);
        return;
    }
    std::memcpy(destination, source, 8);
    std::memcpy(destination + 8, "..", 3);
}

// Null is accepted, so a mark that could not be created is simply not shown.
void CMahjongPlayerBoard::ShowChild(SceneEntity* child, bool show) {
    if (!child) return;
    if (show)
        child->Activate();
    else
        child->Deactivate();
    child->Refresh();
}
