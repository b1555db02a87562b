// A stand-in for the application object's services, for the game data tests.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "rules/gamedata/game_app_services.h"

// Tests set the fields directly and the getters return them at call time, so a change shows in the
// next call.
struct FakeAppServices : GameAppServices {
    // Not owned; the fixture points it at its own game data.
    CKwzpGameData* data = nullptr;
    int myChair = 0;
    std::map<int, std::string> names;
    // Calls in the order made, with their flags.
    std::vector<std::pair<std::string, uint32_t>> sounds;
    int soundResult = 7;
    int smallScreen = 0;
    int width = 1024, height = 768;

    CKwzpGameData* GetGameData() override { return data; }
    int GetMyChair() override { return myChair; }
    std::string GetUserNameAtChair(int chair) override {
        // find, unlike operator[], adds no entry for an unnamed chair.
        auto it = names.find(chair);
        return it == names.end() ? std::string() : it->second;
    }
    int PlayAppSound(const char* name, uint32_t flags) override {
        sounds.emplace_back(name, flags);
        return soundResult;
    }
    int IsSmallScreen() override { return smallScreen; }
    int GetScreenWidth() override { return width; }
    int GetScreenHeight() override { return height; }
};
