#include "browser/PostForm.h"

#include "browser/FormEncoding.h"

#include <QList>
#include <QStringDecoder>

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

}  // namespace

PostFormDocument postFormDocument(const QString& address, const QByteArray& body, const QString& contentType)
{
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    const bool plain = type == QLatin1String("text/plain");
    const QString enctype = plain ? QStringLiteral("text/plain") : QStringLiteral("application/x-www-form-urlencoded");

    QList<QByteArray> names;
    QList<QByteArray> values;
    if (plain) {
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
    const QString charset = charsetOf(names + values);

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
    const bool knownType = plain || type.isEmpty() || type == QLatin1String("application/x-www-form-urlencoded");
    document.exact = knownType && encodeForm(enctype, charset, entries, QByteArray()).body == body;
    document.html = QStringLiteral(
                        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head><body>"
                        "<form method=\"post\" action=\"%1\" enctype=\"%2\" accept-charset=\"%3\">%4</form>"
                        "<script>document.forms[0].submit();</script></body></html>")
                        .arg(htmlAttribute(address), enctype, charset, fields);
    return document;
}

}  // namespace velmora
