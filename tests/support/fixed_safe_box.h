// A safe box with fixed figures (123456 in the box, 8800 at hand, a protection password asked
// for), for the screenshot and layout helpers that draw its dialogs and keypad.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "panels/safebox/safe_box_services.h"

namespace shot {

class FixedSafeBox : public SafeBoxServices {
public:
    explicit FixedSafeBox(std::string folder) : m_folder(std::move(folder)) {}
    int OpenSafeBox(std::string&, uint32_t out[8]) override {
        out[1] = 123456;
        return 1;
    }
    int QueryProtectPassword(std::string&, uint32_t out[6], uint32_t& result) override {
        result = 10;
        out[1] = 4711;
        return 1;
    }
    int TakeSilver(std::string&, int, uint32_t, uint32_t& result) override {
        result = 0;
        return 1;
    }
    int SaveSilver(std::string&, int&, uint32_t& result) override {
        result = 10;
        return 1;
    }
    void ShowWaitText(const std::string&, int) override {}
    int GetOwnSilver() override { return 8800; }
    bool CanTransferSilver() override { return canTransfer; }
    bool canTransfer = true;
    std::string GetGameTitle() override { return "开心麻将"; }
    std::string GetUserDataFile() override { return m_folder + "users.dat"; }
    std::string GetDepositHistoryFile() override { return m_folder + "history.ini"; }
    std::string GetPayUrl() override { return ""; }
    void OpenUrlInHall(const std::string&) override {}

private:
    std::string m_folder;
};

}  // namespace shot
