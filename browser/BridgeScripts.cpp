/*
 * Supplies the JavaScript the client puts into pages. The bridge and guard sources are read from
 * resources and have their placeholders filled once, then kept for the life of the process. The
 * load scripts are built anew for each call, with every outside text passing through jsString.
 */
#include "browser/BridgeScripts.h"

#include "browser/StartGameAddress.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace velmora {
namespace {

QString resourceText(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// A JavaScript string literal that no text can break out of.
QString jsString(const QString& text)
{
    // QJsonDocument takes only an array or object at the top, so the text is wrapped in an array
    // and the brackets are cut off again: ["a\"b"] becomes "a\"b".
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

const QString& bridgeToken()
{
    static const QString token = [] {
        QString t;
        // Each 32-bit value is padded to eight hex digits, so the token has a fixed length of 32;
        // 0x1f gives 0000001f.
        for (int i = 0; i < 4; ++i)
            t += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        return t;
    }();
    return token;
}

const QString& bridgeSource()
{
    static const QString source = [] {
        QString text = resourceText(QStringLiteral(":/velmora/bridge.js"));
        text.replace(QStringLiteral("@VELMORA_BRIDGE_TOKEN@"), bridgeToken());
        return text;
    }();
    return source;
}

QString newWindowGuardSource()
{
    static const QString source =
        resourceText(QStringLiteral(":/velmora/new_window_guard.js"))
            .replace(QStringLiteral("@VELMORA_START_GAME_SCHEME@"), QString::fromLatin1(kStartGameScheme));
    return source;
}

QString closeGuardSource()
{
    static const QString source = resourceText(QStringLiteral(":/velmora/close_guard.js"));
    return source;
}

QString frameLoadScript(const QString& frame, const QString& address, bool replace)
{
    // A name such as "self" resolves to the window itself, which the w===window test turns away.
    // The three-argument arg() fills the places in one pass, so the %2 in an address like a%2Fb is
    // left alone.
    return QStringLiteral(
               "(function(n,u,r){var w=window.frames[n];"
               "if(!w||w===window)return false;"
               "if(r)w.location.replace(u);else w.location.href=u;return true;})(%1,%2,%3)")
        .arg(jsString(frame), jsString(address), replace ? QStringLiteral("true") : QStringLiteral("false"));
}

QString formSendScript(const QString& form)
{
    // The form must be in the document to be submitted. submit comes from the prototype because a
    // field named "submit" would hide the form's own method.
    return QStringLiteral(
               "(function () { var t = document.createElement('template'); t.innerHTML = %1;"
               " var form = t.content.firstElementChild; var host = document.createElement('span');"
               " host.hidden = true; host.attachShadow({mode: 'closed'}).appendChild(form);"
               " (document.body || document.documentElement).appendChild(host);"
               " HTMLFormElement.prototype.submit.call(form); host.remove(); return true; })()")
        .arg(jsString(form));
}

QString replaceScript(const QString& address)
{
    return QStringLiteral("location.replace(%1)").arg(jsString(address));
}

}  // namespace velmora
