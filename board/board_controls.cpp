// The board's controls, built once when the board enters the scene: clock, cursor, name boards,
// dice, tile sprites, action buttons, the control and volume panels, the info panels and this
// game's side controls. They are created hidden unless said otherwise; the layout places them and
// the table operations show them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/core/kwzp_app.h"
#include "board/kwzp_board.h"
#include "engine/core/cursor_object.h"
#include "engine/core/picture_entity.h"
#include "engine/core/surface_entity.h"
#include "engine/graphics/image_descriptor.h"
#include "engine/widgets/bitmap_font_text.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/skin/skin_button.h"
#include "platform/window.h"
#include "rules/gamedata/kwzp_game_data.h"

namespace {

// The program's arrow and hand cursors; the skin carries them as pictures of these names.
constexpr uint32_t kArrowCursorResource = 288;
constexpr uint32_t kHandCursorResource = 291;
constexpr const char* kArrowCursorPicture = "cursor_288";
constexpr const char* kHandCursorPicture = "cursor_291";

// The board's cursor object: the program's cursors from the skin's cursor pictures when the
// window system has no cursor resources; without either the system cursors are used.
class BoardCursorObject : public CursorObject {
public:
    CursorHandle FindCursor(int32_t id) override {
        const CursorHandle c = CursorObject::FindCursor(id);
        if (c) return c;
        const auto it = std::find_if(m_pictures.begin(), m_pictures.end(), [id](auto& p) { return p.first == id; });
        return it == m_pictures.end() ? 0 : it->second;
    }
    // Loads the resource, else the picture; true when one of them gave a cursor.
    bool LoadProgramCursor(uint32_t resource, const char* picture, int32_t id) {
        if (LoadCursorResource(resource, id)) return true;
        PictureInfo info;
        GetPictureInfo(&info, picture, 0);
        const ImageDescriptor* img = info.image;
        if (!img || IsPaletteImage(img->flags) || info.width <= 0 || info.height <= 0) return false;
        const size_t bytes = size_t(img->width) * img->height * 4;
        if (!img->pixels || img->dataSize < bytes || img->framesPerRow > 1) return false;
        // Pixels are 0xAARRGGBB words, that is blue-green-red-alpha bytes; the hot spot is the tip.
        const CursorHandle c = plat::CreatePictureCursor(img->pixels, img->width, img->height, 0, 0);
        if (!c) return false;
        m_pictures.emplace_back(id, c);
        return true;
    }

private:
    std::vector<std::pair<int32_t, CursorHandle>> m_pictures;
};

}  // namespace

// ---- helpers ----

PictureEntity* CMahjongBoard::MakePicture(const char* name) {
    PictureInfo info;
    GetPictureInfo(&info, name, 0);
    return CreatePicture(&info);
}

SurfaceEntity* CMahjongBoard::MakeSurface(const char* name) {
    PictureInfo info;
    GetPictureInfo(&info, name, 0);
    // A missing picture still gives a (small, empty) surface.
    SurfaceEntity* s = CreateSurface(std::max(1, info.width), std::max(1, info.height), SURFACE_KEY_COLOUR);
    if (s && info.image) s->DrawPicture(&info, 0, 0, info.width, info.height, 0.0, 1.0);
    return s;
}

Button* CMahjongBoard::CreateButton(const char* picture, uint32_t clickEvent, const Markup* tip, int handCursor,
                                    uint32_t style, uint32_t extra) {
    if (!GetObjectModule()) return nullptr;
    const ObjectEvent click = MakeObjectEvent(GetId(), clickEvent, 0, 0);
    Button* b = CreatePictureButton(this, picture, click, style, extra);
    if (!b) return nullptr;
    b->SetZ(10000.0);
    b->SetHandCursor(handCursor);
    if (tip) {
        auto* label = new Label;
        AddChild(label);
        if (label->IsAttached())
            label->AttachTo(b, *tip, 120);
        else
            delete label;
    }
    return b;
}

// ---- the creation order ----

void CMahjongBoard::OnCreate() {
    CreateClock();
    CreateCursor();
    CGameApp* app = GetGameApp();
    CreatePlayerBoards(app ? app->GetChairCount() : 4);
    Dice().CreateDice();
    CreateTileObjects();
    CreateActionButtons();
    SkillPanel().CreateControlPanel();
    CreateReplayBoard();
    InfoPanel().CreateInfoPanels();
    ReadAIWeights();
    CKwzpGameData* gd = GetGameData();
    if (!gd || !gd->TestStatusBit1()) ResetSeats();
    // A fresh table shows its wall standing.
    Wall().PrepareWall();
    Sound().ApplyMusicSetting();
}

void CKwzpBoard::OnCreate() {
    Geometry().SetMetrics(0, 0);
    CMahjongBoard::OnCreate();
    m_lottery.CreateLotteryPanel();
}

void CMahjongBoard::CreateClock() {
    if (!GetObjectModule()) return;
    Clock().SetClockHand(MakePicture("clock_hand_big"));
    auto* digits = new NumberText;
    AddChild(digits);
    if (!digits->IsAttached()) {
        delete digits;
        return;
    }
    digits->CreateDigits("digit_Clock_big", 2);
    digits->SetZ(10500.0);
    digits->Refresh();
    Clock().SetClockDigits(digits);
}

void CMahjongBoard::CreateCursor() {
    // Pointer presses anywhere reach the board through a plain sink entity.
    SceneEntity* sink = CreateEntity();
    if (!sink) return;
    SetEventSink(sink);
    const ObjectEvent press = MakeObjectEvent(GetId(), Wire(BoardEvent::PointerPress), 0, 0);
    sink->AddEventBinding(EVT_RBUTTON_DOWN, &press);
    sink->AddEventBinding(EVT_LBUTTON_DOWN, &press);
}

void CKwzpBoard::CreateCursor() {
    if (!GetObjectModule()) return;
    auto* cursor = new BoardCursorObject;
    AddChild(cursor);
    if (!cursor->IsAttached()) {
        delete cursor;
        return;
    }
    m_cursorObject = cursor;
    SetEventSink(cursor);
    const ObjectEvent press = MakeObjectEvent(GetId(), Wire(BoardEvent::PointerPress), 0, 0);
    cursor->AddEventBinding(EVT_RBUTTON_DOWN, &press);
    cursor->AddEventBinding(EVT_LBUTTON_DOWN, &press);
    cursor->LoadProgramCursor(kArrowCursorResource, kArrowCursorPicture, 0);
    cursor->LoadProgramCursor(kHandCursorResource, kHandCursorPicture, 1);
    cursor->UseCursor(0);
}

void CMahjongBoard::CreatePlayerBoards(int chairCount) {
    m_chairCount = chairCount;
    for (int c = 0; c < chairCount; ++c) {
        const int seat = Seats().ChairToSeat(c);
        // An own chair outside the table maps some chair to no seat: that chair gets no board.
        if (!ValidSeat(seat) || m_playerBoards[seat]) continue;
        CPlayerBoard* plate = MakePlayerBoard(seat);
        if (!plate) continue;
        m_playerBoards[seat] = plate;
        plate->Create(seat);
    }
}

void CMahjongBoard::CreateActionButtons() {
    m_btnStartGame = CreateButton("btn_StartGame", Wire(BoardEvent::ButtonStart));
    m_btnAskCardView = CreateButton("btn_AskCardView", Wire(BoardEvent::ButtonCardView));
    m_btnGuo = CreateButton("btn_Guo_big", Wire(BoardEvent::ButtonGuo));
    m_btnHu = CreateButton("btn_Hu_big", Wire(BoardEvent::ButtonHu));
    m_btnGang = CreateButton("btn_Gang_big", Wire(BoardEvent::ButtonGang));
    m_btnPeng = CreateButton("btn_Peng_big", Wire(BoardEvent::ButtonPeng));
    m_btnChi = CreateButton("btn_Chi_big", Wire(BoardEvent::ButtonChi));
}
