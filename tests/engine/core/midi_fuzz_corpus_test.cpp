/*
 * Runs the stored MIDI inputs through the fuzz entry point and the song converter as an ordinary
 * unit test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/corpus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
int KwzpFuzzMidi(const uint8_t* data, size_t size, bool* playedOut);

namespace {

TEST(MidiFuzzCorpus, EveryStoredInputRunsCleanly) {
    corpus::ForEachInput(std::filesystem::path(KWZP_TEST_DATA_DIR) / "engine/midi",
                         [](const std::string& name, const std::vector<uint8_t>& bytes) {
                             EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
                             // Only the well-formed songs are converted to their end.
                             bool playedOut = false;
                             KwzpFuzzMidi(bytes.data(), bytes.size(), &playedOut);
                             // rfind from position 0 matches only at the start of the name: a file
                             // named good_x must play to its end, and one without that prefix must
                             // not.
                             EXPECT_EQ(playedOut, name.rfind("good_", 0) == 0);
                         });
}

}  // namespace
