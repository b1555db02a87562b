// The client settings the stand-in hall changes for a run come back to the user's, however the
// hall ends: by its own end, by a signal, or killed (then the next hall puts them back).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "support/page_client.h"
#include "support/temp_home.h"
#include "tools/hall/client_settings_guard.h"
#include "tools/hall/hall_advert_page.h"
#include "tools/hall/hall_options.h"
#include "tools/hall/stand_in_hall.h"

namespace {

bool WaitUntil(const std::function<bool()>& cond, int ms) { return pageclient::WaitUntil(cond, ms, 20); }

// The hall program with a stand-in client (a script that sleeps) in a home folder of its own.
class HallProgramTest : public testutil::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        m_ipc = Home().string() + "/ipc";
        std::filesystem::create_directories(m_ipc);
        std::filesystem::permissions(m_ipc, std::filesystem::perms::owner_all);  // the platform wants it private
        m_client = Home().string() + "/fakeclient";
        {
            std::ofstream script(m_client);
            script << "#!/bin/sh\nexec sleep \"${FAKE_CLIENT_SECONDS:-60}\"\n";
        }
        std::filesystem::permissions(m_client, std::filesystem::perms::owner_all);
        m_ini = halltool::ClientIniPath(m_client);
    }

    // Starts kwzp_hall with the arguments; its output goes to a file.
    pid_t Start(const std::vector<std::string>& args, int clientSeconds = 60) {
        const std::string log = Home().string() + "/hall" + std::to_string(m_started++) + ".log";
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("KWZP_IPC_DIR", m_ipc.c_str(), 1);
            setenv("KWZP_PLATFORM", "headless", 1);
            setenv("FAKE_CLIENT_SECONDS", std::to_string(clientSeconds).c_str(), 1);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv{const_cast<char*>(KWZP_HALL_PATH)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KWZP_HALL_PATH, argv.data());
            _exit(127);
        }
        return pid;
    }
    // The exit status (as waitpid gives it), or -1 when the hall did not end within 30 s.
    static int Wait(pid_t pid) {
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 30000);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        return status;
    }
    std::string Setting(const char* section, const char* key) const {
        return plat::ReadProfileString(section, key, "", m_ini);
    }
    bool Changed() const { return Setting("Web", "ShopHost") != "shop.example" && Setting("Test", "IsMatch") == "1"; }
    std::vector<std::string> HallArgs() const { return {"--client", m_client, "--match", "7"}; }

    std::string m_ipc, m_client, m_ini;
    int m_started = 0;
};

// Each catchable stop signal ends the hall and its client and puts both settings back.
TEST_F(HallProgramTest, ASignalPutsTheSettingsBack) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        ASSERT_TRUE(plat::WriteProfileString("Web", "ShopHost", "shop.example", m_ini));
        ASSERT_TRUE(plat::WriteProfileString("Test", "IsMatch", "0", m_ini));
        const pid_t hall = Start(HallArgs());
        ASSERT_TRUE(WaitUntil([&] { return Changed(); }, 30000));
        kill(hall, sig);
        const int status = Wait(hall);
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFEXITED(status)) << "killed by the signal, not stopped";
        EXPECT_EQ(Setting("Web", "ShopHost"), "shop.example");
        EXPECT_EQ(Setting("Test", "IsMatch"), "0");
    }
}

// After a SIGKILL the next hall puts the user's values back and never takes the dead hall's for
// the user's.
TEST_F(HallProgramTest, TheNextHallMakesAKilledOneGood) {
    ASSERT_TRUE(plat::WriteProfileString("Web", "ShopHost", "shop.example", m_ini));
    ASSERT_TRUE(plat::WriteProfileString("Test", "IsMatch", "0", m_ini));
    const pid_t killed = Start(HallArgs(), 2);
    ASSERT_TRUE(WaitUntil([&] { return Changed(); }, 30000));
    kill(killed, SIGKILL);
    Wait(killed);
    EXPECT_TRUE(Changed());  // nothing could put them back
    // The next hall's client ends by itself after a second; the hall ends with it.
    const pid_t next = Start(HallArgs(), 1);
    const int status = Wait(next);
    ASSERT_NE(status, -1);
    EXPECT_EQ(Setting("Web", "ShopHost"), "shop.example");
    EXPECT_EQ(Setting("Test", "IsMatch"), "0");
    for (const auto& e : std::filesystem::directory_iterator(Home() / "hall"))
        EXPECT_NE(e.path().filename().string().rfind("settings-", 0), 0u) << e.path();
}

// The hall enciphers the advert whitelist with the key the settings name for it
// ([Connection] AdvertKey), not with the hall key, so the client's advert bar can read it.
TEST_F(HallProgramTest, WritesTheWhitelistWithTheAdvertKey) {
    std::array<uint8_t, 16> advertKey{};
    for (size_t i = 0; i < advertKey.size(); ++i) advertKey[i] = uint8_t(0xa0 + i);
    const std::string keys = Home().string() + "/connection.ini";
    {
        std::ofstream out(keys);
        out << "[Connection]\r\nKey=000102030405060708090a0b0c0d0e0f\r\nHallKey=101112131415161718191a1b1c1d1e1f\r\n"
               "AdvertKey=a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\r\n";
    }
    std::filesystem::permissions(keys, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(plat::WriteProfileString("Web", "ShopHost", "shop.example", m_ini));
    const pid_t hall = Start(HallArgs());
    ASSERT_TRUE(WaitUntil([&] { return Changed(); }, 30000));
    std::ifstream in(Home() / "hall/Share/advert/domain.dat", std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, halltool::BuildWhitelist(advertKey, {"127.0.0.1"}));
    kill(hall, SIGTERM);
    EXPECT_NE(Wait(hall), -1);
}

// A --seat on a chair already taken is refused before anything starts.
TEST_F(HallProgramTest, RefusesSeatClashes) {
    const std::vector<std::vector<std::string>> clashes = {
        {"--chair", "1", "--seat", "1:5"},
        {"--seat", "2:5", "--seat", "2:6"},
        {"--seat", "2:5", "--seat", "3:5"},
        {"--user", "5", "--seat", "2:5"},
    };
    for (const auto& clash : clashes) {
        std::vector<std::string> args{"--client", m_client};
        args.insert(args.end(), clash.begin(), clash.end());
        SCOPED_TRACE(args[3] + " " + args[4] + " " + args.back());
        const int status = Wait(Start(args, 1));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
    }
}

// Every --seat becomes one seated user of the hall's table.
TEST(HallOptions, EachSeatOnce) {
    halltool::HallConfig c;
    std::string error;
    ASSERT_TRUE(halltool::ParseHallArguments({"--client", "/bin/true", "--table", "2", "--chair", "1", "--seat", "0:5",
                                              "--seat", "2:6:bob", "--seat", "3:80000011"},
                                             &c, &error))
        << error;
    ASSERT_EQ(c.others.size(), 3u);
    EXPECT_EQ(c.others[0].userId, 5);
    EXPECT_EQ(c.others[1].name, "bob");
    EXPECT_EQ(c.others[2].chair, 3);
    for (const auto& u : c.others) EXPECT_EQ(u.table, 2);
    // An onlooker's watched chair is seated by someone else.
    halltool::HallConfig looker;
    EXPECT_TRUE(halltool::ParseHallArguments({"--client", "/bin/true", "--lookon", "--chair", "0", "--seat", "0:5"},
                                             &looker, &error))
        << error;
    halltool::HallConfig bad;
    EXPECT_FALSE(halltool::ParseHallArguments({"--client", "/bin/true", "--seat", "0:5"}, &bad, &error));
    EXPECT_NE(error.find("chair 0"), std::string::npos) << error;
}

// Another hall's settings guard, in a child process, that has set [Web] ShopHost to its value; it
// ends without putting anything back, as if killed, when ended or killed.
class OtherRun {
public:
    OtherRun(const std::string& dir, const std::string& ini, const char* value) {
        int ready[2];
        if (pipe(ready) != 0) return;
        if (pipe(m_release) == 0 && (m_pid = fork()) == 0) {
            halltool::ClientSettingsGuard guard(dir);
            const bool ok = guard.Set(ini, "Web", "ShopHost", value);
            (void)!write(ready[1], ok ? "y" : "n", 1);
            char c;
            (void)!read(m_release[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        m_ready = m_pid > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
        close(ready[0]);
        close(ready[1]);
    }
    ~OtherRun() {
        End(false);
        for (int fd : m_release)
            if (fd >= 0) close(fd);
    }
    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }
    void End(bool killed) {
        if (m_pid <= 0) return;
        if (killed)
            kill(m_pid, SIGKILL);
        else
            (void)!write(m_release[1], "x", 1);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    int m_release[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_ready = false;
};

// Two halls at once: the second takes the first's value for nothing of the user's.
TEST_F(HallProgramTest, AValueAnotherHallWroteIsNotTheUsers) {
    ASSERT_TRUE(plat::WriteProfileString("Web", "ShopHost", "shop.example", m_ini));
    const std::string dir = Home().string() + "/hall/";
    OtherRun first(dir, m_ini, "127.0.0.1:1111");
    ASSERT_TRUE(first.Ready());
    {
        halltool::ClientSettingsGuard second(dir);
        second.RecoverAbandoned();  // the first still runs: left alone
        EXPECT_EQ(Setting("Web", "ShopHost"), "127.0.0.1:1111");
        ASSERT_TRUE(second.Set(m_ini, "Web", "ShopHost", "127.0.0.1:2222"));
    }
    EXPECT_EQ(Setting("Web", "ShopHost"), "shop.example");
    first.End(false);
    // The first hall is gone without putting back; what it wrote is no longer there, so nothing moves.
    halltool::ClientSettingsGuard third(dir);
    third.RecoverAbandoned();
    EXPECT_EQ(Setting("Web", "ShopHost"), "shop.example");
}

// A run is told alive or dead by the lock it holds, never by its process id: a dead run whose
// files carry this process's id (a hall started again under the id it had) is made good, and a
// live one with the same id is left alone; either way the user's value is the one put back.
TEST_F(HallProgramTest, ARunIsJudgedByItsLockNotByItsProcessId) {
    const std::string dir = Home().string() + "/hall/";
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "the other run was killed" : "the other run lives");
        ASSERT_TRUE(plat::WriteProfileString("Web", "ShopHost", "shop.example", m_ini));
        OtherRun other(dir, m_ini, "127.0.0.1:1111");
        ASSERT_TRUE(other.Ready());
        // The other run's files as if its process id were this one's.
        const std::string from = "settings-" + std::to_string(other.Pid()), to = "settings-" + std::to_string(getpid());
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(from, 0) == 0 && !std::isdigit(static_cast<unsigned char>(name[from.size()])))
                std::filesystem::rename(e.path(), dir + to + name.substr(from.size()));
        }
        if (killed) other.End(true);
        {
            halltool::ClientSettingsGuard next(dir);
            next.RecoverAbandoned();
            EXPECT_EQ(Setting("Web", "ShopHost"), killed ? "shop.example" : "127.0.0.1:1111");
            ASSERT_TRUE(next.Set(m_ini, "Web", "ShopHost", "127.0.0.1:2222"));
        }
        EXPECT_EQ(Setting("Web", "ShopHost"), "shop.example");
    }
}

}  // namespace
