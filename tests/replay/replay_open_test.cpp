// `kwzp --replay FILE` from the command line to the board: a relative FILE is the current
// folder's, and a file that cannot be read leaves the board empty with a box that names the file
// and says why (the daily log alone told it before).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/launch_params.h"
#include "platform/markup_text.h"
#include "replay_spies.h"
#include "support/replay_shot_file.h"
#include "support/test_markup.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// The board started the way the program starts it on "--replay FILE", the process standing in
// the home's folder "shell/" (the program's folder is the home itself, as the fixture sets it).
class ReplayOpenTest : public ::testing::Test, protected replaytest::BoardEngine {
protected:
    void SetUp() override {
        plat::SetClock(&clock);
        const std::vector<uint8_t> file = shot::SampleReplayFile();
        m_sample.assign(file.begin(), file.end());
        home.Put("shell/placeholder", "");
        m_oldFolder = fs::current_path();
        fs::current_path(home.Path() / "shell");
        m_shell = fs::current_path().string() + "/";
    }
    void TearDown() override {
        Stop();
        fs::current_path(m_oldFolder);
        plat::SetClock(nullptr);
    }
    void Stop() {
        view.board = nullptr;
        view.boxes.clear();
        core.reset();
        app.reset();
        replay = nullptr;
    }
    // Parses the arguments as main does, then starts the board afresh; false when they name no
    // file or the board did not start.
    bool Launch(const std::vector<std::string>& args) {
        Stop();
        std::string path;
        if (!ParseReplayOption(args, &path)) return false;
        app = std::make_unique<boardtest::BoardApp>();
        app->view = &view;
        app->LoadGameSettings();
        app->SetReplayMode(1);
        SetReplayFileToOpen(path);
        if (!StartBoard(view) || !replay) return false;
        BoardEngine::Run(50);
        return true;
    }
    // The one box shown, as the view was given it (the text's markup only).
    std::string OnlyBox() const {
        EXPECT_EQ(view.boxes.size(), 1u);
        return view.boxes.empty() ? std::string() : view.boxes[0].substr(0, view.boxes[0].find('|'));
    }

    testutil::TempHome home;
    replaytest::ReplayView view;
    std::unique_ptr<boardtest::BoardApp> app;
    std::string m_sample;
    std::string m_shell;  // the current folder, as the process names it, ending in '/'

private:
    fs::path m_oldFolder;
};

TEST_F(ReplayOpenTest, ARelativeNameIsTakenFromTheCurrentFolder) {
    home.Put("shell/a.lmrep", m_sample);
    home.Put("shell/sub/b.lmrep", m_sample);
    home.Put("c.lmrep", m_sample);  // in the program's folder
    const std::string& shell = m_shell;
    const struct Case {
        const char* named;
        std::string opened;  // empty: nothing opens
    } cases[] = {
        {"a.lmrep", shell + "a.lmrep"},
        {"./sub/b.lmrep", shell + "./sub/b.lmrep"},
        {"sub/../a.lmrep", shell + "sub/../a.lmrep"},
        {"../shell/a.lmrep", shell + "../shell/a.lmrep"},
        {"c.lmrep", ""},  // the program's folder is not where the shell stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::string path;
        ASSERT_TRUE(ParseReplayOption({"--replay", c.named}, &path));
        EXPECT_EQ(path, shell + c.named);
        ASSERT_TRUE(Launch({"--replay", c.named}));
        EXPECT_EQ(replay->Image().IsLoaded(), !c.opened.empty());
        if (!c.opened.empty()) {
            EXPECT_TRUE(view.boxes.empty());
            EXPECT_EQ(app->GetUserId(), 1001);
        }
    }
    // An absolute name is kept as it is.
    std::string path;
    ASSERT_TRUE(ParseReplayOption({"--replay", home.Text() + "c.lmrep"}, &path));
    EXPECT_EQ(path, home.Text() + "c.lmrep");
    ASSERT_TRUE(Launch({"--replay", home.Text() + "c.lmrep"}));
    EXPECT_TRUE(replay->Image().IsLoaded());
}

TEST_F(ReplayOpenTest, AFileThatCannotBeReadSaysSoInABox) {
    home.Put("shell/folder.lmrep/x", "");
    home.Put("shell/locked.lmrep", m_sample);
    fs::permissions(home.Path() / "shell/locked.lmrep", fs::perms::none);
    // Past the largest file the reader takes; sparse, nothing is written.
    home.Put("shell/huge.lmrep", "");
    fs::resize_file(home.Path() / "shell/huge.lmrep", kReplayMaxFileBytes + 1);
    const std::string& shell = m_shell;
    const struct Case {
        const char* named;
        std::string text;  // the box's text as written
    } cases[] = {
        {"missing.lmrep", "录像文件" + shell + "missing.lmrep 打开失败：文件不存在。"},
        {"no/such/folder/a.lmrep", "录像文件" + shell + "no/such/folder/a.lmrep 打开失败：文件不存在。"},
        {"a#1<c=255>.lmrep", "录像文件" + shell + "a#1<c=255>.lmrep 打开失败：文件不存在。"},
        {"folder.lmrep", "录像文件" + shell + "folder.lmrep 打开失败：这不是一个文件。"},
        {"huge.lmrep", "录像文件过大，无法播放!"},
        // Root reads any file: the case only holds for a user the mode keeps out.
        {"locked.lmrep",
         ::geteuid() == 0 ? std::string() : "录像文件" + shell + "locked.lmrep 打开失败：没有读取这个文件的权限。"},
    };
    for (const Case& c : cases) {
        if (c.text.empty()) continue;
        SCOPED_TRACE(c.named);
        ASSERT_TRUE(Launch({"--replay", c.named}));
        EXPECT_FALSE(replay->Image().IsLoaded());
        // The path is outside text: shown as written, once.
        EXPECT_EQ(OnlyBox(), TestText(EscapeRichText(c.text)));
    }
}

}  // namespace
