#pragma once

namespace velmora {

// One partner channel: its login page and the four link scripts behind the
// launcher's buttons. All cells are plain ASCII, compiled in.
struct ChannelRow {
    const char* LoginUrl;
    const char* SiteLink;
    const char* TopUpLink;
    const char* ServiceLink;
    const char* ForumLink;
};

struct ChannelTableData {
    const ChannelRow* rows;  // rows[i] belongs to channel i + 1
    int count;
};

// Provided by the channel table unit linked into the executable.
const ChannelTableData& channelTableData();

enum class LinkColumn { Site, TopUp, Service, Forum };

// The row of a channel, or nullptr for channel 0 and numbers without a row.
const ChannelRow* channelRow(int channel);

// The link script of a channel's column, or nullptr when the channel has no row.
const char* linkScript(int channel, LinkColumn column);

// The fixed parts every link cell is made of.
inline constexpr const char* kLinkScriptPrefix = "window.open('";
inline constexpr const char* kLinkScriptSuffix =
    "','_blank','channelmode=1,resizable=yes,toolbar=no,menubar=no,titlebar=no,scrollbars=yes');";

}  // namespace velmora
