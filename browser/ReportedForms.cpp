/*
 * Holds form reports in arrival order until a navigation with exactly the same address takes one;
 * the caller's clock readings decide which are stale.
 */
#include "browser/ReportedForms.h"

namespace velmora {

void ReportedForms::add(const QString& url, const NavigationRequest& request, qint64 nowMs, bool foreignUnasked)
{
    m_forms.append({url, {request, foreignUnasked}, nowMs});
    // A 17th report pushes out the oldest, stale or not.
    if (m_forms.size() > kKept)
        m_forms.removeFirst();
}

std::optional<ReportedForms::Reported> ReportedForms::take(const QString& url, qint64 nowMs)
{
    // Backwards, so the newest match wins and removeAt(i) shifts no entry still to be visited; a
    // report exactly 5000 ms old still counts.
    for (qsizetype i = m_forms.size() - 1; i >= 0; --i) {
        if (nowMs - m_forms[i].at > kLifetimeMs) {
            m_forms.removeAt(i);
            continue;
        }
        if (m_forms[i].url == url) {
            Reported reported = m_forms[i].reported;
            m_forms.clear();
            return reported;
        }
    }
    return std::nullopt;
}

NavigationRequest ReportedForms::takeOrEmptyPost(const QString& url, qint64 nowMs)
{
    if (auto reported = take(url, nowMs))
        return reported->request;
    return emptyPost(url);
}

NavigationRequest ReportedForms::emptyPost(const QString& url)
{
    NavigationRequest request = NavigationRequest::get(url);
    request.postData = QByteArray();
    request.contentType = QStringLiteral("application/x-www-form-urlencoded");
    return request;
}

}  // namespace velmora
