/*
 * Turns the safe box's stored text into amounts and back. Both loaders run profile text through
 * ParseAmountText and then check the range, so a damaged entry becomes a default or drops out. A
 * history is edited in the caller's vector and written back as one string under its key; nothing
 * is kept here between calls.
 */
#include "panels/safebox/deposit_amounts.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "app/core/app_settings.h"
#include "platform/profile.h"

const int32_t kDefaultQuickAmounts[kQuickAmountCount] = {100, 200, 500, 1000, 10000, 30000};

int32_t ParseAmountText(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the value one above INT32_MAX lets -2147483648 come out exactly and keeps the
        // 64-bit product from overflowing, however many digits follow.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void LoadQuickAmounts(const std::string& file, int32_t out[kQuickAmountCount]) {
    std::string last;
    for (int i = 0; i < kQuickAmountCount; ++i) {
        char key[16], text[32] = {};
        std::snprintf(key, sizeof key, "Fix%d", i);
        plat::GetProfileString(kPresetSection, key, "", text, sizeof text, file.c_str());
        const int32_t value = ParseAmountText(text);
        // Text without a number parses to 0, which is in range and stays 0; -5 or 100000000 gives
        // this slot's default.
        out[i] = value >= 0 && value <= kMaxFieldAmount ? value : kDefaultQuickAmounts[i];
        last = text;
    }
    // last now holds the text of "Fix5"; when it is empty, even valid values read for the other
    // five are replaced.
    if (last.empty()) std::copy(kDefaultQuickAmounts, kDefaultQuickAmounts + kQuickAmountCount, out);
}

bool SaveQuickAmount(const std::string& file, int index, int32_t value) {
    if (index < 0 || index >= kQuickAmountCount) return false;
    char key[16], text[16];
    std::snprintf(key, sizeof key, "Fix%d", index);
    std::snprintf(text, sizeof text, "%d", int(value));
    return WriteOwnerOnlyProfileString(kPresetSection, key, text, file);
}

std::vector<int32_t> ParseDepositHistory(const std::string& stored) {
    // Same limit as the 1024-byte buffer in LoadDepositHistory less its terminator, so direct
    // callers get equal treatment.
    const std::string text = stored.substr(0, 1023);
    std::vector<int32_t> out;
    size_t start = 0;
    // start may equal the size: "100|200|" gives a third, empty piece that parses to 0 and is
    // skipped.
    for (int field = 0; field < kHistoryFieldsRead && start <= text.size(); ++field) {
        const size_t bar = text.find('|', start);
        const std::string piece = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        const int32_t value = ParseAmountText(piece);
        if (value > 0 && value <= kMaxFieldAmount) out.push_back(value);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

std::string FormatDepositHistory(const std::vector<int32_t>& amounts) {
    std::string out;
    for (int32_t a : amounts) out += std::to_string(a) + "|";
    return out;
}

bool AddDepositHistory(std::vector<int32_t>& amounts, int32_t amount) {
    if (std::find(amounts.begin(), amounts.end(), amount) != amounts.end()) return false;
    // With six held, the front and oldest entry goes, leaving five before the append makes six
    // again.
    if (amounts.size() > size_t(kHistoryKept - 1)) amounts.erase(amounts.begin());
    amounts.push_back(amount);
    return true;
}

std::vector<int32_t> LoadDepositHistory(const std::string& file, const char* key) {
    char text[1024] = {};
    plat::GetProfileString(kHistorySection, key, "", text, sizeof text, file.c_str());
    return ParseDepositHistory(text);
}

bool SaveDepositHistory(const std::string& file, const char* key, const std::vector<int32_t>& amounts) {
    return WriteOwnerOnlyProfileString(kHistorySection, key, FormatDepositHistory(amounts).c_str(), file);
}
