// The shop's address is a setting of the game's ini ([Web] ShopHost, a host only); the shop
// buttons open its pages, and a value that is not a plain host opens nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/core/kwzp_app.h"
#include "mainview/app_main_view_host.h"

namespace {

class NamedApp : public CKwzpApp {
public:
    explicit NamedApp(const std::string& name) { m_appName = name; }
};

TEST(ShopAddressTest, TheShopHostSettingGivesTheShopAddress) {
    NamedApp app("shop_address_test");
    const std::string ini = app.GetAppIniPath();
    AppMainViewHost host(&app);
    const struct {
        const char* value;  // nullptr: no key
        const char* url;
    } cases[] = {
        {nullptr, ""},
        {"127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"shop.example", "http://shop.example"},
        {"http://shop.example", ""},
        {"shop.example/path", ""},
        {"user@shop.example", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        {
            std::ofstream out(ini, std::ios::trunc);
            if (c.value) out << "[Web]\nShopHost=" << c.value << "\n";
        }
        EXPECT_EQ(host.GetShopUrl(), c.url);
    }
    std::remove(ini.c_str());
}

}  // namespace
