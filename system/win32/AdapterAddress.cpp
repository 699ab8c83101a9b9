/*
 * Reads a network adapter's hardware address through NetBIOS and returns it as text. The public
 * functions hand the system's Netbios to the win32 ones, which take the call as a parameter.
 * AdapterText first enumerates to find an adapter number, while GetOneMac is given one.
 */
#include "system/AdapterAddress.h"
#include "system/win32/NetbiosAdapter.h"

#include <cstring>

namespace velmora::sys {
namespace win32 {
namespace {

// The status answer: the adapter record and room for the local name table.
struct AdapterStatusBuffer {
    ADAPTER_STATUS status;
    NAME_BUFFER names[30];
};

}  // namespace

std::string GetOneMacWith(NetbiosCall netbios, UCHAR lana)
{
    NCB ncb;
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = lana;
    netbios(&ncb);  // a failed reset does not stop the query

    AdapterStatusBuffer buffer;
    std::memset(&buffer, 0, sizeof buffer);
    // Cleared again so nothing the reset left in the block reaches the status query.
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_callname[0] = '*';  // the local adapter itself
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&buffer);
    ncb.ncb_length = sizeof buffer;
    ncb.ncb_lana_num = lana;
    if (netbios(&ncb) != NRC_GOODRET)
        return {};

    std::array<std::uint8_t, 6> address{};
    std::memcpy(address.data(), buffer.status.adapter_address, address.size());
    return FormatMac(address);
}

std::string AdapterTextWith(NetbiosCall netbios)
{
    LANA_ENUM lanas;
    std::memset(&lanas, 0, sizeof lanas);
    NCB ncb;
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&lanas);
    ncb.ncb_length = sizeof lanas;
    const UCHAR count = netbios(&ncb) == NRC_GOODRET ? lanas.length : 0;
    // A failed enumeration and an empty list both end here; a failed status query gives an empty
    // string instead.
    if (count == 0)
        return kNoAdapterText;
    return GetOneMacWith(netbios, lanas.lana[0]);
}

}  // namespace win32

std::string GetOneMac(std::uint8_t lana)
{
    return win32::GetOneMacWith(&Netbios, lana);
}

std::string AdapterText()
{
    return win32::AdapterTextWith(&Netbios);
}

}  // namespace velmora::sys
