// Keeps the network library's log out of the program folder unless a test asks for it.
#include "net/qfx_log.h"

#include <gtest/gtest.h>

namespace {

class QuietLog : public ::testing::Environment {
public:
    void SetUp() override { QfxLogInit(nullptr, QFX_LOG_CRLF); }
};

[[maybe_unused]] const auto* g_env = ::testing::AddGlobalTestEnvironment(new QuietLog);

}  // namespace
