#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::sys {

// Adapter text when no adapter is listed: ten zeros, two short of an address.
inline constexpr char kNoAdapterText[] = "0000000000";

// Six address bytes as 12 upper-case hexadecimal digits, first byte first.
std::string FormatMac(const std::array<std::uint8_t, 6>& address);

// Address of adapter number `lana` as 12 hex digits; empty when its status
// cannot be queried. Windows: a NetBIOS LAN adapter number. Elsewhere: the
// position in the ordered list of adapters (see OrderedAdapters).
std::string GetOneMac(std::uint8_t lana);

// What the login address of the MAC-identified channel ends with: the first
// listed adapter's GetOneMac, even when that is empty, or kNoAdapterText when
// no adapter is listed.
std::string AdapterText();

#ifndef _WIN32
// One network interface as the system lists it.
struct NetInterface {
    std::string name;
    unsigned index = 0;                // kernel interface index
    unsigned flags = 0;                // IFF_* bits
    std::vector<std::uint8_t> hwaddr;  // hardware address, any length
};

// The interfaces that count as adapters: a 6-byte, non-zero hardware address
// and not the loopback, ordered by interface index, then name.
std::vector<NetInterface> OrderedAdapters(std::vector<NetInterface> interfaces);

// Reads an adapter's address anew, as the status query of a listed adapter;
// nothing when it cannot be read.
using AddressReader = std::function<std::optional<std::array<std::uint8_t, 6>>(const NetInterface&)>;

// Adapter text for a given interface list (the rule behind AdapterText): ten
// zeros when no interface is an adapter, else the first adapter's address as
// `read` gives it, or the empty text when it cannot be read. Without a reader,
// the address the list carries is taken.
std::string AdapterTextFrom(const std::vector<NetInterface>& interfaces, const AddressReader& read = {});

// The system's answer for one interface, by its name.
std::optional<std::array<std::uint8_t, 6>> ReadHardwareAddress(const NetInterface& adapter);

// The system's interfaces with a link-layer address.
std::vector<NetInterface> SystemInterfaces();
#endif

}  // namespace velmora::sys
