/*
 * Gives the control pictures fixed sizes before the board is built, by adding each row of one
 * table; another control picture needs just another row.
 */
#include "board/recording_board.h"

namespace boardtest {

const ControlPicture kControlPictures[] = {
    {"btn_StartGame", 120, 48}, {"bit_slogan", 300, 30},      {"btn_AskCardView", 80, 30},   {"bit_skillbk", 200, 60},
    {"btn_AutoPlay", 40, 40},   {"btn_Volume", 40, 40},       {"btn_Sort", 40, 40},          {"btn_HideSkill", 20, 40},
    {"btn_ShowSkill", 20, 40},  {"bit_volumebk", 220, 300},   {"btn_VolumeOn", 30, 30},      {"低保", 50, 30},
    {"晒牌型", 60, 20},         {"dice1_00", 40, 40},         {"手机二维码_背景", 200, 220}, {"btn_Guo_big", 70, 50},
    {"clock_hand_big", 90, 90}, {"gameinfo_bk_big", 150, 40}, {"jokerinfo_bk", 90, 60},
};
// Computed beside the array because the header declares it without a length, so sizeof cannot be
// used there.
const size_t kControlPictureCount = sizeof kControlPictures / sizeof kControlPictures[0];

void RecordingBoardTest::BeforeBoard() {
    for (const ControlPicture& p : kControlPictures) AddPicture(p.name, p.w, p.h);
}

}  // namespace boardtest
