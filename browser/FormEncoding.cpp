/*
 * Turns a form's entries into a request body and its content type: multipart, plain text or, for
 * any other enctype, URL-encoded. Text is first converted to the form's charset and only then
 * escaped for the format, so the escapes work on the bytes that are sent. What the charset lacks
 * becomes a numeric character reference. The boundary comes from the caller, for which
 * makeFormBoundary supplies a random one; only the multipart format uses it.
 */
#include "browser/FormEncoding.h"

#include <QRandomGenerator>

#include <cerrno>
#include <iconv.h>

namespace velmora {
namespace {

bool isUnicodeCharset(const QString& charset)
{
    const QString c = charset.trimmed().toLower();
    // Forms of UTF-16 pages are submitted as UTF-8.
    return c.isEmpty() || c == QLatin1String("utf-8") || c == QLatin1String("utf8") ||
           c.startsWith(QLatin1String("utf-16"));
}

// Owns one iconv descriptor. Copying is disabled because two owners would close it twice, and
// valid() has to be true before convert() is called.
class Converter {
public:
    // iconv_open() takes the target first, so this converts from UTF-8 to the charset; a name it
    // does not know gives the -1 that valid() tests for.
    explicit Converter(const QString& charset) : m_cd(iconv_open(charset.trimmed().toLatin1().constData(), "UTF-8")) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // One code point; false when the charset cannot represent it.
    bool convert(const QByteArray& utf8, QByteArray& out)
    {
        // Returns the descriptor to its initial state, so nothing left from an earlier, possibly
        // failed, code point affects this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buffer[32];
        char* in = const_cast<char*>(utf8.constData());
        size_t inLeft = static_cast<size_t>(utf8.size());
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Nothing has been appended to out at this point, so on failure the caller can put its own
        // replacement there.
        if (iconv(m_cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            return false;
        // Flush any shift state of stateful encodings.
        iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft);
        // outLeft is the space still free, so the difference is the number of bytes written, those
        // of the flush included.
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        return true;
    }

private:
    iconv_t m_cd;
};

QByteArray percentEncodeForm(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    // Three bytes for each input byte is the worst case, when every one becomes a percent escape.
    out.reserve(bytes.size() * 3);
    // Unsigned, because a plain char may be negative from 0x80 up and the shift would then index
    // outside the table. 0xE9 gives digits 14 and 9, so %E9.
    for (unsigned char c : bytes) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
            c == '.' || c == '_') {
            out.append(static_cast<char>(c));
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    return out;
}

QByteArray escapeMultipartName(QByteArray text)
{
    // A quote would end the quoted name early, and a line break would end the header line.
    text.replace("\"", "%22");
    text.replace("\r", "%0D");
    text.replace("\n", "%0A");
    return text;
}

}  // namespace

QByteArray encodeInCharset(const QString& text, const QString& charset)
{
    if (isUnicodeCharset(charset))
        return text.toUtf8();
    Converter converter(charset);
    // A charset that iconv does not know falls back to UTF-8.
    if (!converter.valid())
        return text.toUtf8();
    QByteArray out;
    // Whole code points, not UTF-16 units, so a surrogate pair is converted or replaced as one:
    // U+1F600, where the charset lacks it, becomes &#128512;.
    const QList<uint> codePoints = text.toUcs4();
    for (uint cp : codePoints) {
        const QByteArray utf8 = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toUtf8();
        if (!converter.convert(utf8, out))
            out.append("&#" + QByteArray::number(cp) + ";");
    }
    return out;
}

QByteArray makeFormBoundary()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray boundary("----VelmoraFormBoundary");
    // bounded(62) gives 0 to 61, which covers the 26 + 26 + 10 characters and leaves out the
    // closing zero byte.
    for (int i = 0; i < 16; ++i)
        boundary.append(alphabet[QRandomGenerator::global()->bounded(62)]);
    return boundary;
}

EncodedForm encodeForm(const QString& enctype, const QString& charset, const QList<FormEntry>& entries,
                       const QByteArray& boundary)
{
    EncodedForm result;
    const QString type = enctype.trimmed().toLower();
    if (type == QLatin1String("multipart/form-data")) {
        result.contentType = QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary);
        for (const FormEntry& entry : entries) {
            result.body += "--" + boundary + "\r\n";
            result.body += "Content-Disposition: form-data; name=\"" +
                           escapeMultipartName(encodeInCharset(entry.name, charset)) + "\"";
            if (entry.isFile) {
                result.body +=
                    "; filename=\"" + escapeMultipartName(encodeInCharset(entry.fileName, charset)) + "\"\r\n";
                result.body += "Content-Type: " + (entry.fileType.isEmpty() ? QByteArray("application/octet-stream")
                                                                            : entry.fileType.toLatin1());
            }
            // Ends the header line left open above and adds the blank line that separates a part's
            // headers from its content.
            result.body += "\r\n\r\n";
            if (!entry.isFile)
                result.body += encodeInCharset(entry.value, charset);
            result.body += "\r\n";
        }
        // The two dashes after the boundary mark the end of the body; with no entries this line is
        // all there is.
        result.body += "--" + boundary + "--\r\n";
    } else if (type == QLatin1String("text/plain")) {
        result.contentType = QStringLiteral("text/plain");
        for (const FormEntry& entry : entries)
            result.body += encodeInCharset(entry.name, charset) + "=" +
                           encodeInCharset(entry.isFile ? entry.fileName : entry.value, charset) + "\r\n";
    } else {
        result.contentType = QStringLiteral("application/x-www-form-urlencoded");
        for (const FormEntry& entry : entries) {
            // Even an entry with empty name and value leaves "=" behind, so a non-empty body means
            // that an entry came before.
            if (!result.body.isEmpty())
                result.body += '&';
            result.body += percentEncodeForm(encodeInCharset(entry.name, charset)) + "=" +
                           percentEncodeForm(encodeInCharset(entry.isFile ? entry.fileName : entry.value, charset));
        }
    }
    return result;
}

}  // namespace velmora
