// The running client's advert bar host: the whitelist file is read with the key the settings name
// for it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "app/core/kwzp_app.h"
#include "app/windows/web_view_ctrl.h"
#include "panels/advert/app_advert_bar_host.h"
#include "platform/cipher.h"
#include "support/temp_home.h"

namespace {

class AppAdvertBarHostTest : public testutil::TempHomeTest {};

// A whitelist enciphered with [Connection] AdvertKey, as the settings describe it, lets the advert
// through; the hall key of the same file is another key.
TEST_F(AppAdvertBarHostTest, TheWhitelistIsReadWithTheAdvertKey) {
    Put("connection.ini",
        "[Connection]\r\nKey=000102030405060708090a0b0c0d0e0f\r\nHallKey=101112131415161718191a1b1c1d1e1f\r\n"
        "AdvertKey=a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\r\n");
    ASSERT_EQ(chmod((Home() / "connection.ini").c_str(), 0600), 0);
    uint8_t key[16];
    for (int i = 0; i < 16; ++i) key[i] = uint8_t(0xa0 + i);
    uint8_t record[64] = {};
    const std::string host = "127.0.0.1";
    std::copy(host.begin(), host.end(), record);
    plat::AesEcb aes;
    ASSERT_TRUE(aes.SetKey(key, 128));
    ASSERT_TRUE(aes.Encrypt(record, sizeof record, record));
    Put("hall/Share/advert/domain.dat", std::string(reinterpret_cast<const char*>(record), sizeof record));

    CKwzpApp app;
    AppAdvertBarHost bar(&app);
    ConnectionKey whitelistKey{};
    ASSERT_TRUE(bar.GetWhitelistKey(&whitelistKey));
    CFixHtmlView view(300, 200);
    view.EnableUrlFilter(1);
    view.SetWhitelistFile(bar.GetWhitelistFile());
    view.SetWhitelistKey(whitelistKey);
    EXPECT_TRUE(view.IsUrlAllowed("http://127.0.0.1:8080/advert/window/7/ov.htm"));
    EXPECT_FALSE(view.IsUrlAllowed("http://example.com/advert/window/7/ov.htm"));
}

}  // namespace
