// The safe box and the subsidies: moving silver between the safe box and the game between
// rounds, the protection password's challenge and proof, the subsidy for a player nearly out of
// silver, awards (not run here) (GameServer::SafeBox, Subsidy).
//
// Protection passwords are a setting per account: [ProtectPassword] of "safebox.ini" in the
// server's home folder, the key the user id, the value 8 to 16 digits or "none" (also the
// default). The file must be private to its owner; the server never logs what it holds.
#pragma once
#include <cstdint>
#include <string>

#include "tools/server/game_server.h"
#include "tools/server/server_records.h"

namespace srv {

constexpr const char* kProtectFile = "safebox.ini";
constexpr const char* kProtectSection = "ProtectPassword";

enum class ProtectSetting { None, Set, Unreadable };

// The account's protection password from the file (digits into *password when Set).
ProtectSetting ReadProtectPassword(const std::string& file, uint32_t userId, std::string* password);
// The proof the client must send for the password and the challenge; the protocol's sum of the
// password's four-digit groups and the challenge's two halves. False for a malformed password.
bool ProtectProof(const std::string& password, int32_t challenge, int32_t* proof);

// The subsidy activity every table runs: claims below this much silver (in the game and the safe
// box together), this amount a claim, this many claims a user's day (counted in the database).
constexpr int32_t kSubsidyLimit = 1000, kSubsidyAmount = 2000, kSubsidyDaily = 3;
// The configuration reply (subsidy::CONFIG_REPLY_WORDS words) of that activity.
Bytes SubsidyConfigRecord();
// The text (GBK, NUL-terminated) that refuses a claim beyond the day's number.
Bytes SubsidyDailyLimitText();
// NTF_SEAT_SILVER: the seat's new silver after a change of that kind and amount.
Bytes SeatSilverRecord(uint32_t userId, int chair, uint32_t kind, int64_t amount, int64_t silver,
                       uint32_t destination = 0);

}  // namespace srv
