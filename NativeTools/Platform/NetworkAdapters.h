// The machine's IPv4 network adapters, as far as the physical address goes.
#pragma once

#include <cstdint>
#include <vector>

namespace Talvor::Platform
{

enum class NetworkAdapterType
{
    Other,
    Ethernet,
    Wireless,
};

struct NetworkAdapter
{
    NetworkAdapterType type = NetworkAdapterType::Other;
    std::uint32_t interfaceIndex = 0;
    std::uint8_t physicalAddress[8] = {}; // the address bytes first, the rest zero
};

// The adapters that carry an IPv4 address, in the system's order; false when they cannot be listed.
bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters);

} // namespace Talvor::Platform
