/*
 * Lists the resources of a game skin as one flat vector of Entry rows, which callers read through
 * Manifest. Pictures are written out as full rows, while effects, tile words, key words and quick
 * phrases sit in smaller tables that Build expands into rows, repeating the spoken ones by speaker
 * and, for tile and key words, by variant. The vector is built on the first call to Manifest and
 * shared by later calls. IsPicture, ExtensionOf and PackFileName then turn a row's kind and pack
 * into what is needed to store it; IsPicture and PackFileName depend on the order of the enums in
 * the header.
 */
#include "tools/skin/skin_manifest.h"

#include <string>

namespace skin {

namespace {

// Copies UTF-8 bytes unchanged into a std::string. The cast is needed because a char8_t pointer
// does not convert to the const char* that std::string takes, and reading the bytes through char
// is allowed by the language. The text must end in a zero and must not be null, so Build tests the
// tile words, which have gaps, before calling this. Words for voices use u8 literals so that they
// stay UTF-8 whatever character set the compiler gives to plain literals such as the titles.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

using K = Kind;
using P = Pack;

// Pictures: name, kind, width, height, frames, pack, text, style.
const Entry kPictures[] = {
    // ---- tiles, per screen tier (800, 1024, 1366, 1600)
    {"800_largecard", K::TileFaces, 50, 72, 50, P::Common, "", kStanding},
    {"1024_largecard", K::TileFaces, 54, 78, 50, P::Common, "", kStanding},
    {"1366_largecard", K::TileFaces, 58, 86, 50, P::Common, "", kStanding},
    {"1600_largecard", K::TileFaces, 64, 94, 50, P::Common, "", kStanding},
    {"800_tancard", K::TileFaces, 50, 72, 50, P::Common, "", kStandingShown},
    {"1024_tancard", K::TileFaces, 54, 78, 50, P::Common, "", kStandingShown},
    {"1366_tancard", K::TileFaces, 58, 86, 50, P::Common, "", kStandingShown},
    {"1600_tancard", K::TileFaces, 64, 94, 50, P::Common, "", kStandingShown},
    {"800_largecard_jokerCover", K::JokerCover, 50, 72, 1, P::Common, "财", 0},
    {"1024_largecard_jokerCover", K::JokerCover, 54, 78, 1, P::Common, "财", 0},
    {"1366_largecard_jokerCover", K::JokerCover, 58, 86, 1, P::Common, "财", 0},
    {"1600_largecard_jokerCover", K::JokerCover, 64, 94, 1, P::Common, "财", 0},
    {"800_side0", K::TileBack, 20, 39, 1, P::Common, "", kSideStanding},
    {"800_side1", K::TileBack, 26, 38, 1, P::Common, "", kTopStanding},
    {"800_side2", K::TileBack, 20, 39, 1, P::Common, "", kSideStanding},
    {"1024_side0", K::TileBack, 24, 46, 1, P::Common, "", kSideStanding},
    {"1024_side1", K::TileBack, 32, 45, 1, P::Common, "", kTopStanding},
    {"1024_side2", K::TileBack, 24, 46, 1, P::Common, "", kSideStanding},
    {"1366_side0", K::TileBack, 26, 51, 1, P::Common, "", kSideStanding},
    {"1366_side1", K::TileBack, 36, 52, 1, P::Common, "", kTopStanding},
    {"1366_side2", K::TileBack, 26, 51, 1, P::Common, "", kSideStanding},
    {"1600_side0", K::TileBack, 30, 58, 1, P::Common, "", kSideStanding},
    {"1600_side1", K::TileBack, 42, 58, 1, P::Common, "", kTopStanding},
    {"1600_side2", K::TileBack, 30, 58, 1, P::Common, "", kSideStanding},
    // lying face-up tiles before seat k: 0 left, 1 top, 2 right, 3 own
    {"800_middle0", K::TileFaces, 36, 30, 50, P::Common, "", kLyingLeft},
    {"800_middle1", K::TileFaces, 26, 38, 50, P::Common, "", kLyingDown},
    {"800_middle2", K::TileFaces, 36, 30, 50, P::Common, "", kLyingRight},
    {"800_middle3", K::TileFaces, 26, 38, 50, P::Common, "", kLyingUp},
    {"1366_middle0", K::TileFaces, 44, 36, 50, P::Common, "", kLyingLeft},
    {"1366_middle1", K::TileFaces, 32, 46, 50, P::Common, "", kLyingDown},
    {"1366_middle2", K::TileFaces, 44, 36, 50, P::Common, "", kLyingRight},
    {"1366_middle3", K::TileFaces, 32, 46, 50, P::Common, "", kLyingUp},
    {"1600_middle0", K::TileFaces, 50, 42, 50, P::Common, "", kLyingLeft},
    {"1600_middle1", K::TileFaces, 36, 54, 50, P::Common, "", kLyingDown},
    {"1600_middle2", K::TileFaces, 50, 42, 50, P::Common, "", kLyingRight},
    {"1600_middle3", K::TileFaces, 36, 54, 50, P::Common, "", kLyingUp},
    {"1366_deal02", K::TileBack, 36, 30, 1, P::Common, "", kLyingLeft},
    {"1366_deal13", K::TileBack, 26, 38, 1, P::Common, "", kLyingUp},
    {"1366_back02", K::TileBack, 44, 36, 1, P::Common, "", kLyingLeft},
    {"1366_back13", K::TileBack, 32, 46, 1, P::Common, "", kLyingUp},
    {"1600_back02", K::TileBack, 50, 42, 1, P::Common, "", kLyingLeft},
    {"1600_back13", K::TileBack, 36, 54, 1, P::Common, "", kLyingUp},
    {"shadow", K::Plate, 60, 20, 1, P::Common, "", kToneDark},
    {"throw_cardbk", K::Plate, 92, 116, 1, P::Common, "", kToneGold},
    {"800_caishen", K::JokerFlash, 80, 100, 8, P::Common, "财神", 0},
    {"1024_caishen", K::JokerFlash, 86, 108, 8, P::Common, "财神", 0},
    {"1366_caishen", K::JokerFlash, 92, 118, 8, P::Common, "财神", 0},
    {"1600_caishen", K::JokerFlash, 100, 128, 8, P::Common, "财神", 0},

    // ---- the program's pointers (arrow, hand)
    {"cursor_288", K::Cursor, 32, 32, 1, P::Common, "", 0},
    {"cursor_291", K::Cursor, 32, 32, 1, P::Common, "", 1},

    // ---- board controls
    {"clock_hand_big", K::Clock, 80, 80, 8, P::Common, "", 0},
    {"digit_Clock_big", K::Digits, 14, 20, 10, P::Common, "", kToneWhite},
    {"btn_StartGame", K::Button, 112, 44, 4, P::Common, "开始游戏", 0},
    {"btn_AskCardView", K::Button, 96, 30, 4, P::Common, "申请看牌", 0},
    {"btn_Chi_big", K::Button, 44, 40, 4, P::Common, "吃", 0},
    {"btn_Peng_big", K::Button, 44, 40, 4, P::Common, "碰", 0},
    {"btn_Gang_big", K::Button, 44, 40, 4, P::Common, "杠", 0},
    {"btn_Hu_big", K::Button, 44, 40, 4, P::Common, "胡", 0},
    {"btn_Guo_big", K::Button, 44, 40, 4, P::Common, "过", 0},
    {"btn_Xiao_big", K::Button, 64, 40, 4, P::Common, "取消", 0},
    {"btn_AutoPlay", K::Button, 64, 28, 4, P::Common, "托管", 0},
    {"btn_Volume", K::Button, 64, 28, 4, P::Common, "音量", 0},
    {"btn_Sort", K::Button, 64, 28, 4, P::Common, "理牌", 0},
    {"btn_HideSkill", K::Symbol, 20, 28, 4, P::Common, "", kSymRight},
    {"btn_ShowSkill", K::Symbol, 20, 28, 4, P::Common, "", kSymLeft},
    {"btn_VolumeOn", K::Button, 48, 24, 4, P::Common, "开启", 0},
    {"btn_VolumeOff", K::Button, 48, 24, 4, P::Common, "关闭", 0},
    {"btn_HuanZhuo", K::Button, 96, 30, 4, P::Common, "换桌", 0},
    {"低保", K::Button, 80, 30, 4, P::Common, "领低保", 0},
    {"bit_skillbk", K::Plate, 236, 36, 1, P::Common, "", kToneDark},
    {"bit_volumebk", K::Panel, 220, 285, 1, P::Common, "音乐      音效", 0},
    {"slider_bk", K::Slider, 12, 100, 1, P::Common, "", 0},
    {"slider_bar", K::Slider, 22, 12, 1, P::Common, "", 1},
    {"slider_fill", K::Slider, 12, 100, 1, P::Common, "", 2},
    {"bit_slogan", K::Glyph, 200, 24, 1, P::Common, "文明游戏  快乐麻将", kToneGold},
    {"bit_SortHand", K::Sparkle, 150, 72, 1, P::Common, "", 1},
    {"负号", K::Glyph, 12, 20, 1, P::Common, "-", kToneRed},
    {"正号", K::Glyph, 12, 20, 1, P::Common, "+", kToneGreen},
    {"两0", K::Glyph, 20, 20, 1, P::Common, "两", kToneGold},
    {"两1", K::Glyph, 20, 20, 1, P::Common, "两", kToneRed},
    {"gameinfo_bk_big", K::Plate, 160, 84, 1, P::Common, "", kToneDark},
    {"gameinfo_bk_small", K::Plate, 132, 56, 1, P::Common, "", kToneDark},
    {"wind", K::Weather, 64, 64, 4, P::Common, "", 0},
    {"rain", K::Weather, 64, 64, 4, P::Common, "", 1},
    {"晒牌型", K::Button, 72, 30, 4, P::Common, "晒牌型", 0},
    {"手机二维码_背景", K::Qr, 180, 210, 1, P::Common, "手机扫码", 0},
    {"jokerinfo_bk", K::Panel, 60, 96, 1, P::Common, "财神", 0},
    {"info_deposite_small", K::Glyph, 40, 16, 1, P::Common, "底银", kToneGold},
    {"info_deposite_big", K::Glyph, 48, 20, 1, P::Common, "底银", kToneGold},
    {"info_left_cardsCounts_small", K::Glyph, 40, 16, 1, P::Common, "剩牌", kToneGold},
    {"info_left_cardsCounts", K::Glyph, 48, 20, 1, P::Common, "剩牌", kToneGold},
    {"digit_basesdeposit_small", K::Digits, 8, 14, 10, P::Common, "", kToneWhite},
    {"digit_basesdeposit_big", K::Digits, 11, 18, 10, P::Common, "", kToneWhite},
    {"deposit_liang_small", K::Glyph, 14, 14, 1, P::Common, "两", kToneGold},
    {"deposit_liang_big", K::Glyph, 18, 18, 1, P::Common, "两", kToneGold},
    {"张_samll", K::Glyph, 14, 14, 1, P::Common, "张", kToneGold},
    {"张", K::Glyph, 18, 18, 1, P::Common, "张", kToneGold},
    {"dice1_00", K::Dice, 48, 48, 8, P::Common, "", 1},
    {"dice2_00", K::Dice, 48, 48, 8, P::Common, "", 2},
    {"dice3_00", K::Dice, 48, 48, 8, P::Common, "", 3},
    {"dice4_00", K::Dice, 48, 48, 8, P::Common, "", 4},
    {"dice5_00", K::Dice, 48, 48, 8, P::Common, "", 5},
    {"dice6_00", K::Dice, 48, 48, 8, P::Common, "", 6},
    {"dice1_01", K::Dice, 48, 48, 8, P::Common, "", 1},
    {"dice2_01", K::Dice, 48, 48, 8, P::Common, "", 2},
    {"dice3_01", K::Dice, 48, 48, 8, P::Common, "", 3},
    {"dice4_01", K::Dice, 48, 48, 8, P::Common, "", 4},
    {"dice5_01", K::Dice, 48, 48, 8, P::Common, "", 5},
    {"dice6_01", K::Dice, 48, 48, 8, P::Common, "", 6},

    // ---- player plates and marks
    {"PlayerBoardSmall", K::Plate, 240, 34, 3, P::Common, "", kToneDark},
    {"animation_AutoPlay", K::Badge, 28, 28, 4, P::Common, "托", kToneGreen},
    {"animation_Offline", K::Badge, 28, 28, 4, P::Common, "断", kToneDark},
    {"animation_Ready", K::Badge, 36, 36, 4, P::Common, "准", kToneGreen},
    {"bit_Duan", K::Badge, 28, 28, 10, P::Common, "段", kToneGold},
    {"banker_dice", K::BankerDice, 24, 28, 6, P::Common, "", 0},
    {"flag_hua", K::Badge, 24, 24, 1, P::Common, "花", kToneRed},
    {"digit_flower", K::Digits, 8, 12, 10, P::Common, "", kToneWhite},
    {"听牌", K::Badge, 32, 32, 1, P::Common, "听", kToneRed},
    {"听牌小", K::Badge, 22, 22, 1, P::Common, "听", kToneRed},
    {"跳舞", K::Badge, 32, 32, 1, P::Common, "舞", kToneGold},
    {"跳舞小", K::Badge, 26, 26, 1, P::Common, "舞", kToneGold},

    // ---- declarations and effects
    {"btn_tingpai", K::Button, 80, 36, 4, P::Common, "听牌", 0},
    {"btn_cancelTingpai", K::Button, 96, 36, 4, P::Common, "取消听牌", 0},
    {"btn_tiaowu_auto", K::Button, 96, 36, 4, P::Common, "自动跳舞", 0},
    {"btn_tiaowu_shouxuan", K::Button, 96, 36, 4, P::Common, "手选跳舞", 0},
    {"btn_koudajiang", K::Button, 80, 36, 4, P::Common, "扣大将", 0},
    {"碰", K::Banner, 120, 90, 6, P::Common, "碰", kToneGold},
    {"杠", K::Banner, 120, 90, 6, P::Common, "杠", kToneGold},
    {"听", K::Banner, 120, 90, 6, P::Common, "听", kToneGold},
    {"吃", K::Banner, 120, 90, 6, P::Common, "吃", kToneGold},
    {"动画底", K::Plate, 200, 110, 1, P::Common, "", kToneDark},
    {"ting", K::Badge, 32, 32, 1, P::Common, "听", kToneRed},
    {"hu", K::Banner, 160, 110, 6, P::Common, "胡", kToneRed},
    {"bit_particular", K::Sparkle, 100, 20, 1, P::Common, "", 0},
    {"waitsolo", K::Banner, 180, 40, 4, P::Common, "等待其他玩家", kToneWhite},

    // ---- lottery
    {"choujiang", K::Button, 64, 64, 4, P::Activity, "抽奖", 0},
    {"choujiangdonghua", K::Banner, 64, 64, 6, P::Activity, "", kToneGold},
    // The lottery window: its draw button (top + 20) sits in the header band; the prize banner and
    // the wait text (centre - 150) lie on the title (bottom - 416); the slash (centre + 26) falls
    // between the credit (left + 260) and the cost (left + 320).
    {"bit_LotteryBack", K::Panel, 528, 532, 1, P::Activity, "", kPanelHeader},
    {"bit_silverTitle", K::Panel, 380, 60, 1, P::Activity, "银两大奖", 0},
    {"bit_phoneTextBack", K::Panel, 320, 210, 1, P::Activity, "话费大奖", 0},
    {"textbox", K::Plate, 40, 24, 1, P::Activity, "", kToneWhite},
    {"bit_phoneOK", K::Button, 72, 28, 4, P::Activity, "确定", 0},
    {"btn_GotolotteryBox", K::Button, 96, 28, 4, P::Activity, "开始抽奖", 0},
    {"btn_活动关闭", K::Symbol, 24, 24, 4, P::Activity, "", kSymClose},
    {"bit_开宝箱", K::Banner, 48, 48, 8, P::Activity, "宝箱", kToneGold},
    {"digit_获奖数字", K::Digits, 16, 24, 10, P::Activity, "", kToneGold},
    {"digit_抽奖数字红", K::Digits, 12, 18, 10, P::Activity, "", kToneRed},
    {"斜杠", K::Glyph, 10, 18, 1, P::Activity, "/", kToneRed},
    {"prompt", K::Glyph, 240, 28, 1, P::Activity, "积分足够,可以抽奖", kToneGold},
    {"title01", K::Glyph, 240, 30, 1, P::Activity, "幸运抽奖", kToneGold},
    {"title_blank", K::Plate, 240, 30, 1, P::Activity, "", kToneDark},
    {"InputBoxBkg", K::Plate, 40, 24, 1, P::Common, "", kToneWhite},
    {"手机二维码_按钮", K::Button, 40, 40, 4, P::Common, "扫码", 0},
    {"手机二维码_关闭", K::Symbol, 20, 20, 4, P::Common, "", kSymClose},
    {"手机二维码_前去官网", K::Button, 96, 28, 4, P::Common, "前往官网", 0},

    // ---- faces and chat markup
    {"ovf加油", K::Face, 48, 48, 4, P::Face, "加油", 0},
    {"ovf大哭", K::Face, 48, 48, 4, P::Face, "大哭", 1},
    {"ovf打牌", K::Face, 48, 48, 4, P::Face, "打牌", 2},
    {"ovf抱歉", K::Face, 48, 48, 4, P::Face, "抱歉", 3},
    {"ovf没钱", K::Face, 48, 48, 4, P::Face, "没钱", 4},
    {"ovf疑问", K::Face, 48, 48, 4, P::Face, "疑问", 5},
    {"ovf胜利", K::Face, 48, 48, 4, P::Face, "胜利", 6},
    {"ovf财神", K::Face, 48, 48, 4, P::Face, "财神", 7},
    {"ovfs加油", K::Face, 32, 32, 2, P::FaceSmall, "加油", 0},
    {"ovfs大哭", K::Face, 32, 32, 2, P::FaceSmall, "大哭", 1},
    {"ovfs打牌", K::Face, 32, 32, 2, P::FaceSmall, "打牌", 2},
    {"ovfs抱歉", K::Face, 32, 32, 2, P::FaceSmall, "抱歉", 3},
    {"ovfs没钱", K::Face, 32, 32, 2, P::FaceSmall, "没钱", 4},
    {"ovfs疑问", K::Face, 32, 32, 2, P::FaceSmall, "疑问", 5},
    {"ovfs胜利", K::Face, 32, 32, 2, P::FaceSmall, "胜利", 6},
    {"ovfs财神", K::Face, 32, 32, 2, P::FaceSmall, "财神", 7},
    {"ovf向前翻页", K::Symbol, 24, 20, 4, P::Face, "", kSymPageBack},
    {"ovf向后翻页", K::Symbol, 24, 20, 4, P::Face, "", kSymPageNext},
    {"lm系统通知", K::Glyph, 36, 16, 1, P::Chat, "系统", kToneRed},
    {"lm会员徽章", K::Badge, 16, 16, 4, P::Chat, "会", kToneGold},

    // ---- main-view frame
    {"Frame_Top", K::Plate, 8, 25, 1, P::Frame, "", kToneDark},
    {"Frame_Left", K::Plate, 3, 32, 1, P::Frame, "", kToneDark},
    {"Frame_Right", K::Plate, 3, 32, 1, P::Frame, "", kToneDark},
    {"Frame_Bottom", K::Plate, 32, 3, 1, P::Frame, "", kToneDark},
    {"FramePatternLeft", K::Plate, 40, 25, 1, P::Frame, "", kToneGold},
    {"FramePatternMiddle", K::Glyph, 120, 25, 1, P::Frame, "溪岚麻将", kToneGold},
    {"FramePatternRight", K::Plate, 60, 25, 1, P::Frame, "", kToneGold},
    {"GameIcon", K::Badge, 32, 32, 1, P::Frame, "麻", kToneRed},
    {"TablePatten", K::Felt, 64, 64, 1, P::Frame, "", 0},
    {"TableHalo", K::Halo, 256, 256, 1, P::Frame, "", 0},
    {"TableCornerLT", K::Corner, 64, 64, 1, P::Frame, "", 0},
    {"TableCornerRT", K::Corner, 64, 64, 1, P::Frame, "", 1},
    {"TableCornerLB", K::Corner, 64, 64, 1, P::Frame, "", 2},
    {"TableCornerRB", K::Corner, 64, 64, 1, P::Frame, "", 3},
    {"左右分隔条_bg", K::Plate, 12, 64, 1, P::Frame, "", kToneGreen},
    {"btnFrameClose", K::Symbol, 24, 20, 4, P::Frame, "", kSymClose},
    {"btnFrameFit", K::Symbol, 24, 20, 4, P::Frame, "", kSymFit},
    {"btnFrameMax", K::Symbol, 24, 20, 4, P::Frame, "", kSymMax},
    {"btnFrameMin", K::Symbol, 24, 20, 4, P::Frame, "", kSymMin},
    {"btnSet2", K::Button, 40, 20, 4, P::Frame, "设置", 0},
    {"btnHelp2", K::Button, 40, 20, 4, P::Frame, "帮助", 0},
    {"btnShop2", K::Button, 40, 20, 4, P::Frame, "商城", 0},

    // ---- exit board, messages, match
    {"bit_systemboard", K::Panel, 280, 195, 1, P::Frame, "系统提示", 0},
    {"bit_SureQuit", K::Glyph, 234, 24, 1, P::Frame, "确定要退出游戏吗？", kToneWhite},
    {"btn_gameset_ok", K::Button, 50, 26, 4, P::Frame, "确定", 0},
    {"btn_gameset_cancel", K::Button, 50, 26, 4, P::Frame, "取消", 0},
    {"animation_autoplaying", K::Banner, 160, 40, 4, P::Frame, "托管中", kToneWhite},
    {"animation_MatchBegin", K::Banner, 240, 80, 6, P::Frame, "比赛开始", kToneGold},
    {"animation_MatchEnd", K::Banner, 240, 80, 6, P::Frame, "比赛结束", kToneGold},
    {"animation_WaitArrangeTable", K::Banner, 240, 60, 4, P::Frame, "正在配桌", kToneWhite},
    {"animation_WaitCaclRank", K::Banner, 240, 60, 4, P::Frame, "正在计算排名", kToneWhite},
    {"animation_WaitFinal", K::Banner, 240, 60, 4, P::Frame, "等待决赛", kToneWhite},
    {"animation_NoSignUp", K::Banner, 240, 60, 4, P::Frame, "您未报名", kToneWhite},
    {"bit_Washout", K::Banner, 300, 90, 2, P::Frame, "您已被淘汰", kToneRed},
    {"bit_MatchEnd", K::Banner, 300, 90, 2, P::Frame, "比赛已结束", kToneGold},
    {"bit_MatchLate", K::Banner, 300, 90, 2, P::Frame, "来晚了 比赛已开始", kToneRed},
    {"bit_MatchStarted", K::Banner, 300, 90, 2, P::Frame, "比赛已开始", kToneGold},
    {"bit_SystemCancel", K::Banner, 300, 90, 2, P::Frame, "系统取消了比赛", kToneRed},
    {"bit_SelfCancel", K::Banner, 300, 90, 2, P::Frame, "您已取消报名", kToneWhite},
    {"bit_WaitSignUpCheck", K::Banner, 300, 90, 2, P::Frame, "等待报名审核", kToneWhite},
    {"bit_SystemRejected", K::Banner, 300, 90, 2, P::Frame, "报名未通过", kToneRed},
    {"btn_signup", K::Button, 80, 30, 4, P::Frame, "报名", 0},
    {"btn_giveup", K::Button, 80, 30, 4, P::Frame, "弃权", 0},
    {"word_waitmatchstart", K::Word, 40, 42, 18, P::Frame, "比赛倒计时:天时分秒小报名费银两通宝", kToneGold},
    {"word_washturn", K::Word, 40, 42, 6, P::Frame, "定局淘汰第轮", kToneGold},
    {"word_resttable", K::Word, 40, 42, 11, P::Frame, "还有桌游戏中前名晋级，", kToneGold},
    {"digit_waitmatchstart", K::Digits, 26, 42, 10, P::Frame, "", kToneGold},
    {"word_waitmatchplate", K::Plate, 80, 42, 1, P::Frame, "", kToneDark},
    {"MatchResultDlg", K::Panel, 360, 220, 1, P::Frame, "比赛成绩", 0},
    {"digit_MatchRank", K::Digits, 20, 30, 10, P::Frame, "", kToneRed},
    {"char_第", K::Glyph, 30, 30, 1, P::Frame, "第", kToneGold},
    {"char_名", K::Glyph, 30, 30, 1, P::Frame, "名", kToneGold},
    {"btn_redcrossEx", K::Symbol, 24, 24, 4, P::Frame, "", kSymClose},
    {"btn_Award", K::Button, 80, 28, 4, P::Frame, "领奖", 0},
    {"btn_ExChange", K::Button, 80, 28, 4, P::Frame, "兑换", 0},
    {"bit_playerdetail", K::Panel, 340, 350, 1, P::Frame, "玩家信息", kPanelCard},
    {"btn_buycharacter", K::Button, 80, 22, 4, P::Frame, "购买形象", 0},
    {"btn_recharge", K::Button, 48, 22, 4, P::Frame, "充值", 0},
    {"btn_clearzero", K::Button, 56, 22, 4, P::Frame, "负分清零", 0},
    {"bit_gamesetboard", K::Panel, 420, 240, 1, P::Frame, "游戏设置", kPanelPage},
    {"复选框", K::Check, 16, 16, 2, P::Frame, "", 0},
    {"单选框", K::Check, 16, 16, 2, P::Frame, "", 1},
    {"bkyuyan", K::Plate, 220, 64, 1, P::Frame, "", kToneGroup},
    {"系统信息框_确定", K::Button, 70, 26, 4, P::Chat, "确定", 0},
    {"系统信息框_取消", K::Button, 70, 26, 4, P::Chat, "取消", 0},
    {"系统信息框_关闭", K::Symbol, 20, 20, 4, P::Chat, "", kSymClose},
    {"系统信息框_充值", K::Button, 70, 26, 4, P::Chat, "充值", 0},

    // ---- round result
    {"bit_Result_BK", K::Panel, 640, 420, 1, P::GameResult, "本局结算", kPanelPage},
    {"splite_line", K::Plate, 2, 110, 1, P::GameResult, "", kToneGold},
    {"list_title", K::Plate, 64, 24, 1, P::GameResult, "", kToneGold},
    {"list_item01", K::Plate, 64, 24, 1, P::GameResult, "", kToneLight},
    {"list_itemBK", K::Plate, 64, 28, 1, P::GameResult, "", kToneLight},
    {"nextbout_deposit", K::Glyph, 80, 20, 1, P::GameResult, "下局底银", kToneRed},
    {"icon_hu", K::Badge, 40, 40, 1, P::GameResult, "胡", kToneRed},
    {"icon_ting", K::Badge, 40, 40, 1, P::GameResult, "听", kToneGold},
    {"icon_standoff", K::Badge, 40, 40, 1, P::GameResult, "流", kToneGreen},
    {"btn_ResultOK", K::Button, 80, 30, 4, P::GameResult, "确定", 0},

    // ---- side panels
    {"bit_SystemBar", K::Plate, 250, 40, 3, P::Chat, "", kToneGreen},
    {"SystemUserListBar", K::Plate, 250, 24, 1, P::Chat, "", kToneGold},
    {"UserListBlock", K::Plate, 250, 32, 3, P::Chat, "", kToneRows},
    // The match list bar holds the title, status line, figure, rank and the 168-pixel list.
    {"SystemMatchListBar", K::Plate, 250, 330, 1, P::Chat, "", kToneDark},
    {"SystemInputBar", K::Plate, 250, 60, 1, P::Chat, "", kToneGreen},
    {"SystemOperateBar", K::Plate, 250, 28, 1, P::Chat, "", kToneGreen},
    {"SystemChatBox1", K::Plate, 250, 8, 1, P::Chat, "", kToneChatTop},
    {"SystemChatBox2", K::Plate, 250, 8, 1, P::Chat, "", kToneChatMiddle},
    {"SystemChatBox3", K::Plate, 250, 8, 1, P::Chat, "", kToneChatBottom},
    {"btnFace", K::Symbol, 24, 24, 4, P::Chat, "", kSymFace},
    {"lm清屏按钮", K::Button, 24, 24, 4, P::Chat, "清", 0},
    {"lm截屏按钮", K::Button, 24, 24, 4, P::Chat, "截", 0},
    {"lm投诉按钮", K::Button, 24, 24, 4, P::Chat, "诉", 0},
    {"lm充值按钮", K::Button, 24, 24, 4, P::Chat, "充", 0},
    {"lm保险箱按钮", K::Button, 24, 24, 4, P::Chat, "箱", 0},
    {"InputBarBoxBK", K::Plate, 40, 24, 1, P::Chat, "", kToneWhite},
    {"btnSendChat", K::Button, 48, 24, 4, P::Chat, "发送", 0},
    {"btnQuickChat", K::Symbol, 20, 24, 4, P::Chat, "", kSymDown},
    {"快速设银图标", K::Badge, 16, 16, 1, P::Chat, "银", kToneGold},
    {"保险箱图标", K::Badge, 16, 16, 1, P::Chat, "箱", kToneGreen},
    {"btnAdvertTab", K::Button, 80, 24, 4, P::Chat, "公告", 1},
    {"btnScoreTab", K::Button, 80, 24, 4, P::Chat, "积分", 1},
    {"btnDepositTab", K::Button, 80, 24, 4, P::Chat, "银两", 1},
    {"bitHistoryTitle", K::Plate, 64, 22, 1, P::Chat, "", kToneLight},
    {"jf_line", K::Plate, 2, 22, 1, P::Chat, "", kToneDark},
    {"系统信息框模板", K::Template, 96, 96, 2, P::Chat, "", 0},
    {"保险箱广告", K::Glyph, 366, 56, 1, P::Chat, "保险箱  安全存银  随存随取", kToneGold},
    // Drawn at (5, caption + 5) round the stored silver's figure; its caption is written above it.
    {"保险箱框线", K::Plate, 356, 50, 1, P::Chat, "", kToneGroupUnderCaption},
    {"保险箱按钮", K::Button, 72, 26, 4, P::Chat, "", 0},
    {"系统通知框_按钮", K::Button, 72, 26, 4, P::Chat, "", 0},
    {"滚动角", K::Plate, 14, 14, 1, P::Chat, "", kToneGreen},
    {"bit_LookOn", K::Badge, 16, 16, 1, P::Chat, "看", kToneGreen},
    {"SystemDivide", K::Plate, 2, 22, 1, P::Chat, "", kToneGold},
    {"MatchListBlock", K::Plate, 250, 22, 5, P::Chat, "", kToneRows},
    // The rank is the figure's large part: the bar centres it 10 pixels above and left of the
    // slash and the rest, so at this height the three share a baseline and read as "1/16".
    {"digitUserRank", K::Digits, 22, 38, 10, P::Chat, "", kToneGold},
    {"digitUserRest", K::Digits, 9, 14, 10, P::Chat, "", kToneWhite},
    {"bitDivision", K::Glyph, 10, 20, 1, P::Chat, "/", kToneWhite},
    {"ScrollBar_VertBack", K::Plate, 14, 32, 1, P::Chat, "", kToneLight},
    {"ScrollBar_VertBtn", K::Plate, 14, 32, 1, P::Chat, "", kToneGreen},
    {"ScrollBar_VertPattern", K::Plate, 8, 8, 1, P::Chat, "", kToneGold},
    {"ScrollBar_VertUpBtn", K::Symbol, 14, 14, 4, P::Chat, "", kSymUp},
    {"ScrollBar_VertDownBtn", K::Symbol, 14, 14, 4, P::Chat, "", kSymDown},
    {"ScrollBar_HorzBack", K::Plate, 32, 14, 1, P::Chat, "", kToneLight},
    {"ScrollBar_HorzBtn", K::Plate, 32, 14, 1, P::Chat, "", kToneGreen},
    {"ScrollBar_HorzPattern", K::Plate, 8, 8, 1, P::Chat, "", kToneGold},
    {"ScrollBar_HorzLeftBtn", K::Symbol, 14, 14, 4, P::Chat, "", kSymLeft},
    {"ScrollBar_HorzRightBtn", K::Symbol, 14, 14, 4, P::Chat, "", kSymRight},
    {"箭头右", K::Arrow, 12, 85, 2, P::Chat, "", 0},
    {"箭头左", K::Arrow, 12, 85, 2, P::Chat, "", 1},
    {"系统通知框模板", K::Template, 96, 96, 2, P::Chat, "", 1},
    {"同意", K::Button, 64, 26, 4, P::Chat, "同意", 0},
    {"拒绝", K::Button, 64, 26, 4, P::Chat, "拒绝", 0},
    {"系统通知框_头像背景", K::Plate, 36, 36, 1, P::Chat, "", kToneGold},

    // ---- replay bar
    // Small enough for the free corner between the own wall and the own standing tiles on an
    // 800 x 600 table (40 px high there): the board spaces the buttons 15 px apart from left + 30
    // and the open button at right - 30, the progress bar 10 px after the fourth button.
    {"Rep_bitBoard", K::Plate, 340, 38, 1, P::Replay, "", kToneDark},
    {"Rep_btnPlay", K::Symbol, 28, 28, 4, P::Replay, "", kSymPlay},
    {"Rep_btnStop", K::Symbol, 28, 28, 4, P::Replay, "", kSymStop},
    {"Rep_btnReset", K::Symbol, 28, 28, 4, P::Replay, "", kSymReset},
    {"Rep_btnPreStep", K::Symbol, 28, 28, 4, P::Replay, "", kSymPrev},
    {"Rep_btnNextStep", K::Symbol, 28, 28, 4, P::Replay, "", kSymNext},
    {"Rep_btnOpenFile", K::Symbol, 28, 28, 4, P::Replay, "", kSymOpen},
    {"Rep_Rrogressbar", K::Plate, 100, 8, 2, P::Replay, "", kToneGreen},
};

// Effects: name, length in ms, sound.
struct EffectRow {
    // Becomes Entry::name as it stands, with no prefix added. Case matters: Snd_msg and snd_msg
    // are two separate rows with different lengths and sounds.
    const char* name;
    // Build stores this in Entry::w, which means a length for effects and a width in pixels for
    // pictures. Code that reads w must therefore look at the kind first.
    int ms;
    // Ends up in Entry::style as a plain int. Several rows may share one sound and differ in
    // length: SndTanPai and SndSort both use kSndSweep, for 600 ms and 500 ms.
    EffectSound sound;
};
// The rows can be added to or removed freely, since Build walks the whole array and no count is
// kept elsewhere. Their order here is their order in the manifest, directly after the pictures.
const EffectRow kEffects[] = {
    {"SndTouchButton", 60, kSndClick}, {"SndHitButton", 90, kSndPress},      {"SndThrow", 180, kSndKnock},
    {"SndCatch", 140, kSndSoftKnock},  {"SndTanPai", 600, kSndSweep},        {"SndHi", 400, kSndChime},
    {"SndWin", 1600, kSndWin},         {"SndDice", 900, kSndDice},           {"SndDe", 50, kSndTick},
    {"SndSort", 500, kSndSweep},       {"snd_ArrageTable", 700, kSndChime},  {"Snd_msg", 350, kSndBell},
    {"snd_msg", 300, kSndBlip},        {"Snd_GameStart", 1200, kSndFanfare}, {"Snd_GameWin", 1800, kSndWin},
    {"snd_dang", 900, kSndGong},       {"SndSelectBlock", 60, kSndTick},     {"SndFa", 250, kSndBlip},
    {"SndAhoo", 700, kSndCall},
};

// Spoken words of the tile kinds 1..37 (0 where no tile has that index).
const char8_t* const kTileWords[38] = {
    nullptr, u8"一万", u8"二万", u8"三万", u8"四万", u8"五万", u8"六万", u8"七万", u8"八万", u8"九万",
    nullptr, u8"一条", u8"二条", u8"三条", u8"四条", u8"五条", u8"六条", u8"七条", u8"八条", u8"九条",
    nullptr, u8"一筒", u8"二筒", u8"三筒", u8"四筒", u8"五筒", u8"六筒", u8"七筒", u8"八筒", u8"九筒",
    nullptr, u8"东风", u8"南风", u8"西风", u8"北风", u8"红中", u8"发财", u8"白板",
};

// One spoken word or short call that is not a tile. Build makes four voice rows from each of
// these, one for each pairing of speaker and variant.
struct KeyWord {
    // The end of the voice's title, placed after the speaker prefix. A digit at its end belongs to
    // the key and is not the variant: in male0_peng1 the 0 is the dialect variant and the 1 comes
    // from the key peng1.
    const char* key;
    // UTF-8 text to be spoken. It must not be null, because Build passes it to U8 without a test,
    // unlike the tile words.
    const char8_t* words;
};
// Keys must be unique within this table, and none may be a bare number from 1 to 37 that names a
// tile, or two rows of the same speaker and variant would get the same title. The 15 keys give 60
// voice rows in all.
const KeyWord kKeyWords[] = {
    {"peng0", u8"碰"}, {"peng1", u8"碰一个"}, {"gang0", u8"杠"},    {"gang1", u8"暗杠"}, {"gang2", u8"杠一个"},
    {"chi0", u8"吃"},  {"chi1", u8"吃一个"},  {"hu0", u8"胡了"},    {"hu1", u8"我胡了"}, {"hua0", u8"补花"},
    {"hua1", u8"花"},  {"changge", u8"听牌"}, {"tiaowu", u8"跳舞"}, {"zimo", u8"自摸"},  {"gangkai", u8"杠上开花"},
};

// The position in this array is part of the title, so a phrase put in the middle renames those
// after it: the fourth phrase is quickspeak3_0 for the male voice and quickspeak3_1 for the
// female. The size 14 is repeated as the loop bound in Build, and both must change together. A
// size larger than the number of phrases would leave null pointers at the end, which Build would
// hand to U8 untested.
const char8_t* const kQuickPhrases[14] = {
    u8"打牌啦快点开始!",
    u8"会耍么你不会刷耍算求喽!",
    u8"会打不会打呢快着!",
    u8"硕咋滴人快着快着!",
    u8"能楞下样子么顶着!",
    u8"嘛嘞打错了完了!",
    u8"顶着顶着!",
    u8"呀来了一张我要的碰一下!",
    u8"这把哈类有点事咱再冒个在耍!",
    u8"走打麻将走!",
    u8"打了很顺啊!",
    u8"打哪一张牌呢!",
    u8"胡牌的感觉真好!",
    u8"再来一盘!",
};

// Puts the rows together in a fixed order: pictures, effects, tile and key words by speaker and
// variant, quick phrases, music, face index. After the pictures come 19 effects, 196 tile and key
// words, 28 quick phrases and 2 single rows, 245 in all. The rows own their strings, so the result
// does not point back into the tables. Nothing here looks for duplicate titles; keeping them
// distinct is up to the tables and the prefixes.
std::vector<Entry> Build() {
    // Picture rows are copied without any check, so their fields must agree in the table itself. A
    // K::Word row, for example, needs as many frames as its text has characters: word_washturn has
    // 6 frames for the six characters of 定局淘汰第轮. Characters are what count there, not bytes, since
    // a Chinese character takes more than one byte.
    std::vector<Entry> rows(std::begin(kPictures), std::end(kPictures));
    // The values follow the order of Entry's members, so a member added or moved in the header
    // shifts their meaning here and in the other push_back calls. SndDice becomes w = 900, h = 0,
    // frames = 1, an empty text and style = kSndDice. The effects go into the common pack, apart
    // from the voices, which are split by speaker.
    for (const EffectRow& e : kEffects) rows.push_back({e.name, K::Effect, e.ms, 0, 1, P::Common, "", e.sound});
    // Voices: male/female x variant 0 (dialect) / 1 (Mandarin), tile kinds then key words.
    for (int female = 0; female < 2; ++female)
        for (int v = 0; v < 2; ++v) {
            // Gives male0_, male1_, female0_ and female1_. The digit keeps the two variants apart,
            // which matters because both go into the same pack. The first part is wrapped in
            // std::string so that the + signs join strings and not bare pointers.
            const std::string prefix = std::string(female ? "female" : "male") + std::to_string(v) + "_";
            // Works out the VoiceStyle value by arithmetic, so the enum must keep male before
            // female and dialect before Mandarin. Female Mandarin is 1 * 2 + 1 = 3, which is
            // kFemaleMandarin, and male Mandarin is 0 * 2 + 1 = 1, which is kMaleMandarin. A third
            // variant would overlap the female values unless the factor 2 were raised too.
            const int style = female * 2 + v;
            // Depends on the speaker alone. Each sound pack thus receives 98 rows from this loop,
            // 49 for each variant, and 14 more from the quick phrases below.
            const Pack pack = female ? P::FemaleSound : P::MaleSound;
            // The bound 38 is the size of kTileWords and must follow it. The empty places at 10,
            // 20 and 30 are skipped but not closed up, so the number in the title is still the
            // tile kind: 一条 is male0_11, not male0_10, and 东风 is male0_31. The null test also
            // guards U8, which cannot take a null pointer. The 34 words that remain make one row
            // each.
            for (int k = 1; k < 38; ++k)
                if (kTileWords[k])
                    rows.push_back({prefix + std::to_string(k), K::Voice, 0, 0, 1, pack, U8(kTileWords[k]), style});
            // Width and height stay 0 for voices, since only effects carry their length in w;
            // frames is 1 as for every sound. With the prefix female1_ and the key zimo the title
            // is female1_zimo, its text is 自摸 and its style is 3.
            for (const KeyWord& w : kKeyWords)
                rows.push_back({prefix + w.key, K::Voice, 0, 0, 1, pack, U8(w.words), style});
        }
    // Quick phrases: index, then 0 male / 1 female, spoken in Mandarin.
    for (int i = 0; i < 14; ++i)
        for (int g = 0; g < 2; ++g)
            rows.push_back({"quickspeak" + std::to_string(i) + "_" + std::to_string(g), K::Voice, 0, 0, 1,
                            g ? P::FemaleSound : P::MaleSound, U8(kQuickPhrases[i]),
                            g ? kFemaleMandarin : kMaleMandarin});
    // Music has no length or style set in its row, so w, h and style are 0. The face index added
    // after it goes into the chat pack, not the face packs. Its numbers 0 to 7 equal the style
    // values of the ovf and ovfs face rows, for instance 财神=7, so a new face needs a large row, a
    // small row and an entry in that text, all with the same number.
    rows.push_back({"SndBKMusic", K::Music, 0, 0, 1, P::Common, "", 0});
    // Face index: name=number|..., the names of the faces above.
    rows.push_back(
        {"表情索引", K::Text, 0, 0, 1, P::Chat, "加油=0|大哭=1|打牌=2|抱歉=3|没钱=4|疑问=5|胜利=6|财神=7|", 0});
    // The local vector is moved out or built in place, so returning it does not copy the rows.
    return rows;
}

}  // namespace

// Callers get a reference to one shared vector, which they can read but not change; it stays valid
// until the program shuts down. Call it once main has started: the picture table holds std::string
// members, so it may not be constructed yet while static objects in other source files are being
// set up.
const std::vector<Entry>& Manifest() {
    // Build runs only when control first reaches this line. The language makes threads that arrive
    // meanwhile wait for it to finish, so no lock is needed. If Build throws, for example when
    // memory runs out, nothing is kept and the next call tries again.
    static const std::vector<Entry> rows = Build();
    return rows;
}

// Relies on the declaration order of Kind: pictures come first, and Effect is the first kind that
// is not one. Cursor, just before Effect, gives true; Effect, Voice, Music and Text give false. A
// new picture kind must be declared above Effect and any other new kind below it, or the answer is
// wrong with no compile error.
bool IsPicture(Kind kind) { return kind < Kind::Effect; }

// The returned text begins with the dot and is a string literal, so the caller must not free it
// and may keep the pointer as long as it likes.
const char* ExtensionOf(Kind kind) {
    switch (kind) {
    // Effects and voices share one extension although they are made differently, so the extension
    // alone does not tell them apart; the kind does.
    case Kind::Effect:
    case Kind::Voice:
        return ".wav";
    case Kind::Music:
        return ".mid";
    case Kind::Text:
        return ".txt";
    // Takes in all picture kinds, so a new one needs no case here. A new kind that is not a
    // picture does need its own case: without one it would be given the picture extension, and
    // because of this default the compiler would not warn about it. The split must stay in step
    // with IsPicture.
    default:
        return ".pps";
    }
}

// Looks the name up by the pack's number. The result points to a literal that lives as long as the
// program, so it needs no freeing.
const char* PackFileName(Pack pack) {
    // The order must match the Pack enum exactly, since nothing but position links a name to its
    // pack. Swapping two names would send the rows of one pack to the other's file. With
    // kPackCount as the size, one name too many fails to compile, but one too few compiles and
    // leaves a null pointer at the end, so a new pack means changing the enum, the count and this
    // list together.
    static const char* const kNames[kPackCount] = {
        "frame.ovr",        "common.ovr",          "gameresult.ovr",       "malesound.ovr", "femalesound.ovr",
        "聊天框资源包.ovr", "ovface_fennfenn.ovr", "ovfaces_fennfenn.ovr", "replay.ovr",    "huodong.ovr",
    };
    // Pack is a scoped enum and does not turn into an index by itself, hence the cast. Chat is 5
    // and gives 聊天框资源包.ovr; Activity is 9, the last valid index, and gives huodong.ovr. There is
    // no range check, so pack must be one of the declared values and not a number cast from
    // elsewhere.
    return kNames[static_cast<int>(pack)];
}

}  // namespace skin
