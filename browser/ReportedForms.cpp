#include "browser/ReportedForms.h"

namespace velmora {

void ReportedForms::add(const QString& url, const NavigationRequest& request, qint64 nowMs)
{
    m_forms.append({url, request, nowMs});
    if (m_forms.size() > kKept)
        m_forms.removeFirst();
}

std::optional<NavigationRequest> ReportedForms::take(const QString& url, qint64 nowMs)
{
    for (qsizetype i = m_forms.size() - 1; i >= 0; --i) {
        if (nowMs - m_forms[i].at > kLifetimeMs) {
            m_forms.removeAt(i);
            continue;
        }
        if (m_forms[i].url == url) {
            NavigationRequest request = m_forms[i].request;
            m_forms.clear();
            return request;
        }
    }
    return std::nullopt;
}

NavigationRequest ReportedForms::takeOrEmptyPost(const QString& url, qint64 nowMs)
{
    if (auto request = take(url, nowMs))
        return *request;
    NavigationRequest request = NavigationRequest::get(url);
    request.postData = QByteArray();
    request.contentType = QStringLiteral("application/x-www-form-urlencoded");
    return request;
}

}  // namespace velmora
