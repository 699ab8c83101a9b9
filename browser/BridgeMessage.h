#pragma once

#include "browser/FormEncoding.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One message of the navigation bridge script, as the page's script world
// sent it (after the token line): a document that started ("doc") or a
// navigation about to start ("nav"). Remote pages shape what the script sees,
// so every field may be missing or of the wrong type; those read as empty.
struct BridgeMessage {
    QString kind;
    QString url;
    bool top = false;
    bool sameDocument = false;
    QString target;
    QString method;
    QString enctype;
    QString charset;
    QList<FormEntry> entries;
};

BridgeMessage parseBridgeMessage(const QString& text);

// The message a prompt of the bridge carries after its token line; nothing
// for a prompt that does not start with that line (the page's own prompts).
std::optional<QString> bridgePromptMessage(const QString& promptText, const QString& token);

}  // namespace velmora
