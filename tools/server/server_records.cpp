/*
 * Builds and reads the byte records exchanged with the client, on top of a few helpers for
 * little-endian words and fixed text fields. Writers grow the buffer with zeros when a field lies
 * past its end, while readers return 0 or an empty string there, so short input needs no length
 * check first.
 */
#include "tools/server/server_records.h"

#include <algorithm>

#include "platform/bytes.h"

namespace srv {

void PutWord(Bytes& b, size_t offset, uint32_t value) {
    if (b.size() < offset + 4) b.resize(offset + 4, 0);
    plat::StoreLe32(b.data() + offset, value);
}

uint32_t GetWord(const Bytes& b, size_t offset) {
    // The offset is compared first because the unsigned subtraction would wrap past the end. With
    // 10 bytes and offset 8 only 2 remain, so the answer is 0.
    if (offset > b.size() || b.size() - offset < 4) return 0;
    return plat::LoadLe32(b.data() + offset);
}

int32_t GetInt(const Bytes& b, size_t offset) { return static_cast<int32_t>(GetWord(b, offset)); }

void PutText(Bytes& b, size_t offset, size_t field, const std::string& text) {
    if (field == 0) return;
    if (b.size() < offset + field) b.resize(offset + field, 0);
    // Cut on a character boundary: a lead byte (>= 0x81) takes its trail byte with it.
    size_t n = 0;
    while (n < text.size() && text[n] != '\0') {
        const size_t step = uint8_t(text[n]) >= 0x81 && n + 1 < text.size() ? 2 : 1;
        // One byte is kept for the NUL. In a field of 5, one ASCII letter and two double-byte
        // characters stop at 3 bytes, since the last would need 5.
        if (n + step > field - 1) break;
        n += step;
    }
    // Clearing the whole field removes old text and supplies the NUL.
    std::fill(b.begin() + long(offset), b.begin() + long(offset + field), 0);
    std::copy(text.begin(), text.begin() + long(n), b.begin() + long(offset));
}

std::string GetText(const Bytes& b, size_t offset, size_t field) {
    if (offset >= b.size()) return "";
    const size_t end = std::min(b.size(), offset + field);
    size_t n = offset;
    while (n < end && b[n] != 0) ++n;
    return std::string(b.begin() + long(offset), b.begin() + long(n));
}

Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes b;
    size_t at = 0;
    for (uint32_t w : words) {
        PutWord(b, at, w);
        at += 4;
    }
    return b;
}

// 250 gives level 2, -30 gives 0, and 7000 is held at 59.
int32_t LevelOfScore(int32_t score) { return std::min(std::max(score, 0) / kLevelScoreStep, kLevelCount - 1); }

std::string LevelName(int32_t level) { return std::to_string(level + 1) + "级"; }

void WriteBrief(Bytes& out, size_t offset, const BriefFields& f) {
    // Fields not written below are zero only in newly grown bytes; existing ones keep their
    // contents.
    if (out.size() < offset + brief::BYTES) out.resize(offset + brief::BYTES, 0);
    PutWord(out, offset + brief::USER, f.userId);
    PutWord(out, offset + brief::TABLE, uint32_t(f.table));
    PutWord(out, offset + brief::CHAIR, uint32_t(f.chair));
    PutText(out, offset + brief::NAME, brief::NAME_BYTES, f.name);
    PutWord(out, offset + brief::SILVER, uint32_t(f.silver));
    PutWord(out, offset + brief::LEVEL, uint32_t(LevelOfScore(f.score)));
    PutWord(out, offset + brief::SCORE, uint32_t(f.score));
    PutWord(out, offset + brief::WON, uint32_t(f.won));
    PutWord(out, offset + brief::LOST, uint32_t(f.lost));
    PutWord(out, offset + brief::DRAWN, uint32_t(f.drawn));
    PutWord(out, offset + brief::PLAYED, uint32_t(f.played));
}

}  // namespace srv
