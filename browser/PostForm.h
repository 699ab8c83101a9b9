#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// A document that sends a POST by itself, for an engine that cannot load a
// request with a body of the client's making: a form of hidden fields that
// submits as soon as it is parsed. exact: the engine's encoding of the form
// gives back the very body asked for (a body of another type, or one encoded
// unlike a browser's form, is sent as near as a form can).
struct PostFormDocument {
    QString html;
    QString form;  // the form alone, for a document of the sender's own
    bool exact = false;
};

// charset: the one the body is written in (empty: read from the bytes,
// UTF-8 or else GB18030); referrerPolicy: the sending page's, for the
// Referer the engine then sends.
PostFormDocument postFormDocument(const QString& address, const QByteArray& body, const QString& contentType,
                                  const QString& charset = {}, const QString& referrerPolicy = {});

}  // namespace velmora
