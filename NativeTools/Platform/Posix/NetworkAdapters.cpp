// Stands in for the adapter list: getifaddrs for the IPv4 interfaces and their link-layer addresses, and the
// sysfs network class for the kind of each interface.
#include "NativeTools/Platform/NetworkAdapters.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace Talvor::Platform
{
namespace
{

NetworkAdapterType ClassifyInterface(const std::string& name)
{
    const std::string base = "/sys/class/net/" + name;
    struct stat info;
    if (stat((base + "/wireless").c_str(), &info) == 0 || stat((base + "/phy80211").c_str(), &info) == 0)
        return NetworkAdapterType::Wireless;
    std::ifstream typeFile(base + "/type");
    int type = 0;
    // A virtual device (bridge, veth, tunnel) has no device link and counts as other.
    if (typeFile >> type && type == ARPHRD_ETHER && stat((base + "/device").c_str(), &info) == 0)
        return NetworkAdapterType::Ethernet;
    return NetworkAdapterType::Other;
}

} // namespace

bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    std::vector<std::string> ipv4Names;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
            std::find(ipv4Names.begin(), ipv4Names.end(), entry->ifa_name) == ipv4Names.end())
            ipv4Names.emplace_back(entry->ifa_name);

    adapters.clear();
    for (const std::string& name : ipv4Names)
    {
        NetworkAdapter adapter;
        adapter.type = ClassifyInterface(name);
        adapter.interfaceIndex = if_nametoindex(name.c_str());
        for (const ifaddrs* entry = list; entry; entry = entry->ifa_next)
        {
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || name != entry->ifa_name)
                continue;
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            std::memcpy(adapter.physicalAddress, link->sll_addr,
                        std::min<std::size_t>(link->sll_halen, sizeof adapter.physicalAddress));
            break;
        }
        adapters.push_back(adapter);
    }
    freeifaddrs(list);
    return true;
}

} // namespace Talvor::Platform
