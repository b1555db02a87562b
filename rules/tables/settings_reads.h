// Integer settings of the tables' ini files, read as plat::ReadProfileInt reads them but
// remembered while the file stays as it was (same size, change time and file): every deal asks
// the same few keys, and reading and parsing the file each time cost a sizeable share of a
// round. A file that changes (or appears, or goes) is read afresh at the next call.
#pragma once
#include <string_view>

int ReadSettingInt(std::string_view section, std::string_view key, int defaultValue, std::string_view file);

// Forgets every remembered value (for tests that rewrite a file within one clock tick).
void ForgetSettingReads();
