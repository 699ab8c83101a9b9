/*
 * Stateless rules for a failed load: a status becomes a failure kind, and the kind decides the
 * sentence shown and whether to retry; the caller keeps the retry count and passes it in.
 */
#include "browser/LoadFailure.h"

#include <algorithm>

namespace velmora {

FailureKind classifyHttpStatus(int status, bool hasOwnPage)
{
    // Tested before the general rule, which would also match 431: this kind wins even when the
    // server sent its own page.
    if (status == 431)
        return FailureKind::TooMuchStored;
    if (status < 400)
        return FailureKind::None;
    return hasOwnPage ? FailureKind::ServerPage : FailureKind::ServerError;
}

bool retriesByItself(FailureKind kind)
{
    return kind == FailureKind::Network || kind == FailureKind::TimedOut;
}

QString failureReason(FailureKind kind, int code)
{
    switch (kind) {
    case FailureKind::Network: return QStringLiteral("无法连接到服务器（错误 %1），稍后会自动重试。").arg(code);
    case FailureKind::TimedOut: return QStringLiteral("服务器长时间没有响应，稍后会自动重试。");
    case FailureKind::TooManyRedirects: return QStringLiteral("该页面重定向次数过多，已停止载入。");
    case FailureKind::Insecure: return QStringLiteral("与服务器的连接不安全（证书无效），已停止载入。");
    case FailureKind::ServerError: return QStringLiteral("服务器出错（HTTP %1），请稍后重新载入。").arg(code);
    case FailureKind::LoginCancelled: return QStringLiteral("该页面需要用户名和密码才能打开，已取消登录。");
    case FailureKind::TooMuchStored:
        return QStringLiteral("该网站拒绝了请求：本机为它保存的登录资料太多（HTTP 431）。");
    // No sentence for these: the caller gets a null string.
    case FailureKind::ServerPage:
    case FailureKind::Aborted:
    case FailureKind::None: break;
    }
    return QString();
}

bool cookieSentTo(const QString& cookieDomain, const QString& host)
{
    QString domain = cookieDomain.toLower();
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    const QString h = host.toLower();
    return !domain.isEmpty() && (h == domain || h.endsWith(QLatin1Char('.') + domain));
}

int retryDelayMs(int retriesSoFar)
{
    static const int steps[] = {5000, 10000, 20000, 40000, 60000};
    // Clamped to stay inside the table: 2 gives 20000, 7 gives 60000, a negative count 5000.
    return steps[std::clamp(retriesSoFar, 0, 4)];
}

}  // namespace velmora
