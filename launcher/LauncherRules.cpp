/*
 * Answers questions the launcher asks about addresses, mouse positions and profiles, using nothing
 * but the arguments and constant tables, so the answers depend on no window or browser state. The
 * two navigation rules classify an address when its load starts and when it completes. An address
 * that carries a game address can then be cut by its prefix length and tested for a web scheme.
 * Link cells are parsed here as well, so that new windows can be compared with the channel's own
 * links.
 */
#include "launcher/LauncherRules.h"

#include "channels/ChannelQuirks.h"
#include "channels/ChannelTable.h"

#include <QUrl>

#include <cstring>

namespace velmora {

BeforeNavigateRule beforeNavigateRule(int channel, const QString& address)
{
    // The two special channels return early, so the start-game prefix and the open-mode text are
    // not tested for them.
    if (channel == channels::kStartsOnGameName)
        return address.contains(QLatin1String(kGameShortName)) ? BeforeNavigateRule::Channel1GameName
                                                               : BeforeNavigateRule::None;
    if (channel == channels::kSendsAdapterAddress)
        return address.contains(QLatin1String(kClientPc)) ? BeforeNavigateRule::Channel17ClientPc
                                                          : BeforeNavigateRule::None;
    if (address.contains(QLatin1String(kLoadGameTest)))
        return BeforeNavigateRule::LoadGamePrefix;
    if (address.contains(QLatin1String(kOpenMode)))
        return BeforeNavigateRule::OpenMode;
    return BeforeNavigateRule::None;
}

NavigateCompleteRule navigateCompleteRule(int channel, bool firstBlankPending, const QString& address)
{
    // Tested before the channel rules, so the pending blank page gets its placeholder on whichever
    // channel is running.
    if (firstBlankPending && address == QLatin1String("about:blank"))
        return NavigateCompleteRule::Placeholder;
    if (channel == channels::kStartsOnGameName)
        return address.contains(QLatin1String(kGameShortName)) ? NavigateCompleteRule::Channel1GameName
                                                               : NavigateCompleteRule::None;
    return address.contains(QLatin1String(kLoadGameTest)) ? NavigateCompleteRule::LoadGamePrefix
                                                          : NavigateCompleteRule::None;
}

QString cutGameAddress(const QString& address)
{
    // An address of exactly 18 characters has nothing after the prefix and also gives an empty
    // string.
    return address.size() <= kLoadGamePrefixLength ? QString() : address.mid(kLoadGamePrefixLength);
}

bool isLoadableGameAddress(const QString& address)
{
    if (address.isEmpty())
        return true;
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

FrameHit launcherHitTest(int x, int y, const QRect& window)
{
    const int l = window.x(), t = window.y(), w = window.width(), h = window.height();
    // For a window at x 0 with width 1134, the right edge starts at x 1132. The corner is tested
    // first because it satisfies both edge conditions.
    const bool right = x >= l + w - 2;
    const bool bottom = y >= t + h - 2;
    if (right && bottom)
        return FrameHit::BottomRight;
    if (right)
        return FrameHit::Right;
    if (bottom)
        return FrameHit::Bottom;
    if (l <= x && x <= l + w && t <= y && y <= t + h)
        return FrameHit::Caption;
    return FrameHit::Nowhere;
}

QString linkCellAddress(const char* cell)
{
    if (!cell)
        return {};
    const size_t prefix = std::strlen(kLinkScriptPrefix);
    if (std::strncmp(cell, kLinkScriptPrefix, prefix) != 0)
        return {};
    const char* start = cell + prefix;
    const char* end = std::strchr(start, '\'');
    if (!end)
        return {};
    return QString::fromLatin1(start, end - start);
}

bool mayOpenExternally(const QString& address, int channel)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return true;
    for (LinkColumn column : {LinkColumn::Site, LinkColumn::TopUp, LinkColumn::Service, LinkColumn::Forum}) {
        // A null or differently shaped cell comes back as an empty string, which the next test
        // skips.
        const QString own = linkCellAddress(linkScript(channel, column));
        if (!own.isEmpty() && (own == address || QUrl(own) == url))
            return true;
    }
    return false;
}

QString profileNotice(int slot, bool keepsNewLogins)
{
    // A negative slot returns before keepsNewLogins is looked at. Slot 1 is shown to the player as
    // profile 2.
    if (slot < 0)
        return QStringLiteral("已有多个客户端在运行，本窗口的登录状态在退出后不会保存。");
    QString notice;
    if (slot > 0)
        notice = QStringLiteral(
                     "另一个客户端正在使用常用的登录资料，本窗口使用第%1份登录资料：这里登录的账号与常用的分开保存。")
                     .arg(slot + 1);
    if (!keepsNewLogins)
        notice +=
            QStringLiteral("登录资料所在的文件夹不能写入：本窗口沿用已保存的登录，但这里新的登录在退出后不会保存。");
    return notice;
}

}  // namespace velmora
