// kwzp_proxy KIND [USER PASSWORD]: runs one loopback proxy (KIND socks4, socks4a, socks5 or http)
// and prints its port; it stops when standard input closes.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "tools/proxies/proxy_server.h"

int main(int argc, char** argv) {
    using proxytool::ProxyKind;
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s socks4|socks4a|socks5|http [user password]\n", argv[0]);
        return 2;
    }
    proxytool::ProxyBehaviour b;
    const std::string kind = argv[1];
    if (kind == "socks4")
        b.kind = ProxyKind::Socks4;
    else if (kind == "socks4a")
        b.kind = ProxyKind::Socks4a;
    else if (kind == "socks5")
        b.kind = ProxyKind::Socks5;
    else if (kind == "http")
        b.kind = ProxyKind::Http;
    else {
        std::fprintf(stderr, "unknown kind %s\n", argv[1]);
        return 2;
    }
    if (argc == 4) {
        b.requireLogin = true;
        b.user = argv[2];
        b.password = argv[3];
    }
    proxytool::ProxyServer proxy(b);
    if (!proxy.Start()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("%u\n", proxy.Port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {}
    proxy.Stop();
    return 0;
}
