#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora {

// One entry of a submitted form as the page's script saw it.
struct FormEntry {
    QString name;
    QString value;
    bool isFile = false;
    QString fileName;
    QString fileType;
};

struct EncodedForm {
    QByteArray body;
    QString contentType;
};

// Encodes text in a document character set the way a browser submits it:
// characters the charset lacks become decimal character references.
QByteArray encodeInCharset(const QString& text, const QString& charset);

// Rebuilds a POST body from the form's entries, by enctype and charset, as the
// engine would have sent it. The boundary is only used for multipart bodies.
EncodedForm encodeForm(const QString& enctype, const QString& charset, const QList<FormEntry>& entries,
                       const QByteArray& boundary);

// A fresh multipart boundary.
QByteArray makeFormBoundary();

}  // namespace velmora
