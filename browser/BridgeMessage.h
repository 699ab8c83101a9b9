#pragma once

#include "browser/FormEncoding.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// One message of the navigation bridge script, as the page's script world
// sent it (after the token line): a document that started ("doc"), a form's
// POST about to be sent ("form"), a start-game address given to window.open
// ("open"), the top page's window.close() ("close"), or an address the
// engine refused a script ("refused"). Remote pages shape what the script sees,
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
    // The document that sent it, its referrer policy, and whether it is a
    // frame of another site than the top page's, and whether the player has
    // just clicked or typed in it.
    QString page;
    QString referrerPolicy;
    bool crossOrigin = false;
    bool playerActed = false;
};

BridgeMessage parseBridgeMessage(const QString& text);

// The message a prompt of the bridge carries after its token line; nothing
// for a prompt that does not start with that line (the page's own prompts).
std::optional<QString> bridgePromptMessage(const QString& promptText, const QString& token);

}  // namespace velmora
