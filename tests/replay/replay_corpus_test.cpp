// The fuzz entry over its stored corpus: the good files load, the damaged ones are refused.
#include <gtest/gtest.h>

#include "support/corpus.h"

int KwzpFuzzReplay(const uint8_t* data, size_t size);

TEST(ReplayCorpus, GoodFilesLoadAndDamagedOnesAreRefused) {
    corpus::ForEachInput(KWZP_TEST_DATA_DIR "/replay/corpus",
                         [](const std::string& name, const std::vector<uint8_t>& bytes) {
                             const int loaded = KwzpFuzzReplay(bytes.data(), bytes.size());
                             // Each good file is of one layout only.
                             EXPECT_EQ(loaded, name.rfind("good_", 0) == 0 ? 1 : 0);
                         });
}
