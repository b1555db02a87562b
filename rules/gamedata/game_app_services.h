// What the game data needs of the application object: the application implements this and
// hands the game data a pointer that stays valid for the game data's whole life.
// All calls come from the UI thread.
#pragma once
#include <cstdint>
#include <string>

class CKwzpGameData;

class GameAppServices {
public:
    virtual ~GameAppServices() = default;

    // The application's one game data object (the same object for the whole run).
    virtual CKwzpGameData* GetGameData() = 0;
    // The user's own chair at the table, 0..3.
    virtual int GetMyChair() = 0;
    // The name field (GBK) of the seat record of the chair (0..7); empty for an empty seat.
    virtual std::string GetUserNameAtChair(int chair) = 0;
    // Plays a sound resource by name, or nothing while the game is silenced; the player's result.
    virtual int PlayAppSound(const char* soundName, uint32_t flags) = 0;
    // 1 when the screen was 800 pixels wide or less when the application was built, else 0.
    virtual int IsSmallScreen() = 0;
    // The screen size in pixels taken when the application was built.
    virtual int GetScreenWidth() = 0;
    virtual int GetScreenHeight() = 0;
};
