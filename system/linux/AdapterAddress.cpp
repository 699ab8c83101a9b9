#include "system/AdapterAddress.h"

#include <algorithm>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

namespace velmora::sys {

std::vector<NetInterface> OrderedAdapters(std::vector<NetInterface> interfaces)
{
    // An all-zero address identifies nothing (the loopback has one, so do
    // some virtual links), so it does not make an interface an adapter.
    std::erase_if(interfaces, [](const NetInterface& i) {
        return (i.flags & IFF_LOOPBACK) != 0 || i.hwaddr.size() != 6
               || std::all_of(i.hwaddr.begin(), i.hwaddr.end(), [](std::uint8_t b) { return b == 0; });
    });
    std::sort(interfaces.begin(), interfaces.end(), [](const NetInterface& a, const NetInterface& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    return interfaces;
}

std::string AdapterTextFrom(const std::vector<NetInterface>& interfaces)
{
    const std::vector<NetInterface> adapters = OrderedAdapters(interfaces);
    if (adapters.empty())
        return kNoAdapterText;
    std::array<std::uint8_t, 6> address{};
    std::copy_n(adapters.front().hwaddr.begin(), 6, address.begin());
    return FormatMac(address);
}

std::vector<NetInterface> SystemInterfaces()
{
    std::vector<NetInterface> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return result;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        NetInterface item;
        item.name = entry->ifa_name ? entry->ifa_name : "";
        item.index = static_cast<unsigned>(link->sll_ifindex);
        item.flags = entry->ifa_flags;
        const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
        item.hwaddr.assign(link->sll_addr, link->sll_addr + length);
        result.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    return result;
}

std::string GetOneMac(std::uint8_t lana)
{
    try {
        const std::vector<NetInterface> adapters = OrderedAdapters(SystemInterfaces());
        if (lana >= adapters.size())
            return {};
        std::array<std::uint8_t, 6> address{};
        std::copy_n(adapters[lana].hwaddr.begin(), 6, address.begin());
        return FormatMac(address);
    } catch (...) {
        return {};
    }
}

std::string AdapterText()
{
    try {
        if (OrderedAdapters(SystemInterfaces()).empty())
            return kNoAdapterText;
        return GetOneMac(0);
    } catch (...) {
        return {};
    }
}

}  // namespace velmora::sys
