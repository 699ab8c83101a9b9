/*
 * Finds a channel's row in the linked table and picks one link cell from it; linkScript goes
 * through channelRow, so both share one range check.
 */
#include "channels/ChannelTable.h"

namespace velmora {

const ChannelRow* channelRow(int channel)
{
    const ChannelTableData& table = channelTableData();
    if (channel < 1 || channel > table.count)
        return nullptr;
    // Channel 1 is rows[0].
    return &table.rows[channel - 1];
}

const char* linkScript(int channel, LinkColumn column)
{
    const ChannelRow* row = channelRow(channel);
    if (!row)
        return nullptr;
    switch (column) {
    case LinkColumn::Site: return row->SiteLink;
    case LinkColumn::TopUp: return row->TopUpLink;
    case LinkColumn::Service: return row->ServiceLink;
    case LinkColumn::Forum: return row->ForumLink;
    }
    return nullptr;
}

}  // namespace velmora
