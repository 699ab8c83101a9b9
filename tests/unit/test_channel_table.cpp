// The compiled-in channel table of the default build.
#include "channels/ChannelTable.h"

#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A missing script is a nullptr, which becomes a null QString here, so the prefix check fails
// instead of crashing.
QString cell(int channel, LinkColumn column)
{
    return QString::fromLatin1(linkScript(channel, column));
}

TEST(ChannelTable, HasSeventyThreeRowsAndNoOthers)
{
    EXPECT_EQ(channelTableData().count, 73);
    // Channels count from 1, so 0 is as much outside the table as 74 or a negative number.
    EXPECT_EQ(channelRow(0), nullptr);
    EXPECT_EQ(channelRow(74), nullptr);
    EXPECT_EQ(channelRow(-1), nullptr);
    EXPECT_EQ(linkScript(0, LinkColumn::Site), nullptr);
    for (int ch = 1; ch <= 73; ++ch) {
        // Asserted rather than expected, because the next line dereferences the row.
        ASSERT_NE(channelRow(ch), nullptr);
        EXPECT_TRUE(QUrl(QString::fromLatin1(channelRow(ch)->LoginUrl)).isValid()) << ch;
        for (LinkColumn c : {LinkColumn::Site, LinkColumn::TopUp, LinkColumn::Service, LinkColumn::Forum}) {
            const QString script = cell(ch, c);
            EXPECT_TRUE(script.startsWith(kLinkScriptPrefix) && script.endsWith(kLinkScriptSuffix)) << ch;
        }
    }
}

TEST(ChannelTable, RowsWithTheirOwnRules)
{
    // These two addresses must end in an open parameter, with nothing after the equals sign.
    EXPECT_TRUE(QString::fromLatin1(channelRow(17)->LoginUrl).endsWith("mac="));
    EXPECT_TRUE(QString::fromLatin1(channelRow(2)->LoginUrl).endsWith("src="));
    // Channels 1 and 31 share three links. Site is left out of the comparison, so it may differ.
    for (LinkColumn c : {LinkColumn::TopUp, LinkColumn::Service, LinkColumn::Forum})
        EXPECT_EQ(cell(1, c), cell(31, c));
    EXPECT_EQ(cell(62, LinkColumn::Forum), cell(63, LinkColumn::Forum));
    EXPECT_EQ(cell(63, LinkColumn::Forum), cell(64, LinkColumn::Forum));
    EXPECT_TRUE(cell(58, LinkColumn::Service).startsWith("window.open('chatim:"));
    // No row names the game's short name by accident: it would start the game on channel 1.
    EXPECT_FALSE(QString::fromLatin1(channelRow(1)->LoginUrl).contains("vlmr"));
}

}  // namespace
