#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
int KwzpFuzzFrameStream(const uint8_t* data, size_t size);

namespace {

TEST(FrameFuzzCorpus, EveryStoredInputRunsCleanly) {
    corpus::ForEachInput(std::filesystem::path(KWZP_TEST_DATA_DIR) / "net/frames",
                         [](const std::string& name, const std::vector<uint8_t>& bytes) {
                             EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
                             // Only the well-formed streams kept beside the malformed ones deliver anything.
                             const bool good = name.rfind("good_", 0) == 0;
                             EXPECT_EQ(KwzpFuzzFrameStream(bytes.data(), bytes.size()), good ? 1 : 0);
                         });
}

} // namespace
