#include "browser/PostForm.h"

#include "browser/FormEncoding.h"

#include <QList>
#include <QStringDecoder>

#include <optional>

namespace velmora {
namespace {

QString htmlAttribute(const QString& text)
{
    QString out = text.toHtmlEscaped();
    // Line ends inside an attribute would be normalised by the parser.
    out.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    out.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    return out;
}

QByteArray plusDecoded(QByteArray part)
{
    part.replace('+', ' ');
    return QByteArray::fromPercentEncoding(part);
}

// The charset the body's bytes were written in: UTF-8 when every part reads
// as such, else the Chinese pages' GB18030 (a superset of GBK and GB2312).
QString charsetOf(const QList<QByteArray>& parts)
{
    for (const QByteArray& part : parts) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(part);  // the conversion runs here
        if (utf8.hasError())
            return QStringLiteral("GB18030");
    }
    return QStringLiteral("UTF-8");
}

QString decodeIn(const QByteArray& bytes, const QString& charset)
{
    QStringDecoder decoder(charset.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromUtf8(bytes);
    return decoder.decode(bytes);
}

// A quoted parameter of a part's header line ("name", "filename"), as the
// form's encoding escaped it.
std::optional<QByteArray> headerParameter(const QByteArray& line, const QByteArray& name)
{
    const QByteArray key = "; " + name + "=\"";
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype from = at + key.size();
    const qsizetype to = line.indexOf('"', from);
    if (to < 0)
        return std::nullopt;
    QByteArray value = line.mid(from, to - from);
    value.replace("%22", "\"").replace("%0D", "\r").replace("%0A", "\n");
    return value;
}

QByteArray boundaryOf(const QString& contentType)
{
    QByteArray boundary =
        contentType.section(QStringLiteral("boundary="), 1).section(QLatin1Char(';'), 0, 0).trimmed().toLatin1();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    return boundary;
}

// The entries of a multipart body, text fields only (a form of hidden fields
// cannot send a file); false when the body is not one the form could send.
bool multipartEntries(const QByteArray& body, const QByteArray& boundary, QList<QByteArray>& names,
                      QList<QByteArray>& values)
{
    if (boundary.isEmpty())
        return false;
    const QByteArray delimiter = "--" + boundary;
    bool whole = true;
    qsizetype at = body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        if (body.mid(start, 2) == "--")
            break;  // the closing delimiter
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            return false;
        const QByteArray part = body.mid(start, next - start);
        const qsizetype headersEnd = part.indexOf("\r\n\r\n");
        if (!part.startsWith("\r\n") || headersEnd < 0)
            return false;
        const QByteArray headers = part.mid(2, headersEnd - 2);
        const QByteArray disposition = headers.split('\r').first();
        const auto name = headerParameter(disposition, "name");
        if (!name || headerParameter(disposition, "filename") || headers.contains('\n')) {
            whole = false;  // a file, or a part with headers of its own
        } else {
            names.append(*name);
            values.append(part.mid(headersEnd + 4));
        }
        at = next + 2;
    }
    return whole && at >= 0;
}

}  // namespace

PostFormDocument postFormDocument(const QString& address, const QByteArray& body, const QString& contentType,
                                  const QString& bodyCharset, const QString& referrerPolicy)
{
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const bool plain = type == QLatin1String("text/plain");
    const bool multipart = type == QLatin1String("multipart/form-data");
    const QString enctype = plain       ? QStringLiteral("text/plain")
                            : multipart ? QStringLiteral("multipart/form-data")
                                        : QStringLiteral("application/x-www-form-urlencoded");

    QList<QByteArray> names;
    QList<QByteArray> values;
    bool parsed = true;
    if (multipart) {
        parsed = multipartEntries(body, boundaryOf(contentType), names, values);
    } else if (plain) {
        for (const QByteArray& line : body.split('\n')) {
            QByteArray entry = line.endsWith('\r') ? line.chopped(1) : line;
            if (entry.isEmpty())
                continue;
            const int eq = entry.indexOf('=');
            names.append(eq < 0 ? entry : entry.left(eq));
            values.append(eq < 0 ? QByteArray() : entry.mid(eq + 1));
        }
    } else if (!body.isEmpty()) {
        for (const QByteArray& pair : body.split('&')) {
            const int eq = pair.indexOf('=');
            names.append(plusDecoded(eq < 0 ? pair : pair.left(eq)));
            values.append(plusDecoded(eq < 0 ? QByteArray() : pair.mid(eq + 1)));
        }
    }
    const QString charset = QStringDecoder(bodyCharset.toLatin1().constData()).isValid() ? bodyCharset.trimmed()
                                                                                         : charsetOf(names + values);

    QList<FormEntry> entries;
    QString fields;
    for (qsizetype i = 0; i < names.size(); ++i) {
        FormEntry entry;
        entry.name = decodeIn(names[i], charset);
        entry.value = decodeIn(values[i], charset);
        fields += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                      .arg(htmlAttribute(entry.name), htmlAttribute(entry.value));
        entries.append(entry);
    }

    PostFormDocument document;
    const bool knownType = plain || multipart || type.isEmpty() ||
                           type == QLatin1String("application/x-www-form-urlencoded");
    // A multipart body comes back with the engine's own boundary, told in its
    // own header: the same body to the server.
    document.exact = knownType && parsed && encodeForm(enctype, charset, entries, boundaryOf(contentType)).body == body;
    const QString referrer =
        referrerPolicy.isEmpty()
            ? QString()
            : QStringLiteral("<meta name=\"referrer\" content=\"%1\">").arg(htmlAttribute(referrerPolicy));
    // Fields named "submit", "action" or "elements" are the form's named
    // properties too: it is sent through the prototype's own method.
    document.form = QStringLiteral("<form method=\"post\" action=\"%1\" enctype=\"%2\" accept-charset=\"%3\">%4</form>")
                        .arg(htmlAttribute(address), enctype, htmlAttribute(charset), fields);
    document.html = QStringLiteral(
                        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">%2<title></title></head><body>%1"
                        "<script>HTMLFormElement.prototype.submit.call(document.getElementsByTagName('form')[0]);"
                        "</script></body></html>")
                        .arg(document.form, referrer);
    return document;
}

}  // namespace velmora
