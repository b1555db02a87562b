// Stored fuzz inputs replayed by the unit tests: every file of a corpus folder, read whole.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace corpus {

// Calls check(fileName, bytes) for every file of folder, under a trace of the file's name; fails
// the test when the folder holds no file (a missing folder throws).
template <class Check>
void ForEachInput(const std::filesystem::path& folder, Check check) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        check(name, bytes);
        ++count;
    }
    EXPECT_GT(count, 0) << "no corpus in " << folder;
}

}  // namespace corpus
