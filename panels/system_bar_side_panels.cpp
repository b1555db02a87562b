// The system bar's upper panels.
#include "panels/sidebar/game_system_bar.h"

// The user list, the match list and the advert bar are created here.
void CGameSystemBar::CreateListPanels() {}
void CGameSystemBar::CreateAdvertBar() {}
