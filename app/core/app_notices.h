// Constants of the application's notices: box styles, the system line and the private messages of
// the game window (the events the boxes send: ui_events.h and board_services.h).
#pragma once
#include <cstddef>
#include <cstdint>

// Box styles.
constexpr int kBoxStyleNotice = 48;
constexpr int kBoxStyleInfo = 52;
constexpr int kBoxStyleQuestion = 53;

// A system line of the chat pane (SendSystemLine escapes the text it is given).
constexpr char kSystemLineFormat[] = " <z=lm系统通知> <c=255>%s\r\n";
constexpr uint32_t kTextAndCloseMs = 5000;
constexpr size_t kBrowserUrlMax = 1023;
// The box of a recharge button pressed while [ADVERT] Pay is empty.
constexpr char kNoPayAddressText[] = "充值页面的地址没有设置，无法打开充值页面。";
// The box of the shop button pressed while [Web] ShopHost is empty.
constexpr char kNoShopAddressText[] = "商城的地址没有设置，无法打开商城。";
// The box of the complaint button pressed while [ADVERT] Complaint is empty.
constexpr char kNoComplaintAddressText[] = "投诉页面的地址没有设置，无法打开投诉页面。";
// The box when the hall tells that it did not open a page and gives no reason.
constexpr char kPageNotOpenedText[] = "大厅没有打开这个网页。";
// The box of a page to open through the hall when there is no hall to ask (a replay started on
// its own, a hall that has gone).
constexpr char kNoHallForPageText[] = "没有连接大厅，无法打开这个网页。";
// The box of a web page that no program on this computer opened (the stand-in hall's words for it).
constexpr char kNoBrowserText[] = "这台电脑上没有能打开网页的程序，网页打不开。";

// Private messages of the game window.
constexpr uint32_t WM_GAME_SYSTEM_TEXT = 0x85B5;
constexpr uint32_t WM_HTML_URL_ACTION = 0x85B9;
constexpr uint32_t WM_GAME_NOTIFY_READY = 0x8617;
constexpr uint32_t WM_GAME_URL_OPENED = 0x8618;
