#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
int KwzpFuzzFrameStream(const uint8_t* data, size_t size);

namespace {

TEST(FrameFuzzCorpus, EveryStoredInputRunsCleanly) {
    const std::filesystem::path folder = std::filesystem::path(KWZP_TEST_DATA_DIR) / "net/frames";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        // Only the well-formed streams kept beside the malformed ones deliver anything.
        const bool good = entry.path().filename().string().rfind("good_", 0) == 0;
        EXPECT_EQ(KwzpFuzzFrameStream(bytes.data(), bytes.size()), good ? 1 : 0);
        ++count;
    }
    EXPECT_GT(count, 0) << "no corpus in " << folder;
}

} // namespace
