/*
 * Checks which addresses reach the URL opener, how a program receives its arguments, and how the
 * command line is read back. The start test has a real shell write its arguments to a file under
 * Home() and polls that file, since StartProgram reports only success and a pid. The opener is set
 * through a free function and outlives a test, so the test that sets it also clears it.
 */
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/temp_home.h"
#include "support/utf8_text.h"

namespace {

TEST(Shell, WebUrlTest) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/a?b#c", true},
        {"https://user@example.com:8080/x", true},
        {"http://", false},
        {"http:///path", false},
        {"https://@/x", false},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"http://exa mple.com/", false},
        {"http://example.com/\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::IsWebUrl(c.url), c.web) << c.url;
}

TEST(Shell, OpenUrlGoesOnlyToTheOpenerForWebUrls) {
    std::vector<std::string> opened;
    plat::SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(plat::OpenUrl("https://example.com/page"));
    EXPECT_FALSE(plat::OpenUrl("C:\\windows\\notepad.exe"));
    EXPECT_FALSE(plat::OpenUrl("mailto:a@b.c"));
    // The lambda refers to the local vector, so it is dropped before the vector goes out of scope,
    // and before the ASSERT that could leave the test early.
    plat::SetUrlOpener({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.com/page");
}

// The writer's format ends in '.', so a last byte of '.' marks a complete file; a missing or
// half-written one is read again. On timeout the result is empty, which fails the caller's
// comparison.
std::string WaitForFile(const std::string& path) {
    for (int i = 0; i < 2000; ++i) {  // 20 s: a started program may wait long on a loaded machine
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string s = ss.str();
        if (!s.empty() && s.back() == '.') return s;
        plat::SleepMs(10);
    }
    return {};
}

class ShellStart : public testutil::TempHomeTest {};

TEST_F(ShellStart, PassesEachArgumentWholeAndConvertsGbk) {
    std::string out = (Home() / "out.txt").string();
    // The arguments would mean something to a shell; as plain argv entries they are printed as they are.
    const std::string tricky = "a b; rm -rf x $(id) `id`";
    const std::string chinese = "确定";  // GBK in this build
    int pid = 0;
    // After -c and its script, "sh" fills $0, so tricky becomes $1, chinese $2 and out $3.
    ASSERT_TRUE(plat::StartProgram("/bin/sh",
                                   {"-c", "printf '%s|%s.' \"$1\" \"$2\" > \"$3\"", "sh", tricky, chinese, out}, &pid));
    EXPECT_GT(pid, 0);
    EXPECT_EQ(WaitForFile(out), tricky + "|" + U8(u8"确定") + ".");
}

TEST(Shell, StartProgramFailsForAMissingProgram) {
    EXPECT_FALSE(plat::StartProgram("/nonexistent/program", {}));
    EXPECT_FALSE(plat::StartProgram("", {}));
}

TEST(Shell, CommandLineComesBackAsGbk) {
    const std::string arg = U8(u8"桌子|1");
    const char* argv[] = {"kwzp", arg.c_str(), "x"};
    plat::SetCommandLine(3, argv);
    // The program name is dropped: three argv entries give two arguments.
    ASSERT_EQ(plat::CommandLineArgs().size(), 2u);
    EXPECT_EQ(plat::CommandLineArgs()[0], "桌子|1");
    EXPECT_EQ(plat::CommandLineArgs()[1], "x");
    EXPECT_FALSE(plat::OwnProgramPath().empty());
}

}  // namespace
