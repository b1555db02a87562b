// The screenshot button: the file under the home folder's temp/, and the "saved" line only when
// the file was written.
#include "side_panel_fixture.h"

#include <filesystem>

#include "platform/files.h"

namespace {

// A folder that does not exist sets the error code and gives an end iterator, so the result is
// empty and nothing is thrown. The match is exact: ".JPG" is not counted.
std::vector<std::filesystem::path> Jpegs(const std::string& folder) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(plat::MapPath(folder), ec))
        if (e.path().extension() == ".jpg") out.push_back(e.path());
    return out;
}

TEST_F(SidePanelTest, ScreenshotWritesTheFileThenTheLine) {
    MakeBar();
    host.screen.width = 8;
    host.screen.height = 4;
    host.screen.depth = 32;
    host.screen.stride = 32;
    // 8 pixels of 4 bytes make the 32-byte stride, and 4 such rows make 128 bytes.
    host.screen.bits.assign(32 * 4, 0x80);
    const ObjectEvent shot = MakeObjectEvent(bar->GetId(), CMD_BAR_SCREENSHOT, 0, 0);
    bar->HandleEvent(&shot);
    const std::vector<std::filesystem::path> files = Jpegs(host.folder);
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    // rfind from position 0 can match only at the start. The prefix joins the host's application
    // name and user id, "kwzp" and 1001.
    EXPECT_EQ(name.rfind("kwzp_1001_", 0), 0u) << name;
    EXPECT_GT(std::filesystem::file_size(files[0]), 100u);
    EXPECT_EQ(Shown(), " {[图片]} 游戏截图已保存到临时目录\n");
    EXPECT_GT(LinkCount(), 0);
    // The link opens the folder and nothing else.
    host.log.clear();
    View()->OpenLink(host.folder.c_str());
    EXPECT_EQ(host.log, std::vector<std::string>{"folder " + host.folder});
}

TEST_F(SidePanelTest, ScreenshotFailuresAreToldAndWriteNothing) {
    MakeBar();
    struct Case {
        const char* name;
        int depth;
        bool screen;
        std::string why;
    } cases[] = {
        {"no screen", 32, false, "the screen cannot be read"},
        {"24 bits", 24, true, "screen depth of 24 bits is not supported"},
        {"8 bits", 8, true, "screen depth of 8 bits is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        View()->Clear();
        // Drops the previous case's picture. Without a screen the width stays 0, which makes the
        // host's CaptureScreen return false.
        host.screen = ScreenImage{};
        if (c.screen) {
            host.screen.width = 4;
            host.screen.height = 4;
            host.screen.depth = c.depth;
            // 64 bytes are more than 4 x 4 pixels need at 24 bits (48) or 8 bits (16), so the
            // buffer is not what runs short.
            host.screen.bits.assign(64, 0);
        }
        bar->TakeScreenshot();
        EXPECT_TRUE(Jpegs(host.folder).empty());
        EXPECT_EQ(Shown(), " {[图片]} 游戏截图保存失败：" + c.why + "\n");
        EXPECT_EQ(LinkCount(), 0);
        EXPECT_TRUE(bar->GetLastScreenshot().empty());
    }
}

}  // namespace
