/*
 * Answers each request for a "client" address with the same empty HTML page. The scheme has to be
 * registered in the process first; installing the handler in a profile does nothing without it,
 * and a profile that has a handler keeps it.
 */
#include "browser/StartGameScheme.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace velmora {
namespace {

const QByteArray kStartGameScheme = QByteArrayLiteral("client");

bool schemeRegistered()
{
    // An unknown name gives back a default scheme, whose name is empty.
    return !QWebEngineUrlScheme::schemeByName(kStartGameScheme).name().isEmpty();
}

class EmptyDocumentHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The job owns the buffer, so it stays readable while the reply is sent and goes with the
        // request.
        auto* body = new QBuffer(job);
        body->setData(QByteArrayLiteral("<!DOCTYPE html><html><head><title></title></head><body></body></html>"));
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), body);
    }
};

}  // namespace

void registerStartGameScheme()
{
    if (schemeRegistered())
        return;
    QWebEngineUrlScheme scheme(kStartGameScheme);
    // Path syntax has no host part, so what follows the scheme is not taken apart as host and
    // port.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void installStartGameScheme(QWebEngineProfile* profile)
{
    if (!schemeRegistered())
        return;  // not registered in this process: such addresses stay unloadable
    if (!profile->urlSchemeHandler(kStartGameScheme))
        profile->installUrlSchemeHandler(kStartGameScheme, new EmptyDocumentHandler(profile));
}

bool isStartGameSchemeUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String(kStartGameScheme);
}

}  // namespace velmora
