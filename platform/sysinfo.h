// Facts about the machine: network adapter addresses and the system's random source.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

using HardwareAddress = std::array<uint8_t, 6>;

// Hardware addresses of the Ethernet adapters, in the order the system lists its interfaces.
// Loopback and other non-Ethernet links, and all-zero addresses, are left out. Empty when none.
std::vector<HardwareAddress> AdapterAddresses();

// Fills the buffer from the kernel's random source. False (buffer content unspecified) when the
// source cannot give the bytes. n = 0 succeeds.
bool RandomBytes(void* buffer, size_t n);

}  // namespace plat
