#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(ResourceFuzzCorpus, EveryStoredInputRunsCleanly) {
    corpus::ForEachInput(std::filesystem::path(KWZP_TEST_DATA_DIR) / "engine/resources",
                         [](const std::string&, const std::vector<uint8_t>& bytes) {
                             EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
                         });
}

} // namespace
