// Constants of the application's notices: box styles, the system line, the events the boxes send
// and the private messages of the game window.
#pragma once
#include <cstddef>
#include <cstdint>

// Box styles.
constexpr int kBoxStyleNotice = 48;
constexpr int kBoxStyleInfo = 52;
constexpr int kBoxStyleQuestion = 53;

// A system line of the chat pane (the text goes in escaped by whoever wrote it).
constexpr const char* kSystemLineFormat = " <z=lm系统通知> <c=255>%s\r\n";
constexpr uint32_t kTextAndCloseMs = 5000;
constexpr size_t kBrowserUrlMax = 1023;

// Events the boxes send.
constexpr uint32_t UIE_INPUT_QUICKSET_AMOUNT = 80000081;
constexpr uint32_t UIE_VIEW_LEAVE_AND_CLOSE = 80000089;
constexpr uint32_t kBoardDeclineSubsidy = 80001185;
constexpr uint32_t kBoardTakeSubsidy = 80001186;
constexpr uint32_t kBoardSubsidyGranted = 80001193;

// Private messages of the game window.
constexpr uint32_t WM_GAME_SYSTEM_TEXT = 0x85B5;
constexpr uint32_t WM_HTML_URL_ACTION = 0x85B9;
constexpr uint32_t WM_GAME_NOTIFY_READY = 0x8617;
constexpr uint32_t WM_GAME_URL_OPENED = 0x8618;
