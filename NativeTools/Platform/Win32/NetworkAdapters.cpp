// The adapter list of GetAdaptersAddresses, IPv4 only.
#include "NativeTools/Platform/NetworkAdapters.h"

#include <winsock2.h>

#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace Talvor::Platform
{

bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters)
{
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // Passed in as the buffer's size; on overflow the call replaces it with the size needed, which
    // the next attempt allocates.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starts as an overflow so that the loop is entered.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // The list can grow between the size query and the call: try a few times.
    for (int attempt = 0; attempt < 4 && result == ERROR_BUFFER_OVERFLOW; ++attempt)
    {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                      &size);
    }
    // The caller's old entries are gone even when the result is false.
    adapters.clear();
    // No adapter with an address to report is a success with an empty list.
    if (result == ERROR_NO_DATA)
        return true;
    if (result != NO_ERROR)
        return false;
    // The entries are linked inside buffer and die with it, so only values are copied out of them,
    // no pointers.
    for (auto* entry = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); entry; entry = entry->Next)
    {
        NetworkAdapter adapter;
        adapter.type = entry->IfType == IF_TYPE_ETHERNET_CSMACD ? NetworkAdapterType::Ethernet
                       : entry->IfType == IF_TYPE_IEEE80211     ? NetworkAdapterType::Wireless
                                                                : NetworkAdapterType::Other;
        adapter.interfaceIndex = entry->IfIndex;
        // The length varies with the adapter and can be 0; an address longer than the field is cut
        // to fit.
        std::memcpy(adapter.physicalAddress, entry->PhysicalAddress,
                    std::min<std::size_t>(entry->PhysicalAddressLength, sizeof adapter.physicalAddress));
        adapters.push_back(adapter);
    }
    return true;
}

} // namespace Talvor::Platform
