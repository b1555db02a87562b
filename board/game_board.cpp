#include "board/game_board.h"

#include "app/core/game_app.h"

CKwzpGameData* CGameBoard::GetRoundRecord()
{
    CGameApp* app = GetGameApp();
    return app ? app->GetGameData() : nullptr;
}

MainViewServices* CGameBoard::GetMainView()
{
    CGameApp* app = GetGameApp();
    return app ? app->GetMainView() : nullptr;
}
