// The test as the client of the stand-in hall: a private IPC folder, a game window published
// under the client's name, and every record the hall sends it deciphered with the run's key.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/msgloop.h"
#include "tools/hall/stand_in_hall.h"

namespace halltest {

// A little-endian word of a record.
inline int32_t Word(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

class HallClientTest : public ::testing::Test {
protected:
    // The IPC folder is made under the temporary folder with that prefix.
    explicit HallClientTest(std::string prefix) : m_prefix(std::move(prefix)) {}

    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / (m_prefix + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        setenv("KWZP_IPC_DIR", m_dir.c_str(), 1);
        m_client = plat::CreateMessageWindow([this](plat::WindowId, uint32_t msg, plat::WParam, plat::LParam l) {
            if (msg == plat::WM_COPYDATA) {
                auto* cd = reinterpret_cast<const plat::CopyData*>(l);
                m_codes.push_back(cd->code);
                m_records.push_back(halltool::Decipher(m_config.key, static_cast<const uint8_t*>(cd->data), cd->size));
            }
            return plat::LResult(1);
        });
        m_clientRemote = plat::PublishWindow(m_client, "KwzpGameWindow");
    }
    void TearDown() override {
        plat::UnpublishWindow(m_client);
        plat::DestroyWindow(m_client);
        unsetenv("KWZP_IPC_DIR");
        std::filesystem::remove_all(m_dir);
    }

    std::string m_prefix;
    std::string m_dir;
    halltool::HallConfig m_config;
    plat::WindowId m_client = 0;
    plat::RemoteWindow m_clientRemote = 0;
    std::vector<uint32_t> m_codes;
    std::vector<std::vector<uint8_t>> m_records;
};

}  // namespace halltest
