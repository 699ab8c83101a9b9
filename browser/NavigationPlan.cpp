#include "browser/NavigationPlan.h"

#include "browser/StartGameAddress.h"

#include <QStringList>

#include <algorithm>

namespace velmora {
namespace {

// Navigation flags of the browser control that the engine has an equivalent for.
constexpr int kNavNoHistory = 0x2;
constexpr int kNavNoReadFromCache = 0x4;

QList<HttpHeader> parseHeaderLines(const QString& lines)
{
    QList<HttpHeader> headers;
    for (const QString& line : lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        headers.append({line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8()});
    }
    return headers;
}

bool hasHeader(const QList<HttpHeader>& headers, const char* name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const HttpHeader& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

}  // namespace

QUrl toEngineUrl(const QString& text)
{
    QUrl url(text);
    if (url.isValid() && url.isRelative())
        url = QUrl::fromUserInput(text);
    return url;
}

bool isPageAddress(const QString& address)
{
    if (isStartGameAddress(address))
        return true;
    const QString scheme = QUrl(address).scheme().toLower();
    for (const char* page : {"http", "https", "about", "data", "blob", "file"})
        if (scheme == QLatin1String(page))
            return true;
    return false;
}

bool isFrameName(const QString& target)
{
    if (target.isEmpty())
        return false;
    static const QStringList keywords = {QStringLiteral("_self"),  QStringLiteral("_top"),  QStringLiteral("_parent"),
                                         QStringLiteral("_blank"), QStringLiteral("_main"), QStringLiteral("_search"),
                                         QStringLiteral("_media")};
    return !keywords.contains(target, Qt::CaseInsensitive);
}

NavigationPlan planNavigation(const NavigationRequest& request)
{
    NavigationPlan plan;
    plan.url = toEngineUrl(request.url);
    plan.post = request.isPost();
    if (plan.post)
        plan.body = *request.postData;
    plan.headers = parseHeaderLines(request.headers);
    if (plan.post && !request.contentType.isEmpty() && !hasHeader(plan.headers, "Content-Type"))
        plan.headers.prepend({QByteArrayLiteral("Content-Type"), request.contentType.toUtf8()});
    if (request.flags & kNavNoReadFromCache) {
        // What the engine has for "do not answer from the cache": ask every
        // cache on the way, as a reload does.
        if (!hasHeader(plan.headers, "Cache-Control"))
            plan.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
        if (!hasHeader(plan.headers, "Pragma"))
            plan.headers.append({QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache")});
    }
    // The engine offers no way to give a frame's load, or a load that
    // replaces the current document, a body or headers: only plain addresses
    // go there.
    if (plan.plain()) {
        if (isFrameName(request.targetFrame))
            plan.frame = request.targetFrame;
        plan.replace = request.flags & kNavNoHistory;
    }
    return plan;
}

}  // namespace velmora
