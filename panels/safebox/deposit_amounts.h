// The amounts the safe-box dialogs keep in files: the six quick-set presets ([FIXDEPOSIT] "Fix0" ..
// "Fix5" of the per-user file) and the histories of successful transfers ([DEPOSIT] "Save" and
// "Take": decimal amounts each followed by '|', oldest first). Files are written owner-only; every
// value read is range-checked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kQuickAmountCount = 6;
// Eight digits fit an amount field.
constexpr int32_t kMaxFieldAmount = 99999999;
constexpr int kHistoryKept = 6;
constexpr int kHistoryFieldsRead = 100;
constexpr const char* kHistorySection = "DEPOSIT";
constexpr const char* kPresetSection = "FIXDEPOSIT";

extern const int32_t kDefaultQuickAmounts[kQuickAmountCount];

// The leading decimal number of a field's text as atoi reads it (blanks, a sign, digits); 0 when
// there is none. Values beyond the int range are clamped.
int32_t ParseAmountText(const std::string& text);

// Reads the six presets: all six defaults when "Fix5" is missing or empty; a value outside
// 0 .. kMaxFieldAmount gives that preset's default.
void LoadQuickAmounts(const std::string& file, int32_t out[kQuickAmountCount]);
// Writes "Fix<i>" = value into the per-user file (created owner-only); false when it cannot.
bool SaveQuickAmount(const std::string& file, int index, int32_t value);

// A stored history: at most 100 fields of at most 1023 characters; zero and out-of-range fields
// are skipped, duplicates kept as they are.
std::vector<int32_t> ParseDepositHistory(const std::string& text);
std::string FormatDepositHistory(const std::vector<int32_t>& amounts);
// Adds a new amount: false (nothing changes) when it is already held; else the oldest goes when
// more than five are held, and the amount is appended.
bool AddDepositHistory(std::vector<int32_t>& amounts, int32_t amount);
std::vector<int32_t> LoadDepositHistory(const std::string& file, const char* key);
bool SaveDepositHistory(const std::string& file, const char* key, const std::vector<int32_t>& amounts);
