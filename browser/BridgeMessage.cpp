/*
 * Recognises the prompts that belong to the navigation bridge and turns their text into a
 * BridgeMessage. bridgePromptMessage checks and strips the token line, and parseBridgeMessage
 * reads the JSON that is left; BridgePage::javaScriptPrompt calls them in that order.
 */
#include "browser/BridgeMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

BridgeMessage parseBridgeMessage(const QString& text)
{
    // Text that is not a JSON object gives an empty object here, so the fields below become empty
    // strings or false.
    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
    BridgeMessage message;
    message.kind = m.value(QLatin1String("k")).toString();
    message.url = m.value(QLatin1String("url")).toString();
    message.top = m.value(QLatin1String("top")).toBool();
    message.sameDocument = m.value(QLatin1String("sameDoc")).toBool();
    message.target = m.value(QLatin1String("target")).toString();
    message.method = m.value(QLatin1String("method")).toString();
    message.enctype = m.value(QLatin1String("enctype")).toString();
    message.charset = m.value(QLatin1String("charset")).toString();
    message.page = m.value(QLatin1String("page")).toString();
    message.referrerPolicy = m.value(QLatin1String("referrerPolicy")).toString();
    message.crossOrigin = m.value(QLatin1String("crossOrigin")).toBool();
    message.playerActed = m.value(QLatin1String("acted")).toBool();
    for (const QJsonValue& v : m.value(QLatin1String("entries")).toArray()) {
        const QJsonArray e = v.toArray();
        FormEntry entry;
        entry.name = e.at(0).toString();
        entry.value = e.at(1).toString();
        // Two items make a text field, more make a file: ["f","","x.txt","text/plain"] sets
        // fileName and fileType too. A missing fourth item reads as empty.
        if (e.size() > 2) {
            entry.isFile = true;
            entry.fileName = e.at(2).toString();
            entry.fileType = e.at(3).toString();
        }
        message.entries.append(entry);
    }
    return message;
}

std::optional<QString> bridgePromptMessage(const QString& promptText, const QString& token)
{
    // The size test keeps at() in range. With token "ab", "ab\n{}" yields "{}", while "ab" alone
    // yields nothing.
    if (promptText.size() > token.size() && promptText.startsWith(token) &&
        promptText.at(token.size()) == QLatin1Char('\n'))
        return promptText.mid(token.size() + 1);
    return std::nullopt;
}

}  // namespace velmora
