// The link to the game hall: the messages the client posts to the hall, the copy-data records
// both sides send, the hall's cipher (AES-128 ECB under the hall key, zero-padded) and the list of
// sign requests the relay thread answers into. The hall's records reach the game window only from
// the hall process that started the client (the game window is published for that process only).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/connection_key.h"
#include "platform/sync.h"

// Messages to the hall.
constexpr uint32_t WM_HALL_GAME_WINDOW = 0x9105;
constexpr uint32_t WM_HALL_FORWARD = 0x9107;
constexpr uint32_t WM_HALL_QUERY_PLAYER = 0x9108;
constexpr uint32_t WM_HALL_SIGN_REQUEST = 0x910C;
constexpr uint32_t WM_HALL_MATCH_GAME_WINDOW = 0x9118;
constexpr uint32_t WM_HALL_CHANGE_CLOTHING = 0x86EF;
constexpr uint32_t WM_HALL_BECOME_MEMBER = 0x86F0;

// Copy-data record codes.
constexpr uint32_t HALL_COPYDATA_INIT = 1;
constexpr uint32_t HALL_COPYDATA_STATUS = 2;
constexpr uint32_t HALL_COPYDATA_LOOKER_ENTER = 4;
constexpr uint32_t HALL_COPYDATA_STATUS_DROPPED = 5;
constexpr uint32_t HALL_COPYDATA_PLAYER_LEFT = 6;
constexpr uint32_t HALL_COPYDATA_PLAYER_DETAIL = 7;
constexpr uint32_t HALL_COPYDATA_OPEN_URL = 11;
// The hall's answer to an open-url record whose page it did not open: the address, then why.
constexpr uint32_t HALL_COPYDATA_URL_NOT_OPENED = 12;
constexpr uint32_t HALL_COPYDATA_IGNORED = 13;
constexpr uint32_t HALL_COPYDATA_SIGN_REPLY = 14;

constexpr const char* kHallFrameClass = "GameHallFrame";
constexpr const char* kGameWindowClass = "GameFrameWnd";
constexpr const char* kWaitWindowClass = "GameWaitDlg";

constexpr size_t kHallStatusBytes = 188;
constexpr size_t kHallUrlPlainBytes = 532;
constexpr size_t kHallUrlBytes = 544;
constexpr size_t kHallUrlTextBytes = 256;
constexpr size_t kHallPlayerLeftBytes = 16;
constexpr size_t kHallUrlNotOpenedBytes = 512;
constexpr size_t kHallUrlNotOpenedReasonAt = 256, kHallUrlNotOpenedReasonBytes = 256;
constexpr size_t kSignReplyBytes = 272;
constexpr size_t kSignReferenceAt = 268;
constexpr size_t kSignTextBytes = 256;
constexpr uint32_t kHallSendTimeoutMs = 5000;
constexpr uint32_t kSignWaitMs = 6000;

// AES-128 ECB; the output is the input's length rounded up to 16 (the last block zero-padded).
std::vector<uint8_t> EncryptHallData(const ConnectionKey& key, const uint8_t* plain, size_t length);
// Refuses (empty) a length that is 0 or not a multiple of 16.
std::vector<uint8_t> DecryptHallData(const ConnectionKey& key, const uint8_t* data, size_t length);

// PostToHallFrame: posts to the top-level window of class "GameHallFrame" when there is one.
bool PostToHallFrame(uint32_t message, uintptr_t wParam, intptr_t lParam);

// A text as one value of a URL query: every byte but letters, digits and "-_.~" as %XX.
std::string EncodeQueryValue(const std::string& value);

// The outstanding and answered sign requests. A request stays until the application ends: a late
// reply may still name it. The UI thread adds and waits; the relay thread answers. One lock.
struct HallSignRequests {
    struct Request {
        int32_t userId = 0;
        std::unique_ptr<plat::Event> event;  // null once the asker stopped waiting
        char text[kSignTextBytes] = {};
    };
    // A new request with its event; answers its reference (never 0).
    uint32_t Add(int32_t userId);
    // Waits for the answer up to ms; answers the text (empty on time-out) and drops the event.
    std::string Wait(uint32_t reference, uint32_t ms);
    // A deciphered reply; false when it names no request of the list or is too short.
    bool Answer(const uint8_t* reply, size_t size);
    size_t Count();

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<Request>> m_requests;
};
