// Rebuilding a form's POST body from its entries, as the engine would send it.
#include "browser/FormEncoding.h"
#include "browser/PostForm.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Keeps the order of the list, which is the order of the fields in the encoded body. The entries
// are plain text fields; a file has to be set up by hand.
QList<FormEntry> entries(std::initializer_list<std::pair<const char*, const char*>> list)
{
    QList<FormEntry> result;
    for (const auto& [name, value] : list) {
        FormEntry entry;
        entry.name = QString::fromUtf8(name);
        entry.value = QString::fromUtf8(value);
        result.append(entry);
    }
    return result;
}

TEST(FormEncoding, UrlEncodedByCharset)
{
    // The same two fields are encoded each time, so only the bytes of the charset differ: the
    // first character of the name is E7 8E A9 in UTF-8 and CD E6 in GBK. ISO-8859-1 has no such
    // character, so its code point U+73A9, decimal 29609, is written as a reference, and that is
    // then percent-encoded to %26%2329609%3B.
    struct Case {
        const char* charset;
        const char* body;
    } cases[] = {
        {"UTF-8", "user=%E7%8E%A9%E5%AE%B6&t=a+b%26c%3Dd%2B%7E"},
        {"GBK", "user=%CD%E6%BC%D2&t=a+b%26c%3Dd%2B%7E"},
        {"gb2312", "user=%CD%E6%BC%D2&t=a+b%26c%3Dd%2B%7E"},
        // Characters the charset lacks become character references.
        {"ISO-8859-1", "user=%26%2329609%3B%26%2323478%3B&t=a+b%26c%3Dd%2B%7E"},
    };
    for (const Case& c : cases) {
        // The last argument is the multipart boundary, which this encoding has no use for.
        const EncodedForm form = encodeForm("application/x-www-form-urlencoded", c.charset,
                                            entries({{"user", "玩家"}, {"t", "a b&c=d+~"}}), {});
        EXPECT_EQ(form.body, QByteArray(c.body)) << c.charset;
        EXPECT_EQ(form.contentType, "application/x-www-form-urlencoded");
    }
}

TEST(FormEncoding, UnknownEnctypeFallsBackToUrlEncoded)
{
    const EncodedForm form = encodeForm("bogus", "utf-8", entries({{"a", "1"}}), {});
    EXPECT_EQ(form.body, "a=1");
    // The type reported is the one actually used for the body, not the one asked for.
    EXPECT_EQ(form.contentType, "application/x-www-form-urlencoded");
}

TEST(FormEncoding, MultipartAndPlainText)
{
    QList<FormEntry> list = entries({{"user", "玩家"}, {"na\"me", "x"}});
    FormEntry file;
    file.name = "f";
    file.isFile = true;
    file.fileName = "a.txt";
    file.fileType = "text/plain";
    list.append(file);
    const EncodedForm multipart = encodeForm("multipart/form-data", "utf-8", list, "BOUND");
    EXPECT_EQ(multipart.contentType, "multipart/form-data; boundary=BOUND");
    // Multipart values are raw bytes in the charset, not percent-encoded; only the quote in a
    // field name is escaped, as %22, because it would end the quoted name. The file part has its
    // name and type but no content, so its blank line is followed directly by the line break that
    // ends the part.
    EXPECT_EQ(multipart.body, QByteArray("--BOUND\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\n"
                                         "\xE7\x8E\xA9\xE5\xAE\xB6\r\n"
                                         "--BOUND\r\nContent-Disposition: form-data; name=\"na%22me\"\r\n\r\nx\r\n"
                                         "--BOUND\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                                         "Content-Type: text/plain\r\n\r\n\r\n"
                                         "--BOUND--\r\n"));
    // Plain text escapes nothing: the blank stays a blank, and each pair ends in CR LF, the last
    // one too.
    const EncodedForm plain = encodeForm("text/plain", "utf-8", entries({{"a", "1 2"}, {"b", "x"}}), {});
    EXPECT_EQ(plain.body, "a=1 2\r\nb=x\r\n");
    EXPECT_EQ(plain.contentType, "text/plain");
}

}  // namespace

// A POST the engine cannot load with a body of ours goes out through a form
// of hidden fields: it must say when that form does not give back the body.
TEST(PostFormDocument, SaysWhetherTheFormSendsTheSameBody)
{
    // body and contentType go in; exact and charset are what must come out. The charset is UTF-8
    // unless the content type names another, and GBK is widened to GB18030, a superset in which
    // these bytes mean the same.
    struct Case {
        const char* body;
        const char* contentType;
        bool exact;
        const char* charset;
    } cases[] = {
        {"user=%E7%8E%A9%E5%AE%B6&t=a+b%26c%3Dd%2B%7E", "application/x-www-form-urlencoded", true, "UTF-8"},
        {"user=%CD%E6%BC%D2&sid=42", "application/x-www-form-urlencoded; charset=GBK", true, "GB18030"},
        {"a=1&b=&c", "application/x-www-form-urlencoded", false, "UTF-8"},  // "c" alone comes back as "c="
        {"t=a%20b", "application/x-www-form-urlencoded", false, "UTF-8"},  // a form writes the blank as "+"
        {"user=me\r\npass=x y\r\n", "text/plain", true, "UTF-8"},
        // Text fields of a multipart body: the engine's own boundary, the same body.
        {"--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b\r\nContent-Disposition: form-data; "
         "name=\"q%22\"\r\n\r\nx\r\ny\r\n--b--\r\n",
         "multipart/form-data; boundary=b", true, "UTF-8"},
        // A file cannot go out through a hidden field.
        {"--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\nContent-Type: text/plain\r\n\r\n1"
         "\r\n--b--\r\n",
         "multipart/form-data; boundary=b", false, "UTF-8"},
        {"--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1", "multipart/form-data; boundary=b", false,
         "UTF-8"},  // cut short
        {"", "application/x-www-form-urlencoded", true, "UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const PostFormDocument document =
            postFormDocument(QStringLiteral("http://game.test/start?x=1&y=2"), QByteArray(c.body),
                             QString::fromLatin1(c.contentType));
        EXPECT_EQ(document.exact, c.exact);
        // Checked for the inexact rows too: a form is built even when it cannot send the same
        // body, and it is for the caller to look at exact.
        EXPECT_TRUE(document.html.contains(QStringLiteral("accept-charset=\"%1\"").arg(QLatin1String(c.charset))));
        // The address keeps its query, with the ampersand escaped for the attribute.
        EXPECT_TRUE(document.html.contains(QStringLiteral("action=\"http://game.test/start?x=1&amp;y=2\"")));
    }
}

TEST(PostFormDocument, FieldsCannotBreakOutOfTheirAttributes)
{
    // Both the address and the value of n, once decoded, hold a quote, a closing bracket and a
    // script element. Either one written unescaped would raise the count of script tags below
    // above one.
    const PostFormDocument document = postFormDocument(
        QStringLiteral("http://game.test/\"><script>alert(1)</script>"),
        QByteArray("n=%22%3E%3Cscript%3Ealert%281%29%3C%2Fscript%3E&m=line1%0D%0Aline2"),
        QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(document.html.count(QStringLiteral("<script>")), 1);  // the form's own submit only
    // The line break is written as character references, since an HTML parser turns a raw CR LF
    // into a single LF.
    EXPECT_TRUE(document.html.contains(QStringLiteral("value=\"line1&#13;&#10;line2\"")));
    // The escaping is undone when the page is parsed, so it must not make the form count as
    // inexact.
    EXPECT_TRUE(document.exact);
}
