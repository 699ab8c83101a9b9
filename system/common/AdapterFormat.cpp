/*
 * Splits each address byte into two hexadecimal digits, high half first, so 0x0A becomes "0A" and
 * the text is 12 characters.
 */
#include "system/AdapterAddress.h"

namespace velmora::sys {

std::string FormatMac(const std::array<std::uint8_t, 6>& address)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(12);
    for (std::uint8_t byte : address) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

}  // namespace velmora::sys
