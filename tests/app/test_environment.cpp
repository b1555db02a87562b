// Keeps the network library's log quiet and every test's files inside a private home folder.
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "net/qfx_log.h"

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        QfxLogInit(nullptr, QFX_LOG_CRLF);
        m_home = std::make_unique<testutil::TempHome>();
    }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<testutil::TempHome> m_home;
};

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
