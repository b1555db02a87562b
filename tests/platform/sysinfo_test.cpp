/*
 * Compares the adapter addresses with what sysfs lists, read here independently, and checks that
 * random bytes fill a buffer of any size. Both address lists are brought to the same lower-case
 * colon form and must agree in order as well as content.
 */
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string ReadLine(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string line;
    std::getline(in, line);
    return line;
}

// What the kernel reports through sysfs: Ethernet links (type 1) by interface index.
std::vector<std::string> SysfsEthernetAddresses() {
    std::vector<std::pair<int, std::string>> found;
    const std::filesystem::path root = "/sys/class/net";
    if (!std::filesystem::exists(root)) return {};
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (ReadLine(entry.path() / "type") != "1") continue;
        const std::string address = ReadLine(entry.path() / "address");
        // Links without a hardware address are left out, so the list under test must leave them
        // out too.
        if (address.empty() || address == "00:00:00:00:00:00") continue;
        // The index goes first in the pair and as a number, so the sort puts 2 before 10; as text
        // "10" would come first.
        found.emplace_back(std::stoi(ReadLine(entry.path() / "ifindex")), address);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

TEST(AdapterAddresses, MatchTheKernelsEthernetLinksInOrder) {
    std::vector<std::string> ours;
    for (const plat::HardwareAddress& a : plat::AdapterAddresses()) {
        // Six pairs of digits, five colons and the closing zero make 18.
        char text[18];
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
        ours.push_back(text);
    }
    EXPECT_EQ(ours, SysfsEthernetAddresses());
}

TEST(RandomBytes, FillsBuffersOfAnySize) {
    EXPECT_TRUE(plat::RandomBytes(nullptr, 0));
    std::vector<uint8_t> a(100000, 0), b(100000, 0);
    ASSERT_TRUE(plat::RandomBytes(a.data(), a.size()));
    ASSERT_TRUE(plat::RandomBytes(b.data(), b.size()));
    EXPECT_NE(a, b);
    // Each value is expected about 100000 / 256 = 390 times, so some zeros must appear, but far
    // fewer than 1000.
    EXPECT_GT(std::count(a.begin(), a.end(), 0), 0);
    EXPECT_LT(std::count(a.begin(), a.end(), 0), 1000) << "not left zero";
}

}  // namespace
