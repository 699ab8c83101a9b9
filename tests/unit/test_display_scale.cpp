// The one scale both toolkits draw at: which source wins, and what becomes of fractions.
#include "system/DisplayScale.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace velmora::sys;

namespace {

// One row of the decision table. The name ends up in the test's own name, so it must be unique and
// hold only letters, digits and underscores, which is what gtest accepts there.
struct ScaleCase {
    const char* name;
    ScaleSources sources;
    DisplayScale expected;
};

// Builds the result expected when the player set nothing usable: both player flags are false and
// the scale is the desktop's, or 1 when the desktop says nothing.
DisplayScale desktop(double qt, int gtk)
{
    return {qt, gtk, false, false};
}

// A DPI becomes a scale by dividing by 96, and the xsettings DPI counts in 1024ths: 192 * 1024
// gives 192, which gives 2. A desktop's 144 gives 1.5, so both toolkits get 2; 120 gives 1.25, so
// both get 1; 96000 would give 1000 and is held at 8. A player's Qt factor keeps its fraction, and
// just the GTK side is rounded: "1.5" yields 1.5 and 2.
const ScaleCase kCases[] = {
    {"nothing_said", {}, desktop(1, 1)},
    {"resources_96", {.resourceDpi = 96}, desktop(1, 1)},
    {"resources_192", {.resourceDpi = 192}, desktop(2, 2)},
    {"resources_288", {.resourceDpi = 288}, desktop(3, 3)},
    {"resources_below_96", {.resourceDpi = 72}, desktop(1, 1)},
    // Fractions are rounded to a whole window scale, halves up.
    {"resources_120_rounds_down", {.resourceDpi = 120}, desktop(1, 1)},
    {"resources_144_rounds_up", {.resourceDpi = 144}, desktop(2, 2)},
    {"resources_168_rounds_up", {.resourceDpi = 168}, desktop(2, 2)},
    // A desktop at 200 %: the window scale with a DPI that carries it.
    {"xsettings_200_percent", {.xsettingsWindowScale = 2, .xsettingsDpi = 192 * 1024}, desktop(2, 2)},
    {"xsettings_window_scale_alone", {.xsettingsWindowScale = 2}, desktop(2, 2)},
    {"xsettings_dpi_alone", {.xsettingsDpi = 192 * 1024}, desktop(2, 2)},
    {"xsettings_150_percent_text", {.xsettingsWindowScale = 1, .xsettingsDpi = 144 * 1024}, desktop(2, 2)},
    {"xsettings_125_percent_text", {.xsettingsWindowScale = 1, .xsettingsDpi = 120 * 1024}, desktop(1, 1)},
    // The daemon's live setting over the session's resources, both ways.
    {"xsettings_over_resources", {.xsettingsWindowScale = 1, .xsettingsDpi = 96 * 1024, .resourceDpi = 192},
     desktop(1, 1)},
    {"xsettings_over_resources_up", {.xsettingsWindowScale = 2, .resourceDpi = 96}, desktop(2, 2)},
    {"absurd_dpi_capped", {.resourceDpi = 96000}, desktop(8, 8)},
    // The player's own settings win over the desktop's.
    {"player_gdk_scale", {.gdkScale = "2", .resourceDpi = 96}, {2, 2, false, true}},
    {"player_gdk_scale_over_xsettings", {.gdkScale = "1", .xsettingsWindowScale = 2}, {1, 1, false, true}},
    {"player_qt_scale", {.qtScaleFactor = "2", .xsettingsWindowScale = 1}, {2, 2, true, false}},
    {"player_qt_fraction_kept", {.qtScaleFactor = "1.5"}, {1.5, 2, true, false}},
    {"player_qt_small_fraction", {.qtScaleFactor = "1.25"}, {1.25, 1, true, false}},
    {"player_both", {.qtScaleFactor = "2", .gdkScale = "1"}, {2, 1, true, true}},
    // What neither toolkit would take is no setting: the desktop decides.
    {"player_gdk_fraction_ignored", {.gdkScale = "1.5", .resourceDpi = 192}, desktop(2, 2)},
    {"player_words_ignored", {.qtScaleFactor = "big", .gdkScale = "x2", .resourceDpi = 192}, desktop(2, 2)},
    {"player_zero_ignored", {.qtScaleFactor = "0", .gdkScale = "0"}, desktop(1, 1)},
    {"player_negative_ignored", {.qtScaleFactor = "-2"}, desktop(1, 1)},
};

class DisplayScaleTable : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DisplayScaleTable, Decides)
{
    const DisplayScale got = decideDisplayScale(GetParam().sources);
    const DisplayScale& want = GetParam().expected;
    // The Qt scale is a double that may hold a fraction such as 1.25, while the GTK scale is a
    // whole number and is compared exactly.
    EXPECT_DOUBLE_EQ(got.qt, want.qt);
    EXPECT_EQ(got.gtk, want.gtk);
    // The flags tell whose setting decided. A value that was ignored, such as "0" or "big", must
    // leave them false even where the numbers would come out the same.
    EXPECT_EQ(got.playerQt, want.playerQt);
    EXPECT_EQ(got.playerGtk, want.playerGtk);
}

// Runs the table as separate tests, so a failing row is reported under its own name instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(Sources, DisplayScaleTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An XSETTINGS property as a settings daemon writes it.
class XSettings {
public:
    // Writes the 12-byte header: the byte order mark, three unused bytes, the serial and the
    // number of settings. Settings are then appended by chained calls, each of which leaves a
    // complete property behind.
    explicit XSettings(bool bigEndian = false) : m_big(bigEndian)
    {
        m_data.push_back(bigEndian ? 1 : 0);
        m_data.append(3, '\0');
        card32(7);  // serial
        // Holds bytes 8 to 11 free; count() rewrites them after each setting added.
        card32(0);  // count, filled in below
    }
    XSettings& integer(const std::string& name, int32_t value)
    {
        head(0, name);
        // The cast keeps the bit pattern, so a negative value is written in two's complement.
        card32(static_cast<uint32_t>(value));
        return count();
    }
    XSettings& string(const std::string& name, const std::string& value)
    {
        head(1, name);
        // The length written is that of the text without its padding: "Adwaita" is recorded as 7
        // although it takes up 8 bytes.
        card32(static_cast<uint32_t>(value.size()));
        m_data += value;
        pad();
        return count();
    }
    // A setting of the third kind, whose value is eight bytes long. A reader has to step over
    // exactly that many to find the setting behind it.
    XSettings& colour(const std::string& name)
    {
        head(2, name);
        m_data.append(8, '\x7f');
        return count();
    }
    std::string bytes() const { return m_data; }

private:
    void card16(uint16_t v)
    {
        // Lowest byte first; the next line swaps the two for a big-endian property. 0x0102 becomes
        // 02 01, or 01 02 when big-endian.
        const char b[] = {char(v & 0xff), char(v >> 8)};
        m_data += m_big ? std::string{b[1], b[0]} : std::string{b[0], b[1]};
    }
    void card32(uint32_t v)
    {
        std::string b;
        for (int i = 0; i < 4; ++i)
            b += char((v >> (8 * i)) & 0xff);
        if (m_big)
            b = std::string(b.rbegin(), b.rend());
        m_data += b;
    }
    void pad()
    {
        // Padding by the size of the whole buffer is the same as padding the text alone, because
        // the header and all that precedes a text end on a multiple of four.
        while (m_data.size() % 4)
            m_data += '\0';
    }
    // Writes what the three kinds have in common: the type, an unused byte, the name's length, the
    // padded name and a serial. "Xft/DPI" is recorded as 7 bytes and followed by one zero byte.
    void head(char type, const std::string& name)
    {
        m_data += type;
        m_data += '\0';
        card16(static_cast<uint16_t>(name.size()));
        m_data += name;
        pad();
        card32(3);  // last change
    }
    // Raises the number of settings in the header. It must run after the setting is appended,
    // since it rebuilds the buffer from the first 8 bytes, the new number and everything from byte
    // 12 on.
    XSettings& count()
    {
        ++m_count;
        // The copy is needed because the resize below drops all that follows byte 8.
        const std::string saved = m_data;
        m_data.resize(8);
        card32(m_count);
        m_data += saved.substr(12);
        return *this;
    }
    bool m_big;
    uint32_t m_count = 0;
    std::string m_data;
};

TEST(XSettingsProperty, FindsIntegersPastOtherKinds)
{
    // The string and the colour come first, so the integers are found only if both are skipped by
    // their right lengths, in either byte order.
    for (const bool big : {false, true}) {
        const std::string property = XSettings(big)
                                         .string("Net/ThemeName", "Adwaita-dark")
                                         .colour("Gtk/Colour")
                                         .integer("Gdk/WindowScalingFactor", 2)
                                         .integer("Xft/DPI", 196608)
                                         .bytes();
        EXPECT_EQ(xsettingsInteger(property, "Gdk/WindowScalingFactor"), 2) << big;
        EXPECT_EQ(xsettingsInteger(property, "Xft/DPI"), 196608) << big;
        // A name that is absent gives no value at all, which keeps it apart from a setting that is
        // 0.
        EXPECT_EQ(xsettingsInteger(property, "Gdk/UnscaledDPI"), std::nullopt) << big;
        // A string's name is not an integer's.
        EXPECT_EQ(xsettingsInteger(property, "Net/ThemeName"), std::nullopt) << big;
    }
}

TEST(XSettingsProperty, MalformedGivesNothing)
{
    const std::string whole = XSettings().string("Net/ThemeName", "Adwaita").integer("Xft/DPI", 196608).bytes();
    // Cut anywhere before the value's end: nothing, and nothing read past the end.
    for (size_t length = 0; length + 4 <= whole.size() - 1; ++length)
        EXPECT_EQ(xsettingsInteger(whole.substr(0, length), "Xft/DPI"), std::nullopt) << length;
    // The uncut property does give its value, so the empty answers above come from the cutting.
    EXPECT_EQ(xsettingsInteger(whole, "Xft/DPI"), 196608);
    std::string unknownKind = whole;
    // Byte 12 is the type of the first setting, right behind the header. The length of an unknown
    // kind is unknown too, so the intact Xft/DPI setting behind it cannot be reached.
    unknownKind[12] = 9;
    EXPECT_EQ(xsettingsInteger(unknownKind, "Xft/DPI"), std::nullopt);
}

TEST(XResources, ReadsXftDpi)
{
    EXPECT_EQ(resourceDpi("Xft.dpi:\t192\nXft.antialias:\t1\n"), 192);
    // The fraction is kept, and a last line without a line end still counts.
    EXPECT_EQ(resourceDpi("*background: grey\nXft.dpi: 144.5"), 144.5);
    EXPECT_EQ(resourceDpi("Xft.dpi: 96\nXft.dpi: 192\n"), 192);  // the last one counts
    EXPECT_EQ(resourceDpi("Xft.antialias: 1\n"), std::nullopt);
    EXPECT_EQ(resourceDpi("Xft.dpi: none\n"), std::nullopt);
    // Zero parses as a number but is no usable DPI, so it is treated like a missing entry.
    EXPECT_EQ(resourceDpi("Xft.dpi: 0\n"), std::nullopt);
    EXPECT_EQ(resourceDpi(""), std::nullopt);
}

}  // namespace
