// Integer settings of the tables' ini files, read as plat::ReadProfileInt reads them but
// remembered while the file stays as it was (same size, change time and file): every deal asks
// the same few keys, and reading and parsing the file each time cost a sizeable share of a
// round. A file that changes (or appears, or goes) is read afresh at the next call.
#pragma once
#include <span>
#include <string_view>

int ReadSettingInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file);

// Several settings of one file, each answered as ReadSettingInt answers it; a file that is
// missing is looked for once for all of them, not once a key.
struct SettingRead {
    std::string_view section, key;
    int defaultValue = 0;
    int* value = nullptr;  // the answer
};
void ReadSettingInts(std::span<const SettingRead> reads, std::string_view file);

// Forgets every remembered value (for tests that rewrite a file within one clock tick).
void ForgetSettingReads();
