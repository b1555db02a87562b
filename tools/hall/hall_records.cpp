/*
 * Lays out the records sent to the client and reads those it sends. Each builder fills a zeroed
 * buffer of fixed size at fixed offsets, so whatever it does not write stays zero. The two start
 * records chain such blocks: room, table, users, then the match or the level names. The parsers
 * check the size before they read a field. Encipher and Decipher turn whole records into cipher
 * blocks and back.
 */
#include "tools/hall/hall_records.h"

#include <algorithm>
#include <cstring>

#include "net/qfx_codec.h"
#include "net/qfx_wire.h"
#include "platform/textcodec.h"

namespace halltool {
namespace {

// Taking int64_t lets signed words and unsigned window handles pass alike; the low 32 bits are
// stored. The offset is not checked, so the caller must leave four bytes after it.
void PutWord(std::vector<uint8_t>& b, size_t at, int64_t v) { QfxPutU32(&b[at], uint32_t(v)); }
int32_t Word(const uint8_t* p, size_t at) { return int32_t(QfxGetU32(p + at)); }
// Fixed text fields keep their terminating zero: at most width - 1 bytes, never half a character.
void PutText(std::vector<uint8_t>& b, size_t at, size_t width, const std::string& s) {
    // Writes no terminator itself: it relies on the buffer being zeroed beforehand. A field of 32
    // bytes takes at most 31 from the text.
    std::memcpy(&b[at], s.data(), plat::GbkFitLength(s, width - 1));
}
// Stops at the first zero or at the field's end, so a field filled to its last byte is not read
// past.
std::string Text(const uint8_t* p, size_t at, size_t width) {
    const char* s = reinterpret_cast<const char*>(p + at);
    return std::string(s, strnlen(s, width));
}

}  // namespace

std::vector<uint8_t> BuildUser(const HallUser& u) {
    std::vector<uint8_t> b(kUserBytes, 0);
    PutWord(b, 0, u.userId);
    PutWord(b, 4, u.flags);
    PutWord(b, 8, u.state);
    PutText(b, 20, 32, u.name);
    PutText(b, 52, 16, u.alias);
    PutWord(b, 76, u.character);
    PutWord(b, 80, u.silver);
    PutWord(b, 84, u.level);
    PutText(b, 88, 16, u.levelName);
    PutWord(b, 104, u.score);
    // The online time goes out twice, in whole minutes here and in seconds at 136: 150 seconds
    // gives 2 and 150.
    PutWord(b, 108, u.onlineSeconds / 60);
    PutWord(b, 112, u.disconnections);
    PutWord(b, 116, u.netSpeed);
    PutWord(b, 120, u.won);
    PutWord(b, 124, u.lost);
    PutWord(b, 128, u.drawn);
    PutWord(b, 132, u.played);
    PutWord(b, 136, u.onlineSeconds);
    PutWord(b, 140, u.table);
    PutWord(b, 144, u.chair);
    PutWord(b, 148, u.lookOn);
    // Uses the same test by which BuildTableInit appends the level-name block; change the two
    // together.
    return b;
}

std::vector<uint8_t> BuildRoom(const HallRoom& r) {
    std::vector<uint8_t> b(kRoomBytes, 0);
    PutWord(b, 0, r.roomId);
    PutWord(b, 12, r.noticeKey);
    PutWord(b, 16, r.options);
    PutText(b, 20, 64, r.name);
    PutText(b, 84, 64, r.webHost);
    PutText(b, 148, 64, r.noticeHost);
    PutText(b, 212, 76, r.serverName);
    PutWord(b, 292, r.type);
    PutWord(b, 296, r.paramA);
    PutWord(b, 304, r.paramB);
    PutWord(b, 308, r.features);
    PutWord(b, 320, r.levelNames.empty() ? 0 : 1);
    return b;
}

// The length is fixed: 572 + 176 + 320 + 1480 = 2548 bytes, whatever the texts hold.
std::vector<uint8_t> BuildMatchInit(const HallRoom& room, const HallUser& own, const HallMatch& match) {
    std::vector<uint8_t> b = BuildRoom(room);
    // Match mode uses a longer room block: the 444 bytes from BuildRoom come first and the added
    // 128 are zero. The word at 288, just behind the server name, is filled only here.
    b.resize(kMatchRoomBytes, 0);
    PutWord(b, 288, match.noticeSeconds);
    std::vector<uint8_t> t(kTableBytes, 0);
    PutWord(t, 0, own.table);
    // One seated user: the single user record that follows is the hall's own. BuildTableInit
    // writes its seat count to this same word.
    PutWord(t, 8, 1);
    b.insert(b.end(), t.begin(), t.end());
    const std::vector<uint8_t> u = BuildUser(own);
    b.insert(b.end(), u.begin(), u.end());
    std::vector<uint8_t> m(kMatchInfoBytes, 0);
    PutWord(m, 0, match.matchId);
    PutText(m, 72, 128, match.name);
    PutText(m, 200, 1032, match.page);
    PutWord(m, 1232, match.feeKind);
    PutWord(m, 1236, match.fee);
    b.insert(b.end(), m.begin(), m.end());
    return b;
}

// The length grows with the users: two seats, one onlooker and level names give 444 + 176 + 3 *
// 320 + 360 = 1940 bytes. Seats must come before onlookers, in the order of the two counts in the
// table block.
std::vector<uint8_t> BuildTableInit(const HallRoom& room, int32_t table, const std::vector<HallUser>& seats,
                                    const std::vector<HallUser>& lookers) {
    std::vector<uint8_t> b = BuildRoom(room);
    std::vector<uint8_t> t(kTableBytes, 0);
    PutWord(t, 0, table);
    PutWord(t, 8, int32_t(seats.size()));
    PutWord(t, 12, int32_t(lookers.size()));
    b.insert(b.end(), t.begin(), t.end());
    for (const auto& u : seats) {
        auto r = BuildUser(u);
        b.insert(b.end(), r.begin(), r.end());
    }
    for (const auto& u : lookers) {
        auto r = BuildUser(u);
        b.insert(b.end(), r.begin(), r.end());
    }
    if (!room.levelNames.empty()) {
        std::string joined;
        // Names are joined with "|" between them and none in front. At most 60 go in, the same
        // number as kLevelCount, and the joined text is then cut to 359 bytes so that the block
        // ends in a zero.
        for (size_t i = 0; i < room.levelNames.size() && i < 60; ++i) joined += (i ? "|" : "") + room.levelNames[i];
        std::vector<uint8_t> names(kLevelNameBytes, 0);
        std::memcpy(names.data(), joined.data(), plat::GbkFitLength(joined, kLevelNameBytes - 1));
        b.insert(b.end(), names.begin(), names.end());
    }
    return b;
}

std::vector<uint8_t> BuildPlayerLeft(uint32_t hallWindow, int32_t userId, int32_t table, int32_t chair) {
    std::vector<uint8_t> b(16, 0);
    PutWord(b, 0, hallWindow);
    PutWord(b, 4, userId);
    PutWord(b, 8, table);
    PutWord(b, 12, chair);
    return b;
}

std::vector<uint8_t> BuildSignReply(int32_t userId, const std::string& sign, uint32_t reference) {
    std::vector<uint8_t> b(kSignReplyBytes, 0);
    PutWord(b, 0, userId);
    PutText(b, 8, 256, sign);
    PutWord(b, 268, reference);
    return b;
}

// A longer record is accepted and its tail ignored. On false *out is left as it was.
bool ParseStatus(uint32_t code, const uint8_t* p, size_t size, HallStatus* out) {
    if (size < kStatusBytes || (code != kCopyStatus && code != kCopyStatusDropped)) return false;
    out->code = code;
    out->window = uint32_t(Word(p, 0));
    out->userId = Word(p, 4);
    out->table = Word(p, 8);
    out->chair = Word(p, 12);
    out->versionMajor = Word(p, 16);
    out->lookOn = Word(p, 20);
    out->dropped = Word(p, 24);
    out->gameId = Word(p, 28);
    out->versionMinor = Word(p, 32);
    return true;
}

bool ParseUrlRequest(const uint8_t* p, size_t size, HallUrlRequest* out) {
    // A record of 532 bytes padded to whole cipher blocks is 544 long, which is kUrlRequestBytes;
    // both lengths pass. The fields read end at byte 276.
    if (size < 532) return false;
    out->window = uint32_t(Word(p, 0));
    out->userId = Word(p, 4);
    out->gameId = Word(p, 8);
    out->value2 = Word(p, 12);
    out->flag = Word(p, 16);
    out->url = Text(p, 20, 256);
    return true;
}

std::vector<uint8_t> BuildUrlNotOpened(const std::string& url, const std::string& reason) {
    std::vector<uint8_t> b(kUrlNotOpenedBytes, 0);
    PutText(b, 0, 256, url);
    PutText(b, 256, 256, reason);
    return b;
}

// An empty result means empty input or a failed transform.
std::vector<uint8_t> Encipher(const std::array<uint8_t, 16>& key, const std::vector<uint8_t>& plain) {
    // The last block is zero-padded: the record's length rounded up to 16, nothing more.
    const size_t padded = (plain.size() + 15) / 16 * 16;
    if (padded == 0) return {};
    std::vector<uint8_t> in(padded, 0);
    std::memcpy(in.data(), plain.data(), plain.size());
    // The buffer has one block to spare and is cut back to the padded length afterwards: 188 plain
    // bytes give 192 in, room for 208, and 192 returned.
    std::vector<uint8_t> out(padded + 16);
    size_t outLen = 0;
    if (!QfxCipher::Transform(key.data(), 128, in.data(), padded, out.data(), &outLen, 0x101)) return {};
    out.resize(padded);
    return out;
}

// The zero padding is not removed, so a result can be longer than the record that was enciphered.
// Fewer than 16 bytes, or a failed transform, give an empty result.
std::vector<uint8_t> Decipher(const std::array<uint8_t, 16>& key, const uint8_t* data, size_t size) {
    if (size % 16) size -= size % 16;  // a partial last block carries nothing the hall reads
    std::vector<uint8_t> out(size + 16);
    size_t outLen = 0;
    if (!size || !QfxCipher::Transform(key.data(), 128, data, size, out.data(), &outLen, 0x102)) return {};
    out.resize(std::min(outLen, size));
    return out;
}

}  // namespace halltool
