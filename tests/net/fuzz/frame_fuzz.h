// The frame fuzz entry's stream road, for the corpus test: what each stored input decodes to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzDecoded {
    uint32_t requestId = 0;  // header word 1
    std::vector<uint8_t> data;
};

// Input: byte 0 = awaited reply serial (0 = none); byte 1 = feed slice size (0 = all at once);
// the rest is the received stream. Answers the number of messages and replies decoded; with
// `decoded` given, appends each of them.
int KwzpFuzzFrameStream(const uint8_t* data, size_t size, std::vector<FuzzDecoded>* decoded = nullptr);
