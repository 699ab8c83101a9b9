#include "system/DisplayScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace velmora::sys {
namespace {

constexpr double kDesignDpi = 96;
// Beyond this a value is a typing slip, not a screen.
constexpr double kLargestScale = 8;

std::optional<double> positiveNumber(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (!end || *end || !std::isfinite(value) || value <= 0 || value > kLargestScale)
        return std::nullopt;
    return value;
}

int wholeScale(double scale)
{
    return std::max(1, static_cast<int>(std::floor(scale + 0.5)));
}

// The desktop's scale: XSETTINGS, where a settings daemon runs, says what the
// desktop draws at now (its Xft/DPI carries the window scale times the text
// scale); the X resources are what the session started with.
double desktopScale(const ScaleSources& sources)
{
    const int windows = sources.xsettingsWindowScale.value_or(0);
    const double text = sources.xsettingsDpi && *sources.xsettingsDpi > 0 ? *sources.xsettingsDpi / 1024.0 / kDesignDpi : 0;
    if (windows > 0 || text > 0)
        return std::min(kLargestScale, std::max<double>(windows, text));
    if (sources.resourceDpi && *sources.resourceDpi > 0)
        return std::min(kLargestScale, *sources.resourceDpi / kDesignDpi);
    return 1;
}

}  // namespace

DisplayScale decideDisplayScale(const ScaleSources& sources)
{
    DisplayScale scale;
    const std::optional<double> qt = positiveNumber(sources.qtScaleFactor);
    std::optional<double> gtk = positiveNumber(sources.gdkScale);
    // GTK reads GDK_SCALE as a whole number only.
    if (gtk && *gtk != std::floor(*gtk))
        gtk.reset();
    scale.playerQt = qt.has_value();
    scale.playerGtk = gtk.has_value();
    if (qt && gtk) {
        scale.qt = *qt;
        scale.gtk = static_cast<int>(*gtk);
    } else if (qt) {
        scale.qt = *qt;
        scale.gtk = wholeScale(*qt);
    } else if (gtk) {
        scale.gtk = static_cast<int>(*gtk);
        scale.qt = scale.gtk;
    } else {
        scale.gtk = wholeScale(desktopScale(sources));
        scale.qt = scale.gtk;
    }
    return scale;
}

std::optional<int> xsettingsInteger(const std::string& property, const std::string& name)
{
    const auto* data = reinterpret_cast<const unsigned char*>(property.data());
    const size_t size = property.size();
    if (size < 12)
        return std::nullopt;
    const bool bigEndian = data[0] == 1;
    const auto card16 = [&](size_t at) -> uint32_t {
        return bigEndian ? (data[at] << 8) | data[at + 1] : data[at] | (data[at + 1] << 8);
    };
    const auto card32 = [&](size_t at) -> uint32_t {
        return bigEndian ? (uint32_t(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3]
                         : data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (uint32_t(data[at + 3]) << 24);
    };
    const auto padded = [](size_t length) { return (length + 3) & ~size_t(3); };
    const uint32_t count = card32(8);
    size_t at = 12;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 4 > size)
            return std::nullopt;
        const unsigned type = data[at];
        const size_t nameLength = card16(at + 2);
        const size_t nameAt = at + 4;
        at = nameAt + padded(nameLength) + 4;  // the name, then its last-change serial
        if (at > size)
            return std::nullopt;
        const std::string settingName(property, nameAt, nameLength);
        switch (type) {
        case 0:  // integer
            if (at + 4 > size)
                return std::nullopt;
            if (settingName == name)
                return static_cast<int32_t>(card32(at));
            at += 4;
            break;
        case 1:  // string
            if (at + 4 > size)
                return std::nullopt;
            at += 4 + padded(card32(at));
            break;
        case 2:  // colour: four 16-bit channels
            at += 8;
            break;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<double> resourceDpi(const std::string& resources)
{
    std::istringstream lines(resources);
    std::string line;
    std::optional<double> dpi;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(" \t"));
        key.erase(key.find_last_not_of(" \t") + 1);
        if (key != "Xft.dpi")
            continue;
        char* end = nullptr;
        const std::string value = line.substr(colon + 1);
        const double number = std::strtod(value.c_str(), &end);
        if (end != value.c_str() && std::isfinite(number) && number > 0)
            dpi = number;  // the last one counts, as in the resource manager
    }
    return dpi;
}

}  // namespace velmora::sys
