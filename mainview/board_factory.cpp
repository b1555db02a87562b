/*
 * Keeps one factory pointer per large child in file-level globals; registering again replaces the
 * earlier pointer, and a create call uses whatever is registered at that moment.
 */
#include "mainview/board_factory.h"

namespace {
GameBoardFactory g_boardFactory = nullptr;
SystemBarFactory g_barFactory = nullptr;
}  // namespace

void SetGameBoardFactory(GameBoardFactory factory) { g_boardFactory = factory; }
void SetSystemBarFactory(SystemBarFactory factory) { g_barFactory = factory; }

GameBoardParts CreateGameBoard(CGameMainView* view) { return g_boardFactory ? g_boardFactory(view) : GameBoardParts{}; }

SystemBarParts CreateSystemBar(CGameMainView* view) { return g_barFactory ? g_barFactory(view) : SystemBarParts{}; }
