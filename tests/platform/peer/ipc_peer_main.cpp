// A second process for the ipc tests: does one thing to a window of the test process and writes
// "ok <answer>." or "fail." to the file named by its first argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/ipc.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    std::string out = argv[1], cmd = argv[2];
    bool ok = false;
    long long answer = 0;
    if (cmd == "find") {
        answer = plat::FindRemoteWindow(argv[3]);
        ok = answer != 0;
    } else if (cmd == "alive") {
        ok = plat::IsRemoteWindow(uint32_t(std::strtoul(argv[3], nullptr, 10)));
    } else if (cmd == "post" && argc >= 7) {
        ok = plat::PostToRemote(uint32_t(std::strtoul(argv[3], nullptr, 10)), uint32_t(std::atoi(argv[4])),
                                plat::WParam(std::strtoull(argv[5], nullptr, 10)), plat::LParam(std::atoll(argv[6])));
    } else if (cmd == "copy" && argc >= 6) {
        plat::LResult r = 0;
        ok = plat::SendCopyData(uint32_t(std::strtoul(argv[3], nullptr, 10)), 77, uint32_t(std::atoi(argv[4])), argv[5],
                                std::strlen(argv[5]), 3000, &r);
        answer = r;
    }
    std::ofstream(out) << (ok ? "ok " + std::to_string(answer) + "." : std::string("fail."));
    return 0;
}
