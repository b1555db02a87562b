// Where the main view gets its two large children. The game board and the system bar are built
// elsewhere; the program that links them registers their factories before the engine starts.
// Without a registered factory the main view runs without that child.
#pragma once

class CGameMainView;
class LayoutObject;
class GameBoardServices;
class SystemBarServices;

struct GameBoardParts {
    LayoutObject* object = nullptr;         // the scene object "MainGame", not yet in the scene
    GameBoardServices* services = nullptr;  // the same object as the application sees it
};
struct SystemBarParts {
    LayoutObject* object = nullptr;  // "SubSystem", not yet in the scene
    SystemBarServices* services = nullptr;
};

using GameBoardFactory = GameBoardParts (*)(CGameMainView* view);
using SystemBarFactory = SystemBarParts (*)(CGameMainView* view);

void SetGameBoardFactory(GameBoardFactory factory);
void SetSystemBarFactory(SystemBarFactory factory);
// Nothing (both null) when no factory is registered.
GameBoardParts CreateGameBoard(CGameMainView* view);
SystemBarParts CreateSystemBar(CGameMainView* view);
