#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "tests/net/fuzz/frame_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::char_traits<char>::length(s)); }

// What tests/data/net/make_frames.py put into the well-formed streams.
std::vector<FuzzDecoded> Expected(const std::string& name) {
    const FuzzDecoded notification{211040, Text("notification data")};
    std::vector<uint8_t> big;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b) big.push_back(uint8_t(b));
    static const std::map<std::string, std::vector<FuzzDecoded>> known = {
        {"good_message", {notification}},
        {"good_message_bytewise", {notification}},
        {"good_reply", {notification}},
        {"good_big_message_sliced", {{211041, big}}},
        {"good_plain_stages", {{5, Text("plain")}}},
    };
    const auto it = known.find(name);
    return it == known.end() ? std::vector<FuzzDecoded>{} : it->second;
}

// Each stored stream gives exactly what it holds: the well-formed ones their records, the
// broken ones nothing.
TEST(FrameFuzzCorpus, EveryStoredInputGivesWhatItHolds) {
    int good = 0;
    corpus::ForEachInput(std::filesystem::path(KWZP_TEST_DATA_DIR) / "net/frames",
                         [&good](const std::string& name, const std::vector<uint8_t>& bytes) {
                             EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
                             std::vector<FuzzDecoded> got;
                             const int count = KwzpFuzzFrameStream(bytes.data(), bytes.size(), &got);
                             const std::vector<FuzzDecoded> want = Expected(name);
                             EXPECT_EQ(count, int(want.size()));
                             ASSERT_EQ(got.size(), want.size());
                             for (size_t i = 0; i < got.size(); ++i) {
                                 EXPECT_EQ(got[i].requestId, want[i].requestId);
                                 EXPECT_EQ(got[i].data, want[i].data);
                             }
                             good += !want.empty();
                         });
    EXPECT_EQ(good, 5) << "a well-formed stream is missing from the corpus";
}

}  // namespace
