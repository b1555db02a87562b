/*
 * Exercises message delivery to published windows, both inside one process and from a separate
 * peer program. The fixture gives the tests a private folder through an environment variable and a
 * window whose procedure records what it receives in m_seen. Peer tests start the program, pump
 * this thread's queue while it works, and compare its text answer with the recorded messages. The
 * last test stands outside the fixture and checks the order of destruction at process exit.
 */
#include "platform/ipc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/shell.h"

namespace {

struct Seen {
    uint32_t message = 0;
    plat::WParam wParam = 0;
    plat::LParam lParam = 0;
    uint32_t code = 0;
    std::string data;
    int senderPid = 0;
};

class IpcTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kwzp-ipc-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer. It
        // creates the folder with access for the owner alone, which matters because a folder open
        // to others is refused.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        setenv("KWZP_IPC_DIR", m_dir.c_str(), 1);
        m_window = plat::CreateMessageWindow([this](plat::WindowId, uint32_t msg, plat::WParam w, plat::LParam l) {
            Seen s{msg, w, l, 0, {}, 0};
            if (msg == plat::WM_COPYDATA) {
                auto* cd = reinterpret_cast<const plat::CopyData*>(l);
                s.code = cd->code;
                // The bytes are copied by size, so the record needs no terminating zero and the
                // checks can read it after the sender's buffer is gone.
                s.data.assign(static_cast<const char*>(cd->data), cd->size);
                s.senderPid = cd->senderPid;
            }
            m_seen.push_back(s);
            // A distinctive nonzero answer shows that the procedure's result travels back to the
            // sender: it reappears as r in the direct send and as "ok 4242." from the peer.
            return plat::LResult(msg == plat::WM_COPYDATA ? 4242 : 0);
        });
        ASSERT_NE(m_window, 0u);
    }
    void TearDown() override {
        // This also runs after the test that has already destroyed its window, so both calls have
        // to cope with an id that is no longer alive.
        plat::UnpublishWindow(m_window);
        plat::DestroyWindow(m_window);
        unsetenv("KWZP_IPC_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Runs the peer process and pumps our messages until it has written its answer.
    std::string RunPeer(std::vector<std::string> args) {
        // A new file per run (peer-1.txt, peer-2.txt and so on) keeps an earlier answer from being
        // taken for the current one.
        std::string out = m_dir + "/peer-" + std::to_string(++m_runs) + ".txt";
        // The peer gets the answer file as its first argument, followed by the command and its
        // operands.
        args.insert(args.begin(), out);
        if (!plat::StartProgram(KWZP_IPC_PEER, args)) return "not started";
        for (int i = 0; i < 4000; ++i) {  // 20 s: the peer is a sanitized program of its own
            plat::Message m;
            while (plat::PeekNextMessage(&m)) plat::DispatchMessage(m);
            // The file is reopened each round. Until the peer has created it, the read yields an
            // empty string and the loop goes on.
            std::ifstream in(out);
            std::stringstream ss;
            ss << in.rdbuf();
            // The final dot marks a complete answer. A half-written "ok 42" is ignored and read
            // again 5 ms later.
            if (!ss.str().empty() && ss.str().back() == '.') return ss.str();
            plat::SleepMs(5);
        }
        return "no answer";
    }

    std::string m_dir;
    plat::WindowId m_window = 0;
    std::vector<Seen> m_seen;
    int m_runs = 0;
};

TEST_F(IpcTest, WindowsOfThisProcessAreReachedDirectly) {
    plat::RemoteWindow id = plat::PublishWindow(m_window, "GameHallFrame");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(plat::RemoteWindowProcess(id), int(getpid()));
    EXPECT_EQ(plat::FindRemoteWindow("GameHallFrame"), id);
    EXPECT_EQ(plat::FindRemoteWindow("NoSuchClass"), 0u);
    EXPECT_TRUE(plat::IsRemoteWindow(id));

    plat::LResult r = 0;
    // The procedure has run by the time this returns, so m_seen is checked without pumping.
    ASSERT_TRUE(plat::SendCopyData(id, 5, 2, "abc", 3, 1000, &r));
    EXPECT_EQ(r, 4242);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].code, 2u);
    EXPECT_EQ(m_seen[0].data, "abc");
    EXPECT_EQ(m_seen[0].senderPid, int(getpid()));

    // Unlike the copy record, a post waits in the queue. The test takes it out without dispatching
    // it, and the negative lParam must keep its sign.
    EXPECT_TRUE(plat::PostToRemote(id, 0x9105, 1, -2));
    plat::Message m;
    ASSERT_TRUE(plat::PeekNextMessage(&m));
    EXPECT_EQ(m.message, 0x9105u);
    EXPECT_EQ(m.lParam, -2);

    // Destroying the window is enough to make its published id dead; it has not been unpublished
    // at this point.
    plat::DestroyWindow(m_window);
    EXPECT_FALSE(plat::IsRemoteWindow(id));
    EXPECT_FALSE(plat::PostToRemote(id, 0x9105, 1, 2));
}

TEST_F(IpcTest, AnotherProcessFindsPostsAndSendsRecords) {
    plat::RemoteWindow id = plat::PublishWindow(m_window, "KwzpTestWindow");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(RunPeer({"find", "KwzpTestWindow"}), "ok " + std::to_string(id) + ".");
    EXPECT_EQ(RunPeer({"alive", std::to_string(id)}), "ok 0.");
    // Numbers travel as decimal text: 0x9107 is passed as "37127".
    EXPECT_EQ(RunPeer({"post", std::to_string(id), std::to_string(0x9107), "7", "-9"}), "ok 0.");
    EXPECT_EQ(RunPeer({"copy", std::to_string(id), "14", "sign-text"}), "ok 4242.");

    // Only the post and the copy reach the procedure; finding and probing leave no entry.
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(m_seen[0].message, 0x9107u);
    EXPECT_EQ(m_seen[0].wParam, 7u);
    EXPECT_EQ(m_seen[0].lParam, -9);
    EXPECT_EQ(m_seen[1].message, plat::WM_COPYDATA);
    EXPECT_EQ(m_seen[1].wParam, 77u);
    EXPECT_EQ(m_seen[1].code, 14u);
    EXPECT_EQ(m_seen[1].data, "sign-text");
    EXPECT_NE(m_seen[1].senderPid, int(getpid()));
    EXPECT_GT(m_seen[1].senderPid, 0);
}

TEST_F(IpcTest, AWindowThatNamesItsPeerRefusesEveryoneElse) {
    // Our own pid stands for "the hall": the peer process is another one and is refused.
    plat::RemoteWindow id = plat::PublishWindow(m_window, "KwzpTestWindow", int(getpid()));
    ASSERT_NE(id, 0u);
    EXPECT_EQ(RunPeer({"post", std::to_string(id), "1024", "1", "1"}), "fail.");
    EXPECT_EQ(RunPeer({"copy", std::to_string(id), "1", "forged"}), "fail.");
    // The peer's "fail." alone would not prove that nothing was delivered, so the record list is
    // checked too.
    EXPECT_TRUE(m_seen.empty());
    // Finding and probing stay open to every process of the user.
    EXPECT_EQ(RunPeer({"alive", std::to_string(id)}), "ok 0.");

    // Zero lifts the restriction on the window already published, and the same id then works for
    // the peer.
    ASSERT_TRUE(plat::SetAcceptedSender(m_window, 0));
    EXPECT_EQ(RunPeer({"copy", std::to_string(id), "1", "now"}), "ok 4242.");
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].data, "now");
}

TEST_F(IpcTest, AFolderOpenToOthersIsNotUsed) {
    std::string open = m_dir + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    // mkdir's mode is cut down by the umask: with 077 the folder would come out as 0700 and the
    // case would not be tested. chmod sets the exact mode.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    setenv("KWZP_IPC_DIR", open.c_str(), 1);
    EXPECT_EQ(plat::FindRemoteWindow("x"), 0u);
    // Restores the fixture's folder before TearDown unpublishes the window.
    setenv("KWZP_IPC_DIR", m_dir.c_str(), 1);
}

TEST_F(IpcTest, OversizedRecordsAndUnknownWindowsFail) {
    plat::RemoteWindow id = plat::PublishWindow(m_window, "KwzpTestWindow");
    // One byte above the limit, sent to a valid window, so that the size is what makes the send
    // fail.
    std::string big(plat::kMaxCopyDataBytes + 1, 'x');
    EXPECT_FALSE(plat::SendCopyData(id, 0, 1, big.data(), big.size(), 100));
    EXPECT_FALSE(plat::SendCopyData(0, 0, 1, "a", 1, 100));
    // A pid that has no socket.
    EXPECT_FALSE(plat::IsRemoteWindow((1u << 10) | 1u, 100));
    EXPECT_TRUE(m_seen.empty());
}

}  // namespace

// A window owned by a static (the client's application object is one) unpublishes itself while the
// program's statics are destroyed, after the registry was first used: that must not touch freed
// memory. Run in a fresh process, so the holder is constructed before the registry.
TEST(IpcExitTest, AStaticWindowUnpublishesAfterTheRegistryAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 requires the static destructors to finish normally, since std::exit runs them. A
    // failed publish leaves through std::_Exit(3), which skips them and gives a different code.
    EXPECT_EXIT(
        {
            struct Holder {
                plat::WindowId window = 0;
                ~Holder() { plat::UnpublishWindow(window); }
            };
            static Holder holder;
            holder.window = plat::CreateMessageWindow(
                [](plat::WindowId, uint32_t, plat::WParam, plat::LParam) { return plat::LResult(0); });
            if (!plat::PublishWindow(holder.window, "ExitOrderFrame")) std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
