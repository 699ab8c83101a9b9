#include "system/AdapterAddress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::sys {

std::vector<NetInterface> OrderedAdapters(std::vector<NetInterface> interfaces)
{
    // An all-zero address identifies nothing (the loopback has one, so do
    // some virtual links), so it does not make an interface an adapter.
    std::erase_if(interfaces, [](const NetInterface& i) {
        return (i.flags & IFF_LOOPBACK) != 0 || i.hwaddr.size() != 6 ||
               std::all_of(i.hwaddr.begin(), i.hwaddr.end(), [](std::uint8_t b) { return b == 0; });
    });
    std::sort(interfaces.begin(), interfaces.end(), [](const NetInterface& a, const NetInterface& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    return interfaces;
}

std::string AdapterTextFrom(const std::vector<NetInterface>& interfaces, const AddressReader& read)
{
    const std::vector<NetInterface> adapters = OrderedAdapters(interfaces);
    if (adapters.empty())
        return kNoAdapterText;
    // Only the first adapter is asked, whatever the others would answer.
    std::optional<std::array<std::uint8_t, 6>> address;
    if (read) {
        address = read(adapters.front());
    } else {
        address.emplace();
        std::copy_n(adapters.front().hwaddr.begin(), 6, address->begin());
    }
    return address ? FormatMac(*address) : std::string();
}

std::optional<std::array<std::uint8_t, 6>> ReadHardwareAddress(const NetInterface& adapter)
{
    if (adapter.name.empty() || adapter.name.find('/') != std::string::npos || adapter.name.size() >= IFNAMSIZ)
        return std::nullopt;
    std::array<std::uint8_t, 6> address{};
    // The kernel's text "aa:bb:cc:dd:ee:ff" first; the interface query where
    // the sysfs tree is not mounted.
    if (std::FILE* file = std::fopen(("/sys/class/net/" + adapter.name + "/address").c_str(), "r")) {
        unsigned b[6];
        const int got = std::fscanf(file, "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        std::fclose(file);
        if (got == 6) {
            for (int i = 0; i < 6; ++i)
                address[i] = static_cast<std::uint8_t>(b[i]);
            return address;
        }
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, adapter.name.c_str(), adapter.name.size());
    const bool ok = ::ioctl(fd, SIOCGIFHWADDR, &request) == 0;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    std::copy_n(reinterpret_cast<const std::uint8_t*>(request.ifr_hwaddr.sa_data), 6, address.begin());
    return address;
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
        const auto address = ReadHardwareAddress(adapters[lana]);
        return address ? FormatMac(*address) : std::string();
    } catch (...) {
        return {};
    }
}

std::string AdapterText()
{
    // One listing serves both the choice and the query, so an adapter that
    // goes away in between gives the empty text, never a wrong one. A failed
    // listing counts as an empty one.
    std::vector<NetInterface> interfaces;
    try {
        interfaces = SystemInterfaces();
    } catch (...) {
        interfaces.clear();
    }
    try {
        return AdapterTextFrom(interfaces, ReadHardwareAddress);
    } catch (...) {
        return {};
    }
}

}  // namespace velmora::sys
