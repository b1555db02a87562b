/*
 * Lists the Ethernet adapters' hardware addresses through getifaddrs and fills buffers from
 * getrandom.
 */
#include "platform/sysinfo.h"

#include <cerrno>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/random.h>
#include <sys/socket.h>

namespace plat {

std::vector<HardwareAddress> AdapterAddresses() {
    std::vector<HardwareAddress> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return result;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface can be listed without an address, so the null test must come before the
        // family is read. AF_PACKET entries are the ones that carry the link-level address.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
        if (link->sll_hatype != ARPHRD_ETHER || link->sll_halen != 6) continue;
        HardwareAddress address{};
        bool zero = true;
        for (size_t i = 0; i < address.size(); ++i) {
            address[i] = link->sll_addr[i];
            zero = zero && address[i] == 0;
        }
        if (!zero) result.push_back(address);
    }
    freeifaddrs(list);
    return result;
}

bool RandomBytes(void* buffer, size_t n) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (n) {
        const ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            // A signal may interrupt the call before it delivers anything; the same request is
            // then repeated.
            if (errno == EINTR) continue;
            return false;
        }
        // getrandom may give fewer bytes than asked, so the loop goes on with the remainder.
        p += got;
        n -= size_t(got);
    }
    return true;
}

}  // namespace plat
