// The board's side windows for the screenshots: the lottery window in its ready state or with
// the phone prize and a number typed, and the mobile-app QR board with a QR picture made from a
// text.
#include <string>

#include "app/core/game_app.h"
#include "board/board_fixture.h"
#include "board/kwzp_board.h"
#include "board/lottery/number_edit.h"
#include "engine/core/picture_entity.h"
#include "platform/bytes.h"

namespace boardtest {

namespace {

std::vector<uint8_t> Words(std::initializer_list<std::pair<int, int32_t>> words, size_t count) {
    std::vector<uint8_t> b(4 * count, 0);
    for (auto [i, v] : words) plat::StoreLe32(b.data() + 4 * i, static_cast<uint32_t>(v));
    return b;
}

void Send(CKwzpBoard* board, uint32_t code, intptr_t p1 = 0) {
    const ObjectEvent ev = MakeObjectEvent(board->GetId(), code, p1, 0);
    board->HandleEvent(&ev);
}

}  // namespace

// result: 0 the ready window, 1 a phone prize with a number typed, 2 a silver prize.
void ShowLotteryScene(CKwzpBoard* board, int result) {
    const std::vector<uint8_t> state = Words({{3, 0}}, 4);
    board->OnLotteryState(state.data(), static_cast<uint32_t>(state.size()));
    const std::vector<uint8_t> info = Words({{2, 500}, {3, 100}, {4, 3}, {5, 1}}, 6);
    board->OnUiEvent(GameUiEvent{80000066, info.data(), static_cast<uint32_t>(info.size()), 0});
    Send(board, Wire(BoardEvent::LotteryToggle));
    if (result == 0) return;
    Send(board, Wire(BoardEvent::LotteryDraw));
    if (result == 2) {
        // A silver prize of 3000.
        const std::vector<uint8_t> silver = Words({{1, 1}, {2, 3000}}, 3);
        board->OnUiEvent(GameUiEvent{80000068, silver.data(), static_cast<uint32_t>(silver.size()), 0});
        return;
    }
    const std::vector<uint8_t> prize = Words({{1, 2}, {2, 50}}, 3);
    board->OnUiEvent(GameUiEvent{80000068, prize.data(), static_cast<uint32_t>(prize.size()), 0});
    if (board->Lottery().m_lotteryPhoneBox && board->Lottery().m_lotteryPhoneBox->GetEdit()) {
        CKwzpNumberEdit* edit = board->Lottery().m_lotteryPhoneBox->GetEdit();
        for (char c : std::string("13800138000")) {
            InputState s;
            s.character[0] = static_cast<uint8_t>(c);
            s.keyPressed = static_cast<uint32_t>(c);
            const ObjectEvent ev = MakeObjectEvent(edit->GetId(), EVT_CHAR, 0, reinterpret_cast<intptr_t>(&s));
            edit->HandleEvent(&ev);
        }
    }
}

void ShowQrScene(CKwzpBoard* board, BoardApp* app, FakeView* view) {
    // A window that fills the work area: the layout puts the QR board in the top-right corner.
    app->view = view;
    board->m_qr.MakeQrPicture("https://m.example.invalid/kwzp.html");
    // Nothing in the client shows the QR picture; the screenshot puts it on the board to look at.
    PictureInfo info;
    board->GetPictureInfo(&info, "QRCode_Image", 0);
    if (info.image && board->m_qr.background) {
        PictureEntity* qr = board->CreatePicture(&info);
        if (qr) {
            qr->Scale(0.5, 0.5);
            qr->SetTopMost();
            qr->SetZ(52001.5);
            qr->Deactivate();
            board->m_qr.picture = qr;
        }
    }
    EntityRect rect = board->GetLayoutRect();
    board->SetLayoutRect(&rect);
    Send(board, Wire(BoardEvent::QrToggle));
}

}  // namespace boardtest
