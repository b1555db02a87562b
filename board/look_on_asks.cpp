// The boxes that ask the user to let an onlooker see the hand.
#include "board/look_on_asks.h"

#include <cstring>
#include <string>

#include "app/core/game_app.h"
#include "app/core/ui_events.h"
#include "app/notifications/visit_data.h"
#include "board/kwzp_board.h"
#include "engine/core/object_event.h"
#include "engine/widgets/skin/box_events.h"
#include "engine/widgets/skin/request_boxes.h"

namespace {
// A box left alone refuses after this long.
constexpr uint32_t kLookOnAnswerMs = 20000;
}  // namespace

bool LookOnAsks::IsOpen(int userId) const {
    const auto open = m_lookOnBoxes.find(userId);
    if (open == m_lookOnBoxes.end()) return false;
    const auto* box = dynamic_cast<CLookOnRequestBox*>(m_board.FindObject(open->second));
    return box && !box->IsFinished();
}

void LookOnAsks::Drop(int userId) {
    const auto open = m_lookOnBoxes.find(userId);
    if (open == m_lookOnBoxes.end()) return;
    if (auto* box = dynamic_cast<CLookOnRequestBox*>(m_board.FindObject(open->second))) box->Dismiss();
    m_lookOnBoxes.erase(open);
}

void LookOnAsks::Answered(int userId, bool allowed) {
    Drop(userId);
    if (allowed)
        m_allowed.insert(userId);
    else
        m_allowed.erase(userId);
}

void LookOnAsks::ShowLookOnRequest(int userId) {
    CGameApp* app = m_board.GetGameApp();
    const GameUserRecord* user = app ? app->FindUser(userId) : nullptr;
    if (!user) return;
    // One box per asker: an ask repeated while his box is open adds none (nor another time-out).
    if (const auto open = m_lookOnBoxes.find(userId); open != m_lookOnBoxes.end()) {
        const auto* box = dynamic_cast<CLookOnRequestBox*>(m_board.FindObject(open->second));
        if (box && !box->IsFinished()) return;
        m_lookOnBoxes.erase(open);
    }
    MainViewServices* view = m_board.GetMainView();
    const std::string picture = view ? view->GetCharacterPicture(user->character, 1) : std::string();
    auto* box = new CLookOnRequestBox;
    m_board.AddChild(box);
    if (!box->IsAttached()) {
        delete box;
        return;
    }
    m_lookOnBoxes[userId] = box->GetId();
    const ObjectEvent allow = MakeObjectEvent(m_board.GetId(), Wire(UiEvent::BoardAnswerLookon), userId, 1);
    const ObjectEvent refuse = MakeObjectEvent(m_board.GetId(), Wire(UiEvent::BoardAnswerLookon), userId, 0);
    box->ShowRequest(std::string(user->name, strnlen(user->name, sizeof user->name)),
                     picture.empty() ? nullptr : picture.c_str(), &allow, &refuse);
    box->SetDraggable(true);
    box->SetZ(90000.0);
    box->Refresh();
    m_board.Sound().PlayBoardSound("SndHi");
    if (!view || !view->PopUpNotice(box)) {
        box->Activate();
        box->Refresh();
    }
    // Left alone, the box refuses; once answered it is gone and the event finds no one.
    const ObjectEvent timeout = MakeObjectEvent(box->GetId(), Wire(MessageBoxEvent::Cancel), 0, 0);
    m_board.StartTimer(kLookOnAnswerMs, &timeout);
}
