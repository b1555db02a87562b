// The records the system bar reads (offsets in bytes, words 32-bit little-endian). Every read is
// bounded by the record's length: a word outside reads 0, a text outside reads empty, and a text
// ends at its NUL or at the end of the record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace barrec {

constexpr size_t kUserRecordBytes = 320;
constexpr size_t kUserIdAt = 0, kUserGenderAt = 68, kUserTableAt = 140, kUserChairAt = 144;
constexpr size_t kChatSenderAt = 0, kChatTextAt = 48;                                  // 201210
constexpr size_t kTableChatSenderAt = 0, kTableChatKindAt = 8, kTableChatTextAt = 36;  // 211200
// The silver record's full size, and what a sender that gives no length guarantees.
constexpr size_t kSilverRecordBytes = 28;
constexpr size_t kSilverRecordMinBytes = 20;
constexpr size_t kSilverUserAt = 0, kSilverChairAt = 4, kSilverKindAt = 8, kSilverAmountAt = 12, kSilverNowAt = 16,
                 kSilverBaseAt = 20, kSilverDestinationAt = 24;
constexpr size_t kCharmFlagsAt = 0, kCharmUsersAt = 4, kCharmPointsAt = 36;  // 211900
constexpr size_t kLotteryStatusTextAt = 40, kLotteryInfoTextAt = 24;
constexpr size_t kLotteryPrizeAt = 32, kLotteryCodeAt = 48;
constexpr size_t kBroadcastKindAt = 16, kBroadcastSenderAt = 20, kBroadcastMessageAt = 52;
constexpr size_t kServerTextAt = 16;
constexpr int kTableChatPlain = 2, kTableChatChat = 8;

int32_t Word(const uint8_t* record, size_t length, size_t at);
std::string Text(const uint8_t* record, size_t length, size_t at);

}  // namespace barrec
