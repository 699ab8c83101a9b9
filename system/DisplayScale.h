#pragma once

#include <optional>
#include <string>

namespace velmora::sys {

// Where a screen's scale can come from, as found at start-up. Each is absent
// where its source said nothing.
struct ScaleSources {
    std::optional<std::string> qtScaleFactor = std::nullopt;  // QT_SCALE_FACTOR in the environment: the player's own
    std::optional<std::string> gdkScale = std::nullopt;       // GDK_SCALE in the environment: the player's own
    std::optional<int> xsettingsWindowScale = std::nullopt;   // XSETTINGS Gdk/WindowScalingFactor
    std::optional<int> xsettingsDpi = std::nullopt;           // XSETTINGS Xft/DPI, in 1/1024 dots per inch
    std::optional<double> resourceDpi = std::nullopt;         // Xft.dpi in the X resources
};

// One scale for both toolkits. The windows are scaled by whole numbers only
// (GTK 3 knows no other): a desktop's 1.5 or 1.25 is rounded to the nearest
// whole scale, halves up, and text is not scaled on its own. Only a player's
// own fractional QT_SCALE_FACTOR is kept for Qt; the page then makes up the
// difference to GTK's whole scale with its zoom.
struct DisplayScale {
    double qt = 1;             // Qt's factor for the forms (QT_SCALE_FACTOR)
    int gtk = 1;               // GTK's window scale (GDK_SCALE)
    bool playerQt = false;     // QT_SCALE_FACTOR was the player's own: left as it is
    bool playerGtk = false;    // GDK_SCALE was the player's own: left as it is
    bool operator==(const DisplayScale&) const = default;
};

// The player's setting wins (QT_SCALE_FACTOR for Qt, GDK_SCALE for GTK, each
// standing for the other when alone), then the desktop's live XSETTINGS, then
// the X resources' Xft.dpi, then 1.
DisplayScale decideDisplayScale(const ScaleSources& sources);

// The integer settings of an XSETTINGS property (_XSETTINGS_SETTINGS), by
// name; nothing of a malformed one.
std::optional<int> xsettingsInteger(const std::string& property, const std::string& name);

// Xft.dpi of an X resource database (the root window's RESOURCE_MANAGER).
std::optional<double> resourceDpi(const std::string& resources);

// The scale sources of the environment and of the X display (DISPLAY), asked
// before either toolkit opens it.
ScaleSources readScaleSources();

}  // namespace velmora::sys
