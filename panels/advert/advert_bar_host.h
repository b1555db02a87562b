// What the advert bar needs of the application: where its page is, the room, its two settings, and
// the visit's round scores for the score page. AppAdvertBarHost binds it to the running application;
// tests give a stand-in. UI thread only.
#pragma once
#include <cstdint>
#include <string>

#include "app/core/connection_key.h"

class AdvertBarHost {
public:
    virtual ~AdvertBarHost() = default;

    // ---- the page ----
    virtual bool IsOffline() { return false; }
    // The platform's shop site (offline) and the advert page address (settings).
    virtual std::string GetShopUrl() { return {}; }
    virtual std::string GetAdvertUrl() = 0;
    // The whitelist of hosts the page may come from and the key it is enciphered with; false: no key
    // (every host is refused).
    virtual std::string GetWhitelistFile() { return {}; }
    virtual bool GetWhitelistKey(ConnectionKey* key) {
        (void)key;
        return false;
    }
    // [section] key of the game's ini file, or the default.
    virtual int GetIniInt(const char* section, const char* key, int defaultValue) {
        (void)section;
        (void)key;
        return defaultValue;
    }

    // ---- the room and the table ----
    virtual bool IsRandomTableRoom() = 0;
    virtual bool IsLookOn() = 0;
    virtual bool IsSilverRoom() = 0;
    virtual int GetChairCount() = 0;
    virtual bool IsChairOccupied(int chair) = 0;
    virtual std::string GetUserNameAtChair(int chair) = 0;

    // ---- the round scores ----
    virtual int GetRoundCount() = 0;
    // The number of the first round held: a replay holds only its own round, under its number.
    virtual int GetFirstRound() { return 1; }
    // Ring entry `slot` (0..29) of a chair, and the chair's total.
    virtual int GetRoundScore(int chair, int slot) = 0;
    virtual int GetScoreTotal(int chair) = 0;

    // ---- skin colours (COLORREF) ----
    virtual uint32_t GetColourBack() { return 0xE5F1E1; }
    virtual uint32_t GetColourGrid() { return 0xD9E6D8; }
    virtual uint32_t GetColourHeader() { return 0x355808; }
    virtual uint32_t GetColourText() { return 0; }
};
