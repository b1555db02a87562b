// The hall's side of the records it exchanges with the game client, written from the hall's point
// of view with its own code (the client's record code is never used here, so a layout fault on
// either side shows in the tests). Little-endian words; GBK texts in fixed, NUL-terminated fields.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace halltool {

// Messages the client posts to the hall and the hall's copy-data record codes.
constexpr uint32_t kMsgGameWindow = 0x9105;
constexpr uint32_t kMsgForward = 0x9107;
constexpr uint32_t kMsgQueryPlayer = 0x9108;
constexpr uint32_t kMsgSignRequest = 0x910C;
constexpr uint32_t kMsgMatchGameWindow = 0x9118;
constexpr uint32_t kMsgChangeClothing = 0x86EF;
constexpr uint32_t kMsgBecomeMember = 0x86F0;

constexpr uint32_t kCopyInit = 1;
constexpr uint32_t kCopyStatus = 2;
constexpr uint32_t kCopyLookerEnter = 4;
constexpr uint32_t kCopyStatusDropped = 5;
constexpr uint32_t kCopyPlayerLeft = 6;
constexpr uint32_t kCopyPlayerDetail = 7;
constexpr uint32_t kCopyOpenUrl = 11;
constexpr uint32_t kCopyUrlNotOpened = 12;  // the answer to an open-url record the hall could not open
constexpr uint32_t kCopySignReply = 14;

constexpr size_t kUserBytes = 320;
constexpr size_t kRoomBytes = 444;
constexpr size_t kTableBytes = 176;
constexpr size_t kLevelNameBytes = 360;
constexpr size_t kStatusBytes = 188;
constexpr size_t kUrlRequestBytes = 544;
constexpr size_t kUrlNotOpenedBytes = 512;
constexpr size_t kSignReplyBytes = 272;

struct HallUser {
    int32_t userId = 0;
    int32_t flags = 0;
    int32_t state = 0;
    std::string name;   // GBK, at most 31 bytes kept
    std::string alias;  // GBK, at most 15 bytes kept
    int32_t character = 0;
    int32_t silver = 0;
    int32_t level = 0;
    std::string levelName;
    int32_t score = 0;
    int32_t won = 0, lost = 0, drawn = 0, played = 0;
    int32_t disconnections = 0, netSpeed = 0;
    int32_t onlineSeconds = 0;
    int32_t table = 0;
    int32_t chair = 0;
    int32_t lookOn = 0;
};

struct HallRoom {
    int32_t roomId = 1;
    int32_t noticeKey = 0;
    int32_t options = 0x4;  // a silver room
    std::string name = "练习房";
    std::string webHost;
    std::string noticeHost;
    std::string serverName = "本机";
    int32_t type = 0;
    int32_t paramA = 0;
    int32_t paramB = 0;
    int32_t features = 0;
    std::vector<std::string> levelNames;  // sent when not empty
};

std::vector<uint8_t> BuildUser(const HallUser& u);
std::vector<uint8_t> BuildRoom(const HallRoom& r);
// Table mode: room, table block (table, seat count, look-on count), seats, onlookers, level names.
std::vector<uint8_t> BuildTableInit(const HallRoom& room, int32_t table, const std::vector<HallUser>& seats,
                                    const std::vector<HallUser>& lookers);
// The match a match-mode client is started into.
struct HallMatch {
    int32_t matchId = 0;
    std::string name = "快速淘汰赛";  // the client's window title
    std::string page;                 // the match's page (award and exchange links start with it)
    int32_t feeKind = 1;              // 1 silver, 2 tickets
    int32_t fee = 100;
    int32_t noticeSeconds = 60;  // the client fetches notices this often
};
constexpr size_t kMatchRoomBytes = 572;
constexpr size_t kMatchInfoBytes = 1480;
// Match mode: the room block (572 bytes), the table block, the user's own record, the match block.
std::vector<uint8_t> BuildMatchInit(const HallRoom& room, const HallUser& own, const HallMatch& match);
std::vector<uint8_t> BuildPlayerLeft(uint32_t hallWindow, int32_t userId, int32_t table, int32_t chair);
std::vector<uint8_t> BuildSignReply(int32_t userId, const std::string& sign, uint32_t reference);

struct HallStatus {
    uint32_t code = 0;  // 2 or 5
    uint32_t window = 0;
    int32_t userId = 0, table = 0, chair = 0;
    int32_t versionMajor = 0, lookOn = 0, dropped = 0, gameId = 0, versionMinor = 0;
};
bool ParseStatus(uint32_t code, const uint8_t* data, size_t size, HallStatus* out);

struct HallUrlRequest {
    uint32_t window = 0;
    int32_t userId = 0, gameId = 0, value2 = 0, flag = 0;
    std::string url;
};
// Takes the deciphered record.
bool ParseUrlRequest(const uint8_t* data, size_t size, HallUrlRequest* out);
// The page the client asked for that the hall did not open: the address (256 bytes) and why, a
// sentence for the user (256 bytes); both cut to their fields.
std::vector<uint8_t> BuildUrlNotOpened(const std::string& url, const std::string& reason);

// AES-128 ECB with zero padding, as the hall and the client agree.
std::vector<uint8_t> Encipher(const std::array<uint8_t, 16>& key, const std::vector<uint8_t>& plain);
std::vector<uint8_t> Decipher(const std::array<uint8_t, 16>& key, const uint8_t* data, size_t size);

}  // namespace halltool
